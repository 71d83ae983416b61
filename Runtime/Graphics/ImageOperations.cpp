/*
 * Fills and rearranges raw image memory: mip chains, padded borders and block copies of compressed
 * images. Uncompressed work goes through ImageReference views laid over the caller's buffer, while
 * the compressed routines count in 4 x 4 blocks and never decode them. The functions are
 * independent and keep no state. Apart from one temporary slice for volume mips, they write
 * straight into buffers that the caller owns and must have sized for the whole result.
 */
#include "Runtime/Graphics/ImageOperations.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Rounds up, as a partly covered block is stored whole: side 5 gives 2 blocks, side 0 gives none.
int Blocks(int side) { return (side + 3) / 4; }
}

void CreateMipMap(UInt8* data, int width, int height, int depth, int format)
{
    if (data == nullptr || !IsImageViewFormat(format) || width < 1 || height < 1 || depth < 1)
        return;
    const int bpp = GetBytesFromTextureFormat(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    UInt8* scratch = nullptr; // one shrunk odd slice; sized for the largest level
    if (depth >= 2)
    {
        // The first shrink is the largest of the chain, so this one allocation serves all later
        // levels. If it fails, the function returns with only level 0 valid.
        const size_t bytes = (size_t(std::max(width / 2, 1)) * std::max(height / 2, 1) + 1) * bpp;
        scratch = static_cast<UInt8*>(VORNA_MALLOC_NULL(kMemTextureTemp, bytes));
        if (scratch == nullptr)
            return;
    }
    int w = width, h = height, d = depth;
    UInt8* level = data;
    for (int i = 0; i < levels - 1; ++i)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = size_t(w) * h * bpp, nextSliceBytes = size_t(nw) * nh * bpp;
        // Starts past the last slice of this level, so source and destination never overlap. The
        // buffer must hold the full chain, because nothing here knows its length.
        UInt8* next = level + sliceBytes * d;
        // A volume also ends up here once its depth has shrunk to 1, and then continues as a plain
        // 2D chain.
        if (d < 2)
        {
            ImageReference source(w, h, w * bpp, format, level);
            ImageReference destination(nw, nh, nw * bpp, format, next);
            destination.BlitImage(source, ImageReference::kBlitBilinear);
        }
        else
        {
            // Slices past 2 x nd (the odd last one) do not take part.
            for (int k = 0; k < nd; ++k)
            {
                // With d = 5, nd is 2: slices 0 and 1 make slice 0, slices 2 and 3 make slice 1,
                // and slice 4 is dropped. As d is at least 2, 2 * k + 1 stays below d.
                UInt8* out = next + nextSliceBytes * k;
                ImageReference destination(nw, nh, nw * bpp, format, out);
                ImageReference odd(nw, nh, nw * bpp, format, scratch);
                destination.BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * k)), ImageReference::kBlitBilinear);
                odd.BlitImage(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * k + 1)), ImageReference::kBlitBilinear);
                // The sum is formed as int, so it cannot wrap at 255; the shift rounds down, so 10
                // and 13 give 11.
                for (size_t b = 0; b < nextSliceBytes; ++b)
                    out[b] = UInt8((out[b] + scratch[b]) >> 1);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    VORNA_FREE(kMemTextureTemp, scratch);
}

void PadImageBorder(ImageReference& image, int sourceWidth, int sourceHeight)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (image.IsEmpty() || sourceWidth < 1 || sourceHeight < 1 || sourceWidth > width || sourceHeight > height)
        return;
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    // Columns go first so that the row copied upwards is already full width. A 5 x 3 area in an 8
    // x 4 view gets columns 5 to 7 from column 4, then row 3 from the whole of row 2.
    for (int y = 0; y < sourceHeight; ++y)
    {
        UInt8* row = image.GetRowPtr(y);
        const UInt8* last = row + size_t(sourceWidth - 1) * bpp;
        for (int x = sourceWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * bpp, last, size_t(bpp));
    }
    const UInt8* lastRow = image.GetRowPtr(sourceHeight - 1);
    for (int y = sourceHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, size_t(width) * bpp);
}

void CopyCompressedImageBlocks(int format, const UInt8* source, int sourceWidth, int sourceHeight, UInt8* destination,
                               int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (source == nullptr || destination == nullptr)
        return;
    const size_t blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4) ? 8 : 16;
    const int sourceBlocksX = Blocks(sourceWidth), sourceRows = Blocks(sourceHeight);
    const int destinationBlocksX = Blocks(destinationWidth), destinationRows = Blocks(destinationHeight);
    const int copyX = sourceBlocksX < destinationBlocksX ? sourceBlocksX : destinationBlocksX;
    const int copyRows = sourceRows < destinationRows ? sourceRows : destinationRows;
    // Negative counts would turn into huge sizes in the copies below.
    if (copyX < 0 || copyRows < 0)
        return;
    const size_t destinationRowBytes = blockBytes * destinationBlocksX;
    for (int row = 0; row < copyRows; ++row)
    {
        UInt8* out = destination + destinationRowBytes * row;
        std::memcpy(out, source + blockBytes * sourceBlocksX * row, blockBytes * copyX);
        // For DXT1 from 20 x 20 into 32 x 32, each 64-byte row takes 5 blocks (40 bytes) and
        // zeroes 24; the 3 remaining rows are cleared after the loop.
        if (zeroFill)
            std::memset(out + blockBytes * copyX, 0, destinationRowBytes - blockBytes * copyX);
    }
    if (zeroFill && destinationRows > copyRows)
        std::memset(destination + destinationRowBytes * copyRows, 0, destinationRowBytes * (destinationRows - copyRows));
}

int ConvertDXT1ToDXT5(const UInt8* source, int width, int height, UInt8* destination, int destinationWidth)
{
    const int destinationRowBytes = Blocks(destinationWidth) * 16;
    if (source == nullptr || destination == nullptr)
        return destinationRowBytes;
    const int blocksX = Blocks(width) < Blocks(destinationWidth) ? Blocks(width) : Blocks(destinationWidth);
    for (int by = 0; by < Blocks(height); ++by)
    {
        // Source rows advance by the full source width even when fewer blocks are copied, so a
        // narrower destination still reads each row from its start.
        const UInt8* in = source + size_t(by) * Blocks(width) * 8;
        UInt8* out = destination + size_t(by) * destinationRowBytes;
        for (int bx = 0; bx < blocksX; ++bx, in += 8, out += 16)
        {
            // Both alpha endpoints become 255 and each 3-bit index 7. With equal endpoints DXT5
            // uses its six-value mode, in which index 7 means 255.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
    return destinationRowBytes;
}
