# A dynamic font's glyph texture on the desktop OpenGL device on Mesa's surfaceless EGL platform,
# read back through the driver across a master texture limit change.
vorna_test(FontGLTests DIRS Tests/Filters/Misc/OpenGL
           FILES Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/GfxDevice/opengl/GLTexturePixels.cpp
                 Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS imgui graphics gfx gfxtestsupport
           ENV LP_NUM_THREADS=1)
