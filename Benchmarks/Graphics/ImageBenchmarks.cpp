// Image work against peers in the same run: DXT decoding against libsquish's decoder, a
// same-format copy blit against memcpy of the rows, a converting blit against a plain
// swizzle loop, and a 2D mip chain against stb_image_resize making the same chain.
// Debian's libsquish decodes on OpenMP threads: OMP_NUM_THREADS=1 compares one thread with one.
#include <benchmark/benchmark.h>
#include <squish.h>
#include <stb_image_resize.h>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/ImageOperations.h"
#include "Tests/Graphics/ImageTestSupport.h"

namespace
{
// Pairs each image operation with a library or a plain loop that does the same job on the same
// 1024 x 1024 test image. The source pixels and their compressed blocks are built once, on first
// use, and then shared by the benchmarks, which must treat them as read-only. Each benchmark
// prepares its output buffer before the loop, so allocation stays out of the timing. Except for
// the mip chains, which report time alone, rates count the 4 MB of RGBA output.
const int kSide = 1024;

const std::vector<UInt8>& SourcePixels()
{
    static const std::vector<UInt8> pixels = MakeTestPixelsRGBA(kSide, kSide, 42);
    return pixels;
}

const std::vector<UInt8>& Blocks(bool alpha)
{
    // Both formats are compressed on the first call, whichever one is asked for. At 8 and 16 bytes
    // per 4 x 4 block, the 65,536 blocks take 512 KB and 1 MB.
    static const std::vector<UInt8> dxt1 = CompressWithStb(SourcePixels(), kSide, kSide, false);
    static const std::vector<UInt8> dxt5 = CompressWithStb(SourcePixels(), kSide, kSide, true);
    return alpha ? dxt5 : dxt1;
}

void BM_DecompressDXT(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    // Fetched ahead of the loop, so the one-time compression is not timed.
    const std::vector<UInt8>& blocks = Blocks(alpha);
    std::vector<UInt32> out(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        DecompressDXT(alpha ? kTexFormatDXT5 : kTexFormatDXT1, kSide, kSide, blocks.data(), kSide, kSide, out.data());
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, 4 per UInt32 pixel, not compressed input. The DXT1 and DXT5 rates
    // therefore share one scale with each other and with the squish benchmark.
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()) * 4);
}
BENCHMARK(BM_DecompressDXT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SquishDecompressImage(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    const std::vector<UInt8>& blocks = Blocks(alpha);
    std::vector<UInt8> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        squish::DecompressImage(out.data(), kSide, kSide, blocks.data(), alpha ? squish::kDxt5 : squish::kDxt1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_SquishDecompressImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BlitCopySameFormat(benchmark::State& state)
{
    std::vector<UInt8> out(SourcePixels().size());
    // ImageReference takes a mutable pointer, hence the cast. The image is only the source of the
    // blit, which matters because these pixels are shared.
    const ImageReference source(kSide, kSide, kSide * 4, kTexFormatRGBA32, const_cast<UInt8*>(SourcePixels().data()));
    ImageReference destination(kSide, kSide, kSide * 4, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        destination.BlitImage(source, ImageReference::kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_BlitCopySameFormat)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRows(benchmark::State& state)
{
    std::vector<UInt8> out(SourcePixels().size());
    for (auto _ : state)
    {
        // 1024 copies of 4096 bytes instead of one of 4 MB, the same row size that the blit above
        // is given.
        for (int y = 0; y < kSide; ++y)
            std::memcpy(out.data() + size_t(y) * kSide * 4, SourcePixels().data() + size_t(y) * kSide * 4, size_t(kSide) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMicrosecond);

void BM_BlitConvertRGBA32ToARGB32(benchmark::State& state)
{
    std::vector<UInt8> out(SourcePixels().size());
    const ImageReference source(kSide, kSide, kSide * 4, kTexFormatRGBA32, const_cast<UInt8*>(SourcePixels().data()));
    // Size and row stride match the source, so the format is the only difference the blit has to
    // deal with.
    ImageReference destination(kSide, kSide, kSide * 4, kTexFormatARGB32, out.data());
    for (auto _ : state)
    {
        destination.BlitImage(source, ImageReference::kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_BlitConvertRGBA32ToARGB32)->Unit(benchmark::kMicrosecond);

void BM_SwizzleLoopRGBA32ToARGB32(benchmark::State& state)
{
    std::vector<UInt8> out(SourcePixels().size());
    const UInt8* in = SourcePixels().data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < out.size(); i += 4)
        {
            // Moves alpha from last to first: the bytes 10, 20, 30, 40 become 40, 10, 20, 30.
            // Input and output are separate buffers, so the order of the four writes does not
            // matter.
            out[i] = in[i + 3];
            out[i + 1] = in[i];
            out[i + 2] = in[i + 1];
            out[i + 3] = in[i + 2];
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_SwizzleLoopRGBA32ToARGB32)->Unit(benchmark::kMicrosecond);

void BM_CreateMipMap(benchmark::State& state)
{
    std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(kSide, kSide, kTexFormatRGBA32)));
    // Level 0 is filled once, ahead of the timing, and serves as the input of every pass.
    std::memcpy(chain.data(), SourcePixels().data(), SourcePixels().size());
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreateMipMap)->Unit(benchmark::kMicrosecond);

void BM_StbResizeMipChain(benchmark::State& state)
{
    std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(kSide, kSide, kTexFormatRGBA32)));
    std::memcpy(chain.data(), SourcePixels().data(), SourcePixels().size());
    for (auto _ : state)
    {
        UInt8* level = chain.data();
        // Ten halvings, 1024 down to 1, each reading the level just written and not the full
        // image. The first output starts 4,194,304 bytes in, right behind level 0. The chain ends
        // after 5,592,404 bytes, which the buffer must hold.
        for (int side = kSide; side > 1; side /= 2)
        {
            UInt8* next = level + size_t(side) * side * 4;
            // A stride of 0 tells stb that rows are tightly packed, and 4 is the channel count.
            stbir_resize_uint8(level, side, side, 0, next, side / 2, side / 2, 0, 4);
            level = next;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StbResizeMipChain)->Unit(benchmark::kMicrosecond);
}
