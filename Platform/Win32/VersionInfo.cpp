/*
 * Builds and reads version blocks from whatever an installed source reports about a file. A caller
 * asks for the size, provides that much memory, has the block copied into it and then queries it
 * by name. The source is asked afresh by both the size and the copy call, so its answer should not
 * change between them. Queries hand out pointers into the caller's block, which must therefore
 * outlive them and is freed as a whole.
 */
#include "Platform/Win32/VersionInfo.h"
#include <cstdio>
#include <cstring>

namespace
{
VersionResourceSource s_Source = nullptr;

// Block layout: header, then the three texts, each with its terminator.
struct BlockHeader
{
    char magic[4];
    DWORD size;
    VS_FIXEDFILEINFO fixed;
    WORD translation[2];
    // Counted from the start of the block. The texts lie behind the header, so 0 can never be a
    // real position.
    DWORD textOffsets[3]; // company, product, description; 0 for none
};
const char kMagic[4] = {'V', 'R', 'S', 'B'};
const char* const kTextNames[3] = {"CompanyName", "ProductName", "FileDescription"};

// Clears the record first, so a source sets just the fields it knows and the rest read as 0 or no
// text.
bool Describe(const WCHAR* path, VersionResource& resource)
{
    memset(&resource, 0, sizeof(resource));
    return path != nullptr && s_Source != nullptr && s_Source(path, resource);
}

// Must count exactly what GetFileVersionInfoW writes: the header plus each present text with its
// terminator, so "Acme" adds 5 bytes and a null text none.
DWORD BlockSize(const VersionResource& resource)
{
    DWORD size = sizeof(BlockHeader);
    const char* texts[3] = {resource.companyName, resource.productName, resource.fileDescription};
    for (const char* text : texts)
        size += text != nullptr ? DWORD(strlen(text) + 1) : 0;
    return size;
}

// Recognises a block by its mark and a plausible size, so memory that was never filled by
// GetFileVersionInfoW is normally refused.
const BlockHeader* ValidBlock(const void* block)
{
    const BlockHeader* header = static_cast<const BlockHeader*>(block);
    if (header == nullptr || memcmp(header->magic, kMagic, 4) != 0 || header->size < sizeof(BlockHeader))
        return nullptr;
    return header;
}
}

void SetVersionResourceSource(VersionResourceSource source) { s_Source = source; }

DWORD GetFileVersionInfoSizeW(const WCHAR* path, DWORD* handle)
{
    if (handle != nullptr)
        *handle = 0;
    VersionResource resource;
    if (!Describe(path, resource))
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return BlockSize(resource);
}

BOOL GetFileVersionInfoW(const WCHAR* path, DWORD, DWORD size, void* data)
{
    VersionResource resource;
    if (data == nullptr || !Describe(path, resource))
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const DWORD needed = BlockSize(resource);
    if (size < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BlockHeader header;
    memset(&header, 0, sizeof(header));
    memcpy(header.magic, kMagic, 4);
    header.size = needed;
    header.fixed = resource.fixed;
    header.translation[0] = resource.language;
    header.translation[1] = resource.codePage;
    char* bytes = static_cast<char*>(data);
    DWORD at = sizeof(BlockHeader);
    const char* texts[3] = {resource.companyName, resource.productName, resource.fileDescription};
    for (int i = 0; i < 3; ++i)
    {
        if (texts[i] == nullptr)
            continue;
        const size_t length = strlen(texts[i]) + 1;
        memcpy(bytes + at, texts[i], length);
        // With texts "AB", null and "C", the first lands directly behind the header, the second
        // keeps offset 0 and the third follows 3 bytes later.
        header.textOffsets[i] = at;
        at += DWORD(length);
    }
    // The header goes in last because the loop above is still filling in its offsets.
    memcpy(bytes, &header, sizeof(header));
    return TRUE;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length)
{
    const BlockHeader* header = ValidBlock(block);
    if (header == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    if (strcmp(subBlock, "\\") == 0)
    {
        *buffer = const_cast<VS_FIXEDFILEINFO*>(&header->fixed);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (strcmp(subBlock, "\\VarFileInfo\\Translation") == 0)
    {
        *buffer = const_cast<WORD*>(header->translation);
        *length = sizeof(header->translation);
        return TRUE;
    }
    char prefix[32];
    // Language 0x0409 with code page 0x04B0 gives "\StringFileInfo\040904b0\". The comparison is
    // exact, so the hex digits in a query must be lowercase. The prefix takes 25 characters and
    // fits the array.
    snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%04x%04x\\", header->translation[0], header->translation[1]);
    const size_t prefixLength = strlen(prefix);
    if (strncmp(subBlock, prefix, prefixLength) != 0)
        return FALSE;
    for (int i = 0; i < 3; ++i)
    {
        const DWORD offset = header->textOffsets[i];
        // An absent text is passed over like a name that does not match, so asking for it ends in
        // FALSE.
        if (offset == 0 || offset >= header->size || strcmp(subBlock + prefixLength, kTextNames[i]) != 0)
            continue;
        // The scan for the terminator is limited to the bytes left in the block.
        const char* text = reinterpret_cast<const char*>(block) + offset;
        *buffer = const_cast<char*>(text);
        *length = UINT(strnlen(text, header->size - offset) + 1);
        return TRUE;
    }
    return FALSE;
}
