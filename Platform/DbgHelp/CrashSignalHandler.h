#pragma once
// The process's top-level exception filter over the crash signals SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT. The handler runs on the thread's alternate signal stack, builds the exception
// record and registers from the signal, calls the filter, then restores the default action and
// raises the signal again, so the process still ends by the same signal. SIGTRAP is left alone
// (breakpoints get no report).
#include "Platform/DbgHelp/ExceptionInfo.h"

// Sets the filter the handler calls and returns the previous one (null: none).
TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter);
// Installs the handler for the crash signals and keeps the previous actions; false when it is
// installed already or a signal refused it. Sets up the calling thread's alternate stack.
bool InstallCrashSignalHandlers();
// Puts the previous actions back.
void UninstallCrashSignalHandlers();
