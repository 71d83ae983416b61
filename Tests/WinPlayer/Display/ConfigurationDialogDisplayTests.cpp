// The built player under X with the SDL back end on a data folder whose player settings show
// the configuration dialog: the dialog opens (found by its title), the screen shows the banner
// inside its control and the frames of "Play!" and "Quit" where their dialog units put them; a
// click on "Play!" starts the game, Escape ends the player with exit code 0.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Platform/Win32/DialogRenderer.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/TestBitmaps.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace ConfigurationDialogDisplayTestsFile
{

namespace
{
const char kTitle[] = "Sample Game Configuration";
const uint32_t kBannerColor = 0x20A040;

// Dialog units to pixels with base units 6 x 13, rounded as MulDiv does (all values positive).
int UnitsX(int units) { return (units * 6 + 2) / 4; }
int UnitsY(int units) { return (units * 13 + 4) / 8; }

// The sample with the dialog switched on, and a generated banner.
struct DialogGameFolder : GameFolder
{
    bool Prepare()
    {
        const Edit dialogOn = {"set displayResolutionDialog 0", "set displayResolutionDialog 1"};
        return GameFolder::Prepare(&dialogOn, 1) &&
               WriteTestBMP((DataFolder() + "/ScreenSelector.bmp").c_str(), 200, 60, 24,
                            [](int, int) { return 0xFF000000u | kBannerColor; });
    }
};

const char kNoDisplayServer[] = "The window system could not be reached";

// False after 60 s, or as soon as the player's log says it runs without a display.
bool WaitForDialog(XWindowShot& shot, const std::string& log)
{
    for (int i = 0; i < 1200; ++i) // 60 s on a loaded machine
    {
        if (FindXWindowByTitle(kTitle, shot) && shot.width == UnitsX(309) && CaptureXWindow(shot))
            return true;
        if (ReadWholeFile(log).find(kNoDisplayServer) != std::string::npos)
            return false;
        Thread::Sleep(0.05);
    }
    return false;
}

// Starts the player and waits for its dialog. A player that could not reach the display server
// at all (it logs so and runs headless; seen when several servers start at once on a loaded
// machine) is stopped and started once more: that is the environment failing, not the dialog.
bool StartPlayerWithDialog(PlayerChild& player, const std::string& executable, const std::string& log,
                           XWindowShot& shot)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::remove(log.c_str());
        if (!player.Start(executable, log))
            return false;
        if (WaitForDialog(shot, log))
            return true;
        if (ReadWholeFile(log).find(kNoDisplayServer) == std::string::npos)
            return false;
        kill(player.pid, SIGKILL);
        waitpid(player.pid, nullptr, 0);
        player.pid = -1;
    }
    return false;
}

uint32_t At(const XWindowShot& shot, int x, int y) { return shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]; }

// True when the colour is found within one pixel of (x, y).
bool NearColor(const XWindowShot& shot, int x, int y, uint32_t color)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (At(shot, x + dx, y + dy) == (color & 0xFFFFFF))
                return true;
    return false;
}

struct DialogDisplayFixture : testing::Test
{
    DialogGameFolder game;
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
        ASSERT_TRUE(game.Prepare());
        MoveXPointer(0, 0); // away from where the dialog opens
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("XDG_DATA_HOME", game.Root().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
};
}

TEST_F(DialogDisplayFixture, ShowsTheBannerAndButtonsAndPlayStartsTheGame)
{
    PlayerChild player;
    XWindowShot shot;
    ASSERT_TRUE(StartPlayerWithDialog(player, game.Executable(), game.Root() + "/player.log", shot))
        << ReadWholeFile(game.Root() + "/player.log");
    // Asked once the dialog shows, when the display server surely answers.
    int screenWidth = 0, screenHeight = 0;
    ASSERT_TRUE(GetXScreenSize(screenWidth, screenHeight));
    // Drawing may trail the window's appearance: look again until the banner shows.
    const int bannerLeft = UnitsX(9), bannerTop = UnitsY(9), bannerWidth = UnitsX(300) - UnitsX(9),
              bannerHeight = UnitsY(109) - UnitsY(9);
    const int imageLeft = bannerLeft + (bannerWidth - 200) / 2, imageTop = bannerTop + (bannerHeight - 60) / 2;
    for (int i = 0; i < 200 && !NearColor(shot, imageLeft + 100, imageTop + 30, kBannerColor); ++i)
    {
        Thread::Sleep(0.05);
        CaptureXWindow(shot);
    }
    EXPECT_TRUE(NearColor(shot, imageLeft + 1, imageTop + 1, kBannerColor));
    EXPECT_TRUE(NearColor(shot, imageLeft + 198, imageTop + 58, kBannerColor));
    EXPECT_FALSE(NearColor(shot, imageLeft - 3, imageTop + 30, kBannerColor));
    EXPECT_FALSE(NearColor(shot, imageLeft + 30, imageTop + 63, kBannerColor));
    // "Play!" at (193, 228, 50, 14) and "Quit" at (252, 228, 50, 14): their frames' edges.
    const int top = UnitsY(228), bottom = UnitsY(228 + 14) - 1, middle = (top + bottom) / 2;
    const int playLeft = UnitsX(193), playRight = UnitsX(193 + 50) - 1, quitLeft = UnitsX(252), quitRight = UnitsX(252 + 50) - 1;
    EXPECT_TRUE(NearColor(shot, playLeft, middle, kDialogDefaultFrameColor));
    EXPECT_TRUE(NearColor(shot, playRight, middle, kDialogDefaultFrameColor));
    EXPECT_TRUE(NearColor(shot, (playLeft + playRight) / 2, top, kDialogDefaultFrameColor));
    EXPECT_TRUE(NearColor(shot, (playLeft + playRight) / 2, bottom, kDialogDefaultFrameColor));
    EXPECT_TRUE(NearColor(shot, quitLeft, middle, kDialogFrameColor));
    EXPECT_TRUE(NearColor(shot, quitRight, middle, kDialogFrameColor));

    ASSERT_TRUE(ClickXScreen(shot.x + (playLeft + playRight) / 2, shot.y + middle));
    // The game window opens at the stored (and selected) resolution, windowed: the display's
    // mode closest to the sample's 640 x 480.
    int width = 0, height = 0;
    bool started = false;
    for (int i = 0; i < 1200 && !started; ++i)
    {
        started = FindOtherXWindowOfProcess(int(player.pid), kTitle, width, height);
        XWindowShot stillThere;
        if (started && FindXWindowByTitle(kTitle, stillThere))
            started = false;
        if (!started)
            Thread::Sleep(0.05);
    }
    EXPECT_TRUE(started) << ReadWholeFile(game.Root() + "/player.log");
    // Xvfb lists a single display mode, its screen size: that is the list's only entry, selected.
    EXPECT_EQ(screenWidth, width);
    EXPECT_EQ(screenHeight, height);
    kill(player.pid, SIGTERM);
    player.Wait(30);
}

TEST_F(DialogDisplayFixture, EscapeEndsThePlayerWithExitCodeZero)
{
    PlayerChild player;
    XWindowShot shot;
    ASSERT_TRUE(StartPlayerWithDialog(player, game.Executable(), game.Root() + "/player.log", shot))
        << ReadWholeFile(game.Root() + "/player.log");
    MoveXPointer(shot.x + UnitsX(20), shot.y + UnitsY(20));
    Thread::Sleep(0.2);
    ASSERT_TRUE(PressXKey("Escape"));
    EXPECT_EQ(0, player.Wait(60)) << ReadWholeFile(game.Root() + "/player.log");
}

}  // namespace ConfigurationDialogDisplayTestsFile
