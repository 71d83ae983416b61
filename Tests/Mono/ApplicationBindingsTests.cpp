// VornaEngine.Application from scripts: the level queries against a build of three levels,
// loading a level that is not in the build, the constants, the player's settings, quitting,
// user authorization as the player starts it, and the script log callback.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/ApplicationShellServices.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kNotInBuild[] = "couldn't be loaded because it has not been added to the build settings.\n"
                           "To add a level to the build settings use the menu File->Build Settings...";

// Replaces a manager of the context for one test and puts the previous one back.
template<class Manager>
class ScopedManager
{
public:
    ScopedManager(int slot, int classID) : m_Slot(slot), m_Previous(GetManagerFromContext(slot))
    {
        manager = static_cast<Manager*>(Object::Produce(classID));
        EXPECT_NE(manager, nullptr) << classID;
        SetManagerPtrInContext(slot, manager);
    }
    ~ScopedManager()
    {
        SetManagerPtrInContext(m_Slot, m_Previous);
        DestroySingleObject(manager);
    }
    Manager* manager;

private:
    int m_Slot;
    Object* m_Previous;
};

class ApplicationBindingsTest : public BindingCallTest
{
protected:
    ApplicationBindingsTest() : BindingCallTest("ApplicationCalls") {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        build.manager->Reset();
        build.manager->m_Levels = { "Assets/Intro.scene", "Assets/Forest.scene", "Assets/Caves/Cave.scene" };
        build.manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        BindingCallTest::TearDown();
    }
    std::string CallString(const char* name, const char* text)
    {
        void* arguments[] = { CreateScriptingString(text) };
        return Call(name, arguments);
    }
    template<class Value>
    MonoObject* InvokeWith(const char* name, Value value)
    {
        void* arguments[] = { &value };
        return Invoke(name, arguments);
    }
    template<class Value>
    std::string CallWith(const char* name, Value value)
    {
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(InvokeWith(name, value))).c_str();
    }

    ScopedManager<BuildSettings> build{ ManagerContext::kBuildSettings, CLASS_BuildSettings };
};

TEST_F(ApplicationBindingsTest, OnlyIndicesOfTheBuildAreStreamedAndEveryNameIsFullyPresent)
{
    // Indices -1, 3 (the count) and 2, then the name: progress, then whether it can be loaded.
    EXPECT_EQ(CallString("Levels", "forest"), "0 0 1 1 False False True True");
    EXPECT_EQ(CallString("Levels", "Nowhere"), "0 0 1 1 False False True False");
}

TEST_F(ApplicationBindingsTest, LoadingALevelWhoseFileIsNotInTheBuildLogsAndGivesNoOperation)
{
    // The data folder holds no level files: "Forest" is listed (level0), "Nowhere" is not.
    struct Case
    {
        const char* method;
        const char* name;
        int index;
        const char* logged;
    } cases[] = {
        { "LoadByName", "Forest", 0, "Level 'Forest' (1) " },
        { "LoadByName", "Nowhere", 0, "Level 'Nowhere' (-1) " },
        { "LoadByIndex", nullptr, 2, "Level '' (2) " },
        { "LoadByIndex", nullptr, 7, "Level '' (7) " },
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        const std::string result = c.name != nullptr ? CallString(c.method, c.name) : CallWith(c.method, c.index);
        EXPECT_EQ(result, "null") << c.logged;
        EXPECT_TRUE(capture.Contains((std::string(c.logged) + kNotInBuild).c_str())) << capture.Text();
    }
    EXPECT_FALSE(GetPreloadManager().IsLoading());
}

TEST_F(ApplicationBindingsTest, ConstantsOfThisPlayer)
{
    // 4.1.3f3 packed: 0x0 4 | 1 | 3 | f -> 8 | 0 0 3.
    EXPECT_EQ(Call("Constants", nullptr),
              "4.1.3f3 WindowsPlayer False False ReachableViaLocalAreaNetwork False [] [] [] 0 " +
                  std::to_string(0x04138003));
    ScopedManager<PlayerSettings> settings(ManagerContext::kPlayerSettings, CLASS_PlayerSettings);
    settings.manager->m_SrcValue = "source";
    settings.manager->m_AbsoluteURL = "file:///game";
    EXPECT_NE(Call("Constants", nullptr).find("[] [source] [file:///game]"), std::string::npos);
}

TEST_F(ApplicationBindingsTest, TheStreamingAssetsFolderSitsInTheDataFolder)
{
    SetDataPathCallbacks([] { return EngineString("/games/Test_Data"); }, nullptr);
    EXPECT_EQ(Call("Folders", nullptr), "/games/Test_Data|/games/Test_Data/StreamingAssets");
    SetDataPathCallbacks(nullptr, nullptr);
}

TEST_F(ApplicationBindingsTest, FrameRateIsStoredAsGivenAndLoadingPriorityOnlyAsAThreadPriority)
{
    const int frameRate = GetApplicationTargetFrameRate();
    for (int value : { -7, 0, 60 })
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(InvokeWith("TargetFrameRate", value))), value);
    SetApplicationTargetFrameRate(frameRate);

    EXPECT_EQ(CallWith("LoadingPriority", 4), "High");
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), kHighPriority);
    EXPECT_EQ(CallWith("LoadingPriority", 0), "Low");
    EXPECT_EQ(CallWith("LoadingPriority", 3), "Low");
    EXPECT_EQ(CallWith("LoadingPriority", -1), "Low");
}

bool s_ShellRunInBackground = false;
int s_ShellCalls = 0;

TEST_F(ApplicationBindingsTest, RunInBackgroundNeedsPlayerSettingsAndGoesThroughTheShell)
{
    EXPECT_EQ(CallWith("RunInBackground", true), "False");
    ScopedManager<PlayerSettings> settings(ManagerContext::kPlayerSettings, CLASS_PlayerSettings);
    // Without the shell the flag alone is stored.
    EXPECT_EQ(CallWith("RunInBackground", true), "True");
    EXPECT_EQ(CallWith("RunInBackground", false), "False");
    // A reproduction log needs every frame.
    PlayerLoopReproductionServices previous = GetPlayerLoopServices().reproduction;
    PlayerLoopReproductionServices reproduction;
    reproduction.isActive = [] { return true; };
    SetPlayerLoopServices(reproduction);
    EXPECT_EQ(CallWith("RunInBackground", false), "True");
    SetPlayerLoopServices(previous);

    ApplicationShellServices shell;
    shell.setRunInBackground = [](bool value) {
        ++s_ShellCalls;
        s_ShellRunInBackground = value;
    };
    SetApplicationShellServices(shell);
    s_ShellCalls = 0;
    EXPECT_EQ(CallWith("RunInBackground", true), "False");
    EXPECT_EQ(s_ShellCalls, 1);
    EXPECT_TRUE(s_ShellRunInBackground);
    SetApplicationShellServices(ApplicationShellServices());
}

TEST_F(ApplicationBindingsTest, QuitSetsTheInputManagersFlagAndCancelQuitClearsIt)
{
    // Without an input manager nothing could quit: both calls return.
    Call("Quit", nullptr);
    Call("CancelQuit", nullptr);
    ScopedManager<InputManager> input(ManagerContext::kInputManager, CLASS_InputManager);
    Call("Quit", nullptr);
    EXPECT_TRUE(GetInputManager().GetShouldQuit());
    Call("CancelQuit", nullptr);
    EXPECT_FALSE(GetInputManager().GetShouldQuit());
}

TEST_F(ApplicationBindingsTest, ThePlayerAllowsBothDevicesFromTheStart)
{
    // As the player's start-up leaves the manager.
    GetUserAuthorizationManager().Authorize(kAuthorizeWebCam | kAuthorizeMicrophone);
    EXPECT_EQ(Call("Authorized", nullptr), "True True True True True 0");
    // A script's reply is refused and changes nothing.
    LogCapture capture;
    EXPECT_EQ(*static_cast<mono_byte*>(mono_object_unbox(InvokeWith("Reply", mono_byte(1)))), 1);
    EXPECT_TRUE(capture.Contains("ReplyToUserAuthorizationRequest ignored: only the user authorization dialog answers "
                                 "a request."))
        << capture.Text();
    EXPECT_EQ(GetUserAuthorizationManager().GetRequestedMode(), 0u);
}

TEST_F(ApplicationBindingsTest, ExternalCallsAreLoggedAsText)
{
    LogCapture capture;
    Call("ExternalCall", nullptr);
    EXPECT_TRUE(capture.Contains("External Call: Greet(\"it's \\\"here\\\"\",3);")) << capture.Text();
}

TEST_F(ApplicationBindingsTest, DontDestroyOnLoadKeepsLiveObjectsAndIgnoresNullAndDeadOnes)
{
    Vorna::GameObject* kept = world.MakeGameObject("Kept");
    const size_t before = GetKeepList().size();
    Invoke("KeepAlive", std::vector<void*>{ Wrap(kept) }.data());
    ASSERT_EQ(GetKeepList().size(), before + 1);
    EXPECT_EQ(GetKeepList().back(), kept->GetInstanceID());
    Invoke("KeepAlive", std::vector<void*>{ nullptr }.data());
    Invoke("KeepAlive", std::vector<void*>{ DeadWrapper("Gone") }.data());
    EXPECT_EQ(GetKeepList().size(), before + 1);
}

TEST_F(ApplicationBindingsTest, TheCrashEntryReturnsForUnknownModesAndLogsTheFatalError)
{
    LogCapture capture;
    CallWith("Suicide", 3);
    EXPECT_EQ(capture.Text(), "");
    CallWith("Suicide", 1);
    EXPECT_TRUE(capture.Contains("Intentionally caused fatal error")) << capture.Text();
}

// ---------------------------------------------------------------- the log callback

class LogCallbackTest : public BindingCallTest
{
protected:
    LogCallbackTest() : BindingCallTest("LogCallbackCalls") {}
    // The player's hook: script entries of the main thread carry their managed stack trace.
    void SetUp() override
    {
        BindingCallTest::SetUp();
        SetLogPreprocessHook(StackTraceLogHook);
    }
    void TearDown() override
    {
        Call("Unregister", nullptr);
        Entries();
        BindingCallTest::TearDown();
    }
    void Register(bool threaded)
    {
        mono_byte flag = threaded;
        void* arguments[] = { &flag };
        Invoke("Register", arguments);
    }
    std::string Entries() { return Call("Entries", nullptr); }
    static void LogOnANativeThread()
    {
        std::thread thread([] { DebugStringToFile("native", 0, __FILE__, __LINE__, kScriptingWarning); });
        thread.join();
    }
    void LogOnAManagedThread()
    {
        void* arguments[] = { CreateScriptingString("managed") };
        Invoke("LogOnAnotherThread", arguments);
    }
};

TEST_F(LogCallbackTest, TheHandlerGetsMessageStackTraceAndKindAndNotWhatItLogsItself)
{
    Register(false);
    LogCapture capture;
    Invoke("LogKinds", nullptr);
    EXPECT_EQ(Entries(), "log|trace|Log;warning|trace|Warning;error|trace|Error;nested|trace|Log;"
                         "InvalidOperationException: thrown|trace|Exception");
    // The entry logged inside the handler was dropped.
    EXPECT_FALSE(capture.Contains("logged inside the handler")) << capture.Text();
    Call("Unregister", nullptr);
    Invoke("LogKinds", nullptr);
    EXPECT_EQ(Entries(), "");
}

TEST_F(LogCallbackTest, EntriesOfOtherThreadsArriveOnlyWhenRegisteredThreaded)
{
    Register(false);
    LogOnAManagedThread();
    LogOnANativeThread();
    EXPECT_EQ(Entries(), "");
    Register(true);
    LogOnAManagedThread();
    LogOnANativeThread();
    // Stack traces are taken on the main thread only.
    EXPECT_EQ(Entries(), "managed|[]|Warning;native|[]|Warning");
}

TEST_F(LogCallbackTest, AThreadThatCannotJoinTheRuntimeSkipsTheCallback)
{
    Register(true);
    // Every entry of the runtime's thread table is taken by threads that wait.
    MonoDomain* domain = mono_domain_get();
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < kMaxScriptingThreads; ++i)
        holders.emplace_back([&] {
            const bool attached = ScriptingThreadEnter(domain) != 0;
            std::unique_lock<std::mutex> guard(lock);
            entered += attached ? 1 : 100;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
            guard.unlock();
            if (attached)
                ScriptingThreadLeave();
        });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return entered >= kMaxScriptingThreads; });
    }
    EXPECT_EQ(entered, kMaxScriptingThreads);
    LogOnANativeThread();
    EXPECT_EQ(Entries(), "");
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    // With a free entry the next native entry arrives again.
    LogOnANativeThread();
    EXPECT_EQ(Entries(), "native|[]|Warning");
}
}
