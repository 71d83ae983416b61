// JPEG images from memory into a texture over libjpeg's 6b interface. Fatal library errors
// print the library's message and return through longjmp into DecodeJPEG, whose frame and
// callees hold no object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
struct JPEGErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Replaces the default, which ends the process.
void ExitOnError(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

const JOCTET kFakeEndOfImage[2] = { 0xFF, JPEG_EOI };

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The whole buffer was offered at once: further requests get a warning and an end marker.
boolean FillInputBuffer(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kFakeEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// Everything that can be jumped out of lives in the caller's plain structs.
bool DecodeJPEG(jpeg_decompress_struct& info, JPEGErrorManager& errors, jpeg_source_mgr& source,
                Texture2D& texture, const UInt8* data, size_t size, bool compress, UInt8** outBuffer)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ExitOnError;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    info.src = &source;
    jpeg_read_header(&info, TRUE);
    // The texture cannot take more; refusing here spares the library's buffers for it.
    if (!IsDecodableImageSize(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    const int width = int(info.output_width), height = int(info.output_height);
    if ((components != 3 && components != 1) || !IsDecodableImageSize(info.output_width, info.output_height))
    {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPARRAY scanline =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(width * components), 1);
    const int format = compress ? kTexFormatDXT1 : kTexFormatRGB24;
    ImageReference destination;
    if (!PrepareDecodeDestination(texture, width, height, format, compress, outBuffer, destination))
    {
        jpeg_abort_decompress(&info);
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int outBytes = compress ? 4 : 3;
    while (info.output_scanline < info.output_height)
    {
        const int row = int(info.output_scanline);
        UInt8* out = destination.GetRowPtr(height - 1 - row);
        // Colour into RGB24 is the library's own layout: straight into the row.
        JSAMPROW direct = out;
        if (jpeg_read_scanlines(&info, !compress && components == 3 ? &direct : scanline, 1) != 1)
            break;
        if (!compress && components == 3)
            continue;
        const UInt8* in = scanline[0];
        for (int x = 0; x < width; ++x, out += outBytes)
        {
            const UInt8* pixel = in + x * components;
            out[0] = pixel[0];
            out[1] = components == 3 ? pixel[1] : pixel[0];
            out[2] = components == 3 ? pixel[2] : pixel[0];
            if (compress)
                out[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
}

bool LoadJPEGIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress, UInt8** outBuffer)
{
    *outBuffer = nullptr;
    if (data == nullptr || size == 0)
        return false;
    jpeg_decompress_struct info = {};
    JPEGErrorManager errors = {};
    jpeg_source_mgr source = {};
    return DecodeJPEG(info, errors, source, texture, data, size, compress, outBuffer);
}
