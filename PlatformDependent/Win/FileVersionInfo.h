#pragma once
// The version resource of a module file: file and product versions, the fixed fields and three
// texts of its first translation. Invalid when the file has no resource or no fixed block, as
// every library of this platform.
#include <cstddef>
#include "Platform/Win32/Win32Types.h"

class FileVersionInfo
{
public:
    enum Text { kCompanyName, kProductName, kFileDescription };
    struct Version
    {
        WORD major, minor, build, revision;
    };

    explicit FileVersionInfo(const WCHAR* modulePath);
    ~FileVersionInfo();
    FileVersionInfo(const FileVersionInfo&) = delete;
    FileVersionInfo& operator=(const FileVersionInfo&) = delete;

    bool IsValid() const { return m_Valid; }
    Version GetFileVersion() const { return m_FileVersion; }
    Version GetProductVersion() const { return m_ProductVersion; }
    // Zero-fills the buffer and copies at most size - 1 bytes of the text; returns the bytes
    // copied (0 when invalid or size is 0).
    size_t CopyText(Text text, char* buffer, size_t size) const;

private:
    enum { kMaxPath = 1040, kTextBytes = 1040 };
    WCHAR m_Path[kMaxPath];
    void* m_Block = nullptr;
    Version m_FileVersion = {0, 0, 0, 0};
    Version m_ProductVersion = {0, 0, 0, 0};
    DWORD m_FlagsMask = 0, m_Flags = 0, m_OS = 0, m_Type = 0, m_Subtype = 0;
    char m_Texts[3][kTextBytes];
    bool m_Valid = false;
};
