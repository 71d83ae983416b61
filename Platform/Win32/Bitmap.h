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
    // A DIB section of a positive height keeps its rows bottom-up, as its caller writes them.
    bool bottomUp = false;
    // 32, or 1 for a monochrome bitmap of CreateBitmap (which holds no pixels here).
    int bitsPerPixel = 32;
};
typedef Win32Bitmap* HBITMAP;
typedef void* HGDIOBJ;

// Decodes a whole ".bmp" file held in memory. False, with the bitmap untouched, for anything
// that is not a well-formed uncompressed 24- or 32-bit file: a wrong signature, an offset or
// size that points outside the data, a width or height of 0 or beyond 32768, or rows that the
// data does not hold in full. Nothing outside [data, data + size) is read.
bool DecodeBMP(const unsigned char* data, size_t size, Win32Bitmap& bitmap);

enum : UINT { IMAGE_BITMAP = 0 };
// The longest file LoadImage reads: a 4096 x 4096 bitmap of 32 bits per pixel with its headers.
const long long kMaxBitmapFileBytes = 4096LL * 4096 * 4 + 4096;
enum : UINT { LR_DEFAULTCOLOR = 0, LR_LOADFROMFILE = 0x0010 };
// With LR_LOADFROMFILE and IMAGE_BITMAP: the file's bitmap (free it with DeleteObject). Null,
// with ERROR_FILE_NOT_FOUND for a missing file, ERROR_ACCESS_DENIED for one that is not a
// regular file (a FIFO, device, folder or link loop, refused without waiting on it),
// ERROR_FILE_TOO_LARGE beyond kMaxBitmapFileBytes or ERROR_BAD_FORMAT for one DecodeBMP refuses.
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
enum : DWORD { ERROR_BAD_FORMAT = 11, ERROR_FILE_TOO_LARGE = 223 };

// Device-independent bitmap sections: a 32-bit BI_BITFIELDS (or BI_RGB) header; the caller
// writes the pixels through the returned bits (each a little-endian 0xAARRGGBB word for the
// usual masks). A positive height is bottom-up, a negative one top-down.
enum : DWORD { BI_RGB = 0, BI_BITFIELDS = 3 };
enum : UINT { DIB_RGB_COLORS = 0 };
struct BITMAPV5HEADER
{
    DWORD bV5Size;
    LONG bV5Width, bV5Height;
    WORD bV5Planes, bV5BitCount;
    DWORD bV5Compression, bV5SizeImage;
    LONG bV5XPelsPerMeter, bV5YPelsPerMeter;
    DWORD bV5ClrUsed, bV5ClrImportant;
    DWORD bV5RedMask, bV5GreenMask, bV5BlueMask, bV5AlphaMask;
    DWORD bV5CSType;
    LONG bV5Endpoints[9];
    DWORD bV5GammaRed, bV5GammaGreen, bV5GammaBlue;
    DWORD bV5Intent, bV5ProfileData, bV5ProfileSize, bV5Reserved;
};
struct BITMAPINFO;
struct Win32DeviceContext;
// Null (ERROR_INVALID_PARAMETER) for anything but one plane of 32 bits, a width or height of 0
// or beyond 32768 sides; the bitmap is freed with DeleteObject. The device context is unused.
HBITMAP CreateDIBSection(Win32DeviceContext* dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A monochrome bitmap (1 plane, 1 bit): its contents are not kept. Null for any other request.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
