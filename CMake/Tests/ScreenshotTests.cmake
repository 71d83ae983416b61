# The frame loop's screenshots: against a pattern-reading device with cameras kept by the
# test, and on the desktop OpenGL device (Mesa's surfaceless EGL platform).
vorna_test(ScreenshotTests FILES Tests/Misc/CaptureScreenshotTests.cpp Tests/Misc/CaptureScreenshotGLTests.cpp
           Tests/Misc/ScreenshotPNG.cpp Tests/Utilities/LogCapture.cpp Tests/Graphics/TextureTestEnvironment.cpp
           Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
           LIBS graphics gfxtestsupport
           ENV LP_NUM_THREADS=1)
