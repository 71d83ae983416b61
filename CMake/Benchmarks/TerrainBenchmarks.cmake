# The basemap blend at 512 x 512 with 4 splats and 2048 x 2048 with 8 against a plain float blend
# and a memcpy floor; the patch renderer's steady frame over 2049 x 2049 samples against a
# brute-force error test of every patch, with allocations per frame; a 1024 x 1024 detail layer
# against a plain byte copy; the wind of 100 zones at 10,000 boxes against a flat loop.
vorna_benchmark(TerrainBenchmarks FILES Benchmarks/Terrain/TerrainBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                LIBS terrain camera physics GTest::gtest)
