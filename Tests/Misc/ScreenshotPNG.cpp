/*
 * Decodes a PNG held in memory to packed 8-bit RGB; a failed decode yields zero width and height,
 * for which every pixel lookup gives -1, -1, -1.
 */
#include "Tests/Misc/ScreenshotPNG.h"
#include <png.h>
#include <cstring>

DecodedPNG DecodeScreenshotPNG(const std::vector<uint8_t>& file)
{
    DecodedPNG result;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (file.empty() || !png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return result;
    // Read before the next line replaces the format with the one requested for the output.
    result.rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr))
        return DecodedPNG();
    result.width = int(image.width);
    result.height = int(image.height);
    return result;
}

std::array<int, 3> PNGPixel(const DecodedPNG& png, int x, int row)
{
    if (x < 0 || row < 0 || x >= png.width || row >= png.height)
        return { -1, -1, -1 };
    // Three bytes per pixel, no row padding: width 4, x 1, row 2 starts at byte 27.
    const uint8_t* p = &png.pixels[(size_t(row) * png.width + x) * 3];
    return { p[0], p[1], p[2] };
}
