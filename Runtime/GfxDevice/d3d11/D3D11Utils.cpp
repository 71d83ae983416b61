/*
 * Answers format and primitive-count questions from fixed rules and prepares image and surface
 * data for the other Direct3D 11 modules. The functions keep no state and do not call the device,
 * so their order does not matter. Image conversion has a direct loop for RGB24 and hands other
 * formats to the image kit's blit.
 */
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include <cstring>
#include "Platform/Prophecy/SurfaceBlit.h"
#include "Runtime/Graphics/TextureFormat.h"

// The ranges are inclusive and leave no gap from 1 to 99, so the first match is the only one:
// R8G8B8A8_UNORM (28) falls in 23 to 47 and gives 32. Format 0 and numbers above 99 match nothing.
int DXGIFormatBitsPerPixel(DXGI_FORMAT format)
{
    // Ranges of the format numbering, in order.
    static const struct
    {
        UInt32 first, last;
        int bits;
    } kRanges[] = {
        {1, 4, 128},  {5, 8, 96},   {9, 22, 64},  {23, 47, 32}, {48, 59, 16}, {60, 65, 8},  {66, 66, 1},
        {67, 69, 32}, {70, 72, 4},  {73, 78, 8},  {79, 81, 4},  {82, 84, 8},  {85, 86, 16}, {87, 93, 32},
        {94, 99, 8},
    };
    for (const auto& range : kRanges)
        if (format >= range.first && format <= range.last)
            return range.bits;
    return 0;
}

int PrimitiveCountForIndices(GfxPrimitiveType type, int indexCount, bool quadsAsQuads)
{
    switch (type)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStripDeprecated:
        return indexCount > 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads:
        // The division comes first so that an incomplete quad is dropped: 10 indices are 2 quads
        // and 4 triangles, where 10 * 2 / 4 would give 5.
        return quadsAsQuads ? indexCount / 4 : indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        return indexCount > 1 ? indexCount - 1 : 0;
    case kPrimitivePoints:
        return indexCount;
    default:
        return 0;
    }
}

void ConvertImageToRGBA32(const void* source, int width, int sourceFormat, void* destination, int height,
                          int destinationPitch)
{
    if (sourceFormat == kTexFormatRGB24)
    {
        // The commonest conversion, byte by byte: R, G, B gain an opaque alpha.
        const UInt8* from = static_cast<const UInt8*>(source);
        const int sourcePitch = GetRowBytesFromWidthAndFormat(width, sourceFormat);
        for (int row = 0; row < height; ++row)
        {
            // Both rows are found from their pitches, which may exceed the pixels' bytes, and the
            // product is formed in size_t so that a large image does not overflow int.
            const UInt8* in = from + size_t(row) * sourcePitch;
            UInt8* out = static_cast<UInt8*>(destination) + size_t(row) * destinationPitch;
            for (int x = 0; x < width; ++x, in += 3, out += 4)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0xFF;
            }
        }
        return;
    }
    Prophecy::PixelFormat sourceLayout;
    TextureFormatToPixelFormat(sourceFormat, sourceLayout);
    // Red is in the lowest byte of the 32-bit pixel, which on a little-endian machine gives the
    // byte order R, G, B, A of the loop above.
    const Prophecy::PixelFormat destinationLayout(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000,
                                                  Prophecy::kPixelFormatPacked);
    const Prophecy::Surface from(width, height, GetRowBytesFromWidthAndFormat(width, sourceFormat), sourceLayout,
                                 const_cast<void*>(source));
    const Prophecy::Surface to(width, height, destinationPitch, destinationLayout, destination);
    Prophecy::BlitSurface(to, from, Prophecy::kBlitCopy);
}

void InitColorSurfaceRecord(D3D11ColorSurface& record)
{
    // Clearing comes first, since it would wipe the two fields set after it.
    std::memset(&record, 0, sizeof(record));
    record.dimension = 2;
    record.isColour = 1;
}
