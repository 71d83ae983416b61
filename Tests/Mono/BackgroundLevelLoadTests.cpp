// Levels of scripts loaded by the background loader. A script's field initializer calling a
// guarded binding: the constructor runs on the loading thread, where the binding refuses with the
// main-thread text and its exception; the level's behaviour still loads. A script whose class is
// missing gets on the loading thread the empty cache the main thread gives it. A level of 300
// behaviours of 20 classes (their script caches built on the loading thread) while 50 behaviours
// on the main thread send messages and invoke every frame: every loaded behaviour gets Awake,
// Start and its messages, and nothing is logged.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Mono/CoroutineTestSupport.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
const char* const kLevel = R"(
file sharedassets5.assets
object 1 MonoScript script
set m_ClassName "GuardedInitializer"
set m_Namespace "VornaTests"
set m_AssemblyName "VornaTests.dll"
awake
file level4
object 3 MonoBehaviour guardedScript
ref m_Script script
set m_Enabled true
)";

const char kGuardText[] =
    "NameLength  can only be called from the main thread.\n"
    "Constructors and field initializers will be executed from the loading thread when loading a scene.\n"
    "Don't use this function in the constructor or field initializers, instead move initialization code to the "
    "Awake or Start function.";

// sharedassets6.assets: the 20 scripts; level5: 300 game objects, each with a Transform and a
// behaviour of script i % 20.
std::string ManyBehavioursLevel()
{
    std::string text = "file sharedassets6.assets\n";
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = (i < 10 ? "Loaded0" : "Loaded") + std::to_string(i);
        text += "object " + std::to_string(i + 1) + " MonoScript script" + std::to_string(i) + "\nset m_ClassName \"" +
                name + "\"\nset m_Namespace \"VornaTests\"\nset m_AssemblyName \"VornaTests.dll\"\nawake\n";
    }
    text += "file level5\n";
    for (int i = 0; i < 300; ++i)
    {
        const std::string n = std::to_string(i), id = std::to_string(3 * i + 1);
        text += "object " + id + " GameObject go" + n + "\nset m_IsActive true\ncomponent transform" + n +
                "\ncomponent behaviour" + n + "\n";
        text += "object " + std::to_string(3 * i + 2) + " Transform transform" + n + "\nref m_GameObject go" + n + "\n";
        text += "object " + std::to_string(3 * i + 3) + " MonoBehaviour behaviour" + n + "\nref m_Script script" +
                std::to_string(i % 20) + "\nref m_GameObject go" + n + "\nset m_Enabled true\n";
    }
    return text;
}

void* AttachLoadingThread(void* domain) { return reinterpret_cast<void*>(ScriptingThreadEnter(static_cast<MonoDomain*>(domain))); }
void DetachLoadingThread(void*) { ScriptingThreadLeave(); }

void InstallLoadingThreadServices()
{
    PreloadThreadServices thread;
    thread.getCurrentDomain = []() -> void* { return mono_domain_get(); };
    thread.attachThread = &AttachLoadingThread;
    thread.detachThread = &DetachLoadingThread;
    SetPreloadThreadServices(thread);
}

// The instance IDs of every game object, inactive ones too.
std::set<int> GameObjectIDs()
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(CLASS_GameObject, &gameObjects, true);
    std::set<int> ids;
    for (Object* object : gameObjects)
        ids.insert(object->GetInstanceID());
    return ids;
}

// Writes the description into the world's folder and loads its level additively through the
// background loader with the loading thread attached to the runtime; false when it cannot be
// written or the load does not end.
bool LoadLevelInTheBackground(const ScriptWorld& world, const std::string& description, const char* level,
                              const char* assets, int index)
{
    DataFolderBuilder builder;
    std::string error;
    if (!builder.Parse(description, error) || !builder.Build(world.folder, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    InstallLoadingThreadServices();
    PreloadManagerOperation* operation =
        PreloadManagerOperation::LoadLevel(level, assets, index, PreloadManagerOperation::kLoadLevelAdditive, false);
    PollUntil([operation] { return operation->IsDone(); },
              [] {
                  GetPreloadManager().UpdatePreloading();
                  Thread::Sleep(0.001);
              });
    const bool done = operation->IsDone();
    operation->Release();
    ReleasePreloadManager();
    SetPreloadThreadServices(PreloadThreadServices());
    return done;
}

// A loaded behaviour whose script names the class; null when there is none.
MonoBehaviour* LoadedBehaviourOf(const char* className)
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(CLASS_MonoBehaviour, &behaviours, true);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        const MonoScript* script = behaviour->GetScript();
        if (script != nullptr && script->GetScriptClassName() == className)
            return behaviour;
    }
    return nullptr;
}

class BackgroundLevelLoadFrames : public FrameClockTest
{
};
}

TEST(BackgroundLevelLoad, AGuardedBindingInAFieldInitializerIsRefusedOnTheLoadingThread)
{
    ScriptWorld world;
    PlayerPersistentManager* ownManager = GetPersistentManagerPtr() == nullptr ? new PlayerPersistentManager(2) : nullptr;
    std::vector<Object*> behaviours;
    const int before = Object::FindObjectsOfType(CLASS_MonoBehaviour, &behaviours);
    LogCapture log;
    ASSERT_TRUE(LoadLevelInTheBackground(world, kLevel, "level4", "sharedassets5.assets", 5));

    EXPECT_TRUE(log.Contains(kGuardText)) << log.Text();
    EXPECT_TRUE(log.Contains("ArgumentException")) << log.Text();
    behaviours.clear();
    ASSERT_EQ(Object::FindObjectsOfType(CLASS_MonoBehaviour, &behaviours, true), before + 1) << "the level loads";
    MonoBehaviour* loaded = LoadedBehaviourOf("GuardedInitializer");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetInstance(), nullptr);
    DestroySingleObject(loaded);
    ScriptWorld::UnloadFiles({"level4", "sharedassets5.assets"});
    delete ownManager;
}

TEST(BackgroundLevelLoad, AScriptWhoseClassIsMissingGetsTheMainThreadsEmptyCacheOnTheLoadingThread)
{
    ScriptWorld world;
    PlayerPersistentManager* ownManager = GetPersistentManagerPtr() == nullptr ? new PlayerPersistentManager(2) : nullptr;
    const char* const level = R"(
file sharedassets7.assets
object 1 MonoScript script
set m_ClassName "NoSuchLoadedClass"
set m_Namespace "VornaTests"
set m_AssemblyName "VornaTests.dll"
awake
file level6
object 3 MonoBehaviour missingScript
ref m_Script script
set m_Enabled true
)";
    LogCapture log;  // the behaviour reports its missing class
    ASSERT_TRUE(LoadLevelInTheBackground(world, level, "level6", "sharedassets7.assets", 7));
    MonoBehaviour* loaded = LoadedBehaviourOf("NoSuchLoadedClass");
    ASSERT_NE(loaded, nullptr);
    const MonoScriptCache* onLoader = loaded->GetScript()->GetScriptCache();
    const MonoScriptCache* onMain = world.MakeScript("NoSuchLoadedClass")->GetScriptCache();
    ASSERT_NE(onLoader, nullptr);
    ASSERT_NE(onMain, nullptr);
    for (const MonoScriptCache* cache : {onLoader, onMain})
    {
        EXPECT_EQ(nullptr, cache->klass);
        EXPECT_EQ(kScriptTypeClassNotFound, cache->scriptType);
        EXPECT_TRUE(cache->methodNames.empty());
        EXPECT_TRUE(cache->methods.empty());
    }
    DestroySingleObject(loaded);
    ScriptWorld::UnloadFiles({"level6", "sharedassets7.assets"});
    delete ownManager;
}

TEST_F(BackgroundLevelLoadFrames, ScriptsLoadedInTheBackgroundWhileMessagesAndInvokesRunGetTheirCalls)
{
    PlayerPersistentManager* ownManager = GetPersistentManagerPtr() == nullptr ? new PlayerPersistentManager(2) : nullptr;
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(ManyBehavioursLevel(), error)) << error;
    ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    InstallLoadingThreadServices();
    MonoScript* senderScript = world.MakeScript("LoadSender");
    std::vector<MonoBehaviour*> senders;
    for (int i = 0; i < 50; ++i)
        senders.push_back(world.AddBehaviour(*world.MakeGameObject("sender"), senderScript));
    senders.front()->CallMethodByName("ResetCounts");
    const std::set<int> before = GameObjectIDs();

    LogCapture log;
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
        "level5", "sharedassets6.assets", 6, PreloadManagerOperation::kLoadLevelAdditive, false);
    int frames = 0;
    for (; frames < 200; ++frames)
    {
        Frame();
        GetPreloadManager().UpdatePreloading();
    }
    // A slow machine may still be loading: the senders go on until the level is in and its
    // behaviours have had the frames their Start and invoke take.
    int framesAfterLoad = 0;
    PollUntil([&] { return operation->IsDone() && framesAfterLoad >= 3; },
              [&] {
                  Frame();
                  GetPreloadManager().UpdatePreloading();
                  ++frames;
                  framesAfterLoad += operation->IsDone();
              });
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    ReleasePreloadManager();
    SetPreloadThreadServices(PreloadThreadServices());

    ScriptLog().clear();
    senders.front()->CallMethodByName("Report");
    // Each sender sends and invokes once a frame; the senders started in the first frame.
    const std::string expected = "awakes 300 starts 300 complete 300 sent " + std::to_string(50 * frames) +
                                 " invoked " + std::to_string(50 * frames);
    EXPECT_EQ(std::vector<std::string>{expected}, ScriptLog());
    EXPECT_EQ("", log.Text());
    // The level's game objects are scene objects now: the world destroys them with its own.
    int loadedGameObjects = 0;
    for (int id : GameObjectIDs())
        if (before.count(id) == 0)
        {
            world.objects.push_back(id);
            ++loadedGameObjects;
        }
    EXPECT_EQ(300, loadedGameObjects);
    ScriptWorld::UnloadFiles({"level5", "sharedassets6.assets"});
    delete ownManager;
}
