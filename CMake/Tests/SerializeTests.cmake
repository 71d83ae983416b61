# Subsystem 3: serialization. The fuzz target runs inside the tests over seeds
# and bounded deterministic mutations; configure with -DVORNA_LIBFUZZER=ON and
# clang (CXX=clang++-14) to build the libFuzzer binary SerializeFuzzer instead.
vorna_test(SerializeTests DIRS Tests/Serialize FILES Tests/Serialize/Fuzz/SerializeFuzzTarget.cpp LIBS serialize)
option(VORNA_LIBFUZZER "Build the libFuzzer serialization target (needs clang)" OFF)
if(VORNA_LIBFUZZER)
  add_executable(SerializeFuzzer Tests/Serialize/Fuzz/SerializeFuzzTarget.cpp)
  target_compile_options(SerializeFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(SerializeFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(SerializeFuzzer PRIVATE serialize)
endif()
