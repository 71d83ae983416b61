# Subsystem 1 except the allocators (those replace the global operator new and run apart).
vorna_test(CoreTests DIRS Tests/Utilities Tests/Threads Tests/Containers Tests/Math Tests/Geometry
           FILES Tests/Utilities/Fuzz/GLSLFogFuzzTarget.cpp
           EXCLUDE Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS core)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the GLSL fog rewriters:
#   build-fuzz/GLSLFogFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(GLSLFogFuzzer Tests/Utilities/Fuzz/GLSLFogFuzzTarget.cpp)
  target_compile_options(GLSLFogFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(GLSLFogFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(GLSLFogFuzzer PRIVATE core)
endif()
