// LZMA decoding through the compressed memory stream against liblzma used directly,
// CRC-32 against zlib, and the download stream's feed against two plain copies, on one thread and handed between two.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

// The macro supplies main(). It may stand above the registrations because BENCHMARK registers
// through static objects, which are built before main() runs.
BENCHMARK_MAIN();

namespace
{
// 128 KB, the unit in which the benchmarks here hand over input. Loops that step by it clamp the
// last piece with std::min, since the data need not be a multiple of it.
const size_t kPiece = 131072;

// 8 MB of data that compresses about 3:1: noise runs mixed with repeated text.
const Bytes& Data()
{
    // Built on the first call and shared from then on, so every benchmark here works from the same
    // bytes. The size is tested only between rounds: one round adds 2048 noise bytes and 40 lines
    // of 45 bytes, 3848 in all, so the loop ends after 2180 rounds with 8,388,640 bytes.
    static const Bytes data = [] {
        std::string files;
        for (int i = 0; files.size() < (8u << 20); ++i)
        {
            files += NoiseBytes(2048, uint32_t(i));
            for (int r = 0; r < 40; ++r)
                files += "the quick brown fox jumps over the lazy dog " + std::to_string(r % 7);
        }
        return WriteWebStreamData({{"CAB-bench", files}});
    }();
    return data;
}

const Bytes& Compressed()
{
    // Encoding is slow, so it happens once; both decoders take this reference before their timed
    // loop and so never time it.
    static const Bytes lzma = CompressLzma(Data());
    return lzma;
}

void BM_LzmaDecode_CompressedFileStream(benchmark::State& state)
{
    const Bytes& lzma = Compressed();
    for (auto _ : state)
    {
        // A new stream for each iteration puts the decoder's set-up and tear-down into the time,
        // as the liblzma loop does with its init and lzma_end.
        CompressedFileStreamMemory stream;
        for (size_t at = 0; at < lzma.size(); at += kPiece)
            stream.Feed(lzma.data() + at, std::min(kPiece, lzma.size() - at));
        benchmark::DoNotOptimize(stream.GetProcessedSize());
    }
    // The rate counts decompressed bytes, not the compressed ones fed in. Both decoders use the
    // same figure, so their rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_LzmaDecode_Liblzma(benchmark::State& state)
{
    const Bytes& lzma = Compressed();
    // Scratch output that each lzma_code call overwrites from the start; only the number of
    // decoded bytes is kept.
    Bytes out(262144);
    for (auto _ : state)
    {
        lzma_stream stream = LZMA_STREAM_INIT;
        // The alone decoder reads the legacy .lzma container, and UINT64_MAX lifts its memory
        // limit.
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("decoder");
        size_t decoded = 0;
        for (size_t at = 0; at < lzma.size(); at += kPiece)
        {
            stream.next_in = lzma.data() + at;
            stream.avail_in = std::min(kPiece, lzma.size() - at);
            do
            {
                stream.next_out = out.data();
                stream.avail_out = out.size();
                const lzma_ret ret = lzma_code(&stream, LZMA_RUN);
                // avail_out counts down as the decoder writes, so the difference is what this one
                // call produced.
                decoded += out.size() - stream.avail_out;
                if (ret == LZMA_STREAM_END)
                    break;
            } while (stream.avail_in != 0 || stream.avail_out == 0);
        }
        lzma_end(&stream);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_CRC32_Engine(benchmark::State& state)
{
    const Bytes& data = Data();
    // The checksum covers the first 1 MB, which Data() always exceeds. The shift by 20 in the rate
    // below is that same 1 MB per iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(FinishCRC32(UpdateCRC32(BeginCRC32(), data.data(), 1 << 20)));
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}

void BM_CRC32_Zlib(benchmark::State& state)
{
    const Bytes& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), 1 << 20));
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}

// A stored 8 MB web stream through producer, buffers, feed thread and blocks.
void BM_Feed_VornaWebStream(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count; the file is written only once.
    static const Bytes file = WriteWebStream({{"CAB-bench", std::string(Data().begin(), Data().end())}});
    for (auto _ : state)
    {
        VornaWebStream* stream = VornaWebStream::Create(nullptr, 0, 0);
        // Paired with the Release at the end of the iteration, so the stream can still be asked
        // for its error after the wait.
        stream->Retain();
        stream->FeedDownloadedData(file.data(), file.size(), true);
        // The feed finishes on another thread, so the error is read only after this wait.
        stream->WaitUntilDone();
        if (!stream->GetError().empty())
            state.SkipWithError("feed");
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// The same bytes copied twice (into buffers, then into blocks), as the stream does.
void BM_Feed_Memcpy(benchmark::State& state)
{
    const Bytes& data = Data();
    // One piece-sized buffer is reused for the first copy, while the second copy lands at its
    // final offset in a full-size target. Both are allocated outside the timed loop.
    Bytes buffer(kPiece), blocks(data.size());
    for (auto _ : state)
    {
        for (size_t at = 0; at < data.size(); at += kPiece)
        {
            const size_t n = std::min(kPiece, data.size() - at);
            std::memcpy(buffer.data(), data.data() + at, n);
            std::memcpy(blocks.data() + at, buffer.data(), n);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// The same two copies with the hand-over the stream must make: a producer fills
// 128 KB buffers from a ring of 9, a thread started for the feed copies each full
// buffer into the blocks and hands it back; each side waits on a condition variable.
void BM_Feed_MemcpyTwoThreads(benchmark::State& state)
{
    const Bytes& data = Data();
    const size_t kRing = 9;
    std::vector<Bytes> buffers(kRing, Bytes(kPiece));
    Bytes blocks(data.size());
    // Rounded up so that a short tail gets its own piece: 300,000 bytes make 3 pieces, the last
    // one 37,856 bytes long.
    const size_t pieces = (data.size() + kPiece - 1) / kPiece;
    for (auto _ : state)
    {
        std::mutex lock;
        std::condition_variable filled, emptied;
        // Both counters are read and written only under the lock and start at 0 in each iteration.
        // Piece i is ready once produced > i, and its buffer is free again once consumed > i.
        size_t produced = 0, consumed = 0;
        std::thread feed([&] {
            for (size_t i = 0; i < pieces; ++i)
            {
                {
                    std::unique_lock<std::mutex> hold(lock);
                    filled.wait(hold, [&] { return produced > i; });
                }
                const size_t at = i * kPiece;
                // Copied without the lock: between produced passing i and consumed passing i, the
                // producer does not touch this slot.
                std::memcpy(blocks.data() + at, buffers[i % kRing].data(), std::min(kPiece, data.size() - at));
                {
                    std::lock_guard<std::mutex> hold(lock);
                    consumed = i + 1;
                }
                emptied.notify_one();
            }
        });
        for (size_t i = 0; i < pieces; ++i)
        {
            {
                std::unique_lock<std::mutex> hold(lock);
                // Piece i reuses the slot of piece i - 9, so it must wait until that one is
                // consumed. Pieces 0 to 8 go straight through; piece 9 needs consumed to be at
                // least 1.
                emptied.wait(hold, [&] { return i < consumed + kRing; });
            }
            const size_t at = i * kPiece;
            std::memcpy(buffers[i % kRing].data(), data.data() + at, std::min(kPiece, data.size() - at));
            {
                std::lock_guard<std::mutex> hold(lock);
                // Changed under the lock so the feed thread can't test the old value and then
                // sleep through the notification.
                produced = i + 1;
            }
            filled.notify_one();
        }
        // The thread holds references to this iteration's locals, so it must end before they go
        // out of scope.
        feed.join();
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
}

BENCHMARK(BM_LzmaDecode_CompressedFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzmaDecode_Liblzma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CRC32_Engine);
BENCHMARK(BM_CRC32_Zlib);
// Wall time is needed here because CPU time covers only the benchmark's own thread and would miss
// the feed thread's share.
BENCHMARK(BM_Feed_VornaWebStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Feed_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Feed_MemcpyTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
