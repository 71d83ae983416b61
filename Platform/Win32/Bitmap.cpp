/*
 * Turns bitmap files and creation requests into heap-allocated Win32Bitmap objects whose pointers
 * serve as handles. For a file, LoadImageW converts the name and passes on to LoadImageA, which
 * reads the bytes, has DecodeBMP check and unpack them, and moves the result to the heap.
 * CreateDIBSection and CreateBitmap build the same objects without a file. Failures of these calls
 * return null after setting the last error. DeleteObject ends an object's life, and with it any
 * pixel pointer handed out earlier.
 */
#include "Platform/Win32/Bitmap.h"
#include <cstring>
#include "Platform/Win32/Win32State.h"
#include "PlatformDependent/Win/File.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const size_t kFileHeaderSize = 14;
const size_t kInfoHeaderMinSize = 40;
const int kMaxBitmapSide = 32768;
const uint32_t kCompressionNone = 0, kCompressionBitFields = 3;

// Builds the value byte by byte, so the address needs no alignment; the casts keep a high top byte
// from shifting into an int's sign bit.
uint32_t ReadU32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
int32_t ReadI32(const unsigned char* p) { return int32_t(ReadU32(p)); }
}

bool DecodeBMP(const unsigned char* data, size_t size, Win32Bitmap& bitmap)
{
    // These 54 bytes cover the fixed fields read below, the last of which ends at byte 34, so
    // those reads need no further check.
    if (data == nullptr || size < kFileHeaderSize + kInfoHeaderMinSize || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint64_t pixelOffset = ReadU32(data + 10);
    // Held in 64 bits so that a huge header length cannot wrap the sum below and pass as a small
    // one.
    const uint64_t infoSize = ReadU32(data + 14);
    if (infoSize < kInfoHeaderMinSize || kFileHeaderSize + infoSize > size)
        return false;
    const unsigned char* info = data + kFileHeaderSize;
    const int32_t width = ReadI32(info + 4);
    const int32_t signedHeight = ReadI32(info + 8);
    const uint16_t planes = ReadU16(info + 12);
    const uint16_t bitCount = ReadU16(info + 14);
    const uint32_t compression = ReadU32(info + 16);
    if (planes != 1 || (bitCount != 24 && bitCount != 32))
        return false;
    // 32-bit files may name their channel masks; only the plain byte order is read.
    if (compression == kCompressionBitFields)
    {
        if (bitCount != 32 || kFileHeaderSize + kInfoHeaderMinSize + 12 > size)
            return false;
        // The masks start 40 bytes into the info header: right behind a 40-byte header, or inside
        // a longer one.
        const unsigned char* masks = info + kInfoHeaderMinSize;
        // Red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7 is the layout the copy loop
        // assumes; other masks would come out with swapped channels.
        if (ReadU32(masks) != 0x00FF0000u || ReadU32(masks + 4) != 0x0000FF00u || ReadU32(masks + 8) != 0x000000FFu)
            return false;
    }
    else if (compression != kCompressionNone)
        return false;
    // INT32_MIN has no positive counterpart; it is refused with the other huge sizes.
    if (width <= 0 || width > kMaxBitmapSide || signedHeight == 0 || signedHeight < -kMaxBitmapSide ||
        signedHeight > kMaxBitmapSide)
        return false;
    const bool topDown = signedHeight < 0;
    const uint64_t height = uint64_t(topDown ? -int64_t(signedHeight) : int64_t(signedHeight));
    const uint64_t bytesPerPixel = bitCount / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes for 9 bytes of colour.
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    // The order matters: size - pixelOffset cannot wrap once pixelOffset > size is ruled out. The
    // product reaches at most 131072 * 32768 = 2^32, which needs the 64-bit type.
    if (pixelOffset < kFileHeaderSize + infoSize || pixelOffset > size || stride * height > size - pixelOffset)
        return false;

    // The caller's bitmap is first written here, after the last check, so a refused file leaves it
    // as it was.
    bitmap.width = width;
    bitmap.height = int(height);
    bitmap.pixels.assign(size_t(width) * size_t(height), 0);
    for (uint64_t row = 0; row < height; ++row)
    {
        // Output row 0 is the top one. In a bottom-up file of 3 rows it comes from file row 2, in
        // a top-down file from file row 0.
        const unsigned char* source = data + pixelOffset + stride * (topDown ? row : height - 1 - row);
        uint32_t* target = bitmap.pixels.data() + row * uint64_t(width);
        for (int32_t x = 0; x < width; ++x, source += bytesPerPixel)
        {
            const uint32_t alpha = bitCount == 32 ? uint32_t(source[3]) : 0xFFu;
            // The file stores blue, green, red, then alpha: bytes 10 20 30 40 (hex) become
            // 0x40302010.
            target[x] = alpha << 24 | uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 | source[0];
        }
    }
    return true;
}

// The requested width and height are ignored; the bitmap keeps the file's own size.
HANDLE LoadImageA(HINSTANCE, const char* name, UINT type, int, int, UINT flags)
{
    if (name == nullptr || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<unsigned char, stl_allocator<unsigned char, kMemDefaultId> > bytes;
    switch (ReadRegularFile(name, kMaxBitmapFileBytes, bytes))
    {
    case kRegularFileOK:
        break;
    case kRegularFileMissing:
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    case kRegularFileTooLarge:
        SetLastError(ERROR_FILE_TOO_LARGE);
        return nullptr;
    default:
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Decoding into a local first means a refused file leaves no heap object to free.
    Win32Bitmap decoded;
    if (!DecodeBMP(bytes.data(), bytes.size(), decoded))
    {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    Win32Bitmap* bitmap = VORNA_NEW(Win32Bitmap, kMemDefault)(std::move(decoded));
    return reinterpret_cast<HANDLE>(bitmap);
}

HANDLE LoadImageW(HINSTANCE instance, const WCHAR* name, UINT type, int width, int height, UINT flags)
{
    if (name == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The converted name is a temporary that lives until the call returns, so its c_str() stays
    // valid throughout.
    return LoadImageA(instance, WideToUTF8(name).c_str(), type, width, height, flags);
}

// The handle carries no type, so it must be a live Win32Bitmap from one of the creating calls
// here; it is freed under the same memory label it was made with.
BOOL DeleteObject(HGDIOBJ object)
{
    if (object == nullptr)
        return FALSE;
    Win32Bitmap* bitmap = static_cast<Win32Bitmap*>(object);
    VORNA_DELETE(bitmap, kMemDefault);
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int bufferSize, void* buffer)
{
    if (object == nullptr || buffer == nullptr || bufferSize < int(sizeof(BITMAP)))
        return 0;
    Win32Bitmap* bitmap = static_cast<Win32Bitmap*>(object);
    // A 32-bit bitmap 10 pixels wide reports 10 * 32 / 8 = 40 bytes per row. The bits point into
    // the live pixels and are not a copy; a monochrome bitmap holds none and reports null.
    BITMAP info = {0, LONG(bitmap->width), LONG(bitmap->height), LONG(bitmap->width * bitmap->bitsPerPixel / 8), 1,
                   WORD(bitmap->bitsPerPixel), bitmap->pixels.empty() ? nullptr : bitmap->pixels.data()};
    std::memcpy(buffer, &info, sizeof(info));
    return int(sizeof(info));
}

HBITMAP CreateDIBSection(Win32DeviceContext*, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    const BITMAPV5HEADER* header = reinterpret_cast<const BITMAPV5HEADER*>(info);
    // Cleared before the checks, so a failed call never leaves a stale pointer with the caller.
    if (bits != nullptr)
        *bits = nullptr;
    const LONG height = header != nullptr ? (header->bV5Height < 0 ? -header->bV5Height : header->bV5Height) : 0;
    if (header == nullptr || bits == nullptr || header->bV5Planes != 1 || header->bV5BitCount != 32 ||
        (header->bV5Compression != BI_BITFIELDS && header->bV5Compression != BI_RGB) || header->bV5Width <= 0 ||
        header->bV5Width > 32768 || height <= 0 || height > 32768)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Win32Bitmap* bitmap = VORNA_NEW(Win32Bitmap, kMemDefault)();
    bitmap->width = int(header->bV5Width);
    bitmap->height = int(height);
    // The sign of the height survives only in this flag, which CreateIconIndirect reads to turn
    // the rows over.
    bitmap->bottomUp = header->bV5Height > 0;
    // The caller draws straight into this vector's storage, so it must not be resized while the
    // bitmap lives.
    bitmap->pixels.assign(size_t(bitmap->width) * size_t(bitmap->height), 0);
    *bits = bitmap->pixels.data();
    return bitmap;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void*)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1 || bitsPerPixel != 1)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Win32Bitmap* bitmap = VORNA_NEW(Win32Bitmap, kMemDefault)();
    bitmap->width = width;
    bitmap->height = height;
    // Only the size is recorded and the pixels stay empty; the depth of 1 makes CreateIconIndirect
    // refuse it as a colour bitmap.
    bitmap->bitsPerPixel = 1;
    return bitmap;
}
