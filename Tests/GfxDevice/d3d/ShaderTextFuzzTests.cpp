/*
 * Sends shader program texts to the fuzz entry point, first the seeds as they stand and then
 * mutated ones, and expects 0 from each run. Every input is one leading byte followed by the text:
 * 0 to 3 in turn for the plain seeds, a random byte for the mutations.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "Platform/D3D9/D3D9Layer.h"
#include "Tests/Utilities/TextMutation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(ShaderTextFuzz, AssemblerAndFogPatchingSurviveProgramTextsAndMutations)
{
    const std::string seeds[] = {
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\nmov o1, v1\n",
        "vs_3_0\r\ndcl_position o0\r\nmov o0, r0\r\n",
        "ps_3_0\ndef c7, 0, 0, 0, 1\ndcl_texcoord0 v0\ndcl_2d s0\ntexld r0, v0, s0\nmul oC0, r0, c2\n",
        "vs_2_0\ndcl_position v0\nmova a0.x, c5.x\nm4x4 oPos, v0, c61[a0.x]\nrep i0\nadd r0, r0, c1\nendrep\n",
        "ps_1_1\ntex t0\nmul r0.rgb, v0, t0\n+mov r0.a, t0.a\n",
    };
    const char* const pieces[] = {"o0.z,", "o0,", "dcl_", "def c", "oC0", "\r", "\n", "[a0.x]", "_sat", "+", "9",
                                  "99999999999", " ", ","};
    // The fixed seed makes the generator repeat its sequence from run to run.
    std::mt19937 random(1237);
    auto run = [](const std::string& input) {
        return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    };
    for (const std::string& seed : seeds)
        for (char mode = 0; mode < 4; ++mode)
            EXPECT_EQ(0, run(std::string(1, mode) + seed));
    for (int round = 0; round < 3000; ++round)
    {
        // The 5 is the number of seeds above; a seed added there is not mutated until it is
        // raised.
        const std::string mutated = MutateText(seeds[random() % 5], random, pieces);
        EXPECT_EQ(0, run(std::string(1, char(random())) + mutated));
    }
    EXPECT_EQ(0, GetD3D9Layer().liveObjects);
}
