# Subsystem 5: the time manager (injected clock; one real-clock pacing check).
vorna_test(InputTests DIRS Tests/Input FILES Tests/Utilities/LogCapture.cpp LIBS input)
