// The player executable's entry: hands the process to PlayerWinMain.
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Platform/Win32/WindowMessages.h"

int main(int argc, char** argv)
{
    return PlayerWinMain(nullptr, nullptr, argc, argv, SW_SHOWDEFAULT);
}
