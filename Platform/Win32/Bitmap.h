#pragma once
// Device-independent bitmaps of the stand-in: the layer's own reader of ".bmp" files (24 and 32
// bits per pixel, uncompressed, rows bottom-up or top-down) behind LoadImage, and the GDI object
// calls the engine makes on them. Pixels are kept top-down as 0xAARRGGBB words.
#include <cstddef>
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

struct Win32Bitmap
{
    int width = 0, height = 0;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemDefaultId> > pixels; // width * height, top row first; alpha 0xFF for 24-bit files
};
typedef Win32Bitmap* HBITMAP;
typedef void* HGDIOBJ;

// Decodes a whole ".bmp" file held in memory. False, with the bitmap untouched, for anything
// that is not a well-formed uncompressed 24- or 32-bit file: a wrong signature, an offset or
// size that points outside the data, a width or height of 0 or beyond 32768, or rows that the
// data does not hold in full. Nothing outside [data, data + size) is read.
bool DecodeBMP(const unsigned char* data, size_t size, Win32Bitmap& bitmap);

enum : UINT { IMAGE_BITMAP = 0 };
enum : UINT { LR_DEFAULTCOLOR = 0, LR_LOADFROMFILE = 0x0010 };
// With LR_LOADFROMFILE and IMAGE_BITMAP: the file's bitmap (free it with DeleteObject). Null,
// with ERROR_FILE_NOT_FOUND for a missing file or ERROR_BAD_FORMAT for one DecodeBMP refuses.
// Resources of a module are not loaded from here (null, ERROR_INVALID_PARAMETER).
HANDLE LoadImageW(HINSTANCE instance, const WCHAR* name, UINT type, int width, int height, UINT flags);
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int width, int height, UINT flags);

struct BITMAP
{
    LONG bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    void* bmBits;
};
// Frees a bitmap made by LoadImage; FALSE for null.
BOOL DeleteObject(HGDIOBJ object);
// For a bitmap: fills a BITMAP (32 bits per pixel, top-down bits) and returns its size; 0 when
// the buffer is too small or the object is null.
int GetObjectW(HGDIOBJ object, int bufferSize, void* buffer);
enum : DWORD { ERROR_BAD_FORMAT = 11 };
