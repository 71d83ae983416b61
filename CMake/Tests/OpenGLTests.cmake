# The desktop OpenGL device: probe and workarounds against injected driver answers, contexts,
# state cache and video memory on Mesa's surfaceless EGL platform (no display needed).
vorna_test(OpenGLTests DIRS Tests/GfxDevice/opengl
           FILES Tests/Utilities/LogCapture.cpp
           LIBS gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
