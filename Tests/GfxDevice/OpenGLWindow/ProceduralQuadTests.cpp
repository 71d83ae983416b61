// A procedural material in the player's window: the built player (OpenGL on Mesa) runs a level
// whose cube face is drawn unlit with the material's one generated texture (1 x 1, raw). The
// centre of the grabbed window must show the colour the engine's stand-in computes for the
// package's output with the material's input "tint" = 0.25 (2 per channel). The material keeps
// its output in the download cache (loading behaviour 4): a second run with the same per-user
// folder reads it back, makes no computation (the stand-in's call log has no Start with outputs
// pushed) and shows the same colour.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Substance/SubstanceEngine.h"
#include "Tests/GfxDevice/OpenGLWindow/GameWindowRun.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/Utilities/TempDirectory.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ProceduralQuadTestsFile
{

namespace
{
const char kFrameLine[] = "Procedural quad frame 5";
const int kWidth = 640, kHeight = 480;

// The stand-in's texel of the output: its linker gives the shuffled output the first new UID
// (0x10000); the engine seeds it with the input's four pushed words (0.25, 0, 0, 0). The texture
// is ARGB32, so red, green and blue are bytes 1, 2 and 3 of the texel.
void ExpectedColour(int rgb[3])
{
    const float tint[4] = {0.25f, 0, 0, 0};
    uint32_t words[4];
    std::memcpy(words, tint, sizeof(words));
    const uint32_t seed = SubstanceEngine::OutputSeed(0x10000, words, 4);
    for (int c = 0; c < 3; ++c)
        rgb[c] = SubstanceEngine::TexelByte(seed, 0, 0, 0, c + 1);
}

std::string CompareCentre(const std::vector<unsigned char>& grab)
{
    int want[3];
    ExpectedColour(want);
    std::ostringstream out;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int x = kWidth / 2 + dx, y = kHeight / 2 + dy;
            const unsigned char* got = &grab[(size_t(y) * kWidth + x) * 3];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(got[c]) - want[c]) > 2)
                {
                    out << "(" << x << ", " << y << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                        << ", expected " << want[0] << " " << want[1] << " " << want[2];
                    return out.str();
                }
        }
    return std::string();
}

int CountLines(const std::string& text, const std::string& line)
{
    int count = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        count += l == line ? 1 : 0;
    return count;
}
}  // namespace

TEST(ProceduralQuad, ColourComesFromTheEngineAndThenFromTheCache)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    int want[3];
    ExpectedColour(want);
    ASSERT_GT(want[0] + want[1] + want[2], 60) << "the colour must stand out from the black background";
    const std::string home = MakeTempDirectory("procedural-quad-home");
    ASSERT_FALSE(home.empty());
    const std::string callLog = home + "/substance-calls.txt";
    setenv("VORNA_SUBSTANCE_LOG", callLog.c_str(), 1);
    std::string logs[2];
    for (int run = 0; run < 2; ++run)
    {
        std::remove(callLog.c_str());
        const GameWindowRun result = RunGameAndGrab(VORNA_PROCEDURAL_DESCRIPTION, kFrameLine, &CompareCentre, nullptr, home.c_str());
        logs[run] = ReadTextFile(callLog);
        ASSERT_TRUE(result.sawLine) << "run " << run << ": the level never logged \"" << kFrameLine << "\"; its log:\n" << result.log;
        EXPECT_EQ("", result.mismatch) << "run " << run;
        EXPECT_TRUE(result.closed) << "run " << run;
        EXPECT_EQ(0, result.exitCode) << "run " << run << "\n" << result.log;
        EXPECT_EQ(std::string::npos, result.log.find("Exception")) << result.log;
        EXPECT_EQ(std::string::npos, result.log.find("Failed to")) << result.log;
    }
    unsetenv("VORNA_SUBSTANCE_LOG");
    // The first run links and computes; the second links and reads the cache.
    EXPECT_EQ(1, CountLines(logs[0], "substanceLinkerHandleLink")) << logs[0];
    EXPECT_EQ(1, CountLines(logs[0], "Start")) << logs[0];
    EXPECT_EQ(1, CountLines(logs[1], "substanceLinkerHandleLink")) << logs[1];
    EXPECT_EQ(0, CountLines(logs[1], "Start")) << logs[1];
    EXPECT_EQ(0, CountLines(logs[1], "PushOutputs")) << logs[1];
}

}  // namespace ProceduralQuadTestsFile
