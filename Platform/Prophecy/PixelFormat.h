#pragma once
// Pixel layouts of the image-conversion kit: bits per pixel, four channel masks
// read from the little-endian pixel value, and the kind of channel storage.
#include <cstdint>

namespace Prophecy
{
enum PixelFormatKind
{
    kPixelFormatNone = 0,      // empty descriptor: nothing to convert
    kPixelFormatPacked = 1,    // integer channels under bit masks of one pixel value
    kPixelFormatAlphaOnly = 2, // one channel, alpha, under the alpha mask
    kPixelFormatFloat = 3,     // 32-bit float channels; each "mask" is the channel's float index
};

// Index of the mask's lowest set bit (0 for an empty mask).
inline int GetMaskShift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
// Highest set bit - lowest set bit + 1 (0 for an empty mask).
inline int GetMaskWidth(uint32_t mask) { return mask ? 32 - __builtin_clz(mask) - __builtin_ctz(mask) : 0; }

// A channel whose mask is 0 is absent: absent alpha reads as opaque, the colour of an
// alpha-only layout reads as white, other absent colour channels read as 0.
struct PixelFormat
{
    int bitsPerPixel;
    uint32_t redMask, greenMask, blueMask, alphaMask;
    PixelFormatKind kind;

    PixelFormat() : bitsPerPixel(0), redMask(0), greenMask(0), blueMask(0), alphaMask(0), kind(kPixelFormatNone) {}
    PixelFormat(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, PixelFormatKind k)
        : bitsPerPixel(bits), redMask(r), greenMask(g), blueMask(b), alphaMask(a), kind(k) {}

    // True for a layout the kit can read and write: whole bytes, up to 32 bits for integer
    // layouts, and float indices inside the pixel for float layouts.
    bool IsValid() const
    {
        if (bitsPerPixel <= 0 || bitsPerPixel % 8 != 0)
            return false;
        if (kind == kPixelFormatPacked || kind == kPixelFormatAlphaOnly)
            return bitsPerPixel <= 32;
        if (kind == kPixelFormatFloat)
            return bitsPerPixel % 32 == 0 && bitsPerPixel <= 128 && redMask < uint32_t(bitsPerPixel / 32) &&
                   greenMask < uint32_t(bitsPerPixel / 32) && blueMask < uint32_t(bitsPerPixel / 32) &&
                   alphaMask < uint32_t(bitsPerPixel / 32);
        return false;
    }
    int GetBytesPerPixel() const { return bitsPerPixel / 8; }
    // True for an integer layout whose present channels are each one whole byte.
    bool HasByteChannels() const;
    uint32_t GetMask(int channel) const { return (&redMask)[channel]; }

    bool operator==(const PixelFormat& o) const
    {
        return bitsPerPixel == o.bitsPerPixel && redMask == o.redMask && greenMask == o.greenMask &&
               blueMask == o.blueMask && alphaMask == o.alphaMask && kind == o.kind;
    }
    bool operator!=(const PixelFormat& o) const { return !(*this == o); }
};

inline bool PixelFormat::HasByteChannels() const
{
    if (kind != kPixelFormatPacked && kind != kPixelFormatAlphaOnly)
        return false;
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t m = GetMask(c);
        if (m != 0 && (GetMaskShift(m) % 8 != 0 || GetMaskWidth(m) != 8))
            return false;
    }
    return true;
}
}
