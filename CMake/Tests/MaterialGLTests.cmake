# Materials on the desktop OpenGL device on Mesa's surfaceless EGL platform: a full-screen quad
# mesh drawn with the bindings of Material::SetPass, read back (a failing frame goes to a PNG).
vorna_test(MaterialGLTests DIRS Tests/Shaders/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Utilities/LogCapture.cpp
           LIBS shaders meshes graphics gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
