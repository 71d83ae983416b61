# On llvmpipe: a frame of 8 point lights by the light pre-pass path against the forward path on the
# OpenGL ES 2.0 device, and the same pre-pass frame on desktop OpenGL (run it with
# MESA_GLES_VERSION_OVERRIDE=2.0 LP_NUM_THREADS=1).
vorna_benchmark(PrePassBenchmarks FILES Benchmarks/Camera/PrePassBenchmarks.cpp Tests/Camera/OpenGL/CameraPipelineGLTest.cpp
                Tests/GfxDevice/opengl/GLTestDevice.cpp Tests/GfxDevice/gles20/GLES20TestContext.cpp
                Tests/GfxDevice/gles11/GLES11TestContext.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                Tools/DataFolderBuilder/CubeMeshFiller.cpp ${VORNA_DIFFUSE_SHADER_SOURCES}
                Tools/DataFolderBuilder/InternalShaderFiller.cpp
                LIBS camera gfxtestsupport GTest::gtest)
