// The kit's six built-in effects against sox on the same input: 1024-frame stereo float blocks
// at 48 kHz through each unit, and sox's lowpass, highpass, echo, chorus, overdrive and reverb
// over 20 seconds of the same signal (its CPU time read from the finished child).
// Report: the seconds of audio processed per second of CPU (the real-time factor) of each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/FMOD/FMODBuiltInDSP.h"
#include "Platform/FMOD/FMODSystem.h"

namespace FMODEffectBenchmarks
{
const int kRate = 48000, kBlock = 1024, kSoxSeconds = 20;

struct Effect
{
    int type;
    const char* sox;  // the matching sox effect
};
// The benchmarks pick an entry by index through DenseRange(0, 5). A new entry runs only when both
// ranges are widened, and a range past the table would read outside it.
const Effect kEffects[] = {
    {kFMODDSPTypeLowPass, "lowpass 500"},        {kFMODDSPTypeHighPass, "highpass 5000"},
    {kFMODDSPTypeEcho, "echo 1 1 500 0.5"},      {kFMODDSPTypeChorus, "chorus 0.5 0.9 40 0.4 0.25 2 -t"},
    {kFMODDSPTypeDistortion, "overdrive 20"},    {kFMODDSPTypeSFXReverb, "reverb"},
};

// Returns interleaved stereo, a 440 Hz sine on the left and 2200 Hz on the right, so 1024 frames
// give 2048 floats.
std::vector<float> Signal(int frames)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[size_t(i) * 2] = 0.4f * float(std::sin(2.0 * M_PI * 440.0 * i / kRate));
        samples[size_t(i) * 2 + 1] = 0.3f * float(std::sin(2.0 * M_PI * 2200.0 * i / kRate));
    }
    return samples;
}

void KitEffect(benchmark::State& state)
{
    const Effect& effect = kEffects[state.range(0)];
    FMODSystem* system = nullptr;
    FMODSystemCreate(&system);
    system->SetOutput(kFMODOutputNoSound);
    system->SetSoftwareFormat(kRate, kFMODSoundFormatPCMFloat, 2, 6, kFMODResamplerLinear);
    system->Init(8, 0, nullptr);
    FMODDSP* dsp = nullptr;
    // Leaves before the timed loop when the unit can't be created. The system already exists at
    // this point, so it is released here as well.
    if (system->CreateDSPByType(effect.type, &dsp) != kFMODOk)
    {
        state.SkipWithError("no such unit");
        system->Release();
        return;
    }
    const std::vector<float> in = Signal(kBlock);
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        // Calls the unit's read callback directly, so no mixer work is timed. The same block goes
        // in each time: 440 Hz makes about 9.39 cycles in 1024 frames, so the left signal jumps
        // where blocks meet.
        dsp->m_Read(dsp, in.data(), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(effect.sox);
    // The counter is the audio per iteration, multiplied by the iterations and divided by the
    // time. One block is 1024 / 48000 = 0.0213 s, so 10 microseconds per block would show about
    // 2133.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    dsp->Release();
    system->Release();
}
BENCHMARK(KitEffect)->DenseRange(0, 5);

// User plus system time of the children that have ended and been waited for. The total only grows,
// so a caller takes the difference around a child's run; std::system waits for its child, which
// makes that difference complete.
double ChildrenCPUSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void SoxEffect(benchmark::State& state)
{
    const Effect& effect = kEffects[state.range(0)];
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char folder[] = "/tmp/vorna-fxbench-XXXXXX";
    if (mkdtemp(folder) == nullptr || std::system("command -v sox > /dev/null") != 0)
    {
        state.SkipWithError("no sox or no temporary folder");
        return;
    }
    const std::string input = std::string(folder) + "/in.raw", output = std::string(folder) + "/out.raw";
    const std::vector<float> signal = Signal(kRate * kSoxSeconds);
    FILE* file = std::fopen(input.c_str(), "wb");
    std::fwrite(signal.data(), sizeof(float), signal.size(), file);
    std::fclose(file);
    // Raw samples carry no header, so rate, encoding and channels must be spelled out for both the
    // input and the output. They must match what Signal produces.
    const std::string format = " -t raw -r 48000 -e floating-point -b 32 -c 2 ";
    const std::string command = "sox -q" + format + input + format + output + " " + effect.sox + " 2>/dev/null";
    for (auto _ : state)
    {
        const double before = ChildrenCPUSeconds();
        if (std::system(command.c_str()) != 0)
        {
            // Breaks instead of returning, so the files and the folder are still removed below.
            state.SkipWithError("sox failed");
            break;
        }
        // The time is the child's CPU time, which includes starting the shell and sox and their
        // file access. UseManualTime on the registration makes the rate below use it.
        state.SetIterationTime(ChildrenCPUSeconds() - before);
    }
    state.SetLabel(effect.sox);
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(double(kSoxSeconds), benchmark::Counter::kIsIterationInvariantRate);
    std::remove(input.c_str());
    std::remove(output.c_str());
    rmdir(folder);
}
BENCHMARK(SoxEffect)->DenseRange(0, 5)->UseManualTime()->Iterations(3);
}  // namespace FMODEffectBenchmarks

BENCHMARK_MAIN();
