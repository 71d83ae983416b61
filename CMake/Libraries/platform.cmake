# platform: subsystem 5, the platform layer's services above core (core carries the file,
# folder, time and processor services): error details, the error dialog, the fatal exit and
# window-class registration, the crash call-stack filter (over dbghelp, with the managed runtime's
# frame names through the Mono function table), the dialog tab pages and centring, the clipboard text, the registry value readers, the system information and device identifier (hashed by serialize's digest), the game-pad loader. Its files share PlatformDependent/Win with core's, hence FILES.
vorna_library(platform SUBSYSTEM 5
  FILES PlatformDependent/Win/WinUtils.h PlatformDependent/Win/WinUtils.cpp
        PlatformDependent/Win/Clipboard.h PlatformDependent/Win/Clipboard.cpp
        PlatformDependent/Win/RegistryHelpers.h PlatformDependent/Win/RegistryHelpers.cpp
        PlatformDependent/Win/SystemInfo.h PlatformDependent/Win/SystemInfo.cpp
        PlatformDependent/Win/XInputLoader.h PlatformDependent/Win/XInputLoader.cpp
        PlatformDependent/Win/FileVersionInfo.h PlatformDependent/Win/FileVersionInfo.cpp
        PlatformDependent/Win/CrashStackWalker.h PlatformDependent/Win/CrashStackWalker.cpp
        PlatformDependent/Win/CrashStackFilter.h PlatformDependent/Win/CrashStackFilter.cpp
        PlatformDependent/Win/DialogTabs.h PlatformDependent/Win/DialogTabs.cpp
  DEPS serialize monoloader dbghelp core win32)
