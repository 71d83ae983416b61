/*
 * Decodes stored Direct3D 9 levels into RGBA bytes and builds the images that the comparisons
 * upload. Block formats go through the engine's DXT decoder, the others through a switch that
 * unpacks one pixel at a time. The images carry their own tolerance, so a test can upload one,
 * decode what was stored and know how far it may differ.
 */
#include "Tests/GfxDevice/d3d/TextureComparison.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/TextureFormat.h"

// Divides by the largest value of that width, so 0 stays 0 and all bits set gives 255; 16 of 5
// bits is 131.6, rounded to 132.
UInt8 ExpandTextureBits(unsigned value, int bits) { return UInt8(std::lround(value * 255.0 / ((1 << bits) - 1))); }

// A Direct3D level as a sampler reads it, in RGBA bytes (the test's own decoding of each format).
Bytes SampleD3D9Level(IDirect3DSurface9& level)
{
    const D3DSURFACE_DESC desc = level.Desc();
    const Bytes& bytes = level.GetBytes();
    const int width = int(desc.Width), height = int(desc.Height);
    Bytes out(size_t(width) * size_t(height) * 4);
    if (desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5)
    {
        const int format = desc.Format == D3DFMT_DXT1 ? kTexFormatDXT1 : desc.Format == D3DFMT_DXT3 ? kTexFormatDXT3
                                                                                                  : kTexFormatDXT5;
        // Blocks are 4 x 4, so a 2 x 2 or 1 x 1 level is decoded into a 4 x 4 buffer. The loop
        // below steps by pw in that buffer and copies only the first width pixels of each row.
        const int pw = std::max(width, 4), ph = std::max(height, 4);
        std::vector<UInt32> decoded(size_t(pw) * size_t(ph));
        EXPECT_TRUE(DecompressDXT(format, width, height, bytes.data(), pw, ph, decoded.data()));
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[size_t(y * width) * 4], &decoded[size_t(y) * size_t(pw)], size_t(width) * 4);
        return out;
    }
    const int bpp = D3D9BytesPerPixel(desc.Format);
    for (int i = 0; i < width * height; ++i)
    {
        const UInt8* p = &bytes[size_t(i) * size_t(bpp)];
        UInt8* o = &out[size_t(i) * 4];
        // Low byte first. The bpp test keeps a one-byte format from reading past its last pixel.
        const unsigned word = unsigned(p[0]) | (bpp > 1 ? unsigned(p[1]) << 8 : 0u);
        switch (desc.Format)
        {
        case D3DFMT_A8: o[0] = o[1] = o[2] = 0, o[3] = p[0]; break;
        case D3DFMT_L8: o[0] = o[1] = o[2] = p[0], o[3] = 255; break;
        case D3DFMT_A8L8: o[0] = o[1] = o[2] = p[0], o[3] = p[1]; break;
        case D3DFMT_L16: o[0] = o[1] = o[2] = ExpandTextureBits(word, 16), o[3] = 255; break;
        // The bytes 23 41 make the word 0x4123: red 1, green 2, blue 3, alpha 4, which expand to
        // 17, 34, 51, 68.
        case D3DFMT_A4R4G4B4:
            o[0] = ExpandTextureBits((word >> 8) & 15, 4), o[1] = ExpandTextureBits((word >> 4) & 15, 4);
            o[2] = ExpandTextureBits(word & 15, 4), o[3] = ExpandTextureBits(word >> 12, 4);
            break;
        case D3DFMT_R5G6B5:
            o[0] = ExpandTextureBits(word >> 11, 5), o[1] = ExpandTextureBits((word >> 5) & 63, 6), o[2] = ExpandTextureBits(word & 31, 5);
            o[3] = 255;
            break;
        case D3DFMT_X8R8G8B8: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255; break;
        case D3DFMT_A8R8G8B8: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3]; break;
        // Returning at once reports an unknown format a single time, not once for each pixel.
        default: ADD_FAILURE() << "no decoding of format " << desc.Format; return out;
        }
    }
    return out;
}


std::vector<ComparedUpload> MakeComparedUploads()
{
    std::vector<ComparedUpload> uploads;
    const int kSize = 8, kLevels = 4;
    for (int format : {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32,
                       kTexFormatRGB565, kTexFormatBGR24, kTexFormatAlpha16, kTexFormatRGBA4444})
        uploads.push_back({format, kSize,
                           PatternBytes(size_t(CalculateImageMipMapSize(kSize, kSize, format, kLevels)), format),
                           kLevels, format == kTexFormatRGB565 ? 1 : 0});
    for (int format : {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5})
    {
        ComparedUpload upload = {format, kSize, {}, kLevels, 3};
        for (int level = 0, side = kSize; level < kLevels; ++level, side = std::max(side / 2, 1))
        {
            // Levels of 8, 4, 2 and 1 are encoded at 8, 4, 4 and 4, since a level takes up whole
            // blocks: 4 + 1 + 1 + 1 blocks.
            const int padded = std::max(side, 4);
            const Bytes blocks = EncodeDXT(format, GradientRGBA(padded, padded), padded, padded);
            upload.data.insert(upload.data.end(), blocks.begin(), blocks.end());
        }
        uploads.push_back(upload);
    }
    return uploads;
}
