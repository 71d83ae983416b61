# The navigation manager's frame with 500 agent components against the crowd update alone on the
# same crowd (the components' cost), on a 40 x 40 grid of the project's tile writer.
vorna_benchmark(NavMeshManagerBenchmarks FILES Benchmarks/NavMesh/NavMeshManagerBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp
                LIBS navmesh navtilewriter GTest::gtest)
