// Bytes per second of texture payloads through the 8 MB command ring to the graphics worker (one
// block below half the ring, streamed chunks above it), against a single-producer single-consumer
// queue of the same capacity between two threads, and against memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Threads/Thread.h"

// Moves 64 MB per iteration along three paths, so their bytes per second compare directly. The
// ring path writes texture uploads for a graphics worker that runs a null device, then submits and
// waits for the worker to finish. The queue path shares one QueuePipe between the benchmark thread
// and a reader thread, and both count bytes up to the same total. The memcpy path has no second
// thread and shows the cost of copying alone.
BENCHMARK_MAIN();

namespace
{
// The payload sizes registered below divide this exactly: 1024 uploads of 64 KB, 64 of 1 MB or 8
// of 8 MB. A size that did not would move more bytes than SetBytesProcessed counts.
const size_t kTotalBytes = 64 << 20;

// range(0): payload bytes per upload.
void BM_UploadsThroughWorkerRing(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    std::vector<UInt8> pixels(payload, 7);
    // Declared before the worker that holds its address, so it is destroyed after the worker.
    CommandStreamBuffer ring;
    ring.Create(CommandStreamBuffer::kModeRing, kGfxCommandRingSize);
    GfxDeviceWorker worker(4, &ring);
    if (worker.CreateRealDevice(kGfxDeviceKindNull, true, false) == nullptr)
    {
        state.SkipWithError("no null device");
        return;
    }
    for (auto _ : state)
    {
        for (size_t done = 0; done < kTotalBytes; done += payload)
        {
            WriteGfxCommand(ring, GfxCmdUploadTexture2D);
            WriteGfxCommandField(ring, GfxCmdUploadTexture2DBlock{ 1, 2, SInt32(payload), 1, 1, 4, 1, 0, 0, 0, 0 });
            WriteGfxDataBlock(ring, pixels.data(), payload, false);
        }
        WriteGfxCommand(ring, GfxCmdFinishRendering);
        ring.SubmitWrites();
        worker.WaitForDone();
    }
    WriteGfxCommand(ring, GfxCmdQuit);
    ring.SubmitWrites();
    worker.WaitForDone();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}

typedef boost::lockfree::spsc_queue<UInt8, boost::lockfree::capacity<kGfxCommandRingSize> > ByteQueue;

struct QueuePipe
{
    ByteQueue queue;
    size_t chunkBytes = 0;
};

// Spins until it has taken kTotalBytes. A pop from an empty queue returns 0 and the loop tries
// again, so chunkBytes must be set, and not zero, before the thread starts.
void* QueueReader(void* data)
{
    QueuePipe* pipe = static_cast<QueuePipe*>(data);
    std::vector<UInt8> sink(pipe->chunkBytes);
    for (size_t done = 0; done < kTotalBytes;)
    {
        const size_t n = pipe->queue.pop(sink.data(), sink.size());
        done += n;
    }
    return nullptr;
}

void BM_SpscQueueTwoThreads(benchmark::State& state)
{
    const size_t chunkBytes = size_t(state.range(0));
    std::vector<UInt8> source(chunkBytes, 7);
    // On the heap because a queue with compile-time capacity keeps its whole storage inside the
    // object, too much for a usual thread stack.
    QueuePipe* pipe = new QueuePipe;
    pipe->chunkBytes = chunkBytes;
    for (auto _ : state)
    {
        Thread reader;
        reader.Run(QueueReader, pipe);
        for (size_t done = 0; done < kTotalBytes;)
        {
            const size_t want = kTotalBytes - done < chunkBytes ? kTotalBytes - done : chunkBytes;
            // A nearly full queue accepts part of the chunk, so progress follows the returned
            // count. The clamp above then keeps the last push from passing the total the reader
            // waits for.
            done += pipe->queue.push(source.data(), want);
        }
        reader.WaitForExit();
    }
    delete pipe;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}

void BM_MemcpyPayloads(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    std::vector<UInt8> source(payload, 7), destination(payload);
    for (auto _ : state)
    {
        for (size_t done = 0; done < kTotalBytes; done += payload)
            std::memcpy(destination.data(), source.data(), payload);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}
}

// 64 KB and 1 MB go as one block each; 8 MB (above half the ring) as 4096-byte chunks.
BENCHMARK(BM_UploadsThroughWorkerRing)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
BENCHMARK(BM_SpscQueueTwoThreads)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_MemcpyPayloads)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
