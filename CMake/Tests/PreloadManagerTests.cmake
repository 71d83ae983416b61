# Subsystem 4: the background loader on its loading thread, with operations of the
# tests' own and objects read from files the tests write. A separate executable: its
# global environment owns the one persistent manager and runs the player's class start-up.
vorna_test(PreloadManagerTests FILES Tests/Misc/PreloadManagerTests.cpp Tests/Utilities/LogCapture.cpp LIBS datafolderbuilder player serialize)
