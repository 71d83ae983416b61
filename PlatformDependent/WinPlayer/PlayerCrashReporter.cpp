/*
 * Owns the player's single crash reporter from start-up to shutdown, and also runs the separate
 * process that shows its message box. That process is this same executable, recognised by its
 * arguments before any subsystem is installed.
 */
#include "PlatformDependent/WinPlayer/PlayerCrashReporter.h"
#include "PlatformDependent/Win/CrashStackFilter.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/CrashReporter.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include <cstdlib>
#include <cstring>

namespace
{
CrashReporter* s_PlayerCrashReporter = nullptr;
}

EngineString GetPlayerCrashVersionText()
{
    // The engine's version text is "4.1.3f3 (<revision>)".
    const EngineString engine = GetEngineVersionText();
    // For "4.1.3f3 (abc)" open is 8 and close is 12, so three characters from index 9 give "abc".
    // If either parenthesis is missing, the revision stays empty and the text ends at the
    // underscore.
    const size_t open = engine.find('(');
    const size_t close = engine.find(')', open);
    EngineString revision;
    if (open != EngineString::npos && close != EngineString::npos)
        revision = engine.substr(open + 1, close - open - 1);
    return EngineString("Vorna 4.1.3f3_") + revision;
}

void InstallPlayerCrashReporter(const EngineString& applicationFolder, const EngineString& logPath)
{
    // A second call changes nothing, even with another folder or log path.
    if (s_PlayerCrashReporter != nullptr)
        return;
    s_PlayerCrashReporter =
        VORNA_NEW(CrashReporter, kMemDefault)("Vorna Player", GetPlayerCrashVersionText(), applicationFolder);
    s_PlayerCrashReporter->SetCrashCallback(&PlayerCrashCallback, AreDialogsSuppressed());
    // A new process shows the box: the crashed one may hold any lock the window system needs.
    if (!AreDialogsSuppressed() && !InBatchMode() &&
        (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr))
        s_PlayerCrashReporter->SetMessageBoxProgram("/proc/self/exe");
    s_PlayerCrashReporter->Install();
    if (!logPath.empty())
        s_PlayerCrashReporter->AddFile(logPath, "Output log file");
    InstallCrashStackFilter();
}

void UninstallPlayerCrashReporter()
{
    if (s_PlayerCrashReporter == nullptr)
        return;
    // The crash handlers work through this reporter, so it is taken out of them before its memory
    // is freed. Clearing the pointer lets a later install start afresh.
    s_PlayerCrashReporter->Uninstall();
    VORNA_DELETE(s_PlayerCrashReporter, kMemDefault);
    s_PlayerCrashReporter = nullptr;
}

int RunCrashMessageBoxProcess(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. Any negative result tells
    // main to start the player normally.
    if (argc != 4 || std::strcmp(argv[1], kCrashMessageBoxArgument) != 0)
        return -1;
    // The caption comes before the text in argv, but the call takes the text first.
    ShowMessageBoxOnDisplay(argv[3], argv[2], MB_OK);
    return 0;
}
