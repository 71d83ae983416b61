// The built player on the sample's data folder under X: the resolution given on the command
// line is switched to at start-up (the SDL window takes that size), remembered in PlayerPrefs,
// and the next start opens with it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Threads/Thread.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace PlayerWindowSizeTestsFile
{

namespace
{
// Starts the player with the arguments, waits (bounded: 60 s on a loaded machine) until its
// window shows and has the wanted size, closes it and waits for the player to end. Returns the
// last size seen.
std::pair<int, int> RunUntilWindowSize(const std::vector<std::string>& arguments, int width, int height)
{
    const pid_t pid = StartPlayer(arguments);
    if (pid == 0)
        return {-1, -1};
    std::pair<int, int> seen(-1, -1);
    for (int attempt = 0; attempt < 1200 && seen != std::make_pair(width, height); ++attempt)
    {
        if (!GetXWindowSizeOfProcess(int(pid), &seen.first, &seen.second))
            seen = {-1, -1};
        if (seen != std::make_pair(width, height))
            Thread::Sleep(0.05);
    }
    CloseXWindowOfProcess(int(pid));
    WaitForPlayerExitZero(pid, 30.0, nullptr);
    return seen;
}
}

TEST(PlayerWindow, OpensAtTheRequestedResolutionAndAtTheStoredOneNextTime)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    TempFolder temp;
    const std::string log = std::string(temp.Path().c_str()) + "/player.log";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    // The sample's own size is 640 x 480; Xvfb's screen (1280 x 1024) is larger than the request,
    // and larger than the headless stand-in's 1024 x 768 a window must not be clamped to.
    EXPECT_EQ(std::make_pair(1200, 900), RunUntilWindowSize({"-no-dialogs", "-logfile", log, "-screen-width", "1200",
                                                             "-screen-height", "900"},
                                                            1200, 900));
    EXPECT_EQ(std::make_pair(1200, 900), RunUntilWindowSize({"-no-dialogs", "-logfile", log}, 1200, 900));
    unsetenv("XDG_DATA_HOME");
}

}  // namespace PlayerWindowSizeTestsFile
