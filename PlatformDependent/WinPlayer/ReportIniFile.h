#pragma once
// The crash report's index "report.ini": UTF-16 little-endian with a byte-order mark, one section
// "VornaCrashHandler", one "key=value" line per entry in the order written. Keys are written once
// each, so entries are appended. Signal-safe: UTF-8 values are converted by hand into a fixed
// buffer and written with plain writes.
#include <cstddef>

class ReportIniFile
{
public:
    ReportIniFile() = default;
    ~ReportIniFile() { Close(); }
    ReportIniFile(const ReportIniFile&) = delete;
    ReportIniFile& operator=(const ReportIniFile&) = delete;

    // Creates the file (it must not exist; a link is not followed) and writes the byte-order mark
    // and the section line. False when it could not be created.
    bool Create(const char* path);
    // Writes "key=value" (both UTF-8). False when nothing is open or the write failed.
    bool WriteString(const char* key, const char* value);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }

private:
    bool WriteUtf8AsUtf16(const char* text);
    int m_Fd = -1;
};
