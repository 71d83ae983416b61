// The window procedure and the message loop with synthetic messages: pause and resume, focus,
// Alt+Enter, swallowed system commands, the cancellable quit, the paused window's repaint and
// the batch-mode window.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/BatchModeWindow.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlayerWindowHelpers.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
// Every call through the shell's services, in order.
std::vector<std::string> g_Events;
int g_Frames = 0;
bool g_QuitFlag = false;
bool g_Fullscreen = false;
int g_CancelQuits = 0; // how many more OnApplicationQuit a script cancels
// A plain function pointer, so the callbacks cannot capture anything and reach the test's state
// through globals. It runs after the frame is recorded, which puts whatever it triggers behind
// that frame in the event list.
void (*g_OnFrame)(int frame) = nullptr;

void Record(const std::string& event) { g_Events.push_back(event); }

// Fills the shell's services with recorders that share one list, so the order across audio, time,
// input and messages can be compared. Run in background is off and build settings exist, which
// lets a deactivation pause the player unless a test changes an entry.
void Services()
{
    ResetPlayerShellServices();
    PlayerShellServices& s = GetPlayerShellServices();
    s.getRunInBackground = [] { return 0; };
    s.buildSettingsExist = [] { return true; };
    s.contentNewerThan261f3 = [] { return true; };
    s.sendMessageToEveryone = [](const MessageIdentifier& message, bool value) {
        Record(std::string(message.messageName) + (value ? " true" : " false"));
        // Compares the address of the message and not its name. Lowering the flag inside the
        // broadcast is how a refusal reaches the code that asked: with g_CancelQuits at 1 the
        // first quit is refused and the second goes through.
        if (&message == &kPlayerQuit && g_CancelQuits > 0)
        {
            --g_CancelQuits;
            g_QuitFlag = false; // the script's CancelQuit
        }
    };
    s.getQuitFlag = [] { return g_QuitFlag; };
    s.setQuitFlag = [](bool value) { g_QuitFlag = value; };
    s.setAudioPause = [](bool paused) { Record(paused ? "audio paused" : "audio resumed"); };
    s.setTimePause = [](bool paused) { Record(paused ? "time paused" : "time running"); };
    s.shutdownEngine = [](bool scripting) { Record(scripting ? "shutdown with scripting" : "shutdown"); };
    s.resetInput = [] { Record("reset input"); };
    // Does nothing and records nothing, since an event for each turn of the loop would drown the
    // sequences being compared.
    s.pollInputBackend = [] {};
    s.isFullscreen = [] { return g_Fullscreen; };
    s.setFullscreen = [](bool value) {
        g_Fullscreen = value;
        Record(value ? "fullscreen" : "windowed");
    };
    s.playerLoop = [](bool, bool) {
        ++g_Frames;
        Record("frame " + std::to_string(g_Frames));
        if (g_OnFrame)
            g_OnFrame(g_Frames);
    };
}

struct WindowFixture : ::testing::Test
{
    void SetUp() override
    {
        ResetPlayerMainWindowState();
        Services();
        g_Events.clear();
        g_Frames = 0;
        g_QuitFlag = false;
        g_Fullscreen = false;
        g_CancelQuits = 0;
        g_OnFrame = nullptr;
        RegisterWindowClass(u"VornaWndClass", &PlayerMainWndProc, 0);
        window = CreateWindowExW(0, u"VornaWndClass", u"", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        SetMainWindow(window);
        SetPlayerRunning(true);
        // Creating the window and starting the player may already have recorded events; clearing
        // again leaves each test only its own.
        g_Events.clear();
    }
    void TearDown() override { ClosePlayerTestWindow(window); }
    size_t Count(const std::string& event) const
    {
        size_t n = 0;
        for (const std::string& e : g_Events)
            n += e == event;
        return n;
    }
    HWND window = nullptr;
};

// A copy of the fixture's window for the frame callbacks, which cannot capture the fixture.
HWND g_Window = nullptr;
}

TEST_F(WindowFixture, DeactivationRunsExactlyOneMoreFrameThenPausesUntilActivation)
{
    g_Window = window;
    g_OnFrame = [](int frame) {
        if (frame == 3)
        {
            // SendMessage runs the window procedure before it returns, so the pausing events land
            // directly behind "frame 3". The pause itself takes hold when the loop comes round for
            // frame 4.
            SendMessage(g_Window, WM_ACTIVATE, WA_INACTIVE, 0);
            // Activation comes from outside while the loop blocks.
            std::thread([] {
                // The delay gives the loop time to run frame 4 and block. Posting then puts the
                // activation in the window's queue, which wakes the loop; the procedure runs on
                // the loop's thread and not on this one.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                PostMessage(g_Window, WM_ACTIVATE, WA_ACTIVE, 0);
            }).detach();
        }
        // Frames 5 and 6 show that the loop goes on after the resume. The 7 must come back as the
        // loop's result.
        if (frame == 6)
            PostQuitMessage(7);
    };
    EXPECT_EQ(7, RunMainMessageLoop());
    const std::vector<std::string> expected = {
        "frame 1", "frame 2", "frame 3", "audio paused", "time running", // pausing: audio stops, time goes on
        "audio paused", "time paused", "OnApplicationPause true", "frame 4", // the one more frame
        "audio resumed", "time running", "reset input", "OnApplicationPause false", "frame 5", "frame 6"};
    // Activation can bring focus changes with it, and these are not part of the sequence under
    // test. Searching backwards from position 0 makes rfind a test for the prefix.
    std::vector<std::string> filtered;
    for (const std::string& e : g_Events)
        if (e.rfind("OnApplicationFocus", 0) != 0)
            filtered.push_back(e);
    EXPECT_EQ(expected, filtered);
}

TEST_F(WindowFixture, RunInBackgroundKeepsRunning)
{
    GetPlayerShellServices().getRunInBackground = [] { return 1; };
    g_Window = window;
    // Nothing activates the window again here, so reaching frame 4 already shows that the
    // deactivation in frame 1 did not pause the loop.
    g_OnFrame = [](int frame) {
        if (frame == 1)
            SendMessage(g_Window, WM_ACTIVATE, WA_INACTIVE, 0);
        if (frame == 4)
            PostQuitMessage(0);
    };
    RunMainMessageLoop();
    EXPECT_EQ(4, g_Frames);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(0u, Count("OnApplicationPause true"));
}

TEST_F(WindowFixture, FocusMessages)
{
    SendMessage(window, WM_SETFOCUS, 0, 0);
    SendMessage(window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"OnApplicationFocus true", "OnApplicationFocus false"}), g_Events);
}

TEST_F(WindowFixture, AltEnterTogglesOnceAndSystemMenuIsSwallowed)
{
    // A press toggles only when the previous-state bit is clear. Of the three messages the second
    // has it set, so two toggles remain: to full screen and back.
    EXPECT_EQ(0, SendMessage(window, WM_SYSKEYDOWN, VK_RETURN, 0));
    EXPECT_TRUE(g_Fullscreen);
    EXPECT_EQ(0, SendMessage(window, WM_SYSKEYDOWN, VK_RETURN, kKeyPreviousStateBit)); // held: a repeat
    EXPECT_TRUE(g_Fullscreen);
    EXPECT_EQ(0, SendMessage(window, WM_SYSKEYDOWN, VK_RETURN, 0));
    EXPECT_FALSE(g_Fullscreen);
    EXPECT_EQ((std::vector<std::string>{"fullscreen", "windowed"}), g_Events);

    // Windows uses the low four bits of a system command for itself, so the procedure has to
    // ignore them when comparing; SC_KEYMENU | 5 must be swallowed just like the bare command.
    for (WPARAM command : {WPARAM(SC_KEYMENU), WPARAM(SC_KEYMENU | 5), WPARAM(SC_SCREENSAVE), WPARAM(SC_MONITORPOWER)})
        EXPECT_EQ(0, SendMessage(window, WM_SYSCOMMAND, command, 0)) << command;
    // A nonzero answer tells Windows that the background is dealt with, so it is not erased before
    // drawing.
    EXPECT_EQ(1, SendMessage(window, WM_ERASEBKGND, 0, 0));
    MINMAXINFO info = {};
    SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The structure was zeroed, so both 128s were written by the procedure.
    EXPECT_EQ(128, info.ptMinTrackSize.x);
    EXPECT_EQ(128, info.ptMinTrackSize.y);
}

TEST_F(WindowFixture, CancelledQuitKeepsRunningAndTheNextQuitAsksAgain)
{
    // The quit raised in frame 2 is refused, which uses up the one cancel and lets frame 3 run.
    // The quit raised in frame 4 finds none left and is accepted. That gives four frames, two
    // broadcasts and one shutdown.
    g_CancelQuits = 1;
    g_OnFrame = [](int frame) {
        if (frame == 2 || frame == 4)
            g_QuitFlag = true; // the script's Application.Quit
    };
    EXPECT_EQ(0, RunMainMessageLoop());
    EXPECT_EQ(4, g_Frames) << "frames go on after the cancelled quit, none after the accepted one";
    EXPECT_EQ(2u, Count("OnApplicationQuit true"));
    EXPECT_EQ(1u, Count("shutdown with scripting"));
    EXPECT_TRUE(IsPlayerQuitting());
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
}

TEST_F(WindowFixture, CloseRefusedByAScriptKeepsTheWindow)
{
    g_CancelQuits = 1;
    // WM_CLOSE answers 0 whether the quit is refused or accepted, so the outcome has to be read
    // from the window and the player's state.
    EXPECT_EQ(0, SendMessage(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsPlayerRunning());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    EXPECT_EQ(0, SendMessage(window, WM_CLOSE, 0, 0));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, GetMainWindow());
    EXPECT_TRUE(IsPlayerQuitting());
    EXPECT_EQ(2u, Count("OnApplicationQuit true"));
    // Quitting already: the cleanup sends nothing again.
    PlayerCleanup();
    EXPECT_EQ(2u, Count("OnApplicationQuit true"));
    EXPECT_TRUE(IsPlayerCleanupDone());
}

TEST_F(WindowFixture, WithoutBuildSettingsThePauseStateStays)
{
    // An entry that is not set counts as having no build settings, the same as one that answers
    // false.
    GetPlayerShellServices().buildSettingsExist = nullptr;
    SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    // Activity and pause are separate states: the window is noted as inactive although the player
    // keeps running.
    EXPECT_FALSE(IsPlayerWindowActive());
}

TEST(BatchModeWindow, ClassIsCountedAndUnregisteredAtZero)
{
    ResetPlayerMainWindowState();
    Services();
    BatchModeWindow* first = CreateBatchModeWindow(u"Game");
    BatchModeWindow* second = CreateBatchModeWindow(u"Game");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The window's extra bytes at offset 0 hold the pointer to its object, which ties a bare
    // window handle back to that object.
    EXPECT_EQ(first, reinterpret_cast<BatchModeWindow*>(GetWindowLongPtrW(first->window, 0)));
    DestroyBatchModeWindow(first);
    // Registering a class under a name that is taken fails with 0, so this probe shows from
    // outside whether the batch window's class is still registered.
    WNDCLASSEXW probe = {};
    probe.cbSize = sizeof(probe);
    probe.lpfnWndProc = DefWindowProcW;
    probe.lpszClassName = u"Vorna.BatchModeWindow";
    EXPECT_EQ(0, RegisterClassExW(&probe)) << "the class stays while a window of it is counted";
    DestroyBatchModeWindow(second);
    EXPECT_NE(0, RegisterClassExW(&probe)) << "the class is gone once the count reaches 0";
    // The successful probe registered a class of its own under that name. Left in place, it would
    // stand in the way of the next batch window's class.
    UnregisterClassW(u"Vorna.BatchModeWindow", nullptr);
    MSG msg;
    // Empties the thread's queue, so that a message left by the two windows, such as WM_QUIT,
    // cannot end a later test's loop early.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    ResetPlayerShellServices();
}

TEST(BatchModeWindow, CloseQuitsAndEndsTheLoop)
{
    ResetPlayerMainWindowState();
    Services();
    g_Events.clear();
    BatchModeWindow* batch = CreateBatchModeWindow(u"Game");
    ASSERT_NE(nullptr, batch);
    SetPlayerBatchMode(true);
    SetPlayerRunning(true);
    // Posted before the loop starts, so the close is already waiting in the queue on the first
    // turn.
    PostMessage(batch->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, RunMainMessageLoop());
    // The object outlives its window: closing only clears the handle, and DestroyBatchModeWindow
    // is still called for the object below.
    EXPECT_EQ(nullptr, batch->window) << "the window was destroyed";
    EXPECT_EQ(1u, std::count(g_Events.begin(), g_Events.end(), "OnApplicationQuit true"));
    DestroyBatchModeWindow(batch);
    ResetPlayerShellServices();
    ResetPlayerMainWindowState();
}

TEST_F(WindowFixture, DeactivationLeavesFullScreenOnlyForOpenGL)
{
    struct Case
    {
        GfxDeviceKind kind;
        bool windowedAfter;
    } cases[] = {{kGfxDeviceKindOpenGL, true}, {kGfxDeviceKindD3D9, false}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device(c.kind);
        ScopedGfxDevice scope(&device);
        g_Fullscreen = true;
        // Each round begins with an activation, so the deactivation after it is a real change even
        // though the previous round ended inactive.
        SendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
        EXPECT_EQ(c.windowedAfter, !g_Fullscreen) << c.kind;
    }
}

namespace
{
RecordingGfxDevice* g_PaintDevice = nullptr;
// Writes into the device's own call list, so the loop's drawing steps and the device calls form
// one sequence.
void RecordOnPaintDevice(const char* step) { g_PaintDevice->calls.push_back(step); }
double g_PaintClockNow = 10.0;
double PaintTestClock() { return g_PaintClockNow; }
void PaintTestSleep(double) {}
}

TEST_F(WindowFixture, APausedWindowRepaintsTheLastFrameWithoutAdvancingTime)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    g_PaintDevice = &device;
    TimeManager time(MemLabelId(kMemManagerId), kCreateObjectDefault);
    time.SetClock(&PaintTestClock, &PaintTestSleep);
    time.ResetTime();
    SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
    // The loop's services are shared by the whole program. This copy is taken before any are
    // replaced and put back at the end, so the recorders do not outlive the test.
    const PlayerLoopServices saved = GetPlayerLoopServices();
    PlayerLoopCameraServices camera = saved.camera;
    camera.renderOffscreenCameras = [] { RecordOnPaintDevice("off-screen cameras"); };
    camera.renderCameras = [] { RecordOnPaintDevice("on-screen cameras"); };
    SetPlayerLoopServices(camera);
    PlayerLoopInputServices input = saved.input;
    input.drawSoftwareCursor = [] { RecordOnPaintDevice("software cursor"); };
    SetPlayerLoopServices(input);
    // Services() leaves this entry unset. Using the real frame drawing here lets WM_PAINT run the
    // same steps as the player.
    GetPlayerShellServices().renderPausedFrame = &RenderPlayerFrameContents;
    // Moves time and the frame count off their starting values, so that finding them unchanged
    // later means more than finding them never started.
    for (int i = 0; i < 3; ++i)
    {
        g_PaintClockNow += 0.1;
        time.Update();
    }

    const std::vector<std::string> drawn = {"BeginFrame()", "IsValidState()", "off-screen cameras", "on-screen cameras",
                                            "software cursor", "EndFrame()", "PresentFrame()"};
    // On an invalid device the frame is still begun, ended and presented; only the cameras and the
    // cursor are left out.
    const std::vector<std::string> invalid = {"BeginFrame()", "IsValidState()", "EndFrame()", "PresentFrame()"};
    const struct
    {
        const char* name;
        PlayerPause pause;
        bool valid;
        bool running;
        std::vector<std::string> expected;
    } cases[] = {
        {"running", kPlayerRunning, true, true, {}},
        {"pausing", kPlayerPausing, true, true, {}},
        {"paused", kPlayerPaused, true, true, drawn},
        {"paused, invalid device", kPlayerPaused, false, true, invalid},
        {"paused, shutting down", kPlayerPaused, true, false, {}},
    };
    for (const auto& c : cases)
    {
        SetPlayerRunning(true);
        // Passing through the running state gives every case the same starting point, whatever
        // pause the previous one left behind.
        SetPlayerPause(kPlayerRunning);
        SetPlayerPause(c.pause);
        SetPlayerRunning(c.running);
        device.validState = c.valid;
        const double curTime = time.GetCurTime();
        const int frames = time.GetFrameCount(), playerFrames = GetPlayerFrameCount();
        // Changing the state may reach the device too, so the list is emptied just before the
        // paint. The clock then jumps by five seconds, which would show up in game time if
        // painting updated the time manager.
        device.ClearCalls();
        g_PaintClockNow += 5.0;
        EXPECT_EQ(0, SendMessage(window, WM_PAINT, 0, 0)) << c.name;
        EXPECT_EQ(c.expected, device.calls) << c.name;
        EXPECT_EQ(curTime, time.GetCurTime()) << c.name;
        EXPECT_EQ(frames, time.GetFrameCount()) << c.name;
        EXPECT_EQ(playerFrames, GetPlayerFrameCount()) << c.name;
    }
    SetPlayerLoopServices(saved.camera);
    SetPlayerLoopServices(saved.input);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    g_PaintDevice = nullptr;
}
