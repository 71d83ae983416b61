// The pixel kit's blits of the Direct3D 9 texture uploads on 1024 x 1024 levels: RGB24 into the
// X8R8G8B8 layout and ARGB4444 into A4R4G4B4, at equal size and stretched to 512 x 512, against
// pixman's composite of the same layouts and against memcpy of the destination's bytes.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <cstring>
#include <vector>
#include "Platform/Prophecy/SurfaceBlit.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
const int kSide = 1024;

std::vector<UInt8> MakePixels(size_t bytes)
{
    std::vector<UInt8> pixels(bytes);
    // Steps by 7 per byte and by one more every 3072 bytes, the length of a 1024-pixel RGB24 row.
    // Byte 1 is 7 and byte 3072 is 1 where byte 0 is 0, so successive RGB24 rows differ.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = UInt8((i * 7 + i / 3072) & 0xFF);
    return pixels;
}

// The top byte is described by an alpha mask although the name calls it X, which gives the same
// channel positions as pixman's a8r8g8b8.
const Prophecy::PixelFormat kX8R8G8B8(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Prophecy::kPixelFormatPacked);

// state.range(0): the destination side (1024 copies, 512 stretches).
void ProphecyBlit(benchmark::State& state, int format, const Prophecy::PixelFormat& layout, int bytesPerPixel)
{
    const int side = int(state.range(0));
    std::vector<UInt8> source = MakePixels(size_t(CalculateImageSize(kSide, kSide, format)));
    std::vector<UInt8> destination(size_t(side) * size_t(side) * size_t(bytesPerPixel));
    Prophecy::PixelFormat sourceLayout;
    TextureFormatToPixelFormat(format, sourceLayout);
    const Prophecy::Surface from(kSide, kSide, GetRowBytesFromWidthAndFormat(kSide, format), sourceLayout, source.data());
    // Rows are tightly packed: a 512-pixel side at 4 bytes per pixel has 2048-byte rows and
    // 1,048,576 bytes in all.
    const Prophecy::Surface to(side, side, side * bytesPerPixel, layout, destination.data());
    const Prophecy::BlitMode mode = side == kSide ? Prophecy::kBlitCopy : Prophecy::kBlitNearest;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Prophecy::BlitSurface(to, from, mode));
        benchmark::ClobberMemory();
    }
    // Counts destination bytes, not source bytes, so a stretch to 512 counts a quarter of what the
    // equal-size copy does.
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size()));
}

void PixmanBlit(benchmark::State& state, pixman_format_code_t sourceFormat, int sourceBytes,
                pixman_format_code_t destinationFormat, int bytesPerPixel)
{
    const int side = int(state.range(0));
    std::vector<UInt8> source = MakePixels(size_t(kSide) * kSide * size_t(sourceBytes));
    std::vector<UInt8> destination(size_t(side) * size_t(side) * size_t(bytesPerPixel));
    // The row stride is in bytes and pixman needs a multiple of 4; the shortest used here is 512 *
    // 2 = 1024. The images only borrow the vectors' memory, so the vectors must outlive them.
    pixman_image_t* src = pixman_image_create_bits(sourceFormat, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(source.data()), kSide * sourceBytes);
    pixman_image_t* dst = pixman_image_create_bits(destinationFormat, side, side,
                                                   reinterpret_cast<uint32_t*>(destination.data()), side * bytesPerPixel);
    if (side != kSide)
    {
        pixman_transform_t scale;
        // A pixman transform maps destination coordinates to source coordinates, so shrinking 1024
        // to 512 takes a factor of 2 in 16.16 fixed point, not one half.
        pixman_transform_init_scale(&scale, pixman_int_to_fixed(kSide) / side, pixman_int_to_fixed(kSide) / side);
        // Pixman keeps its own copy of the transform, so scale may go out of scope before the
        // loop.
        pixman_image_set_transform(src, &scale);
        // Nearest sampling matches the kBlitNearest mode that the other blit uses for a stretch.
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    for (auto _ : state)
    {
        // PIXMAN_OP_SRC replaces the destination instead of blending with it, so earlier
        // iterations don't affect the result.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, side, side);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetBytesProcessed(state.iterations() * int64_t(destination.size()));
}

// RGB24 bytes R, G, B are pixman's b8g8r8; the X8R8G8B8 level with its alpha filled is a8r8g8b8.
void BM_ProphecyRGB24ToX8R8G8B8(benchmark::State& state) { ProphecyBlit(state, kTexFormatRGB24, kX8R8G8B8, 4); }
void BM_PixmanRGB24ToX8R8G8B8(benchmark::State& state) { PixmanBlit(state, PIXMAN_b8g8r8, 3, PIXMAN_a8r8g8b8, 4); }
void BM_ProphecyARGB4444ToA4R4G4B4(benchmark::State& state)
{
    ProphecyBlit(state, kTexFormatARGB4444, kD3D9PixelFormatA4R4G4B4, 2);
}
// Source and destination formats are the same here, so at equal size no channel has to be
// converted.
void BM_PixmanARGB4444ToA4R4G4B4(benchmark::State& state) { PixmanBlit(state, PIXMAN_a4r4g4b4, 2, PIXMAN_a4r4g4b4, 2); }

// memcpy of a 1024 x 1024 level of that many bytes per pixel.
void BM_MemcpyLevel(benchmark::State& state)
{
    // The argument is the bytes per pixel, not a side as in the blits: 4 gives 4,194,304 bytes and
    // 2 gives 2,097,152.
    const size_t bytes = size_t(kSide) * kSide * size_t(state.range(0));
    std::vector<UInt8> source = MakePixels(bytes), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

BENCHMARK(BM_ProphecyRGB24ToX8R8G8B8)->Arg(1024)->Arg(512);
BENCHMARK(BM_PixmanRGB24ToX8R8G8B8)->Arg(1024)->Arg(512);
BENCHMARK(BM_ProphecyARGB4444ToA4R4G4B4)->Arg(1024)->Arg(512);
BENCHMARK(BM_PixmanARGB4444ToA4R4G4B4)->Arg(1024)->Arg(512);
// Arguments 4 and 2 match the destination sizes of the two format pairs at side 1024.
BENCHMARK(BM_MemcpyLevel)->Arg(4)->Arg(2);
}  // namespace
