/*
 * Decoding runs through libpng's simplified API in two stages, header first and pixels second, and
 * both the window check and the comparison build on that one decoder. These two report by string,
 * where empty means success and other text gives the reason.
 */
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"
#include <algorithm>
#include <png.h>

bool DecodePngToRgb(const std::string& bytes, std::vector<unsigned char>& rgb, unsigned& width, unsigned& height,
                    std::string& error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    {
        error = std::to_string(bytes.size()) + " bytes do not decode: " + image.message;
        return false;
    }
    // Set between the stages: the size is known by now, and libpng converts what the file stores
    // to 3 bytes a pixel, so 640 x 480 needs 921600 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        error = std::string("the pixels do not decode: ") + image.message;
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

std::string DecodeWindowPicture(const std::string& bytes, std::vector<unsigned char>& rgb)
{
    unsigned width = 0, height = 0;
    std::string error;
    if (!DecodePngToRgb(bytes, rgb, width, height, error))
        return error;
    // rgb is already filled here, so the returned text must be checked before the pixels are used.
    if (width != 640 || height != 480)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", not 640 x 480";
    return std::string();
}

std::string ComparePngPictures(const std::string& first, const std::string& second)
{
    std::vector<unsigned char> a, b;
    unsigned aw = 0, ah = 0, bw = 0, bh = 0;
    std::string error;
    if (!DecodePngToRgb(first, a, aw, ah, error))
        return "first: " + error;
    if (!DecodePngToRgb(second, b, bw, bh, error))
        return "second: " + error;
    if (aw != bw || ah != bh)
        return "sizes differ";
    // Equal sizes make both buffers equally long, so one index serves both.
    size_t differing = 0, firstAt = a.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
        {
            ++differing;
            firstAt = std::min(firstAt, i);
        }
    if (differing == 0)
        return std::string();
    // Pixels count row by row at three bytes each: byte 7 lies in pixel 2.
    return std::to_string(differing) + " channel values differ, the first at pixel " + std::to_string(firstAt / 3);
}
