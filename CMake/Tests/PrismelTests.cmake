# The Prismel shader language: scanner, grammar, parse driver and runtime build. The fuzz
# target runs inside the tests over its corpus and fixed mutations; configure with
# -DVORNA_LIBFUZZER=ON and clang to build the libFuzzer binary PrismelFuzzer:
#   CXX=clang++-14 CC=clang-14 cmake -S . -B build-fuzz -G Ninja -DVORNA_LIBFUZZER=ON &&
#   cmake --build build-fuzz --target PrismelFuzzer &&
#   build-fuzz/PrismelFuzzer -max_total_time=60 Tests/Prismel/Fuzz/corpus
vorna_test(PrismelTests DIRS Tests/Prismel
           FILES Tests/Prismel/Fuzz/PrismelFuzzTarget.cpp
                 Tests/Graphics/TextureTestEnvironment.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS shaders graphics gfxtestsupport)
target_compile_definitions(PrismelTests PRIVATE VORNA_PRISMEL_FUZZ_CORPUS="${CMAKE_SOURCE_DIR}/Tests/Prismel/Fuzz/corpus")
option(VORNA_LIBFUZZER "Build the libFuzzer targets (needs clang)" OFF)
if(VORNA_LIBFUZZER)
  # Coverage feedback from the scanner, parser and build, not only from the target.
  target_compile_options(shaders PRIVATE -fsanitize=fuzzer-no-link,address)
  add_executable(PrismelFuzzer Tests/Prismel/Fuzz/PrismelFuzzTarget.cpp)
  target_compile_options(PrismelFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(PrismelFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(PrismelFuzzer PRIVATE shaders graphics)
endif()
