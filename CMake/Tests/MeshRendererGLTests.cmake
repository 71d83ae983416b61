# Mesh renderers on the desktop OpenGL device on Mesa's surfaceless EGL platform: static and dynamic
# batches of flat-coloured quads read back against the analytic coverage and against single draws,
# and the sample's level 0 (built-in cube and diffuse shader, the tool's fillers) rendered into a
# render texture against its reference picture, a camera clearing its viewport to its background, its depth textures drawn with the built-in depth shaders, a cube map rendered among six quads, a one-pass cube-map sky seen through a turned camera, and the sample cube drawn by the vertex-lit path against the same reference;
# image effects (an inverting effect, the built-in copy) and the light pre-pass path against the forward path;
# point and spot lights by both paths on the OpenGL ES 2.0 device (strict ES 2.0) against desktop OpenGL;
# a dynamic batch and a line through a pass that remaps their texture coordinate, on desktop OpenGL,
# OpenGL ES 2.0 and 1.1.
vorna_test(MeshRendererGLTests DIRS Tests/Camera/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
                 ${VORNA_DIFFUSE_SHADER_SOURCES} Tools/DataFolderBuilder/DepthShaderFiller.cpp
                 Tools/DataFolderBuilder/SkyboxShaderFiller.cpp
                 Tools/DataFolderBuilder/InternalShaderFiller.cpp
                 Tools/DataFolderBuilder/SpotCookieFiller.cpp Tests/GfxDevice/gles20/GLES20TestContext.cpp
                 Tests/GfxDevice/gles11/GLES11TestContext.cpp
                 Tests/Utilities/LogCapture.cpp
           LIBS camera gfxtestsupport
           ENV LP_NUM_THREADS=1 MESA_GLES_VERSION_OVERRIDE=2.0)
