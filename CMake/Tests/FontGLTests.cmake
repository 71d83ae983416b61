# A dynamic font's glyph texture on the desktop OpenGL device on Mesa's surfaceless EGL platform,
# read back through the driver across a master texture limit change, and a text mesh drawn from
# it by a camera read back across the same change.
vorna_test(FontGLTests DIRS Tests/Filters/Misc/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/GfxDevice/opengl/GLTexturePixels.cpp
                 Tests/Camera/OpenGL/CameraPipelineGLTest.cpp Tests/GfxDevice/gles20/GLES20TestContext.cpp
                 Tests/GfxDevice/gles11/GLES11TestContext.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp
           LIBS imgui camera graphics gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
