// UTF-8 to UTF-16 of 1 MiB of text (ASCII only, and mixed 1- to 4-byte sequences) against
// glibc's iconv to UTF-16LE.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string>
#include <vector>
#include "Runtime/Misc/UTF8.h"

namespace
{
// Times UTF-8 to UTF-16 conversion of the same generated text by the engine's converter and by
// iconv. The benchmark argument selects the text, 0 for ASCII and 1 for mixed sequence lengths,
// and both report their rate in input bytes. Text and output buffers are made before the loop, so
// only conversion is timed.
std::string MakeText(bool mixed)
{
    const char* pieces[] = {"The quick brown fox ", "d\xC3\xA9j\xC3\xA0 ", "\xE2\x82\xAC\xE6\x97\xA5 ",
                            "\xF0\x9F\x98\x80 "};
    std::string text;
    // Whole pieces are appended, so no sequence is cut at the end; the text overshoots 1 MiB by at
    // most 19 bytes.
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += mixed ? pieces[i % 4] : pieces[0];
    return text;
}

void BM_ConvertUTF8toUTF16(benchmark::State& state)
{
    const std::string text = MakeText(state.range(0) != 0);
    // One unit per input byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give two.
    std::vector<uint16_t> target(text.size());
    for (auto _ : state)
    {
        int length = 0;
        ConvertUTF8toUTF16(text.data(), int(text.size()), target.data(), &length);
        benchmark::DoNotOptimize(length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_Iconv(benchmark::State& state)
{
    std::string text = MakeText(state.range(0) != 0);
    std::vector<char> target(text.size() * 2);
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        // iconv advances the pointers and lowers the counts, so all four are set again for each
        // pass.
        char* in = &text[0];
        size_t inLeft = text.size();
        char* out = target.data();
        size_t outLeft = target.size();
        // Null arguments put the descriptor back into its initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &in, &inLeft, &out, &outLeft);
        benchmark::DoNotOptimize(outLeft);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
}

BENCHMARK(BM_ConvertUTF8toUTF16)->Arg(0)->Arg(1);
BENCHMARK(BM_Iconv)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
