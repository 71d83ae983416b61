# On llvmpipe: a directional light's caster culling over 10,000 mesh renderers against the camera's
# culling of the same scene, and a 2048 shadow map of 1,000 casters against a raw depth-only draw.
vorna_benchmark(ShadowBenchmarks FILES Benchmarks/Camera/ShadowBenchmarks.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                Tools/DataFolderBuilder/CubeMeshFiller.cpp ${VORNA_DIFFUSE_SHADER_SOURCES}
                Tests/Utilities/ObjectModelTestEnvironment.cpp
                Tests/BaseClasses/SceneTestSupport.cpp
                LIBS camera GTest::gtest)
