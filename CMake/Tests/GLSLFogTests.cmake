# The GLSL fog patchers' output compiled and linked by Mesa (desktop compatibility and strict
# OpenGL ES 2.0 contexts on the surfaceless EGL platform). The text tests are in CoreTests.
find_package(OpenGL REQUIRED COMPONENTS EGL)
vorna_test(GLSLFogTests DIRS Tests/Utilities/GLSLFog
           LIBS core OpenGL::EGL
           ENV LP_NUM_THREADS=1 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
