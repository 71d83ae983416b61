// Runs the Prismel fuzz target over its corpus and fixed mutations of each seed (byte flips,
// truncations and inserted structure bytes), on the null device.
#include <gtest/gtest.h>
#include <dirent.h>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

// Feeds the fuzz target texts built from the corpus files, on a null device that the test installs
// before the first run. ReadCorpus loads the seed files, and RunTarget passes a string's bytes
// with their length. The test runs a seed unchanged, then cut short, then with pseudo-random
// edits, and ends with long synthetic texts. Only the unchanged seeds have their result compared
// with 0; the other runs just have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::vector<std::string> ReadCorpus()
{
    std::vector<std::string> seeds;
    DIR* dir = opendir(VORNA_PRISMEL_FUZZ_CORPUS);
    // A directory that can't be opened gives an empty list, which the size check in the test then
    // reports.
    if (dir == nullptr)
        return seeds;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(std::string(VORNA_PRISMEL_FUZZ_CORPUS "/") + entry->d_name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        seeds.push_back(text.str());
    }
    closedir(dir);
    return seeds;
}

int RunTarget(const std::string& input)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(PrismelFuzz, TargetSurvivesSeedsAndMutations)
{
    NullGfxDevice device;
    ScopedGfxDevice scope(&device);
    const std::vector<std::string> seeds = ReadCorpus();
    ASSERT_GE(seeds.size(), 4u);
    const char inserts[] = { '{', '}', '(', '"', '[', '/', '*', '\r', '\0', char(0x80), ',', '#' };
    UInt32 state = 12345;
    // The unsigned product wraps and the start value is fixed, so the same edits come out on each
    // run. The shift drops the low bits, which repeat soonest in such a generator.
    const auto next = [&state]() { state = state * 1664525u + 1013904223u; return state >> 8; };
    for (const std::string& seed : seeds)
    {
        EXPECT_EQ(RunTarget(seed), 0);
        for (size_t cut = 0; cut < seed.size(); cut += 7)
            RunTarget(seed.substr(0, cut));
        for (int i = 0; i < 300; ++i)
        {
            std::string m = seed;
            const size_t at = next() % m.size();
            switch (next() % 3)
            {
            case 0: m[at] = char(m[at] ^ (1 << (next() % 8))); break;
            case 1: m.insert(at, 1, inserts[next() % sizeof(inserts)]); break;
            // erase stops at the end of the string, so the 1 to 8 characters may reach past it.
            default: m.erase(at, 1 + next() % 8); break;
            }
            RunTarget(m);
        }
    }
    // Structures the grammar nests and texts the directives and comments read to their end.
    RunTarget(std::string(20000, '{'));
    RunTarget("Shader \"x\" { " + std::string(100000, '('));
    RunTarget("Shader \"x\" { Properties { " + std::string(3000, '[') + " } }");
    RunTarget("/*" + std::string(50000, '/') + "*");
    RunTarget("#LINE " + std::string(1000, '9'));
    RunTarget("Shader \"" + std::string(70000, 'n') + "\" { SubShader { UsePass \"" + std::string(5000, 'a') + "/B\" } }");
}
}
