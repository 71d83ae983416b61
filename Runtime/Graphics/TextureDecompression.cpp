// DXT1/3/5 block decoding into 32-bit pixels (bytes R, G, B, A).
#include <cstring>
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
struct Texel
{
    UInt8 r, g, b, a;
};

UInt16 ReadWord(const UInt8* p) { return UInt16(p[0] | (p[1] << 8)); }

Texel Expand565(UInt16 c)
{
    Texel t;
    t.r = UInt8(((c >> 11) << 3) | (c >> 13));
    t.g = UInt8(((c >> 5) << 2) | ((c >> 9) & 3));
    t.b = UInt8(((c >> 2) & 7) | (c << 3));
    t.a = 255;
    return t;
}

// The 16 texels of a colour block, row by row.
void DecodeColorBlock(const UInt8* block, Texel out[16])
{
    const UInt16 c0 = ReadWord(block), c1 = ReadWord(block + 2);
    Texel palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    const Texel& p0 = palette[0];
    const Texel& p1 = palette[1];
    if (c0 > c1)
    {
        palette[2] = { UInt8((2 * p0.r + p1.r) / 3), UInt8((2 * p0.g + p1.g) / 3), UInt8((2 * p0.b + p1.b) / 3), 255 };
        palette[3] = { UInt8((p0.r + 2 * p1.r) / 3), UInt8((p0.g + 2 * p1.g) / 3), UInt8((p0.b + 2 * p1.b) / 3), 255 };
    }
    else
    {
        palette[2] = { UInt8((p0.r + p1.r) >> 1), UInt8((p0.g + p1.g) >> 1), UInt8((p0.b + p1.b) >> 1), 255 };
        palette[3] = { 0, 0, 0, 0 };
    }
    const UInt32 indices = UInt32(block[4]) | (UInt32(block[5]) << 8) | (UInt32(block[6]) << 16) | (UInt32(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const UInt8* block, Texel texels[16])
{
    for (int i = 0; i < 16; ++i)
    {
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        texels[i].a = UInt8(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const UInt8* block, Texel texels[16])
{
    const int a0 = block[0], a1 = block[1];
    UInt8 values[8];
    values[0] = UInt8(a0);
    values[1] = UInt8(a1);
    if (a0 > a1)
    {
        for (int i = 1; i <= 6; ++i)
            values[1 + i] = UInt8(((7 - i) * a0 + i * a1 + 3) / 7);
    }
    else
    {
        for (int i = 1; i <= 4; ++i)
            values[1 + i] = UInt8(((5 - i) * a0 + i * a1 + 2) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    // Two groups of eight 3-bit indices, 24 bits each, lowest bits first.
    for (int group = 0; group < 2; ++group)
    {
        const UInt8* g = block + 2 + 3 * group;
        const UInt32 bits = UInt32(g[0]) | (UInt32(g[1]) << 8) | (UInt32(g[2]) << 16);
        for (int i = 0; i < 8; ++i)
            texels[group * 8 + i].a = values[(bits >> (3 * i)) & 7];
    }
}
}

bool DecompressDXT(int format, int width, int height, const UInt8* source, int destinationWidth,
                   int destinationHeight, UInt32* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    if (source == nullptr || destination == nullptr)
        return true;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            Texel texels[16];
            DecodeColorBlock(source + blockBytes - 8, texels);
            if (format == kTexFormatDXT3)
                DecodeExplicitAlpha(source, texels);
            else if (format == kTexFormatDXT5)
                DecodeInterpolatedAlpha(source, texels);
            for (int row = 0; row < 4; ++row)
            {
                const int y = by * 4 + row;
                if (y >= destinationHeight)
                    break;
                const int x0 = bx * 4;
                const int count = destinationWidth - x0 < 4 ? destinationWidth - x0 : 4;
                if (count > 0)
                    std::memcpy(destination + (size_t)y * destinationWidth + x0, texels + row * 4, size_t(count) * 4);
            }
        }
    return true;
}

bool DecompressNativeTextureFormat(int format, int width, int height, int mipLevel, const UInt8* source,
                                   int destinationWidth, int destinationHeight, UInt32* destination)
{
    return DecompressDXT(format, width, height, source, destinationWidth, destinationHeight, destination);
}
