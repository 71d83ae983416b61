// A level whose script's field initializer calls a guarded binding, loaded by the background
// loader: the constructor runs on the loading thread, where the binding refuses with the
// main-thread text and its exception; the level's behaviour still loads.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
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

void* AttachLoadingThread(void* domain) { return reinterpret_cast<void*>(ScriptingThreadEnter(static_cast<MonoDomain*>(domain))); }
void DetachLoadingThread(void*) { ScriptingThreadLeave(); }
}

TEST(BackgroundLevelLoad, AGuardedBindingInAFieldInitializerIsRefusedOnTheLoadingThread)
{
    ScriptWorld world;
    PlayerPersistentManager* ownManager = GetPersistentManagerPtr() == nullptr ? new PlayerPersistentManager(2) : nullptr;
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(kLevel, error)) << error;
    ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    PreloadThreadServices thread;
    thread.getCurrentDomain = []() -> void* { return mono_domain_get(); };
    thread.attachThread = &AttachLoadingThread;
    thread.detachThread = &DetachLoadingThread;
    SetPreloadThreadServices(thread);

    std::vector<Object*> behaviours;
    const int before = Object::FindObjectsOfType(CLASS_MonoBehaviour, &behaviours);
    LogCapture log;
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadLevel(
        "level4", "sharedassets5.assets", 5, PreloadManagerOperation::kLoadLevelAdditive, false);
    PollUntil([operation] { return operation->IsDone(); },
              [] {
                  GetPreloadManager().UpdatePreloading();
                  Thread::Sleep(0.001);
              });
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    ReleasePreloadManager();
    SetPreloadThreadServices(PreloadThreadServices());

    EXPECT_TRUE(log.Contains(kGuardText)) << log.Text();
    EXPECT_TRUE(log.Contains("ArgumentException")) << log.Text();
    behaviours.clear();
    ASSERT_EQ(Object::FindObjectsOfType(CLASS_MonoBehaviour, &behaviours, true), before + 1) << "the level loads";
    MonoBehaviour* loaded = nullptr;
    for (Object* object : behaviours)
        if (static_cast<MonoBehaviour*>(object)->GetScript()->GetScriptClassName() == "GuardedInitializer")
            loaded = static_cast<MonoBehaviour*>(object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetInstance(), nullptr);
    DestroySingleObject(loaded);
    // What the files gave goes with them: the next manager hands out the same instance IDs.
    for (const char* name : {"level4", "sharedassets5.assets"})
    {
        std::set<int> loadedIDs;
        GetPersistentManager().GetLoadedInstanceIDsAtPath(name, loadedIDs);
        for (int id : loadedIDs)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        GetPersistentManager().UnloadStream(name);
    }
    delete ownManager;
}
