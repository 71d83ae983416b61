#pragma once
// Diagnostic output: every error, assertion, warning and log message goes through
// DebugStringToFile with the source file and line that raised it.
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

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID = 0, int identifier = 0);
void DebugStringToFile(const EngineString& message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID = 0, int identifier = 0);

// Plain console output (console type 5).
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
