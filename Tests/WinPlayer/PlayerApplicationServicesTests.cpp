// The shell's entries that read the loaded game, and the run-in-background switch that the
// Application script call reaches: a paused player resumes when it is turned on; the time
// manager's clock across a pause of the window.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/WinPlayer/PlayerApplicationServices.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "PlayerWindowHelpers.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
std::vector<std::string> s_Events;

// Rebuilds the shell's services around each test. The settings and build objects belong to the
// fixture but enter the manager context only in LoadGame, so a test that skips that call sees the
// player as it is before a game is loaded.
struct PlayerApplicationServicesTest : testing::Test
{
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    BuildSettings build{MemLabelId(kMemManagerId), kCreateObjectDefault};

    void SetUp() override
    {
        // The resets come first, because a reset after the install would empty the entries just
        // filled in.
        ResetPlayerShellServices();
        ResetPlayerMainWindowState();
        InstallPlayerApplicationServices();
        s_Events.clear();
    }
    void TearDown() override
    {
        // The context holds plain pointers to the fixture's members, so both are withdrawn before
        // those members are destroyed.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        SetApplicationShellServices(ApplicationShellServices());
        ResetPlayerShellServices();
        ResetPlayerMainWindowState();
    }
    void LoadGame(const char* version)
    {
        settings.m_ProductName = "Rocket";
        build.m_Version = version;
        // The version is set before the load step and the objects are published after it, so the
        // entries never see half-filled settings. Calling LoadGame again with another version
        // refills and republishes the same two objects.
        build.AwakeFromLoad(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, &build);
    }
};

TEST_F(PlayerApplicationServicesTest, BeforeTheGameIsLoadedThereAreNoSettings)
{
    PlayerShellServices& s = GetPlayerShellServices();
    // Three answers are possible: -1 without settings, 0 for off and 1 for on.
    EXPECT_EQ(s.getRunInBackground(), -1);
    EXPECT_EQ(s.getProductName(), "");
    EXPECT_FALSE(s.buildSettingsExist());
    EXPECT_FALSE(s.contentNewerThan261f3());
    ASSERT_NE(s.sendMessageToEveryone, nullptr);
}

TEST_F(PlayerApplicationServicesTest, TheEntriesAnswerFromTheLoadedSettings)
{
    struct Case
    {
        // The comparison is strict: 2.6.1f3 itself is not newer. f2 and f4 differ from it only in
        // the last number, while 4.1.3f3 ends in the same f3 and is newer by its leading numbers.
        const char* version;
        bool newer;
    } cases[] = { { "2.6.1f3", false }, { "2.6.1f2", false }, { "2.6.1f4", true }, { "4.1.3f3", true } };
    for (const Case& c : cases)
    {
        LoadGame(c.version);
        PlayerShellServices& s = GetPlayerShellServices();
        EXPECT_EQ(s.contentNewerThan261f3(), c.newer) << c.version;
        EXPECT_TRUE(s.buildSettingsExist());
        EXPECT_EQ(s.getProductName(), "Rocket");
    }
    PlayerShellServices& s = GetPlayerShellServices();
    // LoadGame never touches this switch, so 0 is the value of freshly constructed settings.
    EXPECT_EQ(s.getRunInBackground(), 0);
    s.setRunInBackground(true);
    EXPECT_TRUE(settings.m_RunInBackground);
    EXPECT_EQ(s.getRunInBackground(), 1);
}

TEST_F(PlayerApplicationServicesTest, TurningRunInBackgroundOnResumesAPausedPlayer)
{
    LoadGame("4.1.3f3");
    PlayerShellServices& s = GetPlayerShellServices();
    // Replaces the installed broadcast with a recorder. The flag is part of each entry, so a pause
    // and a resume, which share one message name, can be told apart.
    s.sendMessageToEveryone = [](const MessageIdentifier& message, bool value) {
        s_Events.push_back(std::string(message.messageName) + (value ? " true" : " false"));
    };
    SetPlayerPause(kPlayerPaused);
    ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
    // Entering the paused state broadcasts as well, so the list is emptied to leave only what the
    // resume sends.
    s_Events.clear();
    // What Application.runInBackground = true reaches.
    ASSERT_NE(GetApplicationShellServices().setRunInBackground, nullptr);
    GetApplicationShellServices().setRunInBackground(true);
    EXPECT_TRUE(settings.m_RunInBackground);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_EQ(s_Events, std::vector<std::string>{ "OnApplicationPause false" });
    // Already on: nothing more is sent.
    GetApplicationShellServices().setRunInBackground(true);
    EXPECT_EQ(s_Events.size(), 1u);
}

TEST_F(PlayerApplicationServicesTest, BothDevicesAreAllowedFromTheStart)
{
    EXPECT_TRUE(GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeWebCam | kAuthorizeMicrophone));
}

// A clock the test moves by hand.
double s_PauseClockNow = 0.0;
double PauseTestClock() { return s_PauseClockNow; }
// Returns at once without moving the clock, so a wait requested by the time manager cannot shift
// the expected times.
void PauseTestSleep(double) {}

// A window that deactivates and activates through the window procedure, with a time manager
// on an injected clock.
struct PlayerPauseClockTest : PlayerApplicationServicesTest
{
    TimeManager time{MemLabelId(kMemManagerId), kCreateObjectDefault};
    HWND window = nullptr;

    void SetUp() override
    {
        PlayerApplicationServicesTest::SetUp();
        s_PauseClockNow = 50.0;
        // The clock is injected before ResetTime, so that the manager starts from the 50.0 set
        // above and not from the machine's clock.
        time.SetClock(&PauseTestClock, &PauseTestSleep);
        time.ResetTime();
        SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
        RegisterWindowClass(u"VornaWndClass", &PlayerMainWndProc, 0);
        window = CreateWindowExW(0, u"VornaWndClass", u"", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        SetMainWindow(window);
        SetPlayerRunning(true);
    }
    void TearDown() override
    {
        // The time manager leaves the context before the window closes, so messages sent during
        // its destruction cannot reach it. The base part was set up first and goes last.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        ClosePlayerTestWindow(window);
        PlayerApplicationServicesTest::TearDown();
    }
    // One frame of the loop: the pausing state becomes paused before the frame runs, the real
    // clock moves by realSeconds, the time manager updates; returns the fixed steps it ran.
    int Frame(double realSeconds)
    {
        if (GetPlayerPause() == kPlayerPausing)
            SetPlayerPause(kPlayerPaused);
        s_PauseClockNow += realSeconds;
        time.Update();
        int steps = 0;
        while (time.StepFixedTime())
            ++steps;
        return steps;
    }
};

TEST_F(PlayerPauseClockTest, TheFirstFrameAfterAPauseAdvancesByOneFixedStepTimesTheScale)
{
    // A pause can end by activating the window or by turning the switch on while the window stays
    // inactive. Both ways must leave the clock in the same state, so each is run with every scale.
    enum Resume { kActivate, kRunInBackground };
    for (const Resume resume : {kActivate, kRunInBackground})
    {
        for (const float scale : {1.0f, 2.0f, 0.0f})
        {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (resume == kActivate ? " activate" : " background"));
            ResetPlayerMainWindowState();
            SetMainWindow(window);
            SetPlayerRunning(true);
            LoadGame("4.1.3f3");
            // The background rounds leave this switch on, and with it on the deactivation below
            // would not pause the player.
            settings.m_RunInBackground = false;
            time.SetTimeScale(scale);
            time.ResetTime();
            // Start-up frames, then frames of two fixed steps' worth of real time each.
            Frame(0.5);
            Frame(0.5);
            for (int i = 0; i < 3; ++i)
                Frame(0.04);
            SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
            ASSERT_EQ(GetPlayerPause(), kPlayerPausing);
            const double beforeLastFrame = time.GetCurTime();
            Frame(0.04); // the one frame that still runs while pausing
            ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
            // The real clock moved by 0.04, yet game time gains a single fixed step of 0.02 times
            // the scale: 0.02 at scale 1, 0.04 at scale 2 and nothing at scale 0.
            EXPECT_NEAR(beforeLastFrame + 0.02 * scale, time.GetCurTime(), 1e-6);

            const double atPause = time.GetCurTime();
            const int frames = time.GetFrameCount();
            // Five real seconds pass without an update. None of them may appear in game time after
            // the resume.
            s_PauseClockNow += 5.0;
            if (resume == kActivate)
                SendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
            else
                GetApplicationShellServices().setRunInBackground(true);
            ASSERT_EQ(GetPlayerPause(), kPlayerRunning);
            // Resuming alone neither counts a frame nor moves time; that is left to the next
            // update.
            EXPECT_EQ(frames, time.GetFrameCount());
            EXPECT_EQ(atPause, time.GetCurTime());

            // The real 0.01 is shorter than a fixed step, so an advance of 0.02 times the scale
            // shows that this frame's delta does not come from the real clock.
            const int steps = Frame(0.01);
            EXPECT_NEAR(atPause + 0.02 * scale, time.GetCurTime(), 1e-6);
            EXPECT_NEAR(0.02f * scale, time.GetDeltaTime(), 1e-6);
            // The advance holds as many fixed steps as the scale: 0.04 / 0.02 = 2 at scale 2, and
            // none at scale 0.
            EXPECT_EQ(int(scale), steps);
        }
    }
}

TEST_F(PlayerPauseClockTest, APauseRefusedWithoutBuildSettingsLeavesTheClockRunning)
{
    Frame(0.5);
    Frame(0.5);
    Frame(0.04);
    // LoadGame was not called, so no build settings exist and the deactivation leaves the player
    // running. Frame then finds no pausing state to turn into a pause.
    SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    const double before = time.GetCurTime();
    Frame(5.0);
    // Not paused: the long frame is cut to the maximum timestep, not to one fixed step.
    EXPECT_NEAR(before + time.GetMaximumDeltaTime(), time.GetCurTime(), 1e-6);
}
}
