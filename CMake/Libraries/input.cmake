# input: subsystem 5 (input manager, key names, time manager, and the platform layer's
# window input messages with its input backend). The time manager installs its player-loop
# services, so the library sits on the player library.
vorna_library(input SUBSYSTEM 5
  DIRS Runtime/Input PlatformDependent/Win/RawInput
  FILES PlatformDependent/Win/Input.h PlatformDependent/Win/Input.cpp
        PlatformDependent/Win/IMEHandler.h PlatformDependent/Win/IMEHandler.cpp
  DEPS platform win32 player serialize objects core)
