/*
 * Passes the text unformatted to standard error, adding no newline; null writes nothing.
 */
#include "Platform/Win32/DebugOutput.h"
#include <cstdio>

void OutputDebugStringA(const char* text)
{
    if (text != nullptr)
        std::fputs(text, stderr);
}
