#pragma once
// Pixel-format ids of every texture and image, the size arithmetic of images and mip
// chains, the predicates the rest of the engine asks, and the conversions that work on
// whole formats: byte swapping of stored data, DXT decoding, the layout descriptors of
// the image-conversion kit and the RGBM lightmap decode. Free functions over an id;
// nothing here owns memory.
//
// Byte order of kTexFormatBGR24: bytes B, G, R (blue first), as its name and BGRA32 say;
// its descriptor, the converters and the device uploads all use that order.
#include "Runtime/Utilities/BaseTypes.h"

namespace Prophecy { struct PixelFormat; }

enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatOpaqueRGB = 38,
    kTexFormatOpaqueRGBA = 39,
    kTexFormatOpaqueRGB2 = 40,
    kTexFormatTotalCount = 41,
};

// Predicates. Valid ids are 1-13 and 30-40; the others are not compressed and have no bytes.
inline bool IsValidTextureFormat(int format) { return (format >= 1 && format <= 13) || (format >= 30 && format <= 40); }
inline bool IsCompressedTextureFormat(int format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}
bool HasAlphaTextureFormat(int format);
// The two ATC formats (35, 36).
inline bool IsATCTextureFormat(int format) { return format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8; }
// The compressed formats whose image data counts as 0 bytes (38, 39, 40).
inline bool IsOpaqueCompressedTextureFormat(int format) { return format >= kTexFormatOpaqueRGB && format <= kTexFormatOpaqueRGB2; }
// True for the formats that image views and the conversion kit handle: 1-8, 13 and 37.
bool IsImageViewFormat(int format);
// True for the depth and shadow-map render-texture formats (1 and 3).
bool IsDepthRTFormat(int renderTextureFormat);

// Bytes per pixel of an uncompressed format (BGRA32 gives 4); 0 for compressed and invalid ids.
int GetBytesFromTextureFormat(int format);
int GetUncompressedBytesPerPixel(int format);
// width x bytes per pixel; 0 for compressed ids.
int GetRowBytesFromWidthAndFormat(int width, int format);
// Side of the compression block: 4 for DXT, ETC and ATC, else 1.
int GetTextureFormatBlockSize(int format);
// Smallest side at which a mip level of the format is decoded and sized.
int GetMinimumTextureMipSize(int format);

// Bytes of one width x height image of the format (0 for the opaque containers 38-40).
int CalculateImageSize(int width, int height, int format);
// floor(log2(largest side)) + 1; a zero side counts as -1 before the 1 is added.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of the first levelCount mip levels (the offset of level levelCount in a chain);
// 0 when a side is 0 or levelCount < 1.
int CalculateImageMipMapSize(int width, int height, int format, int levelCount);
// Bytes of the full 2D mip chain.
int CalculateImageSizeWithMips(int width, int height, int format);

// Fills the image-conversion kit's layout of the format; formats it cannot describe
// (Alpha16 and every compressed id) get the empty descriptor.
void TextureFormatToPixelFormat(int format, Prophecy::PixelFormat& descriptor);

// Copies byteCount bytes and converts data stored in the other byte order: 16-bit words
// of ARGB4444, RGB565 and RGBA4444, 32-bit words of ARGBFloat, and, with swapBlocks,
// the 16-bit words of DXT blocks. Other formats (Alpha16 included) stay as copied.
void SwapTextureDataBytes(int format, const UInt8* source, UInt8* destination, int byteCount, bool swapBlocks);
// The same on one buffer, without the DXT case.
void SwapTextureDataBytesInPlace(int format, UInt8* data, int byteCount);

// Decodes a DXT1/3/5 image of width x height into 32-bit pixels (bytes R, G, B, A) whose
// rows are destinationWidth pixels apart. Pixels outside destinationWidth x
// destinationHeight are not written (callers pad the destination to whole blocks).
// Any other format: false, nothing written.
bool DecompressDXT(int format, int width, int height, const UInt8* source, int destinationWidth,
                   int destinationHeight, UInt32* destination);
// The decoding entry of image code and device backends; the mip level is not used.
bool DecompressNativeTextureFormat(int format, int width, int height, int mipLevel, const UInt8* source,
                                   int destinationWidth, int destinationHeight, UInt32* destination);

// In-place RGBM lightmap decode of 32-bit pixels laid out by the descriptor: every colour
// channel c becomes min(255, c x alpha x 8 / 510), alpha becomes 255. Rows are rowBytes apart.
// A descriptor that is not a 32-bit integer layout leaves the pixels unchanged.
void DecodeRGBMImage(int width, int height, UInt8* pixels, int rowBytes, const Prophecy::PixelFormat& descriptor);
