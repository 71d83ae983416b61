#pragma once
// The reproduction log: a run's non-deterministic inputs (frame times, real time, input, GUI
// events) recorded frame by frame into "Reproduction.log" and played back from it, with
// numbered screenshots to compare the runs. A test harness asks for it through the
// instructions file "VornaGlobalPlaybackInstructions.log", read and deleted at engine
// start-up. The owners of records write and read them through ReproductionLogStream.h; this
// file owns the instructions, the header, the end-of-frame tag, the screenshot steps, the
// web-request remap file and the end of playback. Main thread only.
#include <iosfwd>
#include <utility>
#include <vector>
#include "Runtime/Misc/ReproductionLogStream.h"

enum ReproductionMode
{
    kReproductionUninitialized = -1,
    kReproductionOff = 0,
    kReproductionRecord = 1,          // "-recordInput"
    kReproductionPlayback = 2,        // "-reproduceInput"
    kReproductionRecordAndRemap = 3,  // "-recordInputAndRemapWWW"
};

// The recorded version; playback takes the file's (1 for a file without a header).
const int kReproductionLogVersion = 6;
// The key pressed for the automatic screenshots, and the key that toggles them.
const int kReproductionScreenshotKey = 286;
const int kReproductionToggleKey = 287;

// The web-request remap record ("WWWRemap.log").
struct ReproductionRemap
{
    EngineString absoluteUrl;
    EngineString srcValue;
    int width = 0;
    int height = 0;
    std::vector<std::pair<EngineString, EngineString> > remaps;  // (URL, remap path)
};

// Engine start-up: reads the instructions once (later calls do nothing), redirects the
// player's log to "PlayerComplete.log", opens the record stream and writes or reads the header.
void InitializeReproductionLog();
// Engine clean-up: writes the remap file in mode 3, flushes the record stream.
void CloseReproductionLog();

// The instructions file: in "TEMP" when set, else the per-user runtime folder
// (XDG_RUNTIME_DIR, else the temporary folder).
EngineString GetReproductionInstructionsPath();

bool IsReproductionLogActive();  // a stream is open (recording, or playback not yet at the end)
int GetReproductionMode();
int GetReproductionVersion();
std::istream* GetReproductionInStream();
std::ostream* GetReproductionOutStream();
EngineString GetReproductionFolder();
bool IsNormalPlaybackSpeed();
bool ReproductionEndReached();
const ReproductionRemap* GetReproductionRemap();  // null when there is none

// Logs "Aborting Reproduction playback" when aborted, else "Successfully reached end of reproduction log".
void LogReproductionEnd(bool aborted);
// Logs as LogReproductionEnd (code != 0) when asked, then ends the process with the code.
void ReproductionExit(int code, bool log);

// Per-frame steps, in the player loop's order.
void SetReproductionScreenSize(int width, int height);
void ReproductionKeyInjectionStep();
void ReproductionTimeStep();
void ReproductionInputStep();
// now: queue a screenshot under the next image name first (the script call).
void ReproductionScreenshotStep(bool now);
void ReproductionEndOfFrame();

// Fills the player loop's reproduction entries, engine start-up's and the clean-up's.
void InstallReproductionLogServices();

// Tests: closes the streams without writing, back to the state before start-up.
void ResetReproductionLogForTests();
