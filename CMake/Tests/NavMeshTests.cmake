# Subsystem 22: the path-finding library over tiles of the project's own tile writer: formats,
# insertion and its checks of damaged tiles, queries, path search, corners, rays, local searches,
# the crowd, and the fuzz target over mutations of the writer's blobs.
vorna_test(NavMeshTests DIRS Tests/NavMesh FILES Tests/NavMesh/Fuzz/NavMeshFuzzTarget.cpp LIBS navtilewriter navmesh)

# Fuzz target for LoadFromSetData and the queries over what loads (clang-14 with libFuzzer):
#   CXX=clang++-14 CC=clang-14 cmake -S . -B build-fuzz -G Ninja -DVORNA_LIBFUZZER=ON \
#     -DVORNA_BUILD_BENCHMARKS=OFF && cmake --build build-fuzz --target NavMeshFuzzer &&
#   build-fuzz/NavMeshFuzzer -max_total_time=60
# (the tests run the same target over the tile writer's blobs and their mutations)
if(VORNA_LIBFUZZER)
  # Coverage feedback from the loading checks and the queries, not only from the target.
  target_compile_options(navmesh PRIVATE -fsanitize=fuzzer-no-link,address)
  add_executable(NavMeshFuzzer ${CMAKE_SOURCE_DIR}/Tests/NavMesh/Fuzz/NavMeshFuzzTarget.cpp)
  target_compile_definitions(NavMeshFuzzer PRIVATE VORNA_NAVMESH_LIBFUZZER=1)
  target_link_libraries(NavMeshFuzzer PRIVATE navmesh)
  target_compile_options(NavMeshFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(NavMeshFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
