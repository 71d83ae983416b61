// The player executable's entry: connects the built subsystems, then hands the process
// to PlayerWinMain.
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Mono/SystemLibraryLeakSuppressions.h"

int main(int argc, char** argv)
{
    // Run again by the crash reporter only to show its message box.
    const int messageBoxExitCode = RunCrashMessageBoxProcess(argc, argv);
    if (messageBoxExitCode >= 0)
        return messageBoxExitCode;
    InstallPlayerSubsystems();
    return PlayerWinMain(nullptr, nullptr, argc, argv, SW_SHOWDEFAULT);
}
