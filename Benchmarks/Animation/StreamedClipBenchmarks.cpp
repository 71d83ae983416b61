// A streamed muscle clip of 300 curves over 10 s at 30 key frames per second: reading its stored
// form (native order) into a fresh block arena against memcpy of the same bytes, and sampling it
// forward at 60 Hz against the keyframe curves it was built from, evaluated at the same times.
#include <cstring>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"

namespace
{
const int kStreamedBenchCurves = 300;
const int kStreamedBenchKeys = 301;  // 10 s at 30 per second, both ends included

// The records behind constant live in arena, so the arena must last as long as constant is used.
// The source curves are kept for the keyframe benchmark, and stored holds the serialized bytes for
// the read and memcpy ones.
struct StreamedBenchClip
{
    std::vector<AnimationCurve> curves;
    KinemoBlockArenaAdapter arena{1 << 16};
    ClipMuscleConstant* constant = nullptr;
    dynamic_array<unsigned char> stored{kMemAnimation};
};

// Builds the shared clip once, on the first call, through a lambda that is run on the spot. The
// object is allocated with new and never deleted, so the references handed out stay valid until
// the process ends.
StreamedBenchClip& StreamedBench()
{
    static StreamedBenchClip* bench = [] {
        StreamedBenchClip* b = new StreamedBenchClip;
        // The fixed seed gives the same key values on each run with the same standard library, so
        // timings of separate runs compare like with like.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        b->curves.resize(kStreamedBenchCurves);
        for (AnimationCurve& curve : b->curves)
            for (int k = 0; k < kStreamedBenchKeys; ++k)
            {
                KeyframeFloat key(float(k) / 30.0f, value(random));
                // Both sides of a key get the same slope, so the curve passes through its keys
                // without a kink.
                key.inSlope = key.outSlope = value(random);
                curve.AddKey(key);
            }
        b->constant = KinemoNewRecords<ClipMuscleConstant>(&b->arena, 1);
        Clip* clip = KinemoNewRecords<Clip>(&b->arena, 1);
        BuildStreamedClip(b->curves.data(), kStreamedBenchCurves, clip->m_StreamedClip, b->arena);
        b->constant->m_Clip.Set(clip);
        ByteArrayCacheWriter writer(b->stored);
        StreamedBinaryWrite<false> write;
        // The transfer gets its allocator through the user data. The reading side does the same
        // with its own arena.
        write.SetUserData(static_cast<KinemoAllocator*>(&b->arena));
        CachedWriter& cache = write.Init(0, BuildTargetSelection());
        cache.InitWrite(writer);
        b->constant->Transfer(write);
        // Completes the cached write before stored is used; its size is the byte count for the
        // read and memcpy benchmarks.
        cache.CompleteWriting();
        return b;
    }();
    return *bench;
}

void BM_StreamedClipRead(benchmark::State& state)
{
    StreamedBenchClip& bench = StreamedBench();
    for (auto _ : state)
    {
        // A new arena per iteration keeps the blocks from piling up over the run. Its creation,
        // reservation and release are therefore part of the measured time.
        KinemoBlockArenaAdapter arena(4096);
        // Room for the stored bytes plus 4096 spare is asked for up front, before the first record
        // is placed.
        arena.Reserve(bench.stored.size() + 4096);
        ClipMuscleConstant* constant = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
        ByteArrayCacheReader reader(bench.stored);
        StreamedBinaryRead<false> read;
        read.SetUserData(static_cast<KinemoAllocator*>(&arena));
        read.Init(0).InitRead(reader, 0, bench.stored.size());
        constant->Transfer(read);
        read.GetCachedReader().End();
        benchmark::DoNotOptimize(constant->m_Clip->m_StreamedClip.data.Get());
    }
    // Counts the same stored bytes per iteration as the memcpy benchmark, so the two throughput
    // figures can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.stored.size()));
}
BENCHMARK(BM_StreamedClipRead);

void BM_StreamedClipMemcpy(benchmark::State& state)
{
    StreamedBenchClip& bench = StreamedBench();
    // The target is allocated once, outside the loop, so the memcpy figure holds no allocation
    // cost, unlike the read.
    std::vector<unsigned char> target(bench.stored.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), bench.stored.data(), bench.stored.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.stored.size()));
}
BENCHMARK(BM_StreamedClipMemcpy);

void BM_StreamedClipSampleForward(benchmark::State& state)
{
    StreamedBenchClip& bench = StreamedBench();
    const StreamedClip& clip = bench.constant->m_Clip->m_StreamedClip;
    KinemoMemoryAdapter heap(kMemAnimation);
    // The sampling memory is kept across frames and iterations. It must be created before the
    // first sample and destroyed with the same heap it came from.
    StreamedClipMemory memory;
    CreateStreamedClipMemory(clip, memory, heap);
    std::vector<float> out(kStreamedBenchCurves);
    for (auto _ : state)
        for (int frame = 0; frame <= 600; ++frame)
        {
            SampleStreamedClip(clip, memory, float(frame) / 60.0f, out.data());
            benchmark::DoNotOptimize(out.data());
        }
    DestroyStreamedClipMemory(memory, heap);
    // One item is one curve at one time: 601 x 300 = 180,300 per iteration, the same count as in
    // the keyframe benchmark.
    state.SetItemsProcessed(int64_t(state.iterations()) * 601 * kStreamedBenchCurves);
}
BENCHMARK(BM_StreamedClipSampleForward);

void BM_KeyframeCurvesSampleForward(benchmark::State& state)
{
    StreamedBenchClip& bench = StreamedBench();
    std::vector<float> out(kStreamedBenchCurves);
    for (auto _ : state)
        for (int frame = 0; frame <= 600; ++frame)
        {
            const float t = float(frame) / 60.0f;
            // All curves are evaluated for one time before moving to the next, matching the
            // streamed sampler, which fills the whole output per frame.
            for (int c = 0; c < kStreamedBenchCurves; ++c)
                out[size_t(c)] = bench.curves[size_t(c)].Evaluate(t);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * 601 * kStreamedBenchCurves);
}
BENCHMARK(BM_KeyframeCurvesSampleForward);
}  // namespace
