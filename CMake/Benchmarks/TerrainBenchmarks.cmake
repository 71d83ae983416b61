# The basemap blend at 512 x 512 with 4 splats and 2048 x 2048 with 8 against a plain float blend
# and a memcpy floor; the patch renderer's steady frame over 2049 x 2049 samples against a
# brute-force error test of every patch, with allocations per frame; a 1024 x 1024 detail layer
# against a plain byte copy; the wind of 100 zones at 10,000 boxes against a flat loop.
vorna_benchmark(TerrainBenchmarks FILES Benchmarks/Terrain/TerrainBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                LIBS terrain camera physics GTest::gtest)
# On llvmpipe: a 256 x 256 frame of a small lit scene with a 513 x 513 terrain, two splats, grass
# and 200 trees (near, cross-fading and billboards) against the same scene without the terrain.
vorna_benchmark(TerrainFrameGLBenchmarks FILES Benchmarks/Terrain/TerrainFrameGLBenchmarks.cpp
                Tests/Camera/OpenGL/CameraPipelineGLTest.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                Tests/GfxDevice/gles20/GLES20TestContext.cpp Tests/GfxDevice/gles11/GLES11TestContext.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                Tools/DataFolderBuilder/CubeMeshFiller.cpp Tools/DataFolderBuilder/SplatShaderFiller.cpp
                Tools/DataFolderBuilder/DetailShaderFiller.cpp Tools/DataFolderBuilder/TreeShaderFiller.cpp
                ${VORNA_DIFFUSE_SHADER_SOURCES}
                LIBS terrain camera physics gfxtestsupport GTest::gtest)
