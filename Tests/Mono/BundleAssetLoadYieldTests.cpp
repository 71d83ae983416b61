// A coroutine that yields the background load of an asset-bundle entry resumes once the
// preload manager has read and integrated the entry's objects, over real player-loop frames.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Mono/CoroutineTestSupport.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tests/Utilities/TempDirectory.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Runs the real preload manager under the test's frame clock. SetUp saves the player loop's
// loading services and the preload queue's before installing the manager's own. TearDown releases
// the manager first, then puts both saved sets back, and leaves the base fixture for last.
class BundleAssetLoadYieldTest : public FrameClockTest
{
protected:
    void SetUp() override
    {
        FrameClockTest::SetUp();
        m_Loading = GetPlayerLoopServices().loading;
        m_Queue = GetPreloadQueueServices();
        InstallPreloadManagerServices();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        SetPlayerLoopServices(m_Loading);
        SetPreloadQueueServices(m_Queue);
        FrameClockTest::TearDown();
    }

private:
    PlayerLoopLoadingServices m_Loading;
    PreloadQueueServices m_Queue;
};

// The managed request of the scripts holding the operation (its first field).
MonoObject* RequestHandle(AsyncOperation* operation)
{
    // The object is allocated without running a constructor, and the pointer is written straight
    // after the object header. This holds only while the native pointer is the class's first
    // field. No reference is taken for the handle.
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().assetBundleRequest);
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize) = operation;
    return handle;
}

TEST_F(BundleAssetLoadYieldTest, AYieldedBundleAssetLoadResumesWhenThePreloadManagerFinishesIt)
{
    PlayerPersistentManager persistence(2);
    const std::string folder = MakeTempDirectory("bundle-yield");
    ASSERT_FALSE(folder.empty());
    const EngineString path = (folder + "/bundlefile").c_str();
    {
        // Both materials are written under file IDs 2 and 3 and then destroyed, so finding them in
        // memory later proves that the load read them from the file.
        SerializedFileWriter writer;
        Object* sword = Object::Produce(CLASS_Material);
        Object* texture = Object::Produce(CLASS_Material);
        sword->SetName("Sword");
        texture->SetName("SwordTexture");
        writer.AddObject(*sword, 2);
        writer.AddObject(*texture, 3);
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(sword);
        DestroySingleObject(texture);
    }
    // These IDs name the objects by path and file ID, so the bundle can refer to them before the
    // load.
    const int sword = persistence.GetInstanceIDFromPathAndFileID(path, 2);
    const int texture = persistence.GetInstanceIDFromPathAndFileID(path, 3);
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle));
    bundle->m_PreloadTable = { PPtr<Object>(sword), PPtr<Object>(texture) };
    AssetBundle::AssetInfo entry;
    entry.preloadIndex = 0;
    // The range starts at 0 and spans both table entries, so loading "sword" must bring in the
    // texture as well.
    entry.preloadSize = 2;
    entry.asset = PPtr<Object>(sword);
    bundle->m_Container.insert(std::make_pair(EngineString("sword"), entry));

    MonoBehaviour* waiter = StartedBehaviour("LoadWaiter");
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadAssetBundleAsset(*bundle, "sword");
    ASSERT_FALSE(operation->IsDone());
    MonoObject* request = RequestHandle(operation);
    ASSERT_NE(nullptr, waiter->StartCoroutineByName("WaitFor", request));
    // The coroutine runs to its first yield inside the start call, so this entry is there before
    // any frame has run.
    EXPECT_EQ(Log({ "LoadWaiter.waiting" }), Take());

    // Frames run until the coroutine resumes; it never does before the load is done, and
    // then the entry's objects are in memory.
    bool resumed = false;
    PollUntil([&resumed] { return resumed; },
              [&] {
                  // Sampled before the frame. If the load was still pending and nothing resumed,
                  // the loop sleeps for a millisecond to give the background read time. Once the
                  // load is done, the next frame follows without a wait.
                  const bool doneBefore = operation->IsDone();
                  Frame();
                  for (const std::string& entry : Take())
                      if (entry == "LoadWaiter.loaded")
                      {
                          resumed = true;
                          // Checked in the very frame that logged the resumption, so a coroutine
                          // resumed too early fails here even if the load finishes later.
                          EXPECT_TRUE(operation->IsDone());
                          EXPECT_NE(nullptr, Object::IDToPointer(sword));
                          EXPECT_NE(nullptr, Object::IDToPointer(texture));
                      }
                  if (!resumed && !doneBefore)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              });
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(waiter->HasActiveCoroutines());
    // The test keeps the creator's reference itself: the request's finalizer must not drop it.
    ScriptingObjectNativePtr(request) = nullptr;
    // This drops the creator's reference, which is possible only because the request's pointer was
    // cleared first. Otherwise the finalizer could release the same operation again.
    operation->Release();
    ReleasePreloadManager();
    for (int id : { sword, texture })
        DestroySingleObject(Object::IDToPointer(id));
    DestroySingleObject(bundle);
    persistence.UnloadStream(path);
}
}
