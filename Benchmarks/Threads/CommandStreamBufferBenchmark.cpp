// Bytes per second through a two-thread ring against memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Threads/CommandStreamBuffer.h"
#include "Runtime/Threads/Thread.h"

// Defines main. The registrations at the end of the file still take effect, as they are static
// initialisers that run before main.
BENCHMARK_MAIN();

namespace
{
// Must be a multiple of kValueBytes, or the loops would move more than the byte count reported.
const size_t kTotalBytes = 64 << 20;
const size_t kValueBytes = 256;

struct Pipe
{
    CommandStreamBuffer ring;
    std::vector<char> sink = std::vector<char>(kValueBytes);
};

// Must take the same sizes and alignment, in the same order, as the writer puts in. Reads are
// submitted after every 64 values, 16 KiB, rather than one by one.
void* Reader(void* data)
{
    Pipe* pipe = static_cast<Pipe*>(data);
    for (size_t done = 0; done < kTotalBytes; done += kValueBytes)
    {
        std::memcpy(pipe->sink.data(), pipe->ring.GetReadDataPointer(kValueBytes, 16), kValueBytes);
        if ((done / kValueBytes) % 64 == 63)
            pipe->ring.SubmitReads();
    }
    pipe->ring.SubmitReads();
    return nullptr;
}

void BM_RingBufferTwoThreads(benchmark::State& state)
{
    std::vector<char> source(kValueBytes, 'x');
    for (auto _ : state)
    {
        Pipe pipe;
        // The ring holds 8 MiB, so the 64 MiB of values go round it about eight times.
        pipe.ring.Create(CommandStreamBuffer::kModeRing, 0x800000);
        Thread reader;
        reader.Run(Reader, &pipe);
        for (size_t done = 0; done < kTotalBytes; done += kValueBytes)
        {
            std::memcpy(pipe.ring.GetWriteDataPointer(kValueBytes, 16), source.data(), kValueBytes);
            if ((done / kValueBytes) % 64 == 63)
                pipe.ring.SubmitWrites();
        }
        pipe.ring.SubmitWrites();
        // The reader uses pipe through a raw pointer, so it must finish before pipe is destroyed
        // at the end of the iteration.
        reader.WaitForExit();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<char> source(0x800000, 'x'), destination(0x800000);
    for (auto _ : state)
    {
        for (size_t done = 0; done < kTotalBytes; done += source.size())
            std::memcpy(destination.data(), source.data(), source.size());
        // Keeps the compiler from dropping copies whose result is never read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}
}

// Wall time, because the main thread's CPU time would leave out the reader's work.
BENCHMARK(BM_RingBufferTwoThreads)->UseRealTime();
BENCHMARK(BM_Memcpy)->UseRealTime();
