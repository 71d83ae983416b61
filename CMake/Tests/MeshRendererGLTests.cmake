# Mesh renderers on the desktop OpenGL device on Mesa's surfaceless EGL platform: static and dynamic
# batches of flat-coloured quads read back against the analytic coverage and against single draws,
# and the sample's level 0 (built-in cube and diffuse shader, the tool's fillers) rendered into a
# render texture against its reference picture, a camera clearing its viewport to its background, its depth textures drawn with the built-in depth shaders, and a cube map rendered among six quads.
vorna_test(MeshRendererGLTests DIRS Tests/Camera/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
                 Tools/DataFolderBuilder/DiffuseShaderFiller.cpp Tools/DataFolderBuilder/DiffuseShadowPasses.cpp Tools/DataFolderBuilder/DepthShaderFiller.cpp
                 Tools/DataFolderBuilder/SpotCookieFiller.cpp
           LIBS camera gfxtestsupport
           ENV LP_NUM_THREADS=1)
