// The bodies of VornaEngine.Application's internal calls: thin forwards to the quit flag,
// the level queries and the background loader, the player's folders and settings, the
// script log callback and the user-authorization manager.
#include "VornaEngineApplicationBindings.gen.h"

#include <cstdlib>
#include <cstring>
#include "Platform/Win32/Shell.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/SystemInfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptLogCallback.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
const char kEngineVersion[] = "4.1.3f3";
enum
{
    kWindowsPlayerPlatform = 2,
    kReachableViaLocalAreaNetwork = 2,
};

// A new managed AsyncOperation that owns the operation's reference given to it.
MonoObject* WrapOperation(AsyncOperation* operation)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().asyncOperation);
    if (handle == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    ScriptingObjectNativePtr(handle) = operation;
    return handle;
}

bool IsLevelIndex(int index) { return index >= 0 && index < GetLevelCount(); }

// The level's file as the loader opens it exists (a streamed level is known in memory).
bool LevelFileExists(const EngineString& path)
{
    if (path.compare(0, 12, "BuildPlayer-") == 0)
        return true;
    const PersistentManager* persistent = GetPersistentManagerPtr();
    return IsFileCreated(persistent != nullptr ? persistent->RemapToAbsolutePath(path) : path);
}

// True when the managed caller is the engine's own authorization dialog (a game's class of the
// same name lives in another image).
bool CalledFromAuthorizationDialog()
{
    MonoMethod* caller = mono_method_get_last_managed();
    const MonoManager* manager = GetMonoManagerPtr();
    if (caller == nullptr || manager == nullptr)
        return false;
    MonoClass* klass = mono_method_get_class(caller);
    return klass != nullptr && mono_class_get_image(klass) == manager->GetAssemblyImage(MonoManager::kEngineAssembly) &&
           std::strcmp(mono_class_get_name(klass), "UserAuthorizationDialog") == 0 &&
           std::strcmp(mono_class_get_namespace(klass), "VornaEngine") == 0;
}

EngineString PlayerSettingsString(EngineString PlayerSettings::*field)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->*field : EngineString();
}
}

// Without an input manager there is no message loop that could quit.
void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(false);
}

// A test entry for the crash handler: 0 writes through a null pointer, 1 logs a fatal error,
// 2 aborts; any other mode does nothing.
void Application_CommitSuicide(int32_t mode)
{
    if (mode == 0)
    {
        LogPrintf("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        volatile int* volatile nowhere = nullptr;
        *nowhere = 0;
    }
    else if (mode == 1)
        FatalErrorString("Intentionally caused fatal error");
    else if (mode == 2)
        std::abort();
}

int32_t Application_get_loadedLevel() { return GetLoadedLevel(); }
EngineString Application_get_loadedLevelName() { return GetLoadedLevelName(); }
mono_byte Application_get_isLoadingLevel() { return IsLoadingLevel(); }
int32_t Application_get_levelCount() { return GetLevelCount(); }

// Null, with the build-settings text logged, for a level that is not listed or whose file
// is not in the build; otherwise the queued load.
MonoObject* Application_LoadLevelAsync(ICallString levelName, int32_t index, mono_byte additive,
                                       mono_byte mustCompleteNextFrame)
{
    const EngineString name = levelName.AsUTF8();
    EngineString path, sharedAssetsPath;
    int levelIndex = -1;
    if (!GetLevelPathAndIndex(name, index, path, sharedAssetsPath, levelIndex))
        return nullptr;
    if (!LevelFileExists(path))
    {
        ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                           "To add a level to the build settings use the menu File->Build Settings...",
                           name.c_str(), levelIndex));
        return nullptr;
    }
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
        path, sharedAssetsPath, levelIndex,
        additive ? PreloadManagerOperation::kLoadLevelAdditive : PreloadManagerOperation::kLoadLevelSingle,
        mustCompleteNextFrame != 0);
    return WrapOperation(operation);
}

// Every level of the build is present in full.
float Application_GetStreamProgressForLevel(int32_t levelIndex) { return IsLevelIndex(levelIndex) ? 1.0f : 0.0f; }
float Application_GetStreamProgressForLevelByName(ICallString) { return 1.0f; }
mono_byte Application_CanStreamedLevelBeLoaded(int32_t levelIndex) { return IsLevelIndex(levelIndex); }

mono_byte Application_CanStreamedLevelBeLoadedByName(ICallString levelName)
{
    const EngineString name = levelName.AsUTF8();
    const BuildSettings* settings = GetBuildSettingsPtr();
    return (settings != nullptr && settings->GetLevelIndex(name) != -1) || CanStreamedLevelBeLoaded(name);
}

int32_t Application_get_streamedBytes() { return 0; }

void Application_DontDestroyOnLoad(Object* target)
{
    if (target != nullptr)
        AddToKeepList(*target);
}

EngineString Application_get_dataPath() { return GetAppDataPath(); }
EngineString Application_get_streamingAssetsPath() { return GetStreamingAssetsPath(); }
EngineString Application_get_persistentDataPath() { return GetPersistentDataPath(); }
EngineString Application_get_temporaryCachePath() { return GetTemporaryCachePath(); }

EngineString Application_get_vornaVersion() { return kEngineVersion; }

int32_t Application_GetBuildVornaVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->m_NumericVersion : 0;
}

int32_t Application_GetNumericVornaVersion(ICallString version)
{
    return VersionStringToNumber(version.AsUTF8().c_str());
}

int32_t Application_get_platform() { return kWindowsPlayerPlatform; }
mono_byte Application_get_isPlaying() { return IsWorldPlaying(); }
mono_byte Application_get_isEditor() { return false; }
mono_byte Application_get_isTabhost() { return false; }
int32_t Application_get_systemLanguage() { return GetSystemLanguage(); }
// No network test is made.
int32_t Application_get_internetReachability() { return kReachableViaLocalAreaNetwork; }
EngineString Application_get_srcValue() { return PlayerSettingsString(&PlayerSettings::m_SrcValue); }
EngineString Application_get_absoluteURL() { return PlayerSettingsString(&PlayerSettings::m_AbsoluteURL); }
mono_byte Application_get_webSecurityEnabled() { return false; }
EngineString Application_get_webSecurityHostUrl() { return EngineString(); }

// There is no host page to call.
void Application_Internal_ExternalCall(ICallString script)
{
    LogString(Format("External Call: %s", script.AsUTF8().c_str()));
}

// A reproduction log, recorded or played back, needs every frame.
mono_byte Application_get_runInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    const PlayerLoopReproductionServices& reproduction = GetPlayerLoopServices().reproduction;
    return settings->m_RunInBackground || (reproduction.isActive != nullptr && reproduction.isActive());
}

void Application_set_runInBackground(mono_byte value)
{
    if (GetApplicationShellServices().setRunInBackground != nullptr)
    {
        GetApplicationShellServices().setRunInBackground(value != 0);
        return;
    }
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->m_RunInBackground = value != 0;
}

int32_t Application_get_targetFrameRate() { return GetApplicationTargetFrameRate(); }
void Application_set_targetFrameRate(int32_t value) { SetApplicationTargetFrameRate(value); }

int32_t Application_get_backgroundLoadingPriority() { return GetPreloadManager().GetThreadPriority(); }

// Values outside the thread priorities are ignored.
void Application_set_backgroundLoadingPriority(int32_t value)
{
    if (value == kLowPriority || value == kBelowNormalPriority || value == kNormalPriority || value == kHighPriority)
        GetPreloadManager().SetThreadPriority(ThreadPriority(value));
}

void Application_CaptureScreenshot(ICallString filename, int32_t superSize)
{
    if (GetApplicationShellServices().queueScreenshot != nullptr)
        GetApplicationShellServices().queueScreenshot(filename.AsUTF8(), superSize);
}

// The URL is the desktop opener's only argument, never part of a command line.
void Application_OpenURL(ICallString url)
{
    const EngineString text = url.AsUTF8();
    WideString wideURL;
    ConvertUTF8ToWideString(text.c_str(), int(text.size()), wideURL);
    ShellExecuteW(nullptr, u"open", wideURL.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Application_SetLogCallbackDefined(mono_byte defined, mono_byte threaded)
{
    SetScriptLogCallbackDefined(defined != 0, threaded != 0);
}

MonoObject* Application_RequestUserAuthorization(int32_t mode)
{
    return WrapOperation(GetUserAuthorizationManager().RequestUserAuthorization(uint32_t(mode)));
}

mono_byte Application_HasUserAuthorization(int32_t mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(uint32_t(mode));
}

// Only the user answers: a reply is taken from the engine's dialog while a request is
// outstanding; any other is reported and ignored, so no script can allow itself a device.
void Application_ReplyToUserAuthorizationRequest(mono_byte reply, mono_byte)
{
    if (!CalledFromAuthorizationDialog())
        ErrorString("ReplyToUserAuthorizationRequest ignored: only the user authorization dialog answers a request.");
    else if (!GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0))
        ErrorString("ReplyToUserAuthorizationRequest ignored: no RequestUserAuthorization is pending.");
}

int32_t Application_GetUserAuthorizationRequestMode_Internal()
{
    return int32_t(GetUserAuthorizationManager().GetRequestedMode());
}
