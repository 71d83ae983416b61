#pragma once
// Records every printed log line (console type and formatted text) while alive.
#include <string>
#include <vector>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

struct CapturedLine
{
    int type;
    std::string text;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<CapturedLine> Lines() const;
    // All printed text joined.
    std::string Text() const;
    // True when some printed line contains the text.
    bool Contains(const char* text) const;
    // How many printed lines contain the text.
    int CountLines(const char* text) const;
    void Clear();

private:
    static void Callback(int type, const char* format, va_list args);
};
