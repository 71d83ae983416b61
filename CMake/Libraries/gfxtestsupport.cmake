# gfxtestsupport: test-only helpers of subsystem 7 (the recording device that logs every
# call with its arguments), linked by the rendering test suites, never by the player.
vorna_library(gfxtestsupport SUBSYSTEM 7 DIRS Tests/GfxDevice/Support DEPS gfx)
