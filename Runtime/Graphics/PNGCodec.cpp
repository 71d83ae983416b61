// PNG images from memory into a texture, images to PNG bytes and files, over libpng 1.6 (its
// structs are made with the library's own version string). Fatal library errors return
// through longjmp into DecodePNG or WritePNGRows, whose frames hold no object with a destructor.
#include <unistd.h>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Read cursor over the caller's bytes, which are not copied. position never passes size, so the
// subtraction in ReadFromMemory cannot wrap.
struct PNGMemorySource
{
    const UInt8* data;
    size_t size;
    size_t position;
};

// A file that ends early is an error: the library would otherwise decode unset bytes.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    PNGMemorySource* source = static_cast<PNGMemorySource*>(png_get_io_ptr(png));
    const size_t left = source->size - source->position;
    const size_t copied = count < left ? count : left;
    std::memcpy(out, source->data + source->position, copied);
    source->position += copied;
    if (copied < count)
        png_error(png, "Read Error");
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Lives in the frame of LoadPNGIntoTexture, not of DecodePNG: locals changed after setjmp are
// indeterminate after a longjmp, and the caller must still find rows to free it.
struct PNGReadState
{
    png_structp png;
    png_infop info;
    png_bytep* rows;
};

// Requests conversions until an accepted PNG arrives as 4 bytes per pixel, RGBA when the result is
// to be compressed and ARGB otherwise, then lets the library write straight into the destination
// rows.
bool DecodePNG(PNGReadState& state, PNGMemorySource& source, Texture2D& texture, bool compress, UInt8** outBuffer)
{
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    if (state.png == nullptr)
        return false;
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr)
    {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return false;
    }
    // The png_error calls below and fatal errors inside the library resume here with a nonzero
    // value, so this must be in place before the first read.
    if (setjmp(png_jmpbuf(state.png)))
    {
        png_destroy_read_struct(&state.png, &state.info, nullptr);
        return false;
    }
    png_set_read_fn(state.png, &source, ReadFromMemory);
    png_read_info(state.png, state.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!IsDecodableImageSize(width, height))
        png_error(state.png, "Image too large");
    // A tRNS chunk gives transparency to images whose color type has no alpha channel, so it
    // counts as alpha below.
    const bool hasTransparency = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16)
        png_set_strip_16(state.png);
    if (bitDepth < 8)
        png_set_packing(state.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(state.png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(state.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(state.png);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
    if (!compress)
        png_set_swap_alpha(state.png);
    // Opaque images get a constant 0xFF as their fourth byte, after the color for RGBA and before
    // it for ARGB, which keeps rows at 4 bytes per pixel.
    if (!hasAlpha)
        png_set_filler(state.png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double gamma = 0.0;
    if (png_get_gAMA(state.png, state.info, &gamma))
        png_set_gamma(state.png, 2.0, gamma);
    png_set_interlace_handling(state.png);
    // The requested conversions show in the reported row size only after this call. An image 100
    // pixels wide must then report 400 bytes; with any other size the library's rows would not
    // match the destination's.
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != size_t(width) * 4)
        png_error(state.png, "Unexpected row size");

    const int format = compress ? kTexFormatDXT5 : kTexFormatARGB32;
    ImageReference destination;
    if (!PrepareDecodeDestination(texture, int(width), int(height), format, compress, outBuffer, destination))
        png_error(state.png, "Image does not fit the texture");
    state.rows = static_cast<png_bytep*>(VORNA_MALLOC_NULL(kMemTextureTemp, sizeof(png_bytep) * height));
    if (state.rows == nullptr)
        png_error(state.png, "Out of memory");
    // PNG delivers the top row first while the destination keeps it last, so the pointers run
    // backwards: with height 4, file row 0 lands in row 3.
    for (png_uint_32 i = 0; i < height; ++i)
        state.rows[i] = destination.GetRowPtr(int(height - 1 - i));
    png_read_image(state.png, state.rows);
    png_read_end(state.png, nullptr);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    return true;
}

void WriteToArray(png_structp png, png_bytep data, png_size_t count)
{
    dynamic_array<UInt8>* output = static_cast<dynamic_array<UInt8>*>(png_get_io_ptr(png));
    // The library hands over the file in pieces, each appended here. data() is taken after the
    // resize, which may move the array.
    const size_t start = output->size();
    if (!output->resize_uninitialized(start + count))
        png_error(png, "Out of memory");
    std::memcpy(output->data() + start, data, count);
}

void FlushNothing(png_structp) {}

bool WritePNGRows(const ImageReference& image, dynamic_array<UInt8>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // png and info are not changed after setjmp, so both can still be destroyed when an error
    // jumps back here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, WriteToArray, FlushNothing);
    // Level 1 is zlib's fastest compression, paid for with larger files.
    png_set_compression_level(png, 1);
    const bool rgb = image.GetFormat() == kTexFormatRGB24;
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool LoadPNGIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress, UInt8** outBuffer)
{
    *outBuffer = nullptr;
    // The signature is only peeked at: position still starts at 0, because png_read_info reads
    // these 8 bytes itself.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    PNGReadState state = { nullptr, nullptr, nullptr };
    PNGMemorySource source = { data, size, 0 };
    const bool result = DecodePNG(state, source, texture, compress, outBuffer);
    // Reached on success and failure alike; rows is still null when decoding stopped before the
    // allocation.
    if (state.rows != nullptr)
        VORNA_FREE(kMemTextureTemp, state.rows);
    return result;
}

// Expects an empty output, since the encoded pieces are appended to it. A failure clears it, so no
// truncated PNG is left behind.
bool EncodePNG(const ImageReference& image, dynamic_array<UInt8>& output)
{
    if (image.IsEmpty())
        return false;
    output.reserve(4096);
    // RGB24 and RGB565 have no alpha and become 3 bytes per pixel; other formats become RGBA32.
    // These are the two layouts WritePNGRows can declare in the header.
    const int format = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565
                           ? kTexFormatRGB24 : kTexFormatRGBA32;
    Image converted(image.GetWidth(), image.GetHeight(), format);
    if (converted.IsEmpty())
        return false;
    converted.BlitImage(image, ImageReference::kBlitCopy);
    if (!WritePNGRows(converted, output))
        output.clear();
    return output.size() != 0;
}

ImageFileServices& GetImageFileServices()
{
    static ImageFileServices services;
    return services;
}

bool WritePNGFile(const ImageReference& image, const EngineString& path)
{
    dynamic_array<UInt8> bytes(kMemTextureTemp);
    if (!EncodePNG(image, bytes))
        return false;
    // The host gets the bytes before the local file is created, so a failure to create that file
    // does not withhold them.
    if (GetImageFileServices().transferFileToHost != nullptr)
        GetImageFileServices().transferFileToHost(path, bytes.data(), bytes.size());
    // Screenshots and reproduction frames never write through a link planted at their path; the
    // caller reports the failure with its own text.
    const int fd = CreateFileOfUser(path, 0644, nullptr);
    if (fd == -1)
        return false;
    const bool written = WriteFileDescriptorFully(fd, bytes.data(), (long long)bytes.size());
    // close stands first in the condition so that the descriptor is closed even after a failed
    // write; an error from close itself also counts as failure.
    return close(fd) == 0 && written;
}
