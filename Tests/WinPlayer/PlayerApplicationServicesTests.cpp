// The shell's entries that read the loaded game, and the run-in-background switch that the
// Application script call reaches: a paused player resumes when it is turned on.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/WinPlayer/PlayerApplicationServices.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
std::vector<std::string> s_Events;

struct PlayerApplicationServicesTest : testing::Test
{
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    BuildSettings build{MemLabelId(kMemManagerId), kCreateObjectDefault};

    void SetUp() override
    {
        ResetPlayerShellServices();
        ResetPlayerMainWindowState();
        InstallPlayerApplicationServices();
        s_Events.clear();
    }
    void TearDown() override
    {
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
        build.AwakeFromLoad(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, &build);
    }
};

TEST_F(PlayerApplicationServicesTest, BeforeTheGameIsLoadedThereAreNoSettings)
{
    PlayerShellServices& s = GetPlayerShellServices();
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
    EXPECT_EQ(s.getRunInBackground(), 0);
    s.setRunInBackground(true);
    EXPECT_TRUE(settings.m_RunInBackground);
    EXPECT_EQ(s.getRunInBackground(), 1);
}

TEST_F(PlayerApplicationServicesTest, TurningRunInBackgroundOnResumesAPausedPlayer)
{
    LoadGame("4.1.3f3");
    PlayerShellServices& s = GetPlayerShellServices();
    s.sendMessageToEveryone = [](const MessageIdentifier& message, bool value) {
        s_Events.push_back(std::string(message.messageName) + (value ? " true" : " false"));
    };
    SetPlayerPause(kPlayerPaused);
    ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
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
}
