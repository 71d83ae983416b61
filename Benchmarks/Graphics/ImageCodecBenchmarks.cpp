// Image codecs on 1024 x 1024 images: PNG encoding against libpng written directly at the
// same zlib level (and its simplified writer, whose fastest mode uses level 3), JPEG decoding
// into a texture against TurboJPEG, and DXT compression against the bare block encoder over
// blocks cut beforehand (the compressor's floor).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include <png.h>
#include <stb_dxt.h>
#include <turbojpeg.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Graphics/ImageCodecFixtures.h"

namespace
{
// Measures PNG writing, JPEG reading and DXT5 compression, each next to a library called directly
// on the same generated gradient image. The engine's calls work on an ImageReference, a Texture2D
// or raw pixels, while the library versions repeat the same row order and pixel layout by hand.
// Inputs are made before each timed loop. The program has its own main because the texture
// benchmark creates an engine object, which needs the class registry set up first.
const int kSide = 1024;

// Gradients chosen so that no channel wraps at this size: x / 4 and y / 4 end at 255, x * y >> 12
// also peaks at 255 (1,046,529 / 4096), and alpha falls from 255 to 128.
std::vector<UInt8> SmoothRGBA()
{
    std::vector<UInt8> p(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            UInt8* px = &p[(size_t(y) * kSide + x) * 4];
            px[0] = UInt8(x / 4);
            px[1] = UInt8(y / 4);
            px[2] = UInt8((x * y) >> 12);
            px[3] = UInt8(255 - x / 8);
        }
    return p;
}

void BM_EncodePNG(benchmark::State& state)
{
    std::vector<UInt8> pixels = SmoothRGBA();
    ImageReference image(kSide, kSide, kSide * 4, kTexFormatRGBA32, pixels.data());
    for (auto _ : state)
    {
        // A new array per pass, so growing the output is part of the measured cost, as it is in
        // the libpng version below.
        dynamic_array<UInt8> out(kMemTextureTemp);
        EncodePNG(image, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);

// The write callback libpng calls each time it has bytes ready. The io pointer is the vector given
// to png_set_write_fn, and the pieces are appended in order to form the file.
void AppendBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<UInt8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// libpng itself at zlib level 1 on the same rows: the encoder's floor.
void BM_LibpngWriteLevel1(benchmark::State& state)
{
    std::vector<UInt8> pixels = SmoothRGBA();
    for (auto _ : state)
    {
        std::vector<UInt8> out;
        out.reserve(4096);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, AppendBytes, nullptr);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // PNG stores the top row first while the pixels are taken as bottom-up, so row 1023 is
        // written first and row 0 last.
        for (int y = kSide - 1; y >= 0; --y)
            png_write_row(png, &pixels[size_t(y) * kSide * 4]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngWriteLevel1)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedWriteFast(benchmark::State& state)
{
    std::vector<UInt8> pixels = SmoothRGBA();
    // 5 bytes per pixel leave 1 MB of room above the 4 MB of raw pixels.
    std::vector<UInt8> out(size_t(kSide) * kSide * 5);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        image.flags = PNG_IMAGE_FLAG_FAST;
        // Both input and output: the call reads the capacity here and replaces it with the length
        // written. Without the reset, the next pass would offer only the previous file's length.
        png_alloc_size_t size = out.size();
        // The negative row stride tells libpng that the buffer starts with the bottom row, which
        // gives the same flip as the reversed loop above.
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), -kSide * 4, nullptr);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_LibpngSimplifiedWriteFast)->Unit(benchmark::kMillisecond);

std::vector<UInt8> JPEGFile()
{
    std::vector<UInt8> rgba = SmoothRGBA(), rgb(size_t(kSide) * kSide * 3);
    // Drops alpha by copying the first 3 of every 4 bytes.
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    return WriteJPEG(kSide, kSide, 3, rgb, 90);
}

void BM_LoadJPEGIntoTexture(benchmark::State& state)
{
    const std::vector<UInt8> file = JPEGFile();
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(kSide, kSide, kTexFormatRGB24, 0, 1);
    for (auto _ : state)
    {
        // Starts at null in each pass and is handed back through FreeImageDecodeBuffer at its end,
        // so no decode buffer carries over to the next pass.
        UInt8* buffer = nullptr;
        LoadJPEGIntoTexture(*texture, file.data(), file.size(), false, &buffer);
        FreeImageDecodeBuffer(buffer);
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    DestroySingleObject(texture);
}
BENCHMARK(BM_LoadJPEGIntoTexture)->Unit(benchmark::kMillisecond);

void BM_TurboJPEGDecompress(benchmark::State& state)
{
    const std::vector<UInt8> file = JPEGFile();
    std::vector<UInt8> rgb(size_t(kSide) * kSide * 3);
    // One handle serves all passes, which keeps the decompressor's setup out of the timing.
    tjhandle handle = tjInitDecompress();
    for (auto _ : state)
    {
        // The row pitch of 3072 bytes means packed RGB, like the RGB24 texture above. The
        // bottom-up flag puts the image's last row at the start of the buffer.
        tjDecompress2(handle, file.data(), (unsigned long)file.size(), rgb.data(), kSide, kSide * 3, kSide, TJPF_RGB,
                      TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(rgb.data());
    }
    tjDestroy(handle);
}
BENCHMARK(BM_TurboJPEGDecompress)->Unit(benchmark::kMillisecond);

void BM_CompressImageDXT5(benchmark::State& state)
{
    const std::vector<UInt8> pixels = SmoothRGBA();
    // 256 x 256 blocks of 16 bytes, the DXT5 block size: 1 MB.
    std::vector<UInt8> blocks(size_t(kSide / 4) * (kSide / 4) * 16);
    for (auto _ : state)
    {
        CompressImageDXT(kSide, kSide, pixels.data(), blocks.data(), true, false);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_CompressImageDXT5)->Unit(benchmark::kMillisecond);

void BM_StbBlocksPreCut(benchmark::State& state)
{
    const std::vector<UInt8> pixels = SmoothRGBA();
    const size_t count = size_t(kSide / 4) * (kSide / 4);
    std::vector<UInt8> cut(count * 64), blocks(count * 16);
    // Gathers each 4 x 4 block into 64 consecutive bytes, the form stb expects. For by = 1, bx =
    // 2, r = 3 the 16 bytes at 28,704 (row 7, column 8) go to 16,560, which is block 258 plus 48.
    // Done before the timing, so the loop below measures encoding alone.
    for (int by = 0; by < kSide / 4; ++by)
        for (int bx = 0; bx < kSide / 4; ++bx)
            for (int r = 0; r < 4; ++r)
                std::memcpy(&cut[(size_t(by) * (kSide / 4) + bx) * 64 + r * 16],
                            &pixels[((size_t(by) * 4 + r) * kSide + bx * 4) * 4], 16);
    for (auto _ : state)
    {
        // The argument 1 asks for alpha, which makes each output block 16 bytes and not 8.
        for (size_t i = 0; i < count; ++i)
            stb_compress_dxt_block(&blocks[i * 16], &cut[i * 64], 1, STB_DXT_NORMAL);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_StbBlocksPreCut)->Unit(benchmark::kMillisecond);
}

// Classes are registered and initialized before any benchmark runs, since CreateObjectFromCode
// needs them. Benchmark arguments are parsed after that and the run comes last.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
