// A paused player still answers its window's expose: the built player (OpenGL on Mesa in an SDL
// window) runs the sample, loses the input focus to another window (without run in background it
// pauses after one more frame), is covered by a window of one colour and uncovered again. The X
// server keeps no copy of covered windows, so only the player's own repaint of the paused state
// (its cameras drawn again without advancing time) brings the first-frame picture back; the
// player stays paused meanwhile and runs again when the focus returns.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/SampleFrame.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/GfxDevice/OpenGLWindow/XWindowCover.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/PollUntil.h"

namespace PausedRepaintTestsFile
{
// Bounded far beyond a loaded machine's start-up of the runtime and Mesa.
constexpr double kWaitSeconds = 120.0;
constexpr size_t kLogBytes = size_t(1) << 24;

void Sleep50ms() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Waits until the log holds the line at or after the offset; answers where it starts (npos: never).
size_t WaitForLogLine(const std::string& logPath, const std::string& line, size_t from)
{
    size_t at = std::string::npos;
    PollUntil([&] { return (at = ReadTextFile(logPath, kLogBytes).find(line, from)) != std::string::npos; }, Sleep50ms,
              kWaitSeconds);
    return at;
}

// Grabs the player's window until check answers "" (the server may show an older picture for a
// moment); answers the last mismatch, or "" once it matched.
template <class Check>
std::string GrabUntil(int pid, Check check)
{
    std::string mismatch = "no window to grab";
    PollUntil(
        [&] {
            int width = 0, height = 0;
            std::vector<unsigned char> rgb;
            if (GrabXScreenOverWindowOfProcess(pid, &width, &height, rgb))
                mismatch = width == 640 && height == 480 ? check(rgb) : "the window is not 640 x 480";
            return mismatch.empty();
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }, 10.0);
    return mismatch;
}

TEST(PausedRepaint, AnUncoveredPausedPlayerDrawsItsFrameAgainWithoutRunning)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    TempFolder temp;
    const std::string log = std::string(temp.Path().c_str()) + "/player.log";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    const pid_t pid = StartPlayer({"-no-dialogs", "-logfile", log});
    ASSERT_NE(0, pid);
    XWindowCover x;
    SampleCube::Expected expected = SampleCube::Compute(640, 480, true, true);
    SampleTerrainInset::Unjudge(expected);
    SampleTerrainInset::Judgement inset;
    const auto theCube = [&](const std::vector<unsigned char>& rgb) { return CompareWithInset(expected, rgb, 2, &inset); };
    const auto theCover = [](const std::vector<unsigned char>& rgb) {
        for (size_t i = 0; i < rgb.size(); i += 3)
            if (rgb[i] != 255 || rgb[i + 1] != 0 || rgb[i + 2] != 255)
                return std::string("a pixel that is not the cover's magenta at ") + std::to_string(i / 3);
        return std::string();
    };

    [&] {
        ASSERT_NE(std::string::npos, WaitForLogLine(log, "Sample frame 5", 0)) << ReadTextFile(log, kLogBytes);
        ASSERT_EQ("", GrabUntil(int(pid), theCube));
        // The focus goes elsewhere and comes back, so that the player surely holds it; then it leaves.
        ASSERT_TRUE(x.FocusElsewhere());
        ASSERT_TRUE(PollUntil([&] { return x.FocusWindowOfProcess(int(pid)); }, Sleep50ms, kWaitSeconds));
        const size_t focused = WaitForLogLine(log, "Sample focused", ReadTextFile(log, kLogBytes).rfind("Sample frame 5"));
        ASSERT_NE(std::string::npos, focused) << ReadTextFile(log, kLogBytes);
        ASSERT_TRUE(x.FocusElsewhere());
        const size_t paused = WaitForLogLine(log, "Sample paused", focused);
        ASSERT_NE(std::string::npos, paused) << ReadTextFile(log, kLogBytes);
        EXPECT_NE(std::string::npos, ReadTextFile(log, kLogBytes).find("Sample unfocused", focused));

        ASSERT_TRUE(x.Cover(int(pid), 255, 0, 255));
        ASSERT_EQ("", GrabUntil(int(pid), theCover)) << "the server kept the covered window's picture";
        x.Uncover();
        EXPECT_EQ("", GrabUntil(int(pid), theCube)) << "the uncovered paused player did not draw itself again";
        EXPECT_EQ(std::string::npos, ReadTextFile(log, kLogBytes).find("Sample running", paused))
            << "the player ran while it was paused:\n" << ReadTextFile(log, kLogBytes);

        ASSERT_TRUE(x.FocusWindowOfProcess(int(pid)));
        EXPECT_NE(std::string::npos, WaitForLogLine(log, "Sample running", paused)) << ReadTextFile(log, kLogBytes);
    }();

    bool closed = PollUntil([&] { return CloseXWindowOfProcess(int(pid)); }, Sleep50ms, kWaitSeconds);
    bool ended = false;
    const bool exitedZero = WaitForPlayerExitZero(pid, 30.0, &ended);
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ended) << "the player did not end after its window closed";
    EXPECT_TRUE(exitedZero) << ReadTextFile(log, kLogBytes);
    EXPECT_EQ(std::string::npos, ReadTextFile(log, kLogBytes).find("Exception")) << ReadTextFile(log, kLogBytes);
}

}  // namespace PausedRepaintTestsFile
