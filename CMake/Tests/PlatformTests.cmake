# Subsystem 5 and the platform stand-in: files, paths, text conversion, error reporting,
# windows, messages, synchronisation and the registry store (headless; the SDL back end
# under SDL's offscreen or dummy video driver, so no display is needed).
# System information reads fixture roots; digests are checked against OpenSSL directly.
vorna_test(PlatformTests DIRS Tests/Platform/Win32 Tests/PlatformDependent/Win
           FILES Tests/Utilities/LogCapture.cpp Tests/Misc/UTF8Tests.cpp Tests/Platform/Win32/Fuzz/BitmapFuzzTarget.cpp
           # The cursor, IME and webcam cases need textures and the input manager: TextureTests, InputTests.
           EXCLUDE Tests/PlatformDependent/Win/CursorTests.cpp Tests/PlatformDependent/Win/WebCamTextureTests.cpp
                   Tests/PlatformDependent/Win/IMEHandlerTests.cpp
           LIBS platform win32 core OpenSSL::Crypto
           ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the BMP reader:
#   build-fuzz/BitmapFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(BitmapFuzzer Tests/Platform/Win32/Fuzz/BitmapFuzzTarget.cpp)
  target_compile_options(BitmapFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(BitmapFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(BitmapFuzzer PRIVATE win32)
endif()
