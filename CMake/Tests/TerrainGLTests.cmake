# The terrain's patches drawn with the built-in splat shaders on the desktop OpenGL device on
# Mesa's surfaceless EGL platform, read back against a picture worked out apart from the engine;
# the waving grass shader on desktop OpenGL and OpenGL ES 1.1 against its worked-out colours.
vorna_test(TerrainGLTests DIRS Tests/Terrain/OpenGL
           FILES Tests/Camera/OpenGL/CameraPipelineGLTest.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                 Tests/GfxDevice/gles20/GLES20TestContext.cpp Tests/GfxDevice/gles11/GLES11TestContext.cpp
                 Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                 Tools/DataFolderBuilder/SplatShaderFiller.cpp Tools/DataFolderBuilder/DetailShaderFiller.cpp
                 ${VORNA_DIFFUSE_SHADER_SOURCES}
           LIBS terrain camera physics gfxtestsupport
           ENV LP_NUM_THREADS=1)
