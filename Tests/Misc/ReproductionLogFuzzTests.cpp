/*
 * Records a short play session into a reproduction log and feeds the text, first intact and then
 * with random damage, to the fuzz entry point for playback. The recording goes through the real
 * input, time and log code, so the seed follows the current format. Each run must return 0; a
 * crash or hang on damaged text fails the test.
 */
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Tests/Misc/ReproductionLogTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TextMutation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Three recorded frames with real-time queries, held keys, typed text and a cursor-lock number
// that changes from frame to frame.
std::string RecordSeed()
{
    ReproductionLogFixture run;
    run.SetUp();
    // A static can be used by the lambda below without a capture. It is reset so that every
    // recording starts with false and then alternates.
    static int s_Queries;
    s_Queries = 0;
    InputServices input;
    input.getAllowCursorLock = [] { return ++s_Queries % 2 == 0; };
    SetInputServices(input);
    run.WriteInstructions("-recordInput\n");
    InitializeReproductionLog();
    run.Input().SetKeyState(97, true);
    run.Input().AppendInputString("ok");
    for (int frame = 1; frame <= 3; ++frame)
        run.RunFrame(frame * 0.05, [&] { run.Time().GetRealtime(); });
    // The log is closed before the file is read back, so that buffered output is in it.
    CloseReproductionLog();
    SetInputServices(InputServices());
    std::ostringstream text;
    text << std::ifstream((run.Folder() + "/Reproduction.log").c_str()).rdbuf();
    run.TearDown();
    return text.str();
}
}

TEST(ReproductionLogFuzz, PlaybackSurvivesSeedsAndMutations)
{
    const std::string seed = RecordSeed();
    ASSERT_GT(seed.size(), 40u);
    EXPECT_NE(std::string::npos, seed.find("\n0 RealTime")) << seed;
    EXPECT_NE(std::string::npos, seed.find("\n1 RealTime")) << seed;
    LogCapture quiet;  // damaged logs log by design
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
    // Numbers at and beyond the integer limits, plus the format's own keywords in wrong places.
    const char* const tokens[] = {" 2147483647 ", " -1 ", " 99999999999999999999 ", " EndOfFrame ", " Time ",
                                  " RealTime ", "\n", " Input ", " x ", " 1900000000 65"};
    // The fixed seed gives the same random sequence on every run.
    std::mt19937 random(20);
    for (int round = 0; round < 400; ++round)
    {
        const std::string mutated = MutateText(seed, random, tokens);
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size()));
    }
}
