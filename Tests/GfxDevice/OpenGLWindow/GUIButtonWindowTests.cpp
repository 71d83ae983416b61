// A GUI button and a draggable GUI window in a window, driven through XTest while the player
// records a reproduction log (Fixtures/GUIButtonWindow.desc, the sample's GUIButtonWindow
// script): one click on the button counts once, a drag of the window's title bar by (60, 40)
// drops it there, and the 30th frame after the drop is saved. Played back from the log, the run
// logs the same count and place and saves that frame again: plain styles over the clear colour,
// "Click me" at the button's corner (10, 10) and "Drag me" at the moved window's (260, 140), each
// FreeType's render of its line in black within 8 per channel, the clear colour elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/GUITextReference.h"
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"
#include "Tests/GfxDevice/OpenGLWindow/ReproductionGame.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/GfxDevice/OpenGLWindow/XWindowCover.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace GUIButtonWindowTestsFile
{

namespace
{
// Far beyond a loaded machine's start-up of the runtime and Mesa.
constexpr double kStartSeconds = 120.0;
const char kTitle[] = "GUI Button Window";
const char kSavedLine[] = "GUI button window frame 30 after the drop: 1 clicks, window at 260, 140\n";
const int kWidth = 640, kHeight = 480;
const double kClear[3] = { 0.6 * 255, 0.7 * 255, 0.8 * 255 };

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string PicturePath(const ReproductionGame& game) { return game.game.Root() + "/GUIButtonWindow.png"; }

// The saved frame against the plain styles' texts over the clear colour.
std::string CompareSavedFrame(const std::string& png)
{
    std::vector<unsigned char> rgb;
    const std::string undecoded = DecodeWindowPicture(png, rgb);
    if (!undecoded.empty())
        return undecoded;
    struct Title
    {
        const char* text;
        int left, top;
    };
    const Title titles[] = { { "Click me", 10, 10 }, { "Drag me", 260, 140 } };
    std::vector<unsigned char> background(rgb.size());
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = (unsigned char)(kClear[i % 3] + 0.5);
    std::vector<bool> judged(size_t(kWidth) * kHeight, true), plain(judged.size(), true);
    for (const Title& t : titles)
    {
        const GUITextReference::Box box = GUITextReference::TextBox(t.text, t.left, t.top);
        for (int py = box.y0 - 1; py < box.y1 + 1; ++py)
            for (int px = box.x0 - 1; px < box.x1 + 1; ++px)
                plain[size_t(py) * kWidth + px] = false;
    }
    std::string mismatch;
    int wrong = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        for (int c = 0; c < 3 && plain[i]; ++c)
            wrong += std::abs(double(rgb[i * 3 + c]) - kClear[c]) > 2.0;
    if (wrong > 0)
        mismatch += std::to_string(wrong) + " channels outside the texts are not the clear colour\n";
    const unsigned char black[3] = { 0, 0, 0 };
    for (const Title& t : titles)
    {
        int inked = 0;
        const std::string differences = GUITextReference::CompareText(rgb, background, judged, kWidth, kHeight, t.text,
                                                                      t.left, t.top, 8, &inked, black);
        if (!differences.empty() || inked < 50)
            mismatch += std::string("\"") + t.text + "\" (" + std::to_string(inked) + " pixels inked):\n" + differences;
    }
    return mismatch;
}
}  // namespace

TEST(GUIButtonWindow, AClickCountsOnceADragMovesTheWindowAndTheReplayShowsBothAgain)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    ReproductionGame game;
    ASSERT_TRUE(game.Prepare(VORNA_GUI_BUTTON_WINDOW_DESCRIPTION));
    MoveXPointer(0, 0);
    const pid_t pid = game.Start("-recordInput\n", "-force-gfx-st");
    ASSERT_NE(0, pid);
    const auto log = [&] { return ReadTextFile(game.Log(), kReproductionLogBytes); };
    const auto logged = [&](const char* line, double seconds) {
        return PollUntil([&] { return log().find(line) != std::string::npos; }, [] { Sleep(50); }, seconds);
    };
    [&] {
        XWindowCover x;
        XWindowShot window;
        ASSERT_TRUE(PollUntil([&] { return x.FocusWindowOfProcess(int(pid)) && FindXWindowByTitle(kTitle, window); },
                              [] { Sleep(50); }, kStartSeconds))
            << log();
        Sleep(1000);
        // The button (10, 10, 120 x 30): clicked until one click arrives (an early one may be lost).
        bool clicked = false;
        for (int click = 0; click < 10 && !clicked; ++click)
        {
            ClickXScreen(window.x + 40, window.y + 25);
            clicked = logged("GUI button clicked 1\n", 5.0);
        }
        ASSERT_TRUE(clicked) << log();
        // The window (200, 100, 160 x 90) dragged by its title bar by (60, 40). The player reads
        // the pointer once a frame, so each step waits for frames to pass.
        MoveXPointer(window.x + 230, window.y + 105);
        Sleep(500);
        SetXLeftButton(true);
        Sleep(500);
        for (int step = 1; step <= 6; ++step)
        {
            MoveXPointer(window.x + 230 + 10 * step, window.y + 105 + 40 * step / 6);
            Sleep(200);
        }
        Sleep(500);
        SetXLeftButton(false);
        ASSERT_TRUE(logged(kSavedLine, kStartSeconds)) << log();
    }();
    PollUntil([&] { return CloseXWindowOfProcess(int(pid)); }, [] { Sleep(50); }, 30.0);
    bool ended = false;
    EXPECT_TRUE(WaitForPlayerExitZero(pid, 60.0, &ended)) << log();
    ASSERT_FALSE(HasFatalFailure());
    const std::string recorded = log();
    EXPECT_EQ(std::string::npos, recorded.find("GUI button clicked 2")) << "one click, one count\n" << recorded;
    EXPECT_NE(std::string::npos, recorded.find("GUI window dropped at 260, 140\n")) << recorded;
    EXPECT_EQ("", CompareSavedFrame(ReadTextFile(PicturePath(game), kReproductionLogBytes))) << "recorded run";
    unlink(PicturePath(game).c_str());
    TakeImages(game.Images());

    // The playback is bounded by the log's length (a generous allowance a frame on top of the
    // start-up), never by a fixed time.
    const std::string stream = ReadTextFile(game.Stream(), kReproductionLogBytes);
    size_t frames = 0;
    for (size_t at = stream.find("EndOfFrame"); at != std::string::npos; at = stream.find("EndOfFrame", at + 1))
        ++frames;
    const pid_t replay = game.Start("-reproduceInput\n", "-force-gfx-st");
    ASSERT_NE(0, replay);
    EXPECT_TRUE(WaitForPlayerExitZero(replay, kStartSeconds + double(frames), &ended)) << log();
    const std::string played = log();
    EXPECT_NE(std::string::npos, played.find("Successfully reached end of reproduction log")) << played;
    EXPECT_NE(std::string::npos, played.find("GUI button clicked 1\n")) << played;
    EXPECT_EQ(std::string::npos, played.find("GUI button clicked 2")) << played;
    EXPECT_NE(std::string::npos, played.find(kSavedLine)) << played;
    EXPECT_EQ(std::string::npos, played.find("Exception")) << played;
    EXPECT_EQ("", CompareSavedFrame(ReadTextFile(PicturePath(game), kReproductionLogBytes))) << "played back";
    TakeImages(game.Images());
}

}  // namespace GUIButtonWindowTestsFile
