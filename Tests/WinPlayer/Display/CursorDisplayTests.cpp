// The built player under X with the SDL back end on a data folder whose player settings name
// a default cursor: once the pointer is inside the player window, the X server's cursor is the
// texture's picture, top row first, with the settings' hotspot.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Runtime/Threads/Thread.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace CursorDisplayTestsFile
{

namespace
{
const char kWindowTitle[] = "Sample Game";

// The filler's picture ("cursorPattern"): pixel x, y from the top has red x * 8, green y * 8,
// blue 0x80, opaque.
uint32_t PatternPixel(int x, int y) { return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80u; }

bool IsPattern(const XCursorShot& shot)
{
    if (shot.width != 32 || shot.height != 32)
        return false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (shot.pixels[size_t(y) * 32 + size_t(x)] != PatternPixel(x, y))
                return false;
    return true;
}
} // namespace

TEST(CursorDisplay, DefaultCursorOfThePlayerSettingsIsTheServersCursorInsideTheWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    GameFolder game;
    const GameFolder::Edit edits[] = {
        {"object 1 PlayerSettings\n",
         "object 1 PlayerSettings\nref defaultCursor cursorPicture\nset cursorHotspot.x 5\nset cursorHotspot.y 7\n"},
        {"object 17 NavMeshLayers\n", "object 17 NavMeshLayers\nobject 2900 Texture2D cursorPicture\nfill cursorPattern\n"},
    };
    ASSERT_TRUE(game.Prepare(edits, 2));
    MoveXPointer(0, 0);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("XDG_DATA_HOME", game.Root().c_str(), 1);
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
    // Into the window, then a step inside it: the motion makes the window ask for its cursor.
    XCursorShot cursor;
    bool matched = false;
    for (int i = 0; i < 400 && !matched; ++i) // 20 s
    {
        MoveXPointer(window.x + window.width / 2 + i % 2, window.y + window.height / 2);
        Thread::Sleep(0.05);
        matched = GetXCursorImage(cursor) && IsPattern(cursor);
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(matched) << "cursor " << cursor.width << " x " << cursor.height << "\n" << ReadWholeFile(log);
    EXPECT_EQ(cursor.hotspotX, 5);
    EXPECT_EQ(cursor.hotspotY, 7);
}

}  // namespace CursorDisplayTestsFile
