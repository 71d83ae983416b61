// Runs the ARB fog fuzz target over program texts of both kinds, every cut of each and fixed
// mutations (line breaks, terminators and structure bytes at pseudo-random places).
#include <gtest/gtest.h>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
int RunTarget(const std::string& input)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
}

TEST(ArbFogFuzz, TargetSurvivesSeedsCutsAndMutations)
{
    // First byte: bit 0 fragment, bits 1-3 the fog mode.
    const std::string seeds[] = {
        std::string("\x00", 1) + "!!ARBvp1.0\nTEMP R3;\nMOV result.position, R3;\nEND\n",
        std::string("\x00", 1) + "!!ARBvp1.0\r\nDP4 result.position.x, c[0], R1;\r\nDP4 result.position.z, c[2], R1;\r\nEND",
        std::string("\x00", 1) + "MOV result.position.z,R0;",
        "\x03!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n",
        "\x05!!ARBfp1.0 # header\r\n\r\nOPTION ARB_precision_hint_fastest;\nEND\n",
        "\x07!!ARBfp1.0\n",
        "\x0f!!ARBfp1.0\nEND\n",
    };
    const char inserts[] = {'\n', '\r', '\0', ';', '.', ' ', 'z', char(0x80)};
    uint32_t state = 2024;
    for (const std::string& seed : seeds)
    {
        EXPECT_EQ(0, RunTarget(seed));
        for (size_t cut = 0; cut <= seed.size(); ++cut)
            EXPECT_EQ(0, RunTarget(seed.substr(0, cut)));
        for (int i = 0; i < 2000; ++i)
        {
            std::string mutated = seed;
            state = state * 1664525u + 1013904223u;
            const size_t at = 1 + (state >> 8) % (mutated.size() - 1);
            if ((state >> 30) == 0)
                mutated.insert(at, 1, inserts[(state >> 20) % sizeof(inserts)]);
            else
                mutated[at] = inserts[(state >> 20) % sizeof(inserts)];
            EXPECT_EQ(0, RunTarget(mutated));
        }
    }
}
