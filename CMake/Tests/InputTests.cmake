# Subsystem 5: the time manager (injected clock; one real-clock pacing check), the input
# manager with its key names, serialized form and reproduction record, and the window
# input messages on headless stand-in windows and through the SDL back end (dummy driver).
vorna_test(InputTests DIRS Tests/Input
           FILES Tests/Utilities/LogCapture.cpp Tests/Misc/ObjectTransferTestSupport.cpp Tests/PlatformDependent/Win/IMEHandlerTests.cpp
                 Tests/Input/Fuzz/InputReproductionFuzzTarget.cpp
           LIBS input datafolderbuilder
           ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the reproduction "Input" record:
#   build-fuzz/InputReproductionFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(InputReproductionFuzzer Tests/Input/Fuzz/InputReproductionFuzzTarget.cpp)
  target_compile_options(InputReproductionFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(InputReproductionFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(InputReproductionFuzzer PRIVATE input)
endif()
