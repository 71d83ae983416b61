# Subsystem 5: the time manager (injected clock; one real-clock pacing check), the input
# manager with its key names, serialized form and reproduction record, and the window
# input messages on headless stand-in windows and through the SDL back end (dummy driver).
vorna_test(InputTests DIRS Tests/Input
           FILES Tests/Utilities/LogCapture.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS input datafolderbuilder
           ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
