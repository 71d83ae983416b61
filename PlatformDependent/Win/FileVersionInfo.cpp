/*
 * Loads a module's version resource once, in the constructor, and keeps decoded copies, so the
 * getters and CopyText read members alone. Each failed step returns early and leaves the later
 * members at zero. m_Valid is set after the fixed block but before the texts, so a valid object
 * may still have empty texts.
 */
#include "PlatformDependent/Win/FileVersionInfo.h"
#include <cstdio>
#include <cstring>
#include "Platform/Win32/VersionInfo.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
FileVersionInfo::Version FromWords(DWORD high, DWORD low)
{
    // Each DWORD packs two 16-bit parts: high 0x00020005 and low 0x00010003 give 2.5.1.3.
    return {WORD(high >> 16), WORD(high & 0xFFFF), WORD(low >> 16), WORD(low & 0xFFFF)};
}
}

FileVersionInfo::FileVersionInfo(const WCHAR* modulePath)
{
    memset(m_Path, 0, sizeof(m_Path));
    memset(m_Texts, 0, sizeof(m_Texts));
    // Copies at most kMaxPath - 1 = 1039 units, so the zero fill above ends the string; a null
    // path becomes an empty one.
    for (int i = 0; modulePath != nullptr && i + 1 < kMaxPath && modulePath[i] != 0; ++i)
        m_Path[i] = modulePath[i];
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_Path, &handle);
    if (size == 0)
        return;
    m_Block = VORNA_MALLOC(kMemDefault, size + 1);
    memset(m_Block, 0, size + 1);
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (!GetFileVersionInfoW(m_Path, handle, size + 1, m_Block) ||
        !VerQueryValueA(m_Block, "\\", &fixed, &fixedLength) || fixed == nullptr ||
        fixedLength < sizeof(VS_FIXEDFILEINFO))
        return;
    const VS_FIXEDFILEINFO& info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
    m_FileVersion = FromWords(info.dwFileVersionMS, info.dwFileVersionLS);
    m_ProductVersion = FromWords(info.dwProductVersionMS, info.dwProductVersionLS);
    m_FlagsMask = info.dwFileFlagsMask;
    m_Flags = info.dwFileFlags;
    m_OS = info.dwFileOS;
    m_Type = info.dwFileType;
    m_Subtype = info.dwFileSubtype;
    m_Valid = true;

    void* translation = nullptr;
    UINT translationLength = 0;
    if (!VerQueryValueA(m_Block, "\\VarFileInfo\\Translation", &translation, &translationLength) ||
        translation == nullptr || translationLength < 4)
        return;
    const WORD* pair = static_cast<const WORD*>(translation);
    // The order must match the Text enum, which CopyText uses as the index into m_Texts.
    const char* const names[3] = {"CompanyName", "ProductName", "FileDescription"};
    for (int i = 0; i < 3; ++i)
    {
        char query[96];
        // The pair is language and code page, each as four hex digits: 0x0409 and 0x04b0 give
        // "040904b0".
        snprintf(query, sizeof(query), "\\StringFileInfo\\%04x%04x\\%s", pair[0], pair[1], names[i]);
        void* text = nullptr;
        UINT length = 0;
        if (VerQueryValueA(m_Block, query, &text, &length) && text != nullptr && length > 0)
        {
            const size_t copied = strnlen(static_cast<const char*>(text), length);
            // A longer text is cut to 1039 bytes, which keeps the final zero.
            memcpy(m_Texts[i], text, copied < size_t(kTextBytes) ? copied : size_t(kTextBytes) - 1);
        }
    }
}

FileVersionInfo::~FileVersionInfo()
{
    if (m_Block != nullptr)
        VORNA_FREE(kMemDefault, m_Block);
}

size_t FileVersionInfo::CopyText(Text text, char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return 0;
    memset(buffer, 0, size);
    if (!m_Valid)
        return 0;
    const char* source = m_Texts[text];
    const size_t length = strnlen(source, size - 1);
    memcpy(buffer, source, length);
    return length;
}
