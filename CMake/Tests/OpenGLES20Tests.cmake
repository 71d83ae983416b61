# The OpenGL ES 2.0 device: context against a scripted EGL, probe against injected driver answers
# and on a strict ES 2.0 context of Mesa's surfaceless EGL platform (no display needed), with the
# GLSL ES programs of the built-in diffuse shader and of the light pre-pass shaders, and the tool's
# check of ES program texts.
vorna_test(OpenGLES20Tests DIRS Tests/GfxDevice/gles20
           FILES Tests/Utilities/LogCapture.cpp ${VORNA_DIFFUSE_SHADER_SOURCES} Tools/DataFolderBuilder/InternalShaderFiller.cpp
           LIBS gfx shaders gfxtestsupport ${CMAKE_DL_LIBS}
           ENV LP_NUM_THREADS=1 MESA_GLES_VERSION_OVERRIDE=2.0
               "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
