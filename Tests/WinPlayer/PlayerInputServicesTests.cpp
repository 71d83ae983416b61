// The input layer installed in the shell's services: key messages through the main window's
// procedure reach the input manager, the loop polls the backend each turn, and the input
// manager's quit flag (what Application.Quit sets) ends the message loop.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/WinPlayer/PlayerInputServices.h"
#include "PlayerWindowHelpers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/InputManager.h"

namespace
{
InputManager* s_Input = nullptr;
std::vector<std::string> s_Events;
int s_Frames = 0;

struct PlayerInputFixture : testing::Test
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    HWND window = nullptr;

    void SetUp() override
    {
        s_Input = &input;
        s_Events.clear();
        s_Frames = 0;
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        ResetPlayerMainWindowState();
        ResetPlayerShellServices();
        InstallPlayerInputServices();
        PlayerShellServices& s = GetPlayerShellServices();
        s.getRunInBackground = [] { return 1; };
        s.buildSettingsExist = [] { return true; };
        s.sendMessageToEveryone = [](const MessageIdentifier& message, bool) { s_Events.push_back(message.messageName); };
        s.shutdownEngine = [](bool) {
            s_Events.push_back("shutdown");
            InputShutdown();
        };
        RegisterWindowClass(u"VornaWndClass", &PlayerMainWndProc, 0);
        window = CreateWindowExW(0, u"VornaWndClass", u"", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        SetMainWindow(window);
        SetPlayerRunning(true);
        s.startInput(window);
        s.activateInput();
    }
    void TearDown() override
    {
        InputShutdown();
        ClosePlayerTestWindow(window);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        s_Input = nullptr;
    }
};
}

TEST_F(PlayerInputFixture, KeysReachTheInputManagerAndTheQuitFlagEndsTheLoop)
{
    EXPECT_TRUE(IsInputInitialized());
    PlayerShellServices& s = GetPlayerShellServices();
    s.playerLoop = [](bool, bool) {
        ++s_Frames;
        if (s_Frames == 1)
        {
            // The key posted before the loop was polled in before this frame.
            s_Events.push_back(s_Input->GetKeyDown(306) ? "left ctrl down" : "no key");
            s_Input->InputEndFrame();
        }
        if (s_Frames == 2)
            s_Input->SetShouldQuit(true); // the script's Application.Quit
    };
    PostMessage(window, WM_KEYDOWN, VK_CONTROL, 1);
    EXPECT_EQ(0, RunMainMessageLoop());
    EXPECT_EQ(2, s_Frames);
    const std::vector<std::string> expected = {"left ctrl down", "OnApplicationQuit", "shutdown"};
    EXPECT_EQ(expected, s_Events);
    EXPECT_FALSE(IsInputInitialized()) << "the engine's shutdown stopped input";
}

TEST_F(PlayerInputFixture, QuitFlagIsTheInputManagers)
{
    PlayerShellServices& s = GetPlayerShellServices();
    EXPECT_FALSE(s.getQuitFlag());
    s.setQuitFlag(true);
    EXPECT_TRUE(input.GetShouldQuit());
    input.SetShouldQuit(false); // the script's CancelQuit
    EXPECT_FALSE(s.getQuitFlag());
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    EXPECT_FALSE(s.getQuitFlag());
    s.setQuitFlag(true); // no manager: nothing to set
    SetManagerPtrInContext(ManagerContext::kInputManager, &input);
    EXPECT_FALSE(s.getQuitFlag());

    // The wheel message is the input layer's: the procedure answers it there.
    bool handled = false;
    s.processInputMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, handled);
    EXPECT_TRUE(handled);
}
