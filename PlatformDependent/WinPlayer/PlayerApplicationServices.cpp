/*
 * Adapts the loaded game's managers to the plain function pointers that the shell and the
 * Application script calls use. Each adapter fetches its manager again on every call and has an
 * answer for a missing one, so the pointers can be installed before any game data is loaded.
 */
#include "PlatformDependent/WinPlayer/PlayerApplicationServices.h"

#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
// Three answers: -1 without player settings, otherwise 1 or 0 for the flag, so a caller can tell
// "off" from "not loaded yet".
int PlayerSettingsRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr ? -1 : settings->m_RunInBackground ? 1 : 0;
}

// Without player settings the value is dropped, not kept for later.
void StorePlayerSettingsRunInBackground(bool value)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->m_RunInBackground = value;
}

EngineString PlayerSettingsProductName()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->m_ProductName : EngineString();
}

bool BuildSettingsLoaded() { return GetBuildSettingsPtr() != nullptr; }

bool ContentNewerThan261f3()
{
    // The comparison is strict: content from 2.6.1f3 itself gives false, as does a game without
    // build settings.
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->m_NumericVersion > VersionStringToNumber("2.6.1f3");
}

// The first frame after a pause advances by one fixed step times the time scale, not by the
// time the player spent paused.
void SetTimeManagerPause(bool paused)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(paused);
}

void SendBoolToEveryone(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetBool(value);
    SendMessageToEveryone(message, data);
}
}

void InstallPlayerApplicationServices()
{
    // This struct is changed in place through the reference, so members set by other installers,
    // such as the cursor message handler, stay.
    PlayerShellServices& services = GetPlayerShellServices();
    services.getRunInBackground = &PlayerSettingsRunInBackground;
    services.setRunInBackground = &StorePlayerSettingsRunInBackground;
    services.getProductName = &PlayerSettingsProductName;
    services.buildSettingsExist = &BuildSettingsLoaded;
    services.contentNewerThan261f3 = &ContentNewerThan261f3;
    services.sendMessageToEveryone = &SendBoolToEveryone;
    services.setTimePause = &SetTimeManagerPause;

    ApplicationShellServices application;
    // Scripts get the shell's SetPlayerRunInBackground, not the plain store above, because
    // switching the flag on must also resume a paused player.
    application.setRunInBackground = &SetPlayerRunInBackground;
    application.queueScreenshot = &QueueScreenshot;
    SetApplicationShellServices(application);

    GetUserAuthorizationManager().Authorize(kAuthorizeWebCam | kAuthorizeMicrophone);
}
