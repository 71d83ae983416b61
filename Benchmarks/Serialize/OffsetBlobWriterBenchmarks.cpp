// The blob writer on a clip-sized constant structure (a header, a pointed-to record and four
// float arrays, about 40 KB) against the streamed writer writing the same fields into memory.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Serialize/TransferFunctions/OffsetBlobWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// Two benchmarks write one shared clip, once as a blob that keeps the pointer structure and once
// as a flat stream. The clip has a transfer method for each form, and both visit the same fields
// in the same order. The four arrays hold 4 * 2500 * 4 = 40000 bytes, so they outweigh everything
// else. Each benchmark bases its throughput on the size of its own output.
const UInt32 kCurveValues = 2500;
const int kBlockSize = 1 << 16;

struct ClipHeader
{
    float startTime, stopTime, averageSpeed, cycleOffset;
    SInt32 loop, mirror;
    // Four floats and two 32-bit integers take 24 bytes. There is no pointer inside, so the
    // pointer size passed in does not matter.
    static size_t ComputeBlobSize(size_t) { return 24; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(startTime, "startTime");
        t.Transfer(stopTime, "stopTime");
        t.Transfer(averageSpeed, "averageSpeed");
        t.Transfer(cycleOffset, "cycleOffset");
        t.Transfer(loop, "loop");
        t.Transfer(mirror, "mirror");
    }
};

struct Clip
{
    UInt32 id;
    OffsetPtr<ClipHeader> header;
    UInt32 counts[4];
    OffsetPtr<float> curves[4];
    // p is the size of a pointer in the blob: the id, the header pointer, then four pairs of count
    // and pointer. With p = 8 that is 4 + 8 + 4 * 12 = 60 bytes. A new field must be added here
    // and in both transfer methods.
    static size_t ComputeBlobSize(size_t p) { return 4 + p + 4 * (4 + p); }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(id, "id");
        t.Transfer(header, "header");
        // Count and pointer go in as one array value, because the pointer alone does not tell how
        // many floats to write.
        for (int i = 0; i < 4; ++i)
            t.Transfer(OffsetPtrArray<float>(counts[i], curves[i]), "curve");
    }
    // The same fields for the streamed writer: the record inline, each array as its count and values.
    template<class TransferFunction>
    void StreamTransfer(TransferFunction& t)
    {
        t.Transfer(id, "id");
        header->Transfer(t);
        for (int i = 0; i < 4; ++i)
        {
            t.Transfer(counts[i], "size");
            for (UInt32 k = 0; k < counts[i]; ++k)
                t.Transfer(curves[i][k], "data");
        }
    }
};

struct ClipSource
{
    // The header and the arrays live in the same object as the clip that points at them, so the
    // targets last as long as the pointers.
    Clip clip;
    ClipHeader header = {0, 2.5f, 1.25f, 0, 1, 0};
    float values[4][kCurveValues];
    ClipSource()
    {
        clip.id = 42;
        clip.header.Set(&header);
        for (int i = 0; i < 4; ++i)
        {
            // Multiples of 1/8 in this range are exact in a float: i = 1, k = 2 gives 1250.25.
            for (UInt32 k = 0; k < kCurveValues; ++k)
                values[i][k] = float(i * 10000 + k) * 0.125f;
            clip.counts[i] = kCurveValues;
            clip.curves[i].Set(values[i]);
        }
    }
};

ClipSource& GetSource()
{
    // Allocated once and never deleted, so the large arrays stay off the stack and the reference
    // is valid for the whole run.
    static ClipSource* s_Source = new ClipSource();
    return *s_Source;
}

class MemoryBlockSink : public CacheWriterBase
{
public:
    // Room for four blocks, so block numbers 0 to 3 are valid. The stream takes about 40 KB and
    // fits in the first block of 65536 bytes.
    MemoryBlockSink() : m_Buffer(size_t(kBlockSize) * 4) {}
    bool CompleteWriting(size_t size) override
    {
        // The final size is kept for the throughput figure, which is computed after the loop.
        m_Size = size;
        return true;
    }
    void LockCacheBlock(int block, unsigned char** start, unsigned char** end) override
    {
        *start = m_Buffer.data() + size_t(block) * kBlockSize;
        *end = *start + kBlockSize;
    }
    // Blocks are fixed ranges of one buffer, so there is nothing to write back or release.
    void UnlockCacheBlock(int) override {}
    int GetCacheSize() const override { return kBlockSize; }
    size_t m_Size = 0;

private:
    std::vector<unsigned char> m_Buffer;
};

void BM_OffsetBlobWriter(benchmark::State& state)
{
    ClipSource& source = GetSource();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A new blob each time, so its allocation and growth are part of the measured cost.
        OffsetBlobWriter::Blob blob(kMemSerialization);
        OffsetBlobWriter writer(blob, 0, -2);
        writer.Transfer(source.clip, "Base");
        bytes = blob.size();
        benchmark::DoNotOptimize(blob.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_OffsetBlobWriter);

void BM_StreamedBinaryWriteSameFields(benchmark::State& state)
{
    ClipSource& source = GetSource();
    // The sink is made once outside the loop; each iteration writes over the same memory and
    // allocates no new buffer for it.
    MemoryBlockSink sink;
    for (auto _ : state)
    {
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
        // The cache needs its sink before the first field is written, and CompleteWriting must
        // come last, since it finishes the output and gives the sink its size.
        cache.InitWrite(sink);
        source.clip.StreamTransfer(transfer);
        cache.CompleteWriting();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sink.m_Size));
}
BENCHMARK(BM_StreamedBinaryWriteSameFields);
}

BENCHMARK_MAIN();
