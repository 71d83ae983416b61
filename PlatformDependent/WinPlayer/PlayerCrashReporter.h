#pragma once
// The player's crash reporter as start-up installs it and shutdown removes it.
#include "Runtime/Utilities/EngineString.h"

// Creates the reporter ("Vorna Player", "Vorna 4.1.3f3_" + the source revision, reports in
// applicationFolder), sets PlayerCrashCallback and the silent flag (dialogs suppressed),
// installs it, has it show its message box by running this executable again (not in batch mode,
// not without a display named by the environment), registers the log as "Output log file" when logPath is not empty, then installs
// the call-stack filter in front of it.
void InstallPlayerCrashReporter(const EngineString& applicationFolder, const EngineString& logPath);
// Uninstalls and deletes the reporter (nothing when none is installed).
void UninstallPlayerCrashReporter();
// "Vorna 4.1.3f3_" followed by the build's twelve-digit source revision.
EngineString GetPlayerCrashVersionText();
// The process the reporter starts for its message box: argv of this executable holds
// kCrashMessageBoxArgument, the caption and the text. Shows the box when a display is there and
// returns the exit code (0); -1 when the arguments are not the message box's.
int RunCrashMessageBoxProcess(int argc, char** argv);
