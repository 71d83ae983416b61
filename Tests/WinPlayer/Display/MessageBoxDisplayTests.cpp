// The built player's message boxes on the sample under X with the SDL back end. Crashed by a
// segmentation fault sent while it runs its frames: the report folder is written, then the
// "Oops!" box shows the folder's name until it is dismissed, and the player ends by the fault;
// with "-no-dialogs" the folder is written and no box appears. With the debugger-attach variable
// set, the start-up waits for its "Debug" box and goes on into the frames once it is dismissed.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sstream>
#include <vector>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Runtime/Threads/Thread.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

namespace MessageBoxDisplayTestsLocal
{
const char kBoxTitle[] = "Oops!";

// The mapped window named title, found within 60 s (it must be larger than a bare frame).
bool WaitForWindow(const char* title, XWindowShot& window)
{
    for (int i = 0; i < 1200; ++i) // 60 s on a loaded machine
    {
        if (FindXWindowByTitle(title, window) && window.width > 64 && window.height > 32)
            return true;
        Thread::Sleep(0.05);
    }
    return false;
}

// The number of colours in a grab of the window, once the window shows at least three (a
// background, the text and the button) or after 10 s.
size_t ColoursShown(XWindowShot& window)
{
    std::set<uint32_t> colours;
    for (int i = 0; i < 200 && colours.size() < 3; ++i)
    {
        Thread::Sleep(0.05);
        if (CaptureXWindow(window))
            colours = std::set<uint32_t>(window.pixels.begin(), window.pixels.end());
    }
    return colours.size();
}

// A click where the box's one button is: centred under the text (the player's window keeps the
// keyboard focus, so a key would not reach the box).
void ClickTheButton(const XWindowShot& box) { ClickXScreen(box.x + box.width / 2, box.y + box.height - 20); }

// The names in the game's folder that start with "Crash_".
std::vector<std::string> ReportFolders(const GameFolder& game)
{
    std::vector<std::string> names;
    if (DIR* root = opendir(game.Root().c_str()))
    {
        while (dirent* entry = readdir(root))
            if (std::string(entry->d_name).rfind("Crash_", 0) == 0)
                names.push_back(entry->d_name);
        closedir(root);
    }
    return names;
}

// The child processes of every thread of a process.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* folder = opendir(tasks.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            std::istringstream list(ReadWholeFile(tasks + "/" + entry->d_name + "/children"));
            for (pid_t child = 0; list >> child;)
                children.push_back(child);
        }
        closedir(folder);
    }
    return children;
}

bool WaitForLogLine(const std::string& log, const std::string& line, double seconds)
{
    for (int i = 0; i < int(seconds / 0.05); ++i)
    {
        if (ReadWholeFile(log).find(line) != std::string::npos)
            return true;
        Thread::Sleep(0.05);
    }
    return false;
}

// The signal that ended the child, 0 when it exited, -1 when it still ran after the wait. While
// waiting, sawBox tells whether the box appeared.
int WaitForEnd(PlayerChild& player, double seconds, bool& sawBox)
{
    for (int i = 0; i < int(seconds / 0.05); ++i)
    {
        XWindowShot box;
        sawBox = sawBox || FindXWindowByTitle(kBoxTitle, box);
        int status = 0;
        if (waitpid(player.pid, &status, WNOHANG) == player.pid)
        {
            player.pid = -1;
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        Thread::Sleep(0.05);
    }
    return -1;
}

struct MessageBoxDisplay : testing::Test
{
    GameFolder game;
    std::string log;
    PlayerChild player;
    std::vector<pid_t> boxProcesses; // outlive a player killed while its box is up

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
        ASSERT_TRUE(game.Prepare(nullptr, 0));
        setenv("SDL_VIDEODRIVER", "x11", 1);
        log = game.Root() + "/player.log";
    }

    void TearDown() override
    {
        // Only a box still up: a process ID that ended may name another process by now.
        for (pid_t box : boxProcesses)
            if (ReadWholeFile("/proc/" + std::to_string(box) + "/cmdline").find("--crash-message-box") != std::string::npos)
                kill(box, SIGKILL);
    }

    // Starts the windowed player and crashes it once it runs its frames.
    void StartAndCrash(const std::vector<std::string>& options)
    {
        ASSERT_TRUE(player.Start(game.Executable(), log, options));
        ASSERT_TRUE(WaitForLogLine(log, "Sample frame 5\n", 120)) << ReadWholeFile(log);
        // To the main thread, which runs the frames (its thread ID is the process ID).
        ASSERT_EQ(0, syscall(SYS_tgkill, player.pid, player.pid, SIGSEGV));
    }
};

TEST_F(MessageBoxDisplay, TheBoxShowsAfterTheReportAndTheCrashEndsThePlayerOnceItIsDismissed)
{
    ASSERT_NO_FATAL_FAILURE(StartAndCrash({}));
    XWindowShot box;
    const bool found = WaitForWindow(kBoxTitle, box);
    boxProcesses = ChildrenOf(player.pid);
    ASSERT_TRUE(found) << ReadWholeFile(log);
    // The report is complete while the box is up.
    const std::vector<std::string> folders = ReportFolders(game);
    ASSERT_EQ(1u, folders.size());
    EXPECT_NE(std::string::npos, ReadWholeFile(game.Root() + "/" + folders[0] + "/error.log").find("== [end of error.log] =="));
    EXPECT_NE(std::string::npos, ReadWholeFile(log).find("Oops!\nThe game crashed.\nThe crash report folder named \"" +
                                                         folders[0] + "\" next to game executable."));

    // The grab shows the box drawn: a background and the text and button in other colours.
    EXPECT_GE(ColoursShown(box), 3u);

    bool sawBox = true;
    int signal = -1;
    for (int attempt = 0; attempt < 10 && signal < 0; ++attempt)
    {
        ClickTheButton(box);
        signal = WaitForEnd(player, 6, sawBox);
    }
    EXPECT_EQ(SIGSEGV, signal) << ReadWholeFile(log);
}

TEST_F(MessageBoxDisplay, NoDialogsWritesTheReportWithoutABox)
{
    ASSERT_NO_FATAL_FAILURE(StartAndCrash({"-no-dialogs"}));
    bool sawBox = false;
    EXPECT_EQ(SIGSEGV, WaitForEnd(player, 60, sawBox)) << ReadWholeFile(log);
    EXPECT_FALSE(sawBox);
    const std::vector<std::string> folders = ReportFolders(game);
    ASSERT_EQ(1u, folders.size());
    EXPECT_NE(std::string::npos, ReadWholeFile(game.Root() + "/" + folders[0] + "/error.log").find("== [end of error.log] =="));
}
TEST_F(MessageBoxDisplay, TheAttachBoxHoldsTheStartUpUntilItIsDismissed)
{
    setenv("VORNA_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "1", 1);
    const bool started = player.Start(game.Executable(), log);
    unsetenv("VORNA_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    ASSERT_TRUE(started);
    XWindowShot box;
    ASSERT_TRUE(WaitForWindow("Debug", box)) << ReadWholeFile(log);
    EXPECT_GE(ColoursShown(box), 3u);
    // The scripts have not started while the box is up.
    Thread::Sleep(1.0);
    EXPECT_EQ(std::string::npos, ReadWholeFile(log).find("Sample frame")) << ReadWholeFile(log);
    bool goesOn = false;
    for (int attempt = 0; attempt < 10 && !goesOn; ++attempt)
    {
        ClickTheButton(box);
        goesOn = WaitForLogLine(log, "Sample frame 5\n", attempt == 9 ? 120 : 6);
    }
    EXPECT_TRUE(goesOn) << ReadWholeFile(log);
    XWindowShot gone;
    EXPECT_FALSE(FindXWindowByTitle("Debug", gone));
}
}  // namespace MessageBoxDisplayTestsLocal
