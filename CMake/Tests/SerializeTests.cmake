# Subsystem 3: serialization. The fuzz target runs inside the tests over seeds
# and bounded deterministic mutations; configure with -DVORNA_LIBFUZZER=ON and
# clang to build the libFuzzer binary SerializeFuzzer:
#   CXX=clang++-14 CC=clang-14 cmake -S . -B build-fuzz -G Ninja -DVORNA_LIBFUZZER=ON \
#     -DVORNA_BUILD_BENCHMARKS=OFF && cmake --build build-fuzz --target SerializeFuzzer &&
#   build-fuzz/SerializeFuzzer -max_total_time=60 Tests/Serialize/Fuzz/corpus
vorna_test(SerializeTests DIRS Tests/Serialize
           FILES Tests/Serialize/Fuzz/SerializeFuzzTarget.cpp Tests/BaseClasses/TagManagerTests.cpp
                 Tests/GameCode/CloneObjectTests.cpp Tests/Misc/GameObjectUtilityTests.cpp
                 Tests/Misc/AsyncOperationTests.cpp
           LIBS serialize)
target_compile_definitions(SerializeTests PRIVATE VORNA_SERIALIZE_FUZZ_CORPUS="${CMAKE_SOURCE_DIR}/Tests/Serialize/Fuzz/corpus")
option(VORNA_LIBFUZZER "Build the libFuzzer serialization target (needs clang)" OFF)
if(VORNA_LIBFUZZER)
  # Coverage feedback from the code under test, not only from the target.
  target_compile_options(serialize PRIVATE -fsanitize=fuzzer-no-link,address)
  target_compile_options(objects PRIVATE -fsanitize=fuzzer-no-link,address)
  add_executable(SerializeFuzzer Tests/Serialize/Fuzz/SerializeFuzzTarget.cpp)
  target_compile_options(SerializeFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(SerializeFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(SerializeFuzzer PRIVATE serialize)
endif()
