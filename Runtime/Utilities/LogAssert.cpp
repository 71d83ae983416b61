#include "Runtime/Utilities/LogAssert.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
thread_local bool t_InsideLog = false;

void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stdout, format, ap);
    va_end(ap);
    std::fflush(stdout);
}

void DebugStringToFileCore(const char* message, const char* stackTrace, int errorNumber, const char* file, int line)
{
    if (t_InsideLog)
        return; // a message raised while logging is dropped instead of recursing
    t_InsideLog = true;
    EngineString text(message);
    if (stackTrace != nullptr)
    {
        text += '\n';
        text += stackTrace;
    }
    const bool multiLine = std::strchr(text.c_str(), '\n') != nullptr;
    if (errorNumber != 0)
        PrintLine(multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n" : "%s (Error: %li Filename: %s Line: %li)\n",
                  text.c_str(), long(errorNumber), file, long(line));
    else
        PrintLine(multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n",
                  text.c_str(), file, long(line));
    t_InsideLog = false;
}
}

void DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int, int, int)
{
    DebugStringToFileCore(message, "", errorNumber, file, line);
}

void DebugStringToFile(const EngineString& message, int errorNumber, const char* file, int line, int mode,
                       int objectInstanceID, int identifier)
{
    DebugStringToFile(message.c_str(), errorNumber, file, line, mode, objectInstanceID, identifier);
}

void LogPrintf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stdout, format, ap);
    va_end(ap);
    std::fflush(stdout);
}
