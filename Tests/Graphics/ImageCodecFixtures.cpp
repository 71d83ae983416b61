/*
 * Encodes raw sample arrays to PNG and JPEG in memory and decodes such files back to plain
 * top-down pixels. WritePNG and WriteJPEG take rows without padding between them, which
 * MakePattern supplies for 8-bit samples. The two readers go through the libraries directly, so
 * their pixels can serve as expected values. PNG failures come back as an empty vector, while the
 * JPEG functions keep libjpeg's standard error manager, which exits the process on a fatal error.
 */
#include "Tests/Graphics/ImageCodecFixtures.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace
{
void AppendFixturePngBytes(png_structp png, png_bytep data, png_size_t count)
{
    // The io pointer is the vector WritePNG registered with png_set_write_fn; libpng calls this
    // repeatedly, so bytes are appended.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
void NoFlush(png_structp) {}

int SamplesPerPixel(int colorType)
{
    switch (colorType)
    {
        case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}
}

std::vector<uint8_t> WritePNG(const PNGFixture& f)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must come before the calls that can
    // fail.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendFixturePngBytes, NoFlush);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(f.palette.data()), int(f.palette.size() / 3));
    if (!f.transparency.empty())
        png_set_tRNS(png, info, f.transparency.data(), int(f.transparency.size()), nullptr);
    if (f.gamma > 0.0)
        png_set_gAMA(png, info, f.gamma);
    png_write_info(png, info);
    // Rows round up to whole bytes: 7 grey pixels of depth 4 give (7 * 1 * 4 + 7) / 8 = 4 bytes.
    const size_t rowBytes = (size_t(f.width) * SamplesPerPixel(f.colorType) * f.bitDepth + 7) / 8;
    std::vector<png_bytep> rows(f.height);
    for (int y = 0; y < f.height; ++y)
        rows[y] = const_cast<png_bytep>(f.samples.data() + rowBytes * y);
    // png_write_image runs the Adam7 passes itself, so interlaced fixtures need no loop here.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> ReadPNGSimplified(const std::vector<uint8_t>& file, int* width, int* height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows. The sizes are stored only after this succeeds, so a
    // failed read leaves the caller's values alone.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *width = int(image.width);
    *height = int(image.height);
    return pixels;
}

std::vector<uint8_t> WriteJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // jpeg_set_defaults picks the file's colour space from this one, so it has to be set first.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the
        // source row.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc and jpeg_destroy_compress does not release
    // it; the bytes were copied out above.
    std::free(buffer);
    return out;
}

std::vector<uint8_t> ReadJPEGPlain(const std::vector<uint8_t>& file, int* width, int* height, int* components)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    *components = info.output_components;
    // The output sizes are final only after jpeg_start_decompress, so the allocation follows it.
    std::vector<uint8_t> out(size_t(*width) * *height * *components);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = out.data() + size_t(info.output_scanline) * *width * *components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

std::vector<uint8_t> MakePattern(int width, int height, int channels, int seed)
{
    // Channels use different steps and offsets, so swapped channels or flipped rows show up. Sums
    // wrap modulo 256; with seed 1 the first pixel is 31, 95, 159, 223.
    std::vector<uint8_t> p(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * width + x) * channels + c] = uint8_t(x * (17 + 6 * c) + y * (29 - 5 * c) + seed * 31 + c * 64);
    return p;
}
