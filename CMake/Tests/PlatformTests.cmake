# Subsystem 5 and the platform stand-in: files, paths, text conversion, error reporting,
# windows, messages, synchronisation and the registry store (headless; the SDL back end
# under SDL's offscreen or dummy video driver, so no display is needed).
# System information reads fixture roots; digests are checked against OpenSSL directly.
vorna_test(PlatformTests DIRS Tests/Platform/Win32 Tests/PlatformDependent/Win
           FILES Tests/Utilities/LogCapture.cpp Tests/Misc/UTF8Tests.cpp
           LIBS platform win32 core OpenSSL::Crypto
           ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
target_compile_options(PlatformTests PRIVATE -fno-omit-frame-pointer)
