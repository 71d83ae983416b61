#pragma once
// The whole life of the player process: start-up in its fixed order, the message loop, shutdown.
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

class SingleInstance;

// argv is the C run time's argument vector (kept for the whole run). Returns 0; fatal start-up
// failures end the process with exit code 1.
int PlayerWinMain(HINSTANCE instance, HINSTANCE previousInstance, int argc, const char* const* argv, int showCommand);

// Fills the argument store from argv and acts on the options; false when another instance runs
// ("single-instance") and start-up must end at once.
bool ParseCommandLineOptions(int argc, const char* const* argv);
// True when another instance was found and told to come forward.
bool CheckSingleInstance(const EngineString& applicationPath);
// The process-wide single-instance object, or null when "single-instance" was not given.
SingleInstance* GetPlayerSingleInstance();
// Creates and titles the main window; fatal on failure.
void CreateMainWindow();

// "<executable without extension>_Data" when it holds a file "mainData", else "Data" beside the
// executable when that holds one, else empty.
EngineString FindDataFolder(const EngineString& executablePath);
// The data folder of the running executable, computed once.
EngineString GetDataFolder();

// Chooses the log path ("nolog", "logfile", "output_log.txt" in the data folder), hands it to the
// log, deletes the file it settles on (a regular file only, never a folder, link, FIFO or device)
// and opens it. Returns the path of the open log (empty: no log file, also when opening failed).
EngineString OpenPlayerLog(const EngineString& dataFolder);

// Called by the crash handler while it writes a report (inside the signal handler): marks the
// crash in the log and copies the log being written into the report folder as "output_log.txt"
// (a new file; nothing when there is no log). Allocates nothing; leaves the cursor alone.
void PlayerCrashCallback(const char* reportFolder);
// The log a crash report copies: the path OpenPlayerLog settled on (empty: none). Set by start-up.
void SetPlayerCrashLogPath(const EngineString& logPath);

// The command-line state: -1 when not given or out of range.
int GetCommandLineScreenWidth();
int GetCommandLineScreenHeight();
int GetCommandLineScreenQuality();
int GetCommandLineAdapterIndex();
bool IsPopupWindow();
// Stores the command-line overrides as PlayerPrefs (width and height above 0, quality 0 or more).
void StoreCommandLineOverrides();

void InitializeEngineOnce();
void CleanupEngineOnce();

// Back to the initial command-line state (tests).
void ResetPlayerCommandLineState();
