// Streamed write and read of 100 MB of records against memcpy bandwidth
// (page-aligned buffers on both sides), the safe reader against the streamed
// reader on the same data, and type-tree generation per class.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/CacheWriterBase.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/MemoryBlockReader.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// One hundred binary megabytes, 104857600 bytes, an upper bound: GetData fits as many whole
// records under it as it can.
const size_t kTotalBytes = 100u << 20;
// 25 pages of 4096 bytes, so each block of a page-aligned buffer starts on a page boundary too.
const int kBlockSize = 102400;

// A record shaped like typical object data: scalars, a name and a float array.
struct Record
{
    static const char* GetTypeString() { return "Record"; }
    int id = 1;
    float position[3] = {1, 2, 3};
    unsigned short flags = 7;
    bool enabled = true;
    EngineString name = "Record name";
    std::vector<float> weights = std::vector<float>(48, 0.5f);
    PPtr<Object> target;
    // One template serves writing, both readers and type-tree building, so the order of these
    // calls is the stream's layout. Moving or renaming a field changes the data and the tree
    // together.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(id, "id");
        t.Transfer(position[0], "x");
        t.Transfer(position[1], "y");
        t.Transfer(position[2], "z");
        t.Transfer(flags, "flags");
        t.Transfer(enabled, "enabled");
        // The short and the bool before this need not end on an aligned offset, so padding is
        // requested before the name follows.
        t.Align();
        t.Transfer(name, "name");
        t.Transfer(weights, "weights");
        t.Transfer(target, "target");
    }
};

// A sink of page-aligned fixed blocks inside one preallocated buffer.
class AlignedBufferWriter : public CacheWriterBase
{
public:
    // The buffer stays the caller's. It must reach to the end of the last block the cache locks,
    // as LockCacheBlock does no range check.
    explicit AlignedBufferWriter(unsigned char* buffer) : m_Buffer(buffer) {}
    bool CompleteWriting(size_t size) override { m_Size = size; return true; }
    // Block n is the n-th slice of the buffer: block 3 spans bytes 307200 to 409600. The cast
    // makes the product a size_t, so a high block number does not overflow int.
    void LockCacheBlock(int block, unsigned char** start, unsigned char** end) override
    {
        *start = m_Buffer + size_t(block) * kBlockSize;
        *end = *start + kBlockSize;
    }
    // Nothing to flush: the cache wrote straight into the final buffer.
    void UnlockCacheBlock(int) override {}
    int GetCacheSize() const override { return kBlockSize; }
    size_t m_Size = 0;

private:
    unsigned char* m_Buffer;
};

// aligned_alloc wants a size that is a multiple of the alignment, and 25600 pages plus two blocks
// of 25 pages is one. The spare blocks give room behind the data for the extra block GetData
// lists. The memset touches every page, which keeps first-touch page faults out of the timed
// loops.
unsigned char* AlignedBuffer()
{
    void* p = std::aligned_alloc(4096, kTotalBytes + 2 * size_t(kBlockSize));
    std::memset(p, 0, kTotalBytes + 2 * size_t(kBlockSize));
    return static_cast<unsigned char*>(p);
}

struct Data
{
    unsigned char* source = AlignedBuffer();
    unsigned char* destination = AlignedBuffer();
    size_t recordCount = 0;
    size_t bytes = 0;
    std::vector<unsigned char*> blocks;
    TypeTree tree;
};

// Streams the same record count times from the start of the buffer and returns the size the sink
// was told on completion.
size_t WriteRecords(unsigned char* buffer, size_t count)
{
    Record record;
    AlignedBufferWriter sink(buffer);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(sink);
    for (size_t i = 0; i < count; ++i)
        record.Transfer(transfer);
    // Must come before the return: the sink's m_Size is 0 until its CompleteWriting is called.
    cache.CompleteWriting();
    return sink.m_Size;
}

// Built on the first call, with a recordCount of 0 meaning not built yet. Callers fetch it before
// their timed loop, so the set-up is not measured.
Data& GetData()
{
    static Data data;
    if (data.recordCount == 0)
    {
        RegisterSafeBinaryReadConverters();
        // A trial write of one record gives the divisor. If a record took 256 bytes, 409600 would
        // fit. The full write then starts at the same address and replaces the trial.
        const size_t one = WriteRecords(data.source, 1);
        data.recordCount = kTotalBytes / one;
        data.bytes = WriteRecords(data.source, data.recordCount);
        // Lists one block more than the data needs: 250000 bytes fill three blocks and the loop
        // lists four. The last one can lie in the buffer's spare space.
        for (size_t b = 0; b * kBlockSize < data.bytes + kBlockSize; ++b)
            data.blocks.push_back(data.source + b * kBlockSize);
        Record record;
        // The tree comes from the same Transfer that wrote the data, so the safe reader meets a
        // stored layout equal to the one it asks for.
        ProxyTransfer proxy(data.tree, 0, nullptr, 0);
        proxy.Transfer(record, "Base");
    }
    return data;
}

void BM_Memcpy(benchmark::State& state)
{
    Data& data = GetData();
    for (auto _ : state)
    {
        std::memcpy(data.destination, data.source, data.bytes);
        // Makes the compiler assume the copied bytes are read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.bytes));
}

void BM_StreamedWrite(benchmark::State& state)
{
    // Writes go to destination, leaving the source bytes for the read benchmarks untouched.
    Data& data = GetData();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRecords(data.destination, data.recordCount));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.bytes));
}

void BM_StreamedRead(benchmark::State& state)
{
    Data& data = GetData();
    MemoryBlockReader reader(data.blocks.data(), data.bytes, kBlockSize);
    // Kept outside the loop so that the string and the vector can reuse their storage between
    // reads.
    Record record;
    for (auto _ : state)
    {
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, data.bytes);
        for (size_t i = 0; i < data.recordCount; ++i)
            record.Transfer(transfer);
        benchmark::DoNotOptimize(cache.End());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.bytes));
}

// The safe reader reads one record per object, as the file reader does.
void BM_SafeRead(benchmark::State& state)
{
    Data& data = GetData();
    MemoryBlockReader reader(data.blocks.data(), data.bytes, kBlockSize);
    // Dividing gives the true stride only because every record is the same and takes the same
    // number of bytes.
    const size_t recordBytes = data.bytes / data.recordCount;
    // A sixteenth of the records. The byte count reported below uses this count, so the rate still
    // compares with the full runs.
    const size_t count = data.recordCount / 16;
    Record record;
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            SafeBinaryRead transfer;
            // The tree reader and the cache must be given the same range: record 3 of 250-byte
            // records is bytes 750 to 1000.
            CachedReader& cache = transfer.Init(data.tree, i * recordBytes, recordBytes, 0);
            cache.InitRead(reader, i * recordBytes, recordBytes);
            transfer.Transfer(record, "Base");
            cache.End();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * recordBytes));
}

// Streamed reading of the same per-object ranges (the peer of the safe reader).
void BM_StreamedReadPerObject(benchmark::State& state)
{
    Data& data = GetData();
    MemoryBlockReader reader(data.blocks.data(), data.bytes, kBlockSize);
    const size_t recordBytes = data.bytes / data.recordCount;
    const size_t count = data.recordCount / 16;
    Record record;
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            StreamedBinaryRead<false> transfer;
            CachedReader& cache = transfer.Init(0);
            cache.InitRead(reader, i * recordBytes, recordBytes);
            // Calls the record directly, with no "Base" node to match as in BM_SafeRead.
            record.Transfer(transfer);
            cache.End();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * recordBytes));
}

void BM_ProxyTransferRecord(benchmark::State& state)
{
    Record record;
    for (auto _ : state)
    {
        // A fresh tree each time, so every iteration pays for building all nodes.
        TypeTree tree;
        ProxyTransfer proxy(tree, 0, &record, int(sizeof(record)));
        proxy.Transfer(record, "Base");
        benchmark::DoNotOptimize(tree.m_ByteSize);
    }
}

// A class through its installed slot (a NamedObject-based asset).
void BM_ProxyTransferNamedObject(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count, but
    // the classes are to be registered once.
    static bool started = false;
    if (!started)
    {
        started = true;
        RegisterAllClasses();
        Object::InitializeAllClasses();
        InstallBaseClassTransferSlots();
    }
    Object* mesh = Object::Produce(CLASS_Mesh);
    for (auto _ : state)
    {
        TypeTree tree;
        BuildTypeTreeOf(*mesh, tree);
        benchmark::DoNotOptimize(tree.m_ByteSize);
    }
    DestroySingleObject(mesh);
}
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedReadPerObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProxyTransferRecord);
BENCHMARK(BM_ProxyTransferNamedObject);
BENCHMARK_MAIN();
