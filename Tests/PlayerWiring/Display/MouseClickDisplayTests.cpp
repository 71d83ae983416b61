// The built player in its window under X: a click through XTest on a scripted cube (a primitive
// with its box collider) gives the cube's script OnMouseDown and OnMouseUpAsButton. Nothing in
// the game's description sets the build's mouse-events flag: the data-folder tool sets it
// because a described script handles mouse messages.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Runtime/Threads/Thread.h"
#include "Tests/PlayerWiring/ProbeGame.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

namespace MouseClickDisplayLocal
{
// The highest n of the lines "<message> n" logged so far (0 for none).
int LoggedCount(const std::string& log, const std::string& message)
{
    int highest = 0;
    for (int n = 1; log.find(message + " " + std::to_string(n) + "\n") != std::string::npos; ++n)
        highest = n;
    return highest;
}

TEST(PlayerServicesDisplay, AClickOnAScriptedCubeGivesItsScriptOnMouseDownAndOnMouseUpAsButton)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    ProbeGame game;
    ASSERT_TRUE(game.Build("MouseProbe", false));
    MoveXPointer(0, 0);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string log = game.Root() + "/player.log";
    PlayerChild player;
    ASSERT_TRUE(player.Start(game.Executable(), log, {"-no-dialogs"}));
    XWindowShot window;
    bool found = false;
    for (int i = 0; i < 1200 && !found; ++i)  // 60 s on a loaded machine
    {
        found = FindXWindowByTitle("Probe Scene", window) && window.width > 64 &&
                ReadWholeFile(log).find("Mouse probe ready") != std::string::npos;
        if (!found)
            Thread::Sleep(0.05);
    }
    ASSERT_TRUE(found) << ReadWholeFile(log);

    // Click until one click has arrived: a click sent before the window takes input may be lost.
    for (int click = 0; click < 10 && LoggedCount(ReadWholeFile(log), "OnMouseUpAsButton") == 0; ++click)
    {
        ClickXScreen(window.x + window.width / 2, window.y + window.height / 2);
        for (int i = 0; i < 100 && LoggedCount(ReadWholeFile(log), "OnMouseUpAsButton") == 0; ++i)  // 5 s
            Thread::Sleep(0.05);
    }
    const std::string text = ReadWholeFile(log);
    const int downs = LoggedCount(text, "OnMouseDown");
    EXPECT_GE(downs, 1) << text;
    EXPECT_EQ(1, LoggedCount(text, "OnMouseUpAsButton")) << text;
    EXPECT_LT(text.find("OnMouseDown 1\n"), text.find("OnMouseUpAsButton 1\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Exception")) << text;
}
}  // namespace MouseClickDisplayLocal
