#pragma once
// The process's top-level crash filter: writes "Crash!!!", the modules and the crashed thread's
// call stack to the log, then hands over to the active crash reporter. Runs inside the crash
// signal handler on the faulting thread.
#include "Platform/DbgHelp/ExceptionInfo.h"

// The active crash reporter's entry (the player installs it with its reporter, above this
// layer); true when it wrote a report. Null: no reporter, the filter only logs the stack.
typedef bool (*CrashReportHandler)(ExceptionPointers* exceptionPointers);
void SetCrashReportHandler(CrashReportHandler handler);
CrashReportHandler GetCrashReportHandler();

// Makes CrashStackFilter the process's unhandled-exception filter (after the reporter's
// Install, so this is the one the crash handler calls).
void InstallCrashStackFilter();
int CrashStackFilter(ExceptionPointers* exceptionPointers);

namespace winutils
{
// Logs the stack and, when reporting is allowed, returns the reporter's result (1 when it wrote
// a report, else 0). A fault while this runs logs one line and declines; later ones decline
// silently, so the process ends by its signal.
int ProcessInternalCrash(ExceptionPointers* exceptionPointers, bool reportingAllowed);
}
