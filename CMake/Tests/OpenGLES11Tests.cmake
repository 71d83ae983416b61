# The OpenGL ES 1.1 device: probe against injected driver answers; state and pixels through a
# client-version-1 context on Mesa's surfaceless EGL platform (no display needed).
vorna_test(OpenGLES11Tests DIRS Tests/GfxDevice/gles11
           FILES Tests/Utilities/LogCapture.cpp
           LIBS gfx gfxtestsupport ${CMAKE_DL_LIBS}
           ENV LP_NUM_THREADS=1 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
