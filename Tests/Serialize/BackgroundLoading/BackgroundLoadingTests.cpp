/*
 * Loads serialized meshes on a second thread and checks how the test's own thread takes them over,
 * registers them and wakes them. A scene load hands its finished queue to the caller, who
 * registers and awakens it, while batch and single reads leave objects in the manager's activation
 * queue until an integrate call or a ReadObject takes them. The cases share the global persistent
 * manager, the awake log and the mesh sleep setting, so they clear the log just before the step
 * they measure and remove the objects they loaded. The last case needs no manager and only watches
 * a progress value across two threads.
 */
#include <atomic>
#include <thread>
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

using namespace PersistentManagerTestClasses;

namespace
{
PersistentManager& PM() { return GetPersistentManager(); }

// The current test's own folder and the files it wrote there (see BackgroundLoading).
std::string s_Dir;
// Bare names, not paths: TearDown rebuilds each path through s_Dir, which must still be set at
// that point.
std::vector<std::string> s_Written;
EngineString Path(const char* name) { return (s_Dir + "/" + name).c_str(); }

// Meshes at the given path IDs; mesh i refers to the mesh at refs[i] (0: none); path ID 3 is a destroyed entry.
void WriteMeshes(const char* name, const std::vector<int>& pathIDs, const std::vector<int>& refs)
{
    SerializedFileWriter writer;
    std::vector<Mesh*> meshes;
    // Two passes, because a reference may point forward: in level0 the mesh at path ID 1 refers to
    // the one at 5, whose instance ID must exist before it can be stored.
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        meshes.push_back(static_cast<Mesh*>(Object::Produce(CLASS_Mesh)));
        meshes.back()->m_Value = int(i) * 10 + 10;
    }
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        if (refs[i] != 0)
            for (size_t j = 0; j < pathIDs.size(); ++j)
                if (pathIDs[j] == refs[i])
                    meshes[i]->m_Ref = PPtr<Object>(meshes[j]->GetInstanceID());
        writer.AddObject(*meshes[i], pathIDs[i]);
    }
    // Path ID 3 is taken by this entry, so callers leave it out of pathIDs.
    writer.AddRawObject(3, CLASS_Mesh, std::vector<unsigned char>(), true);
    ASSERT_TRUE(writer.WriteToFile(Path(name)));
    // Recorded only after a successful write, so TearDown closes only files that were written.
    s_Written.push_back(name);
    // The source meshes were needed only for writing; the loads under test create objects of their
    // own.
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
}

// Lives on the test's stack and is filled by the loading thread, so the test joins that thread
// before it reads a field. The result starts at -1, which tells a load that never ran from one
// that returned 0.
struct SceneJob
{
    EngineString path;
    std::vector<int> instanceIDs;
    AwakeFromLoadQueue queue;
    LoadProgress progress;
    std::atomic<float> progressValue{0.0f};
    int result = -1;
};

void* LoadSceneOnLoadingThread(void* data)
{
    SceneJob& job = *static_cast<SceneJob*>(data);
    job.progress.progress = &job.progressValue;
    // One lock spans the load and the extraction, so no other thread that takes this lock can get
    // at the loaded objects in between.
    PM().Lock();
    job.result = PM().LoadFileCompletelyThreaded(job.path, nullptr, &job.instanceIDs, true, &job.progress);
    PM().ExtractAwakeFromLoadQueue(job.queue);
    PM().Unlock();
    return nullptr;
}

struct BatchJob
{
    std::vector<int> instanceIDs;
};

// Returns only once the queue has been emptied, so the test thread must keep integrating before it
// joins this one; joining first would leave both waiting.
void* LoadBatchAndWait(void* data)
{
    BatchJob& job = *static_cast<BatchJob*>(data);
    PM().LoadObjectsThreaded(job.instanceIDs.data(), int(job.instanceIDs.size()), nullptr);
    PM().AllowIntegrationAndWait();
    return nullptr;
}

void* AllowAndWait(void*)
{
    PM().AllowIntegrationAndWait();
    return nullptr;
}
}

// Every case writes into a folder of its own and closes and deletes what it wrote.
class BackgroundLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Dir = MakeTempDirectory("bg");
        ASSERT_FALSE(s_Dir.empty());
        s_Written.clear();
    }
    void TearDown() override
    {
        // Streams are closed before the folder is deleted, since an open file can block deletion
        // on Windows. s_Dir is cleared last because Path still needs it here.
        for (const std::string& name : s_Written)
            PM().UnloadStream(Path(name.c_str()));
        s_Written.clear();
        DeleteFileOrDirectory(s_Dir.c_str());
        s_Dir.clear();
    }
};

TEST_F(BackgroundLoading, SceneUsesPreallocatedIDsOnTheLoadingThread)
{
    PM().DoneLoadingManagers();
    // The scene's range starts two past the highest ID handed out so far and
    // gives path ID p the ID start + 2p.
    const int start = PM().GetRemapper().m_HighestInstanceID + 2;
    ASSERT_GE(start, 10002);
    // With start 10002, path ID 1 becomes 10004 and path ID 5 becomes 10012. The start is read
    // before WriteMeshes, so these values also rely on the temporary meshes leaving the highest ID
    // alone.
    auto idOf = [start](int pathID) { return start + 2 * pathID; };
    WriteMeshes("level0", {1, 2, 4, 5}, {5, 0, 1, 0});

    SceneJob job;
    job.path = Path("level0");
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&LoadSceneOnLoadingThread, &job);
    thread.WaitForExit();
    ASSERT_EQ(job.result, 0);
    EXPECT_EQ(job.instanceIDs, (std::vector<int>{idOf(1), idOf(2), idOf(4), idOf(5)}));  // the destroyed entry is left out
    EXPECT_EQ(job.progress.totalItems, 4.0f);
    EXPECT_EQ(job.progressValue.load(), 1.0f);
    // The extraction on the loading thread moved everything into job.queue, leaving the manager's
    // own queue empty.
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    EXPECT_EQ(Object::IDToPointer(idOf(1)), nullptr);  // not registered before integration

    // Registration comes first and covers the whole queue, so references between the scene's
    // objects can be looked up by ID before the first of them is awakened.
    job.queue.RegisterObjectInstanceIDs();
    Mesh* first = dynamic_cast<Mesh*>(Object::IDToPointer(idOf(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->threadAwakened);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(first->m_Value, 10);
    // The stored reference to path ID 5 was mapped into the preallocated range, although that
    // object comes later in the file.
    EXPECT_EQ(first->m_Ref.GetInstanceID(), idOf(5));
    AwakeLog().clear();
    PM().AwakeLoadedQueue(job.queue);
    ASSERT_EQ(AwakeLog().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(AwakeLog()[i].instanceID, job.instanceIDs[i]);
        EXPECT_EQ(AwakeLog()[i].mode, int(kDidLoadThreaded));
    }
    // The range is gone; the next ID handed out follows it.
    EXPECT_EQ(PM().GetRemapper().m_PreallocatedFileIndex, -1);
    EXPECT_EQ(PM().GetInstanceIDFromPathAndFileID(Path("other"), 1), idOf(5) + 2);
    for (int id : job.instanceIDs)
        DestroySingleObject(Object::IDToPointer(id));
}

// Both IDs would break the start + 2p rule: with start 10002, -4 gives 9994, below the range, and
// twice 0x7FFFFFF0 no longer fits in an int. The load must fail without moving the highest ID or
// queuing anything.
TEST_F(BackgroundLoading, NegativeOrHugeScenePathIDsAreRefused)
{
    for (int pathID : {-4, 0x7FFFFFF0})
    {
        const std::string name = "badscene" + std::to_string(pathID);
        WriteMeshes(name.c_str(), {1, pathID}, {0, 0});
        const int before = PM().GetRemapper().m_HighestInstanceID;
        LogCapture log;
        std::vector<int> ids;
        EXPECT_EQ(PM().LoadFileCompletelyThreaded(Path(name.c_str()), nullptr, &ids, true, nullptr), 1);
        EXPECT_NE(log.Take().find("because it is corrupted."), std::string::npos);
        EXPECT_EQ(PM().GetRemapper().m_HighestInstanceID, before);
        EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    }
}

TEST_F(BackgroundLoading, TimeSlicedIntegrationTakesOneObjectPerShortBudget)
{
    WriteMeshes("assets", {1, 2, 4}, {0, 0, 0});
    BatchJob job;
    for (int pathID : {1, 2, 4})
        job.instanceIDs.push_back(PM().GetInstanceIDFromPathAndFileID(Path("assets"), pathID));
    job.instanceIDs.push_back(0);  // skipped

    // Not allowed yet: a batch read on this thread stays queued.
    PM().LoadObjectsThreaded(job.instanceIDs.data(), 1, nullptr);
    EXPECT_TRUE(PM().IsInActivationQueue(job.instanceIDs[0]));
    AwakeLog().clear();
    // A whole second is ample budget, so the empty log shows that permission is missing, not time.
    // Permission comes from AllowIntegrationAndWait, which nobody has called yet.
    PM().IntegrateThreadedObjects(1.0f);
    EXPECT_TRUE(AwakeLog().empty());
    // The main thread takes a queued object out on demand.
    Object* onDemand = PM().ReadObject(job.instanceIDs[0]);
    ASSERT_NE(onDemand, nullptr);
    EXPECT_EQ(Object::IDToPointer(job.instanceIDs[0]), onDemand);
    // The threaded mode in the single log entry shows that ReadObject finished the queued object
    // instead of loading it afresh.
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].mode, int(kDidLoadThreaded));
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());

    // The loading thread reads the rest (the loaded one is skipped) and waits for integration.
    AwakeLog().clear();
    // Each awake now takes 3 ms against a budget of 1 ms, so a single object uses up a call's time
    // and the next has to wait for another call.
    Mesh::s_AwakeSleepSeconds = 0.003;
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&LoadBatchAndWait, &job);
    int calls = 0;
    // The call limit ends the loop if integration never progresses. A call may also integrate
    // nothing while the loading thread is still reading, hence at most one object per call rather
    // than exactly one.
    while (AwakeLog().size() < 2 && calls < 100000)
    {
        const size_t before = AwakeLog().size();
        PM().IntegrateThreadedObjects(0.001f);
        EXPECT_LE(AwakeLog().size() - before, 1u);
        ++calls;
        Thread::Sleep(0.001);
    }
    thread.WaitForExit();
    // Reset before the next ASSERT, which could leave the test early and slow down every later
    // mesh awake.
    Mesh::s_AwakeSleepSeconds = 0.0;
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[0].instanceID, job.instanceIDs[1]);
    EXPECT_EQ(AwakeLog()[1].instanceID, job.instanceIDs[2]);
    for (int i = 0; i < 3; ++i)
        DestroySingleObject(Object::IDToPointer(job.instanceIDs[size_t(i)]));
}

// Queues an ID with no object behind it, standing for a load that has not finished. Neither an
// on-demand request nor time-sliced integration may drop such an entry; both log an error and keep
// it.
TEST_F(BackgroundLoading, IncompleteEntriesAreReportedAndKept)
{
    const int id = 777000;
    PM().AddToActivationQueue(id);
    {
        LogCapture log;
        EXPECT_EQ(PM().LoadFromActivationQueue(id), nullptr);
        EXPECT_NE(log.Take().find("Internal thread activation error. Activating object that has not been fully thread loaded."),
                  std::string::npos);
    }
    EXPECT_TRUE(PM().IsInActivationQueue(id));

    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&AllowAndWait, nullptr);
    std::string text;
    // The loading thread may not have allowed integration yet, in which case a call logs nothing
    // and the loop sleeps and tries again, up to 2000 times.
    for (int i = 0; i < 2000 && text.find("Stalling") == std::string::npos; ++i)
    {
        LogCapture log;
        PM().IntegrateThreadedObjects(1.0f);
        text = log.Take();
        if (text.empty())
            Thread::Sleep(0.001);
    }
    EXPECT_NE(text.find("Stalling Integration because ThreadAwake for object is not completed"), std::string::npos);
    EXPECT_TRUE(PM().IsInActivationQueue(id));
    // The incomplete entry can never be integrated, so joining the thread before emptying the
    // queue would wait forever.
    AwakeFromLoadQueue queue;
    PM().ExtractAwakeFromLoadQueue(queue);  // empties the queue, which ends the wait
    thread.WaitForExit();
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
}

namespace
{
struct ThreadedRead
{
    int instanceID = 0;
    Object* result = nullptr;
};

// Unlike LoadBatchAndWait this does not wait for integration, so the thread can be joined while
// its object is still queued.
void* ReadOneOnLoadingThread(void* data)
{
    ThreadedRead& read = *static_cast<ThreadedRead*>(data);
    read.result = PM().ReadObjectThreaded(read.instanceID);
    return nullptr;
}
}

TEST_F(BackgroundLoading, ThreadedReadIsTakenOverByTheMainThread)
{
    WriteMeshes("ondemand", {1, 2}, {2, 0});
    // An ID of no file reads nothing and is not counted as queued afterwards.
    const int unknown = 999998;
    EXPECT_EQ(PM().ReadObjectThreaded(unknown), nullptr);
    EXPECT_FALSE(PM().IsInActivationQueue(unknown));
    ThreadedRead read;
    read.instanceID = PM().GetInstanceIDFromPathAndFileID(Path("ondemand"), 1);
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&ReadOneOnLoadingThread, &read);
    thread.WaitForExit();
    ASSERT_NE(read.result, nullptr);
    EXPECT_TRUE(PM().IsInActivationQueue(read.instanceID));
    EXPECT_EQ(PM().FindInActivationQueue(read.instanceID), read.result);
    // Queued objects are found only through the activation queue; the global ID lookup does not
    // know them until the main thread takes them over.
    EXPECT_EQ(Object::IDToPointer(read.instanceID), nullptr);
    AwakeLog().clear();
    EXPECT_EQ(PM().ReadObject(read.instanceID), read.result);  // from the queue, not from disk again
    EXPECT_EQ(Object::IDToPointer(read.instanceID), read.result);
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].mode, int(kDidLoadThreaded));
    EXPECT_TRUE(read.result->IsPersistent());

    // A batch integrated all at once: registered, then awakened in ID order.
    const int second = PM().GetInstanceIDFromPathAndFileID(Path("ondemand"), 2);
    int ids[] = {read.instanceID, second};  // the first is live already and is skipped
    LoadProgress progress;
    std::atomic<float> value{0.0f};
    progress.progress = &value;
    progress.totalItems = 2.0f;
    progress.weight = 0.5f;
    PM().LoadObjectsThreaded(ids, 2, &progress);
    // The skipped object counts as processed too: 2 of 2 items times weight 0.5 gives 0.5, where
    // counting only the one read would give 0.25.
    EXPECT_EQ(value.load(), 0.5f);
    AwakeLog().clear();
    // Works without a prior AllowIntegrationAndWait, unlike the time-sliced call.
    PM().IntegrateAllThreadedObjects();
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].instanceID, second);
    EXPECT_NE(Object::IDToPointer(second), nullptr);
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    UnloadObjectWithInstanceID(read.instanceID);
    UnloadObjectWithInstanceID(second);
}

// A script reads an operation's progress while the loading thread advances it: every read
// sees a whole value, never less than the one before.
TEST(LoadProgressTest, TheProgressIsReadWhileTheLoadingThreadWritesIt)
{
    std::atomic<float> value{0.0f};
    LoadProgress progress;
    progress.progress = &value;
    progress.totalItems = 2000.0f;
    progress.weight = 0.9f;
    std::atomic<bool> done{false};
    // Only this thread touches progress itself; the reader sees just the two atomics.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            progress.ItemProcessed();
        done.store(true);
    });
    float last = 0.0f;
    bool ordered = true;
    while (!done.load())
    {
        const float now = value.load();
        // The small margin allows for float rounding while 2000 steps of 0.00045 add up to 0.9.
        ordered = ordered && now >= last && now <= 0.9f + 1e-6f;
        last = now;
    }
    // The loop may end before it has seen the last value, or never run at all, so the final check
    // waits for the join.
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_FLOAT_EQ(value.load(), 0.9f);
}
