// Scenes with script behaviours written by the data-folder writer and read back through
// the persistent manager, on the main thread and on a loading thread.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
// The shared file holds the script asset and a referenced game object; the level a game
// object and its scripted behaviour.
const char* const kScene = R"(
file sharedassets0.assets
object 1 MonoScript script
set m_ClassName "SceneScript"
set m_Namespace "VornaTests"
set m_AssemblyName "VornaTests.dll"
awake
object 2 GameObject shared
file level0
object 1 GameObject player
object 2 MonoBehaviour behaviour
ref m_Script script
ref m_GameObject player
set speed 2.5
set flag true
set label "from the scene"
ref target shared
set tint.rgba 67305985
)";

class ScriptSceneTest : public testing::Test
{
protected:
    ScriptWorld world;
    PlayerPersistentManager* ownManager = nullptr;

    void SetUp() override
    {
        if (GetPersistentManagerPtr() == nullptr)
            ownManager = new PlayerPersistentManager(2);
        DataFolderBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse(kScene, error)) << error;
        ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    }
    void TearDown() override
    {
        world.DestroyAll();
        ScriptWorld::UnloadFiles({ "level0", "sharedassets0.assets" });
        delete ownManager;
    }
    // Files are named as the player names them, relative to the data folder (the current folder).
    EngineString Path(const char* name) const { return EngineString(name); }
    int IDOf(const char* file, int pathID) { return GetPersistentManager().GetInstanceIDFromPathAndFileID(Path(file), pathID); }

    static MonoClassField* Field(MonoObject* object, const char* name)
    {
        return mono_class_get_field_from_name(mono_object_get_class(object), name);
    }
    template<class T>
    static T Get(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, Field(object, name), &value);
        return value;
    }
    // The scene's values in the behaviour's instance (the unset field keeps its initialiser).
    void ExpectSceneValues(MonoBehaviour& behaviour)
    {
        MonoObject* instance = behaviour.GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(instance)), "SceneScript");
        EXPECT_EQ(Get<float>(instance, "speed"), 2.5f);
        EXPECT_EQ(Get<unsigned char>(instance, "flag"), 1);
        EXPECT_EQ(ScriptingStringToCpp(Get<MonoString*>(instance, "label")), "from the scene");
        EXPECT_EQ(Get<uint32_t>(instance, "tint"), 0x04030201u);
        EXPECT_EQ(Get<int>(instance, "untouched"), 77);
        EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(instance, "target")), IDOf("sharedassets0.assets", 2));
    }
};

TEST_F(ScriptSceneTest, ALoadedBehaviourHasItsScriptAndFieldValues)
{
    LogCapture log;
    Object* loaded = PPtr<Object>(IDOf("level0", 2)).operator->();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetClassID(), CLASS_MonoBehaviour);
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(loaded);
    EXPECT_EQ(behaviour.GetScript().GetInstanceID(), IDOf("sharedassets0.assets", 1));
    ExpectSceneValues(behaviour);
    EXPECT_FALSE(log.Contains("corrupted"));
}

TEST_F(ScriptSceneTest, ABehaviourWhoseScriptIsDescribedInALaterFileStoresItsFieldsInTheScriptsLayout)
{
    // The same scene with the shared file (and its script) after the level.
    std::string scene = kScene;
    const size_t level = scene.find("file level0\n");
    ASSERT_NE(level, std::string::npos);
    scene = "\n" + scene.substr(level) + scene.substr(0, level);
    LogCapture building;
    DataFolderBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse(scene, error)) << error;
    ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    EXPECT_FALSE(building.Contains("is not yet initialized")) << building.Text();
    EXPECT_FALSE(building.Contains("script on this Behaviour is missing")) << building.Text();

    LogCapture log;
    Object* loaded = PPtr<Object>(IDOf("level0", 2)).operator->();
    ASSERT_NE(loaded, nullptr);
    ExpectSceneValues(*static_cast<MonoBehaviour*>(loaded));
    EXPECT_FALSE(log.Contains("corrupted"));
}

struct LoadingThreadJob
{
    MonoDomain* domain = nullptr;
    int behaviourID = 0;
    Object* behaviour = nullptr;
    bool targetLoadedThere = false;
    int targetID = 0;
};

void* ReadBehaviourOnLoadingThread(void* data)
{
    LoadingThreadJob& job = *static_cast<LoadingThreadJob*>(data);
    if (ScriptingThreadEnter(job.domain) == 0)
        return nullptr;
    job.behaviour = GetPersistentManager().ReadObjectThreaded(job.behaviourID);
    // The reference field's object was read on this thread and waits for integration.
    job.targetLoadedThere = GetPersistentManager().IsInActivationQueue(job.targetID);
    ScriptingThreadLeave();
    return nullptr;
}

TEST_F(ScriptSceneTest, TheLoadingThreadReadsBehavioursAndTheObjectsTheirFieldsReference)
{
    LogCapture log;
    LoadingThreadJob job;
    job.domain = mono_domain_get();
    job.behaviourID = IDOf("level0", 2);
    job.targetID = IDOf("sharedassets0.assets", 2);
    ASSERT_EQ(Object::IDToPointer(job.targetID), nullptr);
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&ReadBehaviourOnLoadingThread, &job);
    thread.WaitForExit();
    ASSERT_NE(job.behaviour, nullptr);
    EXPECT_TRUE(job.targetLoadedThere);
    GetPersistentManager().IntegrateAllThreadedObjects();
    Object* behaviour = Object::IDToPointer(job.behaviourID);
    ASSERT_NE(behaviour, nullptr);
    ExpectSceneValues(*static_cast<MonoBehaviour*>(behaviour));
    EXPECT_FALSE(log.Contains("corrupted"));
}

// A data folder that stores a script manager of its own (as "mainData" does) is written beside the
// running manager, which the builder keeps in its slot and as the owner of the common classes. The
// described manager is made, and destroyed, while the running one's wrappers are still needed: the
// behaviour's reference field must still be written as its object.
CommonScriptingClasses* s_RunningCommonClasses = nullptr;
void RestoreRunningCommonClasses() { SetCommonScriptingClassesOwner(s_RunningCommonClasses); }

TEST_F(ScriptSceneTest, AStoredScriptManagerLeavesTheRunningOnesWrappersToReferenceFields)
{
    const char* const kSceneWithManager = R"(
file sharedassets0.assets
object 1 MonoScript script
set m_ClassName "SceneScript"
set m_Namespace "VornaTests"
set m_AssemblyName "VornaTests.dll"
awake
object 2 GameObject shared
file level0
object 3 MonoManager
add m_AssemblyNames "VornaEngine.dll"
object 1 GameObject player
object 2 MonoBehaviour behaviour
ref m_Script script
ref m_GameObject player
ref target shared
)";
    s_RunningCommonClasses = &GetMonoManager().GetCommonClasses();
    DataFolderBuilder builder;
    builder.SetObjectsMadeCallback(&RestoreRunningCommonClasses);
    std::string error;
    ASSERT_TRUE(builder.Parse(kSceneWithManager, error)) << error;
    ASSERT_TRUE(builder.Build(world.folder, error)) << error;
    EXPECT_NE(ObjectToScriptingObjectImpl2(PPtr<Object>(IDOf("sharedassets0.assets", 2)).operator->()), nullptr);

    LogCapture log;
    Object* loaded = PPtr<Object>(IDOf("level0", 2)).operator->();
    ASSERT_NE(loaded, nullptr);
    MonoObject* instance = static_cast<MonoBehaviour*>(loaded)->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetScriptingObjectInstanceID(Get<MonoObject*>(instance, "target")), IDOf("sharedassets0.assets", 2));
    EXPECT_FALSE(log.Contains("corrupted"));
}
}
