// The reproduction log's per-frame cost: one recorded frame ("Time", "Input" of the default
// axes, "EndOfFrame", flushed into a file) against fprintf of the same tokens into the same
// kind of file; reading frames back through the owners' readers against std::istream token
// extraction of the same text alone.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ReproductionLogStream.h"

namespace
{
// Times recording and playing back frames, each against plain token output or input of the same
// text. Managers ties a time manager and an input manager to a clock driven by hand through s_Now,
// which WriteFrame advances before the time manager updates. The recording pair writes to
// temporary files and flushes after each frame, while the playback pair parses 256 frames prepared
// before timing starts. Readers must follow the order of writing: time, input, end tag.
double s_Now = 0.0;
double Clock() { return s_Now; }
void NoSleep(double) {}

struct Managers
{
    TimeManager time{MemLabelId(kMemManagerId), kCreateObjectDefault};
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    Managers()
    {
        // The clock is replaced before ResetTime, so a reset that asks for the time gets s_Now.
        // s_Now itself is not rewound, and a later Managers carries on from where the last one
        // stopped.
        time.SetClock(&Clock, &NoSleep);
        time.ResetTime();
        input.SetKeyState(97, true);
    }
    void WriteFrame(std::ostream& out)
    {
        s_Now += 0.0173;
        time.Update();
        time.WriteReproductionTime(out);
        input.WriteReproductionInput(out);
        out << "EndOfFrame";
        // The flush makes each iteration pay for handing its frame to the file, as fflush does in
        // the fprintf loop.
        out.flush();
    }
};

// The process ID keeps two benchmark runs on one machine from writing to the same file.
std::string TempPath(const char* name) { return std::string("/tmp/") + name + std::to_string(getpid()); }

// The text of one recorded frame, for the comparisons.
std::string OneFrame()
{
    Managers m;
    std::ostringstream out;
    m.WriteFrame(out);
    return out.str();
}

void BM_RecordFrame(benchmark::State& state)
{
    Managers m;
    const std::string path = TempPath("repro_bench_record");
    std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc);
    for (auto _ : state)
        m.WriteFrame(out);
    out.close();
    unlink(path.c_str());
}
BENCHMARK(BM_RecordFrame);

void BM_FprintfFrameTokens(benchmark::State& state)
{
    std::vector<std::string> tokens;
    std::istringstream in(OneFrame());
    std::string token;
    // Splitting happens once, before timing. It drops the original whitespace, and the timed loop
    // puts one space after each token instead.
    while (in >> token)
        tokens.push_back(token);
    const std::string path = TempPath("repro_bench_fprintf");
    FILE* file = std::fopen(path.c_str(), "w");
    for (auto _ : state)
    {
        for (const std::string& t : tokens)
            std::fprintf(file, "%s ", t.c_str());
        std::fflush(file);
    }
    std::fclose(file);
    unlink(path.c_str());
}
BENCHMARK(BM_FprintfFrameTokens);

const int kFrames = 256;

std::string Frames()
{
    Managers m;
    std::ostringstream out;
    for (int i = 0; i < kFrames; ++i)
        m.WriteFrame(out);
    return out.str();
}

void BM_PlayBackFrames(benchmark::State& state)
{
    const std::string text = Frames();
    Managers m;
    for (auto _ : state)
    {
        // Each pass needs a new stream because the last one has been read to its end, so copying
        // the text is part of the measured time here and in the token loop.
        std::istringstream in(text);
        for (int i = 0; i < kFrames; ++i)
        {
            m.time.ReadReproductionTime(in);
            m.input.ReadReproductionInput(in, 6);
            benchmark::DoNotOptimize(ReadReproductionTag("EndOfFrame", in));
        }
    }
    // Items are frames, not tokens, which makes the two playback rates directly comparable.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlayBackFrames);

void BM_ExtractFrameTokens(benchmark::State& state)
{
    const std::string text = Frames();
    for (auto _ : state)
    {
        std::istringstream in(text);
        std::string token;
        while (in >> token)
            benchmark::DoNotOptimize(token.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ExtractFrameTokens);
}

BENCHMARK_MAIN();
