// The built player on the sample under X with the SDL back end: clicks sent through XTest into
// its window reach the sample's OnGUI script as one MouseDown each, and its frame-30 counts show
// a layout and a repaint pass per frame; the pointer moving over the window reaches the scripts'
// mouse axes through the raw mouse, and the input backend reports its (no) joysticks.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstdio>
#include <string>
#include "Runtime/Threads/Thread.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

namespace GUIEventDisplayTestsLocal
{
const char kWindowTitle[] = "Sample Game";

// The highest n of the lines "GUI MouseDown n" logged so far (0 for none).
int LoggedMouseDowns(const std::string& log)
{
    int highest = 0;
    for (int n = 1;; ++n)
    {
        if (log.find("GUI MouseDown " + std::to_string(n) + "\n") == std::string::npos)
            return highest;
        highest = n;
    }
}

TEST(GUIEventDisplay, EachClickReachesOnGUIAsOneMouseDown)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    GameFolder game;
    ASSERT_TRUE(game.Prepare(nullptr, 0));
    MoveXPointer(0, 0);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string log = game.Root() + "/player.log";
    PlayerChild player;
    ASSERT_TRUE(player.Start(game.Executable(), log));
    XWindowShot window;
    bool found = false;
    for (int i = 0; i < 1200 && !found; ++i) // 60 s on a loaded machine
    {
        found = FindXWindowByTitle(kWindowTitle, window) && window.width > 64;
        if (!found)
            Thread::Sleep(0.05);
    }
    ASSERT_TRUE(found) << ReadWholeFile(log);

    // Click until two clicks have arrived, waiting for each to be logged before the next one: a
    // click sent before the window takes input may be lost, but none may count twice.
    int logged = 0;
    for (int click = 0; click < 10 && logged < 2; ++click)
    {
        ClickXScreen(window.x + window.width / 2, window.y + window.height / 2);
        for (int i = 0; i < 100 && LoggedMouseDowns(ReadWholeFile(log)) == logged; ++i) // 5 s
            Thread::Sleep(0.05);
        const int now = LoggedMouseDowns(ReadWholeFile(log));
        EXPECT_LE(now, logged + 1) << "one click, one MouseDown";
        logged = now;
    }
    EXPECT_EQ(2, logged) << ReadWholeFile(log);

    // Movement inside the window (the clicks gave SDL the pointer's position to move from).
    bool moved = false;
    for (int step = 1; step <= 100 && !moved; ++step)
    {
        MoveXPointer(window.x + window.width / 2 + (step % 2 == 0 ? 20 : -20), window.y + window.height / 2 + 10);
        for (int i = 0; i < 10 && !moved; ++i)
        {
            moved = ReadWholeFile(log).find("Raw mouse moved: Mouse X ") != std::string::npos;
            if (!moved)
                Thread::Sleep(0.05);
        }
    }
    EXPECT_TRUE(moved) << ReadWholeFile(log);

    std::string text;
    size_t at = std::string::npos;
    for (int i = 0; i < 1200 && at == std::string::npos; ++i)
    {
        text = ReadWholeFile(log);
        at = text.find("GUI events by frame 30: ");
        if (at == std::string::npos)
            Thread::Sleep(0.05);
    }
    ASSERT_NE(std::string::npos, at) << text;
    int layouts = -1, repaints = -1, downs = -1;
    ASSERT_EQ(3, std::sscanf(text.c_str() + at, "GUI events by frame 30: Layout %d, Repaint %d, MouseDown %d", &layouts,
                             &repaints, &downs));
    EXPECT_GE(repaints, 20) << "a repaint per drawn frame";
    EXPECT_GE(layouts, repaints + downs) << "a layout before every pass";
    for (int i = 0; i < 200 && text.find("Joysticks by frame 30: ") == std::string::npos; ++i) // same frame, maybe later
    {
        Thread::Sleep(0.05);
        text = ReadWholeFile(log);
    }
    EXPECT_NE(std::string::npos, text.find("Joysticks by frame 30: 0\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Exception")) << text;
}

}  // namespace GUIEventDisplayTestsLocal
