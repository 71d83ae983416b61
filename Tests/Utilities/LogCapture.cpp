/*
 * Installs a console callback that appends each printed line to one mutex-guarded list shared by
 * all instances, which the queries read through the copy Lines() returns.
 */
#include "Tests/Utilities/LogCapture.h"
#include <cstdio>

namespace
{
Mutex s_Lock;
std::vector<CapturedLine> s_Lines;
}

LogCapture::LogCapture()
{
    // Emptied before the callback goes in, so lines left by an earlier capture are not taken for
    // this one's.
    Clear();
    SetConsoleOutputCallback(Callback);
}

LogCapture::~LogCapture() { SetConsoleOutputCallback(nullptr); }

void LogCapture::Callback(int type, const char* format, va_list args)
{
    char buffer[16384];
    // Text beyond 16383 characters is cut.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    Mutex::AutoLock lock(s_Lock);
    s_Lines.push_back({type, buffer});
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    Mutex::AutoLock lock(s_Lock);
    return s_Lines;
}

std::string LogCapture::Text() const
{
    std::string text;
    for (const CapturedLine& line : Lines())
        text += line.text;
    return text;
}

bool LogCapture::Contains(const char* text) const { return Text().find(text) != std::string::npos; }

int LogCapture::CountLines(const char* text) const
{
    int count = 0;
    for (const CapturedLine& line : Lines())
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

void LogCapture::Clear()
{
    Mutex::AutoLock lock(s_Lock);
    s_Lines.clear();
}
