# The threaded device: command protocol, worker thread and client against the recording
# and null devices (and OpenGL on Mesa's surfaceless EGL for pixel checks).
vorna_test(ThreadedGfxDeviceTests DIRS Tests/GfxDevice/threaded
           FILES Tests/Utilities/LogCapture.cpp
           LIBS gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
