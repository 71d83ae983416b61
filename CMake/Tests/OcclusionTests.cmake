# Subsystem 13: loading and checking occlusion data written by the project's own writer, the
# implicit trees, the query object, the query camera and the raster projections in both builds,
# the visibility queries (rows, portal and ray walks, the occlusion buffer) and the bit-stream
# converter over the project's own encoder.
vorna_test(OcclusionTests DIRS Tests/Camera/Occlusion
  FILES Tests/Camera/Occlusion/Fuzz/OcclusionDataFuzzTarget.cpp Tests/Camera/Occlusion/Fuzz/OcclusionQueryFuzzTarget.cpp
  LIBS occlusiontestsupport occlusion)

# Fuzz target for CreateOcclusionData (clang-14 with libFuzzer), seeded by the fixtures:
#   CXX=clang++-14 CC=clang-14 cmake -S . -B build-fuzz -G Ninja -DVORNA_LIBFUZZER=ON &&
#   cmake --build build-fuzz --target OcclusionDataFuzzer &&
#   build-fuzz/OcclusionDataFuzzer -max_total_time=60 Tests/Camera/Occlusion/Fuzz/corpus
# (the corpus: the three fixtures in both byte orders, as the writer makes them)
if(VORNA_LIBFUZZER)
  # Coverage feedback from the loading checks and the accessors, not only from the target.
  target_compile_options(occlusion PRIVATE -fsanitize=fuzzer-no-link,address)
  add_executable(OcclusionDataFuzzer ${CMAKE_SOURCE_DIR}/Tests/Camera/Occlusion/Fuzz/OcclusionDataFuzzTarget.cpp)
  target_link_libraries(OcclusionDataFuzzer PRIVATE occlusiontestsupport occlusion)
  target_compile_options(OcclusionDataFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(OcclusionDataFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  # Queries of every mode over what loads, and the bit-stream converter (same corpus; the
  # converter's seeds are streams of the project's encoder).
  foreach(fuzzer OcclusionQueryFuzzer:QueryFuzzerEntry BitStreamOcclusionFuzzer:BitStreamFuzzerEntry)
    string(REPLACE ":" ";" parts ${fuzzer})
    list(GET parts 0 name)
    list(GET parts 1 entry)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/Tests/Camera/Occlusion/Fuzz/${entry}.cpp
                   ${CMAKE_SOURCE_DIR}/Tests/Camera/Occlusion/Fuzz/OcclusionQueryFuzzTarget.cpp)
    target_link_libraries(${name} PRIVATE occlusiontestsupport occlusion)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()

# The raster projection tests again over a build of the projections whose every step is a call
# of its own (the optimiser then works from its summaries of each step, which once lost the
# steps' reads of their arguments).
vorna_test(OcclusionOutOfLineTests
  FILES Tests/Camera/Occlusion/RasterProjectionTests.cpp Tests/Camera/Occlusion/OutOfLine/RasterProjectionOutOfLine.cpp
  LIBS occlusion core)
# Its own build of the projections is optimised as the libraries are, whatever the test code's level.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  target_compile_options(OcclusionOutOfLineTests PRIVATE ${VORNA_LIBRARY_OPTIMIZATION})
endif()
