#include "PlatformDependent/WinPlayer/ReportIniFile.h"
#include "Platform/DbgHelp/SafeFormat.h"
#include "Platform/DbgHelp/SafeUtf16.h"
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

bool ReportIniFile::Create(const char* path)
{
    Close();
    m_Fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_Fd < 0)
        return false;
    static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
    return SafeWriteAll(m_Fd, kByteOrderMark, sizeof(kByteOrderMark)) && WriteUtf8AsUtf16("[VornaCrashHandler]\r\n");
}

namespace
{
// Static: the crash handler may run on a small signal stack (the managed runtime's); one report
// is written at a time.
unsigned char s_Utf16Bytes[4 * 2200];
char s_Line[2200];
}

bool ReportIniFile::WriteUtf8AsUtf16(const char* text)
{
    unsigned char* bytes = s_Utf16Bytes;
    const size_t length = ConvertUtf8ToUtf16LEBytes(text, bytes, sizeof(s_Utf16Bytes));
    return SafeWriteAll(m_Fd, bytes, length);
}

bool ReportIniFile::WriteString(const char* key, const char* value)
{
    if (m_Fd < 0)
        return false;
    SafeFormat(s_Line, sizeof(s_Line), "%s=%s\r\n", key, value);
    return WriteUtf8AsUtf16(s_Line);
}

void ReportIniFile::Close()
{
    if (m_Fd >= 0)
    {
        fsync(m_Fd);
        close(m_Fd);
    }
    m_Fd = -1;
}
