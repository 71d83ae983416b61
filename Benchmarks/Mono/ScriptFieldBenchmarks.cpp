// Reading script data: 10,000 behaviours of ten fields each through the script-field walk
// (also with the memory profiler installed) against a native record of the same fields
// through its transfer template, and one
// float[1,000,000] field against a memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Serialize/MemoryBlockReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace ScriptFieldBenchmarks
{

namespace
{
// Measures how fast serialized bytes are read into script objects, compared with a native struct
// and a plain memcpy. WriteBytes first serializes one object into a byte array, and ReadBytes then
// replays those bytes through a StreamedBinaryRead in the timed loops. The ten-field data and its
// behaviours are built once by GetTenFieldWorld and shared by two benchmarks, with and without the
// memory profiler. The script benchmarks check the size of the data before timing, so a script
// that did not load is reported instead of measured.
enum { kBehaviourCount = 10000 };

// The native twin of VornaBenchmarks.TenFields, field for field.
struct NativeTenFields
{
    int count = 1;
    float speed = 2;
    int level = 3;
    float weight = 4;
    Vector3f position = Vector3f(1, 2, 3);
    unsigned char active = 1;
    int score = 7;
    float ratio = 0.5f;
    ColorRGBAf tint = ColorRGBAf(1, 0, 0, 1);
    int lives = 9;

    // One template serves both writing and reading, so the order of the calls is the byte layout;
    // moving a line changes both directions at once and breaks the match with the script class.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(level, "level");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(position, "position");
        transfer.Transfer(active, "active");
        // The single byte of active ends at offset 29 (four 4-byte values, a 12-byte vector, then
        // 1); aligning moves on to 32 so that score starts on a 4-byte boundary.
        transfer.Align();
        transfer.Transfer(score, "score");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(tint, "tint");
        transfer.Transfer(lives, "lives");
    }
};

MonoBehaviour* MakeBehaviour(MonoScript* script)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(CLASS_MonoBehaviour));
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(script));
    return behaviour;
}

MonoScript* MakeScript(const char* className)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    script->Reset();
    // The names are set before AwakeFromLoad, so the script already knows its class, namespace and
    // assembly when it awakes.
    script->SetNames(className, "VornaBenchmarks", "VornaBenchmarks.dll");
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Runs the given callback against a binary writer that appends to a byte array, and returns the
// array. The write is completed before the return, so the caller gets the whole stream.
template<class Write>
dynamic_array<unsigned char> WriteBytes(Write write)
{
    dynamic_array<unsigned char> data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    write(transfer);
    cache.CompleteWriting();
    return data;
}

// Reads from the bytes held as one memory block, as a stream already in memory is read.
template<class Read>
void ReadBytes(const dynamic_array<unsigned char>& data, Read read)
{
    // The reader takes an array of writable block pointers, hence the cast; the bytes are only
    // read here. The block size passed below equals the data size, so the single block holds
    // everything.
    unsigned char* blocks[1] = { const_cast<unsigned char*>(data.data()) };
    MemoryBlockReader reader(blocks, data.size(), int(data.size()));
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, data.size());
    read(transfer);
    cache.End();
}

// One byte array is enough for all the behaviours because they share a script class and so a
// layout.
struct ScriptWorld
{
    std::vector<MonoBehaviour*> behaviours;
    dynamic_array<unsigned char> data;
};

ScriptWorld* GetTenFieldWorld()
{
    static ScriptWorld* s_World = nullptr;
    if (s_World != nullptr || !StartBenchmarkRuntime())
        return s_World;
    MonoScript* script = MakeScript("TenFields");
    s_World = new ScriptWorld();
    for (int i = 0; i < kBehaviourCount; ++i)
        s_World->behaviours.push_back(MakeBehaviour(script));
    MonoBehaviour& first = *s_World->behaviours.front();
    // Serializes the field values of the first behaviour as they stand after creation; every timed
    // read puts these same values back.
    s_World->data = WriteBytes([&](StreamedBinaryWrite<false>& t) { TransferScriptData(t, first.GetInstance(), first.GetClass()); });
    return s_World;
}

void BM_ReadScriptFields(benchmark::State& state)
{
    ScriptWorld* world = GetTenFieldWorld();
    // The ten fields take 16 + 12 + 1 bytes, 3 of padding, then 4 + 4 + 16 + 4, which makes 60.
    // Any other size means that the class did not load or no longer matches NativeTenFields.
    if (world == nullptr || world->data.size() != 60)
    {
        std::fprintf(stderr, "script data of %zu bytes\n", world != nullptr ? world->data.size() : size_t(0));
        state.SkipWithError("the benchmark scripts did not load");
        return;
    }
    // One iteration fills all 10,000 behaviours from the same 60 bytes. ReadBytes sets up a new
    // reader for each, a cost the native benchmark pays too.
    for (auto _ : state)
        for (MonoBehaviour* behaviour : world->behaviours)
            ReadBytes(world->data, [&](StreamedBinaryRead<false>& t) {
                TransferScriptData(t, behaviour->GetInstance(), behaviour->GetClass());
            });
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ReadScriptFields)->Unit(benchmark::kMillisecond);

// The same reads with the memory profiler installed: each transfer makes the "MonoDomain"
// root current and restores the previous one.
void BM_ReadScriptFieldsUnderTheMonoDomainRoot(benchmark::State& state)
{
    ScriptWorld* world = GetTenFieldWorld();
    if (world == nullptr || world->data.size() != 60)
        return state.SkipWithError("the benchmark scripts did not load");
    // Installed only after the world exists and the check has passed, so building is left out and
    // a skipped run leaves no profiler behind.
    MemoryProfiler::StaticInitialize();
    for (auto _ : state)
        for (MonoBehaviour* behaviour : world->behaviours)
            ReadBytes(world->data, [&](StreamedBinaryRead<false>& t) {
                TransferScriptData(t, behaviour->GetInstance(), behaviour->GetClass());
            });
    // Removed before returning, so that benchmarks run later are not measured with the profiler in
    // place.
    MemoryProfiler::StaticDestroy();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ReadScriptFieldsUnderTheMonoDomainRoot)->Unit(benchmark::kMillisecond);

void BM_ReadNativeFields(benchmark::State& state)
{
    // Separate records rather than one reused, so the reads spread over memory as they do for the
    // behaviours.
    std::vector<NativeTenFields> records(kBehaviourCount);
    const dynamic_array<unsigned char> data = WriteBytes([&](StreamedBinaryWrite<false>& t) { records[0].Transfer(t); });
    for (auto _ : state)
        for (NativeTenFields& record : records)
            ReadBytes(data, [&](StreamedBinaryRead<false>& t) { record.Transfer(t); });
    benchmark::DoNotOptimize(records.data());
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ReadNativeFields)->Unit(benchmark::kMillisecond);

enum { kFloatCount = 1000000 };

void BM_ReadScriptFloatArray(benchmark::State& state)
{
    static MonoBehaviour* s_Behaviour = nullptr;
    static dynamic_array<unsigned char> s_Data;
    // Built on the first run only; later runs reuse the behaviour and its bytes.
    if (s_Behaviour == nullptr && StartBenchmarkRuntime())
    {
        s_Behaviour = MakeBehaviour(MakeScript("FloatArray"));
        s_Data = WriteBytes([&](StreamedBinaryWrite<false>& t) {
            TransferScriptData(t, s_Behaviour->GetInstance(), s_Behaviour->GetClass());
        });
    }
    // A 4-byte element count comes before the floats: 4 + 4 * 1,000,000 = 4,000,004 bytes.
    if (s_Behaviour == nullptr || s_Data.size() != 4 + 4 * size_t(kFloatCount))
    {
        state.SkipWithError("the benchmark scripts did not load");
        return;
    }
    for (auto _ : state)
        ReadBytes(s_Data, [&](StreamedBinaryRead<false>& t) {
            TransferScriptData(t, s_Behaviour->GetInstance(), s_Behaviour->GetClass());
        });
    // Counts the 4,000,000 bytes of floats without the length prefix, so the rate compares
    // directly with the memcpy below.
    state.SetBytesProcessed(state.iterations() * int64_t(kFloatCount) * 4);
}
BENCHMARK(BM_ReadScriptFloatArray)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFloatArray(benchmark::State& state)
{
    std::vector<float> source(kFloatCount, 1.0f), destination(kFloatCount);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied memory as observed, so the memcpy cannot be dropped
        // as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFloatCount) * 4);
}
BENCHMARK(BM_MemcpyFloatArray)->Unit(benchmark::kMicrosecond);
}
}  // namespace ScriptFieldBenchmarks
