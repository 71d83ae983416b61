// The hand-over of a finished frame (copy into the circulating frame data with the engine's
// statistics, the frame two frames back written as a record) against a memcpy of the frame's
// sample records, and the record written into a binary log file; the record writer against a
// memcpy of the record it writes.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerFrameData.h"
#include "Runtime/Profiler/ProfilerManager.h"

namespace
{
ProfilerInformation gFrameBenchMarker("Bench.Frame", kProfilerRender);

// A frame of n samples: the root and n - 1 children of it, with one managed allocation each.
struct BenchFrame
{
    explicit BenchFrame(size_t n) : samples(kMemProfiler), allocations(kMemProfiler), gpuSamples(kMemProfiler)
    {
        for (size_t i = 0; i < n; ++i)
        {
            ProfilerSampleRecord s = { UInt32(i), i == 0 ? nullptr : &gFrameBenchMarker, i == 0 ? UInt32(n - 1) : 0u };
            samples.push_back(s);
            ProfilerManagedAllocation a = { UInt32(i), 32 };
            allocations.push_back(a);
        }
    }
    dynamic_array<ProfilerSampleRecord> samples;
    dynamic_array<ProfilerManagedAllocation> allocations;
    dynamic_array<ProfilerGPUSample> gpuSamples;
};

void HandOver(benchmark::State& state, bool binaryLog)
{
    InitializeProfiler();
    ProfilerManager& manager = *GetProfilerManagerPtr();
    char folder[] = "/tmp/vorna-frame-bench-XXXXXX";
    const bool haveFolder = mkdtemp(folder) != nullptr;
    const std::string log = std::string(folder) + "/frames.txt";
    if (binaryLog && haveFolder)
    {
        manager.SetBinaryLog(true);
        manager.SetLogFile(log.c_str());
    }
    BenchFrame source(size_t(state.range(0)));
    for (auto _ : state)
    {
        ProfilerFrame frame = { source.samples, source.allocations, source.gpuSamples };
        manager.HandOverFrame(frame);
        // The log file grows: start it again now and then, outside the measurement.
        if (binaryLog && manager.GetWrittenFrameCount() >= 256)
        {
            state.PauseTiming();
            manager.SetLogFile("");
            manager.SetLogFile(log.c_str());
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(ProfilerSampleRecord)));
    CleanupProfiler();
    if (haveFolder)
    {
        unlink(log.c_str());
        unlink((log + ".data").c_str());
        rmdir(folder);
    }
}

void BM_FrameHandOver(benchmark::State& state) { HandOver(state, false); }
BENCHMARK(BM_FrameHandOver)->Arg(100)->Arg(10000);

void BM_FrameHandOverWithBinaryLog(benchmark::State& state) { HandOver(state, true); }
BENCHMARK(BM_FrameHandOverWithBinaryLog)->Arg(100)->Arg(10000);

void BM_MemcpyFrameSamples(benchmark::State& state)
{
    BenchFrame source(size_t(state.range(0)));
    std::vector<ProfilerSampleRecord> copy(source.samples.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), source.samples.data(), source.samples.size() * sizeof(ProfilerSampleRecord));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(ProfilerSampleRecord)));
}
BENCHMARK(BM_MemcpyFrameSamples)->Arg(100)->Arg(10000);

void BM_WriteFrameRecord(benchmark::State& state)
{
    BenchFrame source(size_t(state.range(0)));
    ProfilerFrameData frame;
    frame.samples.assign(source.samples.begin(), source.samples.end());
    frame.managedAllocations.assign(source.allocations.begin(), source.allocations.end());
    dynamic_array<UInt32> words(kMemProfiler);
    for (auto _ : state)
    {
        words.clear();
        WriteFrameRecord(frame, words);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(ProfilerSampleRecord)));
}
BENCHMARK(BM_WriteFrameRecord)->Arg(100)->Arg(10000)->Arg(500000);

// The peer of the record writer: a memcpy of the finished record's own bytes.
void BM_MemcpyFrameRecordBytes(benchmark::State& state)
{
    BenchFrame source(size_t(state.range(0)));
    ProfilerFrameData frame;
    frame.samples.assign(source.samples.begin(), source.samples.end());
    frame.managedAllocations.assign(source.allocations.begin(), source.allocations.end());
    dynamic_array<UInt32> words(kMemProfiler);
    WriteFrameRecord(frame, words);
    std::vector<UInt32> copy(words.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), words.data(), words.size() * sizeof(UInt32));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(ProfilerSampleRecord)));
}
BENCHMARK(BM_MemcpyFrameRecordBytes)->Arg(500000);
}
