# The desktop OpenGL device: probe and workarounds against injected driver answers, contexts,
# state cache and video memory on Mesa's surfaceless EGL platform (no display needed).
vorna_test(OpenGLTests DIRS Tests/GfxDevice/opengl
           FILES Tests/Utilities/LogCapture.cpp
           LIBS gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
# Window contexts on a real X display: run under xvfb-run -a when no display is set (the test
# skips with a message when neither a display nor xvfb-run is there).
find_package(X11 REQUIRED)
vorna_test(OpenGLWindowTests DIRS Tests/GfxDevice/OpenGLWindow LIBS gfx X11::X11 ENV LP_NUM_THREADS=1)
find_program(VORNA_XVFB_RUN xvfb-run)
if(VORNA_XVFB_RUN)
  set_tests_properties(OpenGLWindowTests PROPERTIES DISABLED TRUE)
  add_test(NAME OpenGLWindowTestsOnXvfb
           COMMAND sh -c "if [ -n \"$DISPLAY\" ]; then exec \"$0\" --gtest_brief=1 --gtest_shuffle; else exec ${VORNA_XVFB_RUN} -a \"$0\" --gtest_brief=1 --gtest_shuffle; fi"
                   $<TARGET_FILE:OpenGLWindowTests>)
  set_tests_properties(OpenGLWindowTestsOnXvfb PROPERTIES TIMEOUT 600 ENVIRONMENT "LP_NUM_THREADS=1")
endif()
