// The screen manager: script requests applied at the end of the frame, full-screen toggles,
// the closest resolution, cursor visibility and lock through the stand-in's cursor counter and
// clip rectangle, resolutions remembered in PlayerPrefs and used at the next start, the null
// device and a failed switch; its entries in the shell's and the player loop's services; and the
// cursor-lock permission carried by the reproduction log's input record.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/MouseInput.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlatformDependent/WinPlayer/ScreenManagerWin.h"
#include <sstream>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// The base's request logic with switches recorded: each switch takes the size and mode asked.
class RecordingScreenManager : public ScreenManager
{
public:
    // One entry per switch in call order, as "800x600 win 60": size, mode, refresh rate.
    std::vector<std::string> switches;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        switches.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullscreen ? " fs " : " win ") +
                           std::to_string(refreshRate));
        // Storing the new size and mode is what lets the base class compare later requests with
        // the present state. Without it, a full-screen switch after a resolution switch would
        // still use the old size.
        SetBaseSize(width, height);
        SetBaseFullscreen(fullscreen);
        return true;
    }
};
}

// Covers both ways to switch: the Request methods store a wish that Update applies, while
// SetIsFullscreen acts at once. Neither one switches when the state asked for is already there.
TEST(ScreenManager, RequestsWaitForTheEndOfTheFrameResolutionFirst)
{
    RecordingScreenManager screen;
    screen.SetBaseSize(640, 480);
    screen.RequestResolution(800, 600, false, 60);
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.switches.empty());
    EXPECT_EQ(800, screen.GetRequestedWidth());
    screen.Update();
    // The resolution goes first, so the full-screen switch takes the new 800x600 and not the
    // starting 640x480. The 60 Hz belong to the resolution request alone; the toggle asks for rate
    // 0.
    EXPECT_EQ((std::vector<std::string>{"800x600 win 60", "800x600 fs 0"}), screen.switches);
    // -1 stands for no pending request; Update clears both values once it has applied them.
    EXPECT_EQ(-1, screen.GetRequestedWidth());
    EXPECT_EQ(-1, screen.GetRequestedHeight());

    // Nothing pending: nothing happens; the current state asked again: nothing either.
    screen.Update();
    screen.SetIsFullscreen(true);
    screen.RequestSetFullscreen(true);
    screen.Update();
    EXPECT_EQ(2u, screen.switches.size());
    // No Update follows: the switch is recorded during the call itself.
    screen.SetIsFullscreen(false);
    EXPECT_EQ("800x600 win 0", screen.switches.back());
}

TEST(ScreenManager, ClosestResolutionBySummedDifferences)
{
    const ScreenManager::Resolutions list = {{1024, 768, 60}, {800, 600, 60}};
    // 1024x768 costs 24 + 68 = 92, 800x600 costs 200 + 100 = 300.
    EXPECT_EQ(0, FindClosestResolution(list, 1000, 700));
    // 1024x768 costs 224 + 118 = 342, 800x600 costs 0 + 50 = 50, so the second entry wins.
    EXPECT_EQ(1, FindClosestResolution(list, 800, 650));
    // A tie: both widths are 100 away and the heights match, so each costs 100 and the earlier
    // entry is kept.
    EXPECT_EQ(0, FindClosestResolution({{800, 600, 0}, {1000, 600, 0}}, 900, 600));
    // An empty list has no index to give, so callers have to check for -1 before using the result.
    EXPECT_EQ(-1, FindClosestResolution(ScreenManager::Resolutions(), 800, 600));
}

namespace
{
// Reads the cursor's display counter without changing it. ShowCursor returns the counter after its
// step, so a step up and one down give back the starting value: from 0 it goes to 1, then returns
// 0.
int CursorCounter()
{
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

// Gives each test a 320x240 window on a 1280x1024 desktop with three modes, an empty registry
// store and a recording device. The store is what PlayerPrefs reads and writes here, so a
// resolution saved by one test cannot reach the next.
struct ScreenManagerWinFixture : testing::Test
{
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    RecordingGfxDevice device{kGfxDeviceKindGLES20};
    // Declared after the device it points to: members are destroyed in reverse order, so the scope
    // ends while the device still exists.
    ScopedGfxDevice scoped{&device};
    HWND window = nullptr;

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Screens";
        // The size a first start falls back to. It differs from the window's 320x240 and from the
        // desktop, so the tests can tell where a size came from.
        settings.m_DefaultScreenWidth = 640;
        settings.m_DefaultScreenHeight = 480;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        const Win32TestDisplayMode modes[] = {{{640, 480, 32, 60}, true, true}, {{1024, 768, 32, 60}, true, true},
                                              {{1280, 1024, 32, 60}, true, true}};
        SetDisplayModesForTesting(modes, 3, {1280, 1024, 32, 60}, {0, 0, 1280, 1024});
        static const WCHAR kClass[] = u"ScreenManagerTestClass";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = kClass;
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, kClass, u"", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ClearErrorDetails();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        // The clip rectangle is shared state; one left behind by a locked cursor would confine the
        // cursor in later tests too.
        ClipCursor(nullptr);
        SetDisplayModesForTesting(nullptr, -1, {0, 0, 0, 0}, {0, 0, 0, 0});
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
        ClearErrorDetails();
    }
};
}

TEST_F(ScreenManagerWinFixture, AHiddenCursorStaysVisibleWhileTheMouseIsOutsideTheWindow)
{
    ScreenManagerWin screen;
    screen.SetWindow(window);
    // Read as a baseline and not taken as 0, because the counter is not reset between tests.
    const int shown = CursorCounter();
    screen.SetMouseInsideWindow(false);
    screen.SetShowCursor(false);
    // The getter reports what was asked for, not what is on the screen: the answer is false while
    // the counter has not moved.
    EXPECT_FALSE(screen.GetShowCursor());
    EXPECT_EQ(shown, CursorCounter());
    screen.SetMouseInsideWindow(true);
    // Hiding takes effect on entering the window, as a single step down.
    EXPECT_EQ(shown - 1, CursorCounter());
    // One step per real change: asking again moves nothing.
    screen.SetShowCursor(false);
    EXPECT_EQ(shown - 1, CursorCounter());
    // Leaving shows the cursor again although hiding is still what was asked for.
    screen.SetMouseInsideWindow(false);
    EXPECT_EQ(shown, CursorCounter());
    // Asked for outside, where the cursor is already visible; neither this call nor entering the
    // window afterwards may move the counter.
    screen.SetShowCursor(true);
    screen.SetMouseInsideWindow(true);
    EXPECT_EQ(shown, CursorCounter());
}

TEST_F(ScreenManagerWinFixture, TheCursorLocksOnlyWhileLockingIsAllowed)
{
    ScreenManagerWin screen;
    // Position (100, 50) and size 300x200 put the right edge at 400 and the bottom at 250, the
    // numbers behind the centre checked below.
    SetWindowPos(window, nullptr, 100, 50, 300, 200, 0);
    screen.SetWindow(window);
    const int shown = CursorCounter();
    RECT free = {0, 0, 0, 0};
    // The clip rectangle before any lock, compared again after the unlock.
    GetClipCursor(&free);

    screen.SetAllowCursorLock(false);
    screen.SetLockCursor(true);
    // A request made while locking is not allowed is dropped, not kept for later, and leaves the
    // counter alone.
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_EQ(shown, CursorCounter());
    // Allowing again does not lock by itself.
    screen.SetAllowCursorLock(true);
    EXPECT_FALSE(screen.GetLockCursor());

    screen.SetLockCursor(true);
    EXPECT_TRUE(screen.GetLockCursor());
    RECT clip = {0, 0, 0, 0};
    GetClipCursor(&clip);
    // A locked cursor is held by a clip rectangle of no width at the window's centre: left and
    // right are both 250.
    EXPECT_EQ(250, clip.left);  // (100 + 400) / 2
    EXPECT_EQ(150, clip.top);   // (50 + 250) / 2
    EXPECT_EQ(250, clip.right);
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    EXPECT_EQ(250, cursor.x);
    EXPECT_EQ(150, cursor.y);
    // Locking also hides the cursor, by one counter step that unlocking gives back.
    EXPECT_EQ(shown - 1, CursorCounter());

    // Disallowing (the window went inactive) unlocks.
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetLockCursor());
    // Unlocking has to restore both things the lock took: the wide clip rectangle and the counter
    // step.
    GetClipCursor(&clip);
    EXPECT_EQ(free.right, clip.right);
    EXPECT_EQ(shown, CursorCounter());
}

TEST_F(ScreenManagerWinFixture, ASwitchIsRememberedAndTheNextStartOpensWithIt)
{
    {
        // The inner scope ends this manager before the next one is made, so the stored preferences
        // are what carries the size from one to the other.
        ScreenManagerWin screen;
        screen.SetWindow(window);
        // Nothing stored yet: the player settings' size, in a window.
        ASSERT_TRUE(screen.ApplyStartupResolution());
        EXPECT_EQ(640, screen.GetWidth());
        EXPECT_EQ(480, screen.GetHeight());
        screen.RequestResolution(1024, 768, false, 0);
        screen.Update();
        EXPECT_EQ(1024, screen.GetWidth());
        RECT client;
        GetClientRect(window, &client);
        // The requested size is that of the client area, the part that is drawn to.
        EXPECT_EQ(1024, client.right - client.left);
        EXPECT_EQ(1024, PlayerPrefs::GetInt("Screenmanager Resolution Width", -1));
        EXPECT_EQ(768, PlayerPrefs::GetInt("Screenmanager Resolution Height", -1));
        // The default of -1 tells a missing entry from a stored 0, which means windowed.
        EXPECT_EQ(0, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1));
        EXPECT_EQ(1280, screen.GetCurrentResolution().width);  // the desktop, in a window
    }
    ScreenManagerWin next;
    // Puts the window back to 320x240, so that the 1024x768 found below must come from the
    // preferences and not from the window's present size.
    SetWindowPos(window, nullptr, 0, 0, 320, 240, 0);
    next.SetWindow(window);
    ASSERT_TRUE(next.ApplyStartupResolution());
    EXPECT_EQ(1024, next.GetWidth());
    EXPECT_EQ(768, next.GetHeight());
    EXPECT_TRUE(next.GetShowCursor());
    const ScreenManager::Resolutions resolutions = next.GetResolutions();
    ASSERT_EQ(3u, resolutions.size());
    // The fixture's modes in their order, so index 1 is 1024x768 at 60 Hz.
    EXPECT_EQ(1024, resolutions[1].width);
    EXPECT_EQ(60, resolutions[1].refreshRate);
}

namespace
{
// Counts the switches that really reach the manager, including those started from within by a
// window message, and then carries them out as usual.
class CountingScreenManagerWin : public ScreenManagerWin
{
public:
    int switches = 0;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        ++switches;
        return ScreenManagerWin::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }
};
// How the window procedure finds the manager. It must be cleared before the manager goes out of
// scope, because TearDown destroys the window later and the procedure is still installed then.
CountingScreenManagerWin* s_Resized = nullptr;

// Passes size changes on as a player's window procedure would: WM_SIZE carries the client width in
// the low word of lParam and the height in the high word.
LRESULT ForwardSizeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && s_Resized != nullptr)
        s_Resized->OnWindowResized(LOWORD(lParam), HIWORD(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}
}

TEST_F(ScreenManagerWinFixture, TheSizeASwitchGivesTheWindowIsNotSwitchedToAgain)
{
    CountingScreenManagerWin screen;
    s_Resized = &screen;
    SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(&ForwardSizeProc));
    screen.SetWindow(window);
    screen.RequestResolution(1024, 768, false, 0);
    screen.Update();
    // Resizing the window for the switch sends WM_SIZE back to the manager through
    // ForwardSizeProc. A count of 2 would mean the manager took its own resize for one by the
    // user.
    EXPECT_EQ(1, screen.switches);
    EXPECT_EQ(1024, screen.GetWidth());
    // A resize from outside (the user) is a switch of its own.
    SetWindowPos(window, nullptr, 0, 0, 700, 500, 0);
    EXPECT_EQ(2, screen.switches);
    EXPECT_EQ(700, screen.GetWidth());
    // A size the user drags the window to is stored just like a requested one, so the next start
    // would open with it.
    EXPECT_EQ(700, PlayerPrefs::GetInt("Screenmanager Resolution Width", -1));
    s_Resized = nullptr;
}

TEST_F(ScreenManagerWinFixture, TheNullDeviceLeavesTheDisplayAloneAndStillStoresTheSize)
{
    // Stands in front of the fixture's device for this test; declared before its scope so that it
    // outlives it.
    RecordingGfxDevice nullDevice(kGfxDeviceKindNull);
    ScopedGfxDevice scopedNull(&nullDevice);
    ScreenManagerWin screen;
    screen.SetWindow(window);
    ASSERT_TRUE(screen.SetResolutionImmediate(800, 600, true, 0));
    // Full screen was asked for, yet the display mode is not changed, the manager does not report
    // full screen and the window keeps its 320 pixels.
    EXPECT_EQ(0, GetDisplayChangeCountForTesting());
    EXPECT_FALSE(screen.IsFullscreen());
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(320, client.right - client.left);
    // The size still counts as the manager's own and is stored, although nothing on the screen
    // follows it.
    EXPECT_EQ(800, screen.GetWidth());
    EXPECT_EQ(800, PlayerPrefs::GetInt("Screenmanager Resolution Width", -1));
    EXPECT_EQ(600, PlayerPrefs::GetInt("Screenmanager Resolution Height", -1));
}

TEST_F(ScreenManagerWinFixture, AFailedSwitchIsFatalWithItsDetails)
{
    // The last flag is false here and true in the fixture: these modes are listed, but switching
    // to them fails.
    const Win32TestDisplayMode refusing[] = {{{640, 480, 32, 60}, true, false}, {{800, 600, 32, 60}, true, false}};
    SetDisplayModesForTesting(refusing, 2, {1280, 1024, 32, 60}, {0, 0, 1280, 1024});
    RecordingGfxDevice gl(kGfxDeviceKindOpenGL);
    ScopedGfxDevice scopedGL(&gl);
    // A fatal error must not wait for someone to close a dialog, or the child process of the exit
    // test would not end.
    SetDialogsSuppressed(true);
    ScreenManagerWin screen;
    screen.SetWindow(window);
    // The switch runs in a child process, which must exit with code 1 and print text matching the
    // pattern. 800x600 is refused, then the lower 640x480, and the fatal message follows the
    // details gathered on the way. The parentheses are escaped because the text is a regular
    // expression.
    EXPECT_EXIT(screen.SetResolutionImmediate(800, 600, true, 0), ::testing::ExitedWithCode(1),
                "Couldn't switch to requested monitor resolution.*Switching to resolution 800x600 failed, trying lower "
                "one.*All resolution switches have failed.*Screen: could not switch resolution \\(800x600 fs=1 hz=0\\)");
    // Reached in the parent process, where the setting would otherwise stay on for later tests.
    SetDialogsSuppressed(false);
}

TEST_F(ScreenManagerWinFixture, ServicesReachTheScreenManager)
{
    // A copy, not a reference: the functions installed by the next call are undone from it at the
    // end.
    const EngineInitializationServices savedEngine = GetEngineInitializationServices();
    InstallScreenManagerServices();
    // Creating the manager through the service also sets the pointer that GetScreenManagerPtr
    // returns, which a manager declared in the test would not show.
    GetEngineInitializationServices().createScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerWinPtr());
    EXPECT_EQ(GetScreenManagerWinPtr(), GetScreenManagerPtr());
    PlayerShellServices& shell = GetPlayerShellServices();
    EXPECT_TRUE(shell.setScreenWindow(window));
    EXPECT_TRUE(shell.applyStartupResolution());
    // A reference to the installed functions, which look up the manager on each call: the same
    // getWidth answers 640, then 1024, and 0 once the manager is deleted.
    const PlayerLoopScreenServices& loop = GetPlayerLoopServices().screen;
    EXPECT_EQ(640, loop.getWidth());
    EXPECT_EQ(480, loop.getHeight());
    GetScreenManager().RequestResolution(1024, 768, false, 0);
    // The request above waits until this call, which stands for the end of the frame in the player
    // loop.
    loop.update();
    EXPECT_EQ(1024, loop.getWidth());
    EXPECT_FALSE(shell.isFullscreen());
    SetCursorPos(10, 20);
    int x = -1, y = -1;
    ASSERT_TRUE(loop.getCursorClientPosition(&x, &y));
    RECT rect;
    GetWindowRect(window, &rect);
    // In this environment the client area starts at the window's corner, so the window rectangle
    // gives the offset.
    EXPECT_EQ(10 - rect.left, x);
    EXPECT_EQ(20 - rect.top, y);

    GetEngineInitializationServices().deleteScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    // After deletion the services stay callable and give neutral answers: a width of 0, and
    // success for setting the window.
    EXPECT_EQ(0, loop.getWidth());
    EXPECT_TRUE(shell.setScreenWindow(window));
    SetEngineInitializationServices(savedEngine);
    SetPlayerLoopServices(PlayerLoopScreenServices());
    ResetPlayerShellServices();
}

// Records three frames with the permission on, off and on, then plays them back on a new manager
// whose window never goes inactive. The locks must come out the same, which they can do only if
// the permission travels in the log.
TEST_F(ScreenManagerWinFixture, TheInputRecordCarriesTheCursorLockPermissionFrameByFrame)
{
    const EngineInitializationServices savedEngine = GetEngineInitializationServices();
    InstallScreenManagerServices();
    PlayerShellServices& shell = GetPlayerShellServices();
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    // Without axes the record of a frame is just the flag and a space, which the comparison with
    // "1 " and "0 " relies on.
    input.GetAxes().clear();
    // Asks for the pointer on each use, because the manager is deleted and created again between
    // recording and playback.
    const auto screen = [] { return GetScreenManagerWinPtr(); };

    // Recording: active, then inactive (the window procedure disallows locking), then active.
    GetEngineInitializationServices().createScreenManager();
    ASSERT_NE(nullptr, screen());
    shell.setScreenWindow(window);
    const bool activeByFrame[] = {true, false, true};
    std::vector<bool> lockedWhenRecorded;
    std::ostringstream log;
    for (bool active : activeByFrame)
    {
        shell.setAllowCursorLock(active);
        screen()->SetLockCursor(true);  // a script asks every frame
        lockedWhenRecorded.push_back(screen()->GetLockCursor());
        input.WriteReproductionInput(log);
        log << "EndOfFrame\n";
        // Releases the lock so that the next frame's request starts from an unlocked cursor and
        // its result depends on that frame's permission alone.
        screen()->SetLockCursor(false);
    }
    GetEngineInitializationServices().deleteScreenManager();
    const std::string text = log.str();
    std::vector<std::string> flags;
    // Takes the text between the previous line break and each marker. In "1 EndOfFrame\n0
    // EndOfFrame\n" the second marker is at 15 and the break before it at 12, so two characters
    // from 13 are taken: "0 ". For the first marker rfind finds nothing, and npos + 1 wraps to 0,
    // the start of the text.
    for (size_t at = text.find("EndOfFrame"); at != std::string::npos; at = text.find("EndOfFrame", at + 1))
        flags.push_back(text.substr(text.rfind('\n', at - 2) + 1, at - text.rfind('\n', at - 2) - 1));
    EXPECT_EQ((std::vector<std::string>{"1 ", "0 ", "1 "}), flags) << text;
    EXPECT_EQ((std::vector<bool>{true, false, true}), lockedWhenRecorded);

    // Playback on a new screen manager, whose window stays active throughout: each frame's record
    // sets the permission before the scripts run, and the same requests lock where they did.
    GetEngineInitializationServices().createScreenManager();
    shell.setScreenWindow(window);
    // Shows that a new manager allows locking by itself, so the refusal in the second frame can
    // come only from the record.
    screen()->SetLockCursor(true);
    ASSERT_TRUE(screen()->GetLockCursor());
    std::istringstream in(text);
    std::vector<bool> allowedOnPlayback, lockedOnPlayback;
    for (size_t frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(input.ReadReproductionInput(in, 6)) << frame;
        // Read before the script's request, so it shows what the record alone has set.
        allowedOnPlayback.push_back(screen()->GetAllowCursorLock());
        // The lock taken in the frame before is still held at this point, since playback does not
        // release it between frames.
        if (frame == 1)
        {
            EXPECT_FALSE(screen()->GetLockCursor()) << "a record of 0 also unlocks the cursor";
        }
        screen()->SetLockCursor(true);
        lockedOnPlayback.push_back(screen()->GetLockCursor());
        // The marker has to be the next word in the stream: the record must have been read to its
        // end and no further, or the following frame would start in the wrong place.
        std::string end;
        in >> end;
        ASSERT_EQ("EndOfFrame", end);
    }
    EXPECT_EQ((std::vector<bool>{true, false, true}), allowedOnPlayback);
    EXPECT_EQ(lockedWhenRecorded, lockedOnPlayback);
    RECT clip = {0, 0, 0, 0};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, clip.right) << "locked again in the last frame";

    GetEngineInitializationServices().deleteScreenManager();
    EXPECT_TRUE(GetInputServices().getAllowCursorLock()) << "no screen manager: locking stays allowed";
    // The services are process-wide and now point to the screen manager's functions, so each set
    // is put back for the tests that follow.
    SetEngineInitializationServices(savedEngine);
    SetPlayerLoopServices(PlayerLoopScreenServices());
    SetInputServices(InputServices());
    ResetPlayerShellServices();
}
