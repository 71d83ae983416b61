// The player executable's entry: connects the built subsystems, then hands the process
// to PlayerWinMain.
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Mono/SystemLibraryLeakSuppressions.h"

int main(int argc, char** argv)
{
    InstallPlayerSubsystems();
    return PlayerWinMain(nullptr, nullptr, argc, argv, SW_SHOWDEFAULT);
}
