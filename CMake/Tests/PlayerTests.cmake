# Subsystem 4: the player loop (frame order through recorded services).
vorna_test(PlayerTests DIRS Tests/Misc FILES Tests/Utilities/LogCapture.cpp LIBS player)
