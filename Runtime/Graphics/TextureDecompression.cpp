// DXT1/3/5 block decoding into 32-bit pixels (bytes R, G, B, A).
#include <cstring>
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Texels are 32-bit words whose little-endian bytes are R, G, B, A.
UInt32 MakeTexel(UInt32 r, UInt32 g, UInt32 b, UInt32 a) { return r | (g << 8) | (b << 16) | (a << 24); }

// Built from single bytes, so it gives the little-endian value on any host and needs no alignment.
UInt16 ReadWord(const UInt8* p) { return UInt16(p[0] | (p[1] << 8)); }

void Expand565(UInt16 c, UInt32 rgb[3])
{
    // Each channel's top bits are repeated in its empty low bits, so full scale reaches 255: red
    // 31 gives 248 | 7. For green and blue the UInt8 cast also drops the bits of the channels
    // above; green 32 gives 128 | 2 = 130.
    rgb[0] = UInt8(((c >> 11) << 3) | (c >> 13));
    rgb[1] = UInt8(((c >> 5) << 2) | ((c >> 9) & 3));
    rgb[2] = UInt8(((c >> 2) & 7) | (c << 3));
}

// The 16 texels of a colour block, row by row.
void DecodeColorBlock(const UInt8* block, UInt32 out[16])
{
    const UInt16 c0 = ReadWord(block), c1 = ReadWord(block + 2);
    UInt32 p0[3], p1[3];
    Expand565(c0, p0);
    Expand565(c1, p1);
    UInt32 palette[4];
    palette[0] = MakeTexel(p0[0], p0[1], p0[2], 255);
    palette[1] = MakeTexel(p1[0], p1[1], p1[2], 255);
    // The order of the raw 16-bit endpoints picks the mode, and equal ones take the second branch.
    // Reds 255 and 0 give 170 and 85 in between; reds 0 and 255 give one midpoint, 127, and a
    // fourth entry with all bits zero, transparent black.
    if (c0 > c1)
    {
        palette[2] = MakeTexel((2 * p0[0] + p1[0]) / 3, (2 * p0[1] + p1[1]) / 3, (2 * p0[2] + p1[2]) / 3, 255);
        palette[3] = MakeTexel((p0[0] + 2 * p1[0]) / 3, (p0[1] + 2 * p1[1]) / 3, (p0[2] + 2 * p1[2]) / 3, 255);
    }
    else
    {
        palette[2] = MakeTexel((p0[0] + p1[0]) >> 1, (p0[1] + p1[1]) >> 1, (p0[2] + p1[2]) >> 1, 255);
        palette[3] = 0;
    }
    // Two bits per texel, one byte per row: texel 5 (row 1, column 1) reads bits 10 and 11.
    const UInt32 indices = UInt32(block[4]) | (UInt32(block[5]) << 8) | (UInt32(block[6]) << 16) | (UInt32(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

void ReplaceAlpha(UInt32& texel, UInt32 alpha) { texel = (texel & 0x00FFFFFFu) | (alpha << 24); }

void DecodeExplicitAlpha(const UInt8* block, UInt32 texels[16])
{
    // Two texels share a byte, the even one in the low half. Times 17 spreads 0..15 over 0..255: 8
    // becomes 136, 15 becomes 255.
    for (int i = 0; i < 16; ++i)
        ReplaceAlpha(texels[i], ((block[i / 2] >> ((i & 1) * 4)) & 0xF) * 17);
}

void DecodeInterpolatedAlpha(const UInt8* block, UInt32 texels[16])
{
    const int a0 = block[0], a1 = block[1];
    UInt32 values[8];
    values[0] = UInt32(a0);
    values[1] = UInt32(a1);
    // The endpoint order picks six blends or four blends plus fixed 0 and 255. The added 3 or 2
    // rounds to nearest: 255 and 0 give (6 * 255 + 3) / 7 = 219 for the first blend.
    if (a0 > a1)
    {
        for (int i = 1; i <= 6; ++i)
            values[1 + i] = UInt32(((7 - i) * a0 + i * a1 + 3) / 7);
    }
    else
    {
        for (int i = 1; i <= 4; ++i)
            values[1 + i] = UInt32(((5 - i) * a0 + i * a1 + 2) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    // Two groups of eight 3-bit indices, 24 bits each, lowest bits first.
    for (int group = 0; group < 2; ++group)
    {
        const UInt8* g = block + 2 + 3 * group;
        const UInt32 bits = UInt32(g[0]) | (UInt32(g[1]) << 8) | (UInt32(g[2]) << 16);
        for (int i = 0; i < 8; ++i)
            ReplaceAlpha(texels[group * 8 + i], values[(bits >> (3 * i)) & 7]);
    }
}
}

bool DecompressDXT(int format, int width, int height, const UInt8* source, int destinationWidth,
                   int destinationHeight, UInt32* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    // Without buffers the call only answers whether the format can be decoded.
    if (source == nullptr || destination == nullptr)
        return true;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Partial blocks count as whole ones: a width of 5 reads 2 blocks per row.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
        {
            UInt32 texels[16];
            // The colour half is the last 8 bytes: offset 0 for DXT1, 8 for the others, whose
            // alpha comes first. Colour must be decoded first, because the alpha decoders only
            // replace the top byte of finished texels.
            DecodeColorBlock(source + blockBytes - 8, texels);
            if (format == kTexFormatDXT3)
                DecodeExplicitAlpha(source, texels);
            else if (format == kTexFormatDXT5)
                DecodeInterpolatedAlpha(source, texels);
            const int x0 = bx * 4;
            // Texels of this block inside the destination: with width 6 the second block keeps 2.
            // Blocks wholly outside are skipped, but the loop header still moves the source past
            // them.
            const int count = destinationWidth - x0 < 4 ? destinationWidth - x0 : 4;
            if (count <= 0)
                continue;
            UInt32* out = destination + (size_t)by * 4 * destinationWidth + x0;
            // Blocks that fit whole copy fixed 16-byte rows; those cut by the right or bottom edge
            // take the clipped loop below.
            if (count == 4 && by * 4 + 4 <= destinationHeight)
            {
                for (int row = 0; row < 4; ++row, out += destinationWidth)
                    std::memcpy(out, texels + row * 4, 16);
                continue;
            }
            for (int row = 0; row < 4 && by * 4 + row < destinationHeight; ++row, out += destinationWidth)
                std::memcpy(out, texels + row * 4, size_t(count) * 4);
        }
    return true;
}

bool DecompressNativeTextureFormat(int format, int width, int height, int mipLevel, const UInt8* source,
                                   int destinationWidth, int destinationHeight, UInt32* destination)
{
    return DecompressDXT(format, width, height, source, destinationWidth, destinationHeight, destination);
}
