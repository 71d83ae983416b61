#pragma once
// Version resources of module files. The libraries of this platform (ELF files) carry none, so
// every file has no resource unless a source is installed (tests describe driver files with one).
// The block these calls hand out is the layer's own layout: only VerQueryValueA reads inside it.
#include "Platform/Win32/Win32Types.h"

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS; // major << 16 | minor
    DWORD dwFileVersionLS; // build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// What a source tells about one file: the fixed block, the one translation and its texts (null: none).
struct VersionResource
{
    VS_FIXEDFILEINFO fixed;
    WORD language;
    WORD codePage;
    const char* companyName;
    const char* productName;
    const char* fileDescription;
};
typedef bool (*VersionResourceSource)(const WCHAR* path, VersionResource& resource);
// Null restores the platform's answer: no file has a resource.
void SetVersionResourceSource(VersionResourceSource source);

// The block's size in bytes; 0 with ERROR_RESOURCE_TYPE_NOT_FOUND when the file has none.
DWORD GetFileVersionInfoSizeW(const WCHAR* path, DWORD* handle);
// Copies the block; FALSE when the file has none or size is too small.
BOOL GetFileVersionInfoW(const WCHAR* path, DWORD handle, DWORD size, void* data);
// "\\" gives the fixed block, "\\VarFileInfo\\Translation" the language and code page (two WORDs),
// "\\StringFileInfo\\llllcccc\\Name" a text of that translation (length with its terminator).
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length);
