# Mesh renderers on the desktop OpenGL device on Mesa's surfaceless EGL platform: static and dynamic
# batches of flat-coloured quads read back against the analytic coverage and against single draws.
vorna_test(MeshRendererGLTests DIRS Tests/Camera/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp
           LIBS camera gfxtestsupport
           ENV LP_NUM_THREADS=1)
