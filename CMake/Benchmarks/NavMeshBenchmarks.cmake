# The navigation library: LoadFromSetData of 64 tiles against memcpy of the blob,
# CollectPolysInBox with bounds trees against a linear scan of the same tiles, a path on a
# 128 x 128-quad mesh against Boost.Graph astar_search (libboost-graph-dev, header-only) on the
# same polygon graph; the crowd update with 100 and 1000 agents and its neighbour stage against a
# brute-force O(n^2) pass, and the proximity hash against std::unordered_multimap.
find_path(VORNA_BOOST_GRAPH_INCLUDE boost/graph/astar_search.hpp REQUIRED)
vorna_benchmark(NavMeshBenchmarks FILES Benchmarks/NavMesh/CrowdBenchmarks.cpp Benchmarks/NavMesh/NavMeshBenchmarks.cpp LIBS navtilewriter navmesh)
target_include_directories(NavMeshBenchmarks SYSTEM PRIVATE ${VORNA_BOOST_GRAPH_INCLUDE})
