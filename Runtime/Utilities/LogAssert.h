#pragma once
// Diagnostic output: every error, assertion, warning and log message goes through
// DebugStringToFile with the source file and line that raised it; LogPrintf writes
// plain console text. Both reach the console callback, then the log output (the
// log file once it is open, else standard output). Callable from any thread.
#include <cstdarg>
#include <cstdio>
#include "Runtime/Utilities/EngineString.h"

// Mode bits of a message.
enum LogMode
{
    kError = 1,
    kAssert = 2,
    kLog = 4,
    kFatal = 0x10,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kDontExtractStacktrace = 0x4000,
    kMayIgnoreLineNumber = 0x8000,
    kScriptingException = 0x20000,
    kDontExtractManagedStacktrace = 0x40000,
};

// Log types handed to log handlers and log callbacks.
enum LogType { kLogTypeError = 0, kLogTypeAssert = 1, kLogTypeWarning = 2, kLogTypeLog = 3, kLogTypeException = 4 };
// Console types of printed lines: the four printers (error 0, assertion 1, warning 2, log 3) and plain text.
enum { kConsolePlainText = 5 };

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID = 0, int identifier = 0);
void DebugStringToFile(const EngineString& message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID = 0, int identifier = 0);
// The logging core without the preprocess hook. stackTrace null prints the message alone
// (one-line format); otherwise the printed text is message, a line feed and the trace.
void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNumber, const char* file, int line,
                                              int mode, int objectInstanceID);

// Plain console output (console type 5).
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text line by line (LogPrintf("%s\n", line)); lines longer than maxLineLength (-1: 1023) are cut.
void LogPrintLines(const char* text, int maxLineLength = -1);

int LogTypeFromMode(int mode);
int ConsoleTypeFromMode(int mode);

// Receives (message, stripped stack trace, log type). Called on the main thread only unless mayCallFromAnyThread.
typedef void (*LogEntryHandler)(const char* message, const char* strippedStackTrace, int logType);
// May fill both stack traces and change file and line before the message is logged.
typedef void (*LogPreprocessHook)(const EngineString& message, EngineString& strippedStackTrace,
                                  EngineString& stackTrace, int errorNumber, EngineString& file, int& line,
                                  int mode, int objectInstanceID);
// printf-style receiver of (type, format, arguments): console callback and log callbacks.
typedef void (*LogCallback)(int type, const char* format, va_list args);
// Asked before the first printed line: -1 while the player settings do not exist, else their "usePlayerLog".
typedef int (*UsePlayerLogCallback)();

// Handlers and callbacks may be changed at any time while other threads log.
void SetLogEntryHandler(LogEntryHandler handler, bool mayCallFromAnyThread);
void SetLogPreprocessHook(LogPreprocessHook hook);
void SetConsoleOutputCallback(LogCallback callback);
// Log callbacks see the bare message ("%s\n\n" or "%s (Error: %d)\n\n") in registration order.
void AddLogCallback(LogCallback callback);
void ClearLogCallbacks();
// The cleaned log: every message once, without file, line or stack trace; null stops it. Not owned.
void SetCleanedLogFile(FILE* stream);
void SetUsePlayerLogCallback(UsePlayerLogCallback callback);

// Stores the log path; a non-empty path is replaced by a non-empty "VORNA_LOG_FILE". Returns the path in force.
EngineString SetLogFilePath(const EngineString& path);
EngineString GetLogFilePath();
// Redirects standard output and standard error into the log file (append). The file must be a
// regular file (no link is followed); otherwise, as on any failure, "Failed to open log file
// <path>" goes to standard error, the path is cleared and the output stays on standard output.
void OpenLogFile();
// True while the log file holds standard output and standard error.
bool IsLogFileOpen();
// Writes the text to the standard error the process started with, also while the log holds it.
void WriteToStartupStandardError(const char* text);
// Restores standard output and standard error, clears the path; the output is undecided again.
void CloseLogFile();
// Makes a new, truncated file at path the log output.
void ReopenLogFileForWriting(const EngineString& path);

#define ErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kError)
#define ErrorStringObject(msg, instanceID) DebugStringToFile(msg, 0, __FILE__, __LINE__, kError, instanceID)
#define WarningString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kScriptingWarning)
#define WarningStringObject(msg, instanceID) DebugStringToFile(msg, 0, __FILE__, __LINE__, kScriptingWarning, instanceID)
#define LogString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kLog)
#define AssertString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kAssert)
#define FatalErrorString(msg) DebugStringToFile(msg, 0, __FILE__, __LINE__, kError | kFatal | kMayIgnoreLineNumber)

// Programmer errors: a broken invariant logs an assertion with the condition's text.
#define Assert(x) do { if (!(x)) AssertString("Assertion failed on expression: '" #x "'"); } while (0)
#define AssertMsg(x, msg) do { if (!(x)) AssertString(msg); } while (0)
