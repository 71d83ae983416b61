# Particle systems drawn by a camera on the desktop OpenGL, OpenGL ES 2.0 (strict ES 2.0) and
# OpenGL ES 1.1 devices on Mesa's surfaceless EGL platform, read back against the texels the
# pass's channel bindings put on each particle.
vorna_test(ParticleSystemGLTests DIRS Tests/Graphics/ParticleSystem/OpenGL
           FILES Tests/Camera/OpenGL/CameraPipelineGLTest.cpp Tests/Camera/OpenGL/RemappedStripesGLTest.cpp
                 Tests/Camera/OpenGL/RemappedStripesMaterial.cpp
                 Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/GfxDevice/gles20/GLES20TestContext.cpp
                 Tests/GfxDevice/gles11/GLES11TestContext.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp
           LIBS particles camera gfxtestsupport
           ENV LP_NUM_THREADS=1 MESA_GLES_VERSION_OVERRIDE=2.0)
