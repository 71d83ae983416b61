// The built player on the sample game, on a real X display: it opens its window, draws through
// OpenGL (or, forced, OpenGL ES 1.1) and exits with 0 when its window is closed.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Threads/Thread.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace PlayerWindowCloseTestsFile
{

namespace
{
// Runs the player with the extra option (or none) until its window is closed; returns its log.
std::string RunPlayerAndCloseItsWindow(const char* option)
{
    TempFolder temp;
    const std::string log = std::string(temp.Path().c_str()) + "/player.log";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The player's per-user files (its PlayerPrefs) stay in the temporary folder.
    setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    std::vector<std::string> arguments = {"-no-dialogs", "-logfile", log};
    if (option != nullptr)
        arguments.push_back(option);
    const pid_t pid = StartPlayer(arguments);
    EXPECT_NE(0, pid);
    if (pid == 0)
        return std::string();

    // Wait (bounded: 60 s, a loaded machine starts the runtime and Mesa slowly) for the
    // window to be shown, then close it as a window manager would.
    bool closed = false;
    for (int attempt = 0; attempt < 1200 && !closed; ++attempt)
    {
        closed = CloseXWindowOfProcess(int(pid));
        if (!closed)
            Thread::Sleep(0.05);
    }
    bool ended = false;
    const bool exitedZero = WaitForPlayerExitZero(pid, 30.0, &ended);
    const std::string playerLog = ReadTextFile(log);
    EXPECT_TRUE(closed) << "the player showed no window; its log:\n" << playerLog;
    EXPECT_TRUE(ended) << "the player did not end after its window closed";
    EXPECT_TRUE(exitedZero) << playerLog;
    return playerLog;
}
}

TEST(PlayerWindow, ExitsWithZeroWhenItsWindowCloses)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    RunPlayerAndCloseItsWindow(nullptr);
}

TEST(PlayerWindow, ForcedOpenGLES11DeviceDrawsInTheWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    const std::string log = RunPlayerAndCloseItsWindow("-force-gles11");
    EXPECT_NE(std::string::npos, log.find("Forcing GfxDevice: 7\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Version:  OpenGL ES-CM 1.1 Mesa "));
    EXPECT_NE(std::string::npos, log.find("Creating OpenGLES1.x graphics device\n"));
    EXPECT_EQ(std::string::npos, log.find("trying OpenGL"));
}

}  // namespace PlayerWindowCloseTestsFile
