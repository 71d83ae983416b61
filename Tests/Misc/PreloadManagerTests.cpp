// The background loader on a real loading thread: selection by priority, the
// main-thread step and scene activation, frames that must complete, stopping with
// queued work, locking, budgets and the thread's start; the asset load and the
// unused-assets operation; PreloadData's stored form.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssetsOperation.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/AssetBundleFileWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Filled once by the environment's SetUp. It stays empty when mkdtemp fails, and TearDown checks
// for that before it removes the folder.
std::string s_TempFolder;

// gtest runs SetUp once before the first test and TearDown once after the last, so all tests share
// one persistent manager and one temporary folder. A test that loads from a file therefore has to
// destroy its objects and unload the stream itself.
class PreloadEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The player's own class start-up (PreloadData among the real classes).
        InitializeEngineNoGraphics();
        m_Manager = new PlayerPersistentManager(2);
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. With TMPDIR=/var/tmp the pattern
        // becomes /var/tmp/vorna-preload-XXXXXX, and mkdtemp replaces the six X characters.
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vorna-preload-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp writes the chosen name into its argument, so it needs a writable buffer. The
        // range copied from the string carries no terminator, hence the explicit zero.
        buffer.push_back(0);
        if (mkdtemp(buffer.data()) != nullptr)
            s_TempFolder = buffer.data();
    }
    void TearDown() override
    {
        // The process manager goes first, because its loading thread reads through the persistent
        // manager that is deleted next.
        ReleasePreloadManager();
        delete m_Manager;
        if (!s_TempFolder.empty())
            std::filesystem::remove_all(s_TempFolder);
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
};
// The registration runs during static initialization, before main starts the tests. gtest takes
// ownership of the environment and deletes it, so nothing here does.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PreloadEnvironment);

EngineString TempPath(const char* name) { return (s_TempFolder + "/" + name).c_str(); }

// The steps of every operation in the order they ran, from either thread.
class EventLog
{
public:
    // Called from the loading thread and the main thread alike. The order of the entries is the
    // order in which callers got the mutex.
    void Add(const std::string& event)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so a caller can walk the entries while the loading
    // thread goes on adding new ones.
    std::vector<std::string> Events()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Events;
    }
    // Takes no lock of its own because Events() locks for the copy. The whole entry has to match:
    // "A" does not find "A.Perform".
    bool Contains(const std::string& event)
    {
        for (const std::string& e : Events())
            if (e == event)
                return true;
        return false;
    }

private:
    Mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Holds a loading thread inside Perform until the test opens it.
class Gate
{
public:
    // The semaphore keeps a signal that comes early, so Open may run before Wait and the waiter
    // then passes straight through. One Open lets one Wait pass.
    void Wait() { m_Semaphore.WaitForSignal(); }
    void Open() { m_Semaphore.Signal(); }

private:
    Semaphore m_Semaphore;
};

// Facts the loading thread records about itself while it performs an operation.
struct PerformThread
{
    // Starts as true so that an operation whose Perform never ran fails the tests' checks for
    // false instead of passing by default.
    bool onMainThread = true;
    std::string name;
    int niceValue = 0;
};

// An operation of the tests. Configure before queueing; the manager's locks order the
// loading thread's reads after it.
class TestOperation : public AsyncOperation
{
public:
    // The log is kept by reference and the counter by pointer, so both have to outlive the
    // operation. Tests that don't count destructions leave the counter null.
    TestOperation(const std::string& name, EventLog& log, int* destroyed = nullptr)
        : m_Name(name), m_Log(log), m_Destroyed(destroyed) {}

    // Decides which method finishes the operation: Perform on the loading thread when false,
    // IntegrateMainThread when true.
    bool mainThreadStep = false;
    bool mustCompleteNextFrame = false;
    // While this is false an operation with a main-thread step is held after Perform. Stopping the
    // manager runs the step regardless.
    bool allowSceneActivation = true;
    Gate* gate = nullptr;
    double performSeconds = 0.0;
    PerformThread performThread;
    bool integratedOnMainThread = false;

    void Perform() override
    {
        // Logged before the gate and the sleep, so a test that sees this entry knows the operation
        // has begun, not that it has ended.
        m_Log.Add(m_Name + ".Perform");
        performThread.onMainThread = Thread::CurrentThreadIsMainThread();
        char name[32] = {};
        // The name is read from the running thread itself. Linux thread names take at most 16
        // bytes with the terminator, so 32 are enough.
        pthread_getname_np(pthread_self(), name, sizeof(name));
        performThread.name = name;
        performThread.niceValue = Thread::GetCurrentThreadNiceValue();
        if (gate != nullptr)
            gate->Wait();
        if (performSeconds > 0.0)
            Thread::Sleep(performSeconds);
        // With a main-thread step the operation leaves Perform unfinished, and IsDone() stays
        // false until IntegrateMainThread has run.
        if (!mainThreadStep)
            Finish();
    }
    void IntegrateMainThread() override
    {
        m_Log.Add(m_Name + ".Integrate");
        integratedOnMainThread = Thread::CurrentThreadIsMainThread();
        Finish();
    }
    bool HasIntegrateMainThread() override { return mainThreadStep; }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { allowSceneActivation = allow; }

private:
    // Private, so a test cannot put an operation on the stack or delete it. The only way to end
    // one is to release its last reference.
    ~TestOperation() override
    {
        // A plain increment is enough, because the tests that count destructions drop the last
        // reference on the main thread.
        if (m_Destroyed != nullptr)
            ++*m_Destroyed;
    }
    void Finish()
    {
        // Progress is set before the done flag, so that an operation is not marked done while its
        // progress still lags behind.
        SetProgress(1.0f);
        SetDone();
    }

    std::string m_Name;
    EventLog& m_Log;
    int* m_Destroyed;
};

// What a waiter on an operation saw.
struct Waiter
{
    // Resumptions and cleanups are counted apart because a dropped waiter gets a cleanup without
    // being resumed: Stop leaves 0 and 1 for queued operations, while a finished one ends with 1
    // and 1.
    int resumed = 0;
    int cleanups = 0;
    bool resumedOnMainThread = false;
};

void OnResumed(Object*, void* data)
{
    Waiter& waiter = *static_cast<Waiter*>(data);
    ++waiter.resumed;
    waiter.resumedOnMainThread = Thread::CurrentThreadIsMainThread();
}
void OnCleanup(void* data) { ++static_cast<Waiter*>(data)->cleanups; }

// A live object for the waiters' callbacks (they run only while their target exists).
class WaiterTarget
{
public:
    // The tests declare the target before the manager, so the manager is destroyed first and
    // callbacks that run during its teardown still find a live object.
    WaiterTarget() : m_Object(Object::Produce(CLASS_GameObject)) {}
    ~WaiterTarget() { DestroySingleObject(m_Object); }
    void Wait(AsyncOperation& operation, Waiter& waiter)
    {
        // The operation keeps the waiter's address as callback data, so the waiter must stay in
        // place until its cleanup has run.
        operation.SetCompletionCallback(m_Object, &OnResumed, &waiter, &OnCleanup);
    }

private:
    Object* m_Object;
};

// Runs frames until done() holds; false after about ten seconds.
template<class Done>
bool RunFramesUntil(PreloadManager& manager, Done done)
{
    // 10000 frames with a sleep of one millisecond each give the limit of about ten seconds. Slow
    // frames make it longer, since frames are counted and not time.
    for (int frame = 0; frame < 10000; ++frame)
    {
        // Checked before the frame, so a condition that already holds runs no frame at all. The
        // tests that follow one manager step closely rely on that.
        if (done())
            return true;
        manager.UpdatePreloading();
        // Gives the loading thread time to run between frames; without the pause the frames could
        // be used up before it gets anywhere.
        Thread::Sleep(0.001);
    }
    // Looks once more, because the last frame and its sleep may have made the condition true after
    // the last check in the loop.
    return done();
}

// Runs a fixed number of frames whatever happens. The tests use it to show that something does not
// happen: 50 frames give the loading thread at least 100 ms in which a wrong step would show up in
// the log.
void RunFrames(PreloadManager& manager, int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        manager.UpdatePreloading();
        Thread::Sleep(0.002);
    }
}
}

TEST(PreloadManager, HighestPriorityStartsFirstAndEqualsInQueueOrder)
{
    struct Case
    {
        std::vector<int> priorities;
        std::vector<int> expectedOrder;  // indices into priorities
    };
    // In the third row the two fours at indices 1 and 2 come first in queue order, then the 2 at
    // index 3, the 1 at index 0 and the -3 at index 4, which gives 1, 2, 3, 0, 4.
    const Case cases[] = {
        {{0, 5}, {1, 0}},
        {{2, 2, 2}, {0, 1, 2}},
        {{1, 4, 4, 2, -3}, {1, 2, 3, 0, 4}},
    };
    for (const Case& c : cases)
    {
        EventLog log;
        int destroyed = 0;
        std::vector<TestOperation*> operations;
        {
            PreloadManager manager;
            // No frame runs inside this loop, and queueing alone starts no thread, so the whole
            // queue is in place before the first operation is chosen.
            for (size_t i = 0; i < c.priorities.size(); ++i)
            {
                operations.push_back(new TestOperation(std::to_string(i), log, &destroyed));
                operations.back()->SetPriority(c.priorities[i]);
                manager.AddToQueue(operations.back());
                // A new operation starts with one reference, the test's own, and AddToQueue adds
                // the second.
                EXPECT_EQ(operations.back()->GetRefCount(), 2) << "the queue holds a reference";
            }
            // The log is full as soon as the last Perform begins, so that operation may not be
            // finished yet. Leaving the block destroys the manager, and only then do the checks
            // for done and for one remaining reference hold.
            ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.Events().size() == c.priorities.size(); }));
        }
        std::vector<std::string> expected;
        for (int index : c.expectedOrder)
            expected.push_back(std::to_string(index) + ".Perform");
        EXPECT_EQ(log.Events(), expected) << c.priorities.size() << " operations";
        for (TestOperation* operation : operations)
        {
            EXPECT_TRUE(operation->IsDone());
            EXPECT_EQ(operation->GetRefCount(), 1) << "the manager released its reference";
            operation->Release();
        }
        EXPECT_EQ(destroyed, int(c.priorities.size()));
    }
}

TEST(PreloadManager, MainThreadStepWaitsForSceneActivationAndHoldsBackTheNextOperation)
{
    EventLog log;
    WaiterTarget target;
    Waiter waitA, waitB;
    PreloadManager manager;
    TestOperation* a = new TestOperation("A", log);
    a->mainThreadStep = true;
    // Keeps A between Perform and its main-thread step until the test allows the activation
    // further down.
    a->allowSceneActivation = false;
    TestOperation* b = new TestOperation("B", log);
    target.Wait(*a, waitA);
    target.Wait(*b, waitB);
    manager.AddToQueue(a);
    manager.AddToQueue(b);

    ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.Contains("A.Perform"); }));
    // About 100 ms in which B would get into the log if the thread moved on too early.
    RunFrames(manager, 50);
    // A waits for its main-thread step; the thread does not go on to B meanwhile.
    EXPECT_EQ(log.Events(), std::vector<std::string>{"A.Perform"});
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(waitA.resumed, 0);
    // Waiting for everything gives up instead of hanging on the switched-off activation.
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_FALSE(a->IsDone());

    a->SetAllowSceneActivation(true);
    // Waits for B's waiter and not for IsDone(), because waiters are resumed by a main-thread step
    // and can lag behind the done flag. A comes before B, so its waiter has been resumed by then
    // as well.
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return waitB.resumed == 1; }));
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"A.Perform", "A.Integrate", "B.Perform"}));
    EXPECT_TRUE(a->integratedOnMainThread);
    EXPECT_FALSE(a->performThread.onMainThread);
    EXPECT_EQ(waitA.resumed, 1);
    EXPECT_TRUE(waitA.resumedOnMainThread);
    // The cleanup also runs after a normal resumption, and only once, so callback data can be
    // freed there in either case.
    EXPECT_EQ(waitA.cleanups, 1);
    EXPECT_EQ(waitB.cleanups, 1);
    a->Release();
    b->Release();
}

TEST(PreloadManager, AnOperationThatMustCompleteMakesTheFrameWaitForEverything)
{
    EventLog log;
    PreloadManager manager;
    // Without it, a frame only starts the work.
    Gate gate;
    TestOperation* held = new TestOperation("held", log);
    held->gate = &gate;
    manager.AddToQueue(held);
    manager.UpdatePreloading();
    // The closed gate makes this check independent of timing: held cannot finish before Open, so
    // the frame must have returned without waiting for it.
    EXPECT_FALSE(held->IsDone());
    gate.Open();
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return held->IsDone(); }));
    held->Release();

    TestOperation* scene = new TestOperation("scene", log);
    scene->mainThreadStep = true;
    TestOperation* slow = new TestOperation("slow", log);
    slow->performSeconds = 0.03;
    TestOperation* urgent = new TestOperation("urgent", log);
    // Queued last and with the same priority as the others, so it can finish only after scene and
    // slow have finished too.
    urgent->mustCompleteNextFrame = true;
    for (TestOperation* operation : {scene, slow, urgent})
        manager.AddToQueue(operation);
    // This single call has to wait out the 30 ms sleep of slow and run the main-thread step of
    // scene itself. No further frame follows before the checks.
    manager.UpdatePreloading();
    for (TestOperation* operation : {scene, slow, urgent})
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_TRUE(log.Contains("scene.Integrate"));
}

// Producers queue their operations from threads of their own while the main thread runs frames.
struct QueueingThread
{
    PreloadManager* manager = nullptr;
    std::vector<TestOperation*> operations;
    Thread thread;
    // Static because the thread takes a plain function and a data pointer. The struct passed as
    // data must outlive the thread, which the test ensures by joining it.
    static void* Entry(void* data)
    {
        QueueingThread& self = *static_cast<QueueingThread*>(data);
        for (TestOperation* operation : self.operations)
            self.manager->AddToQueue(operation);
        return nullptr;
    }
};

TEST(PreloadManager, OperationsQueuedFromOtherThreadsArePerformedOnceAndResumedOnTheMainThread)
{
    enum { kProducers = 3, kOperationsEach = 20, kTotal = kProducers * kOperationsEach };
    EventLog log;
    int destroyed = 0;
    WaiterTarget target;
    // Sized once up front: the operations keep addresses of the elements, and growing the vector
    // would move them.
    std::vector<Waiter> waiters(kTotal);
    std::vector<TestOperation*> all;
    {
        PreloadManager manager;
        // Declared after the manager and so destroyed before it, since the producers' threads call
        // into the manager.
        QueueingThread producers[kProducers];
        for (int p = 0; p < kProducers; ++p)
        {
            producers[p].manager = &manager;
            for (int i = 0; i < kOperationsEach; ++i)
            {
                // The name is the position in the list of all operations: producer 2, operation 5
                // gives 2 * 20 + 5 = 45. The checks at the end find each log entry through this
                // number.
                TestOperation* operation = new TestOperation(std::to_string(p * kOperationsEach + i), log, &destroyed);
                // True for i = 0, 3, ... 18, which is 7 of each producer's 20 and 21 of all 60, so
                // operations with and without a main-thread step are mixed in the queue.
                operation->mainThreadStep = i % 3 == 0;
                target.Wait(*operation, waiters[all.size()]);
                all.push_back(operation);
                producers[p].operations.push_back(operation);
            }
        }
        for (QueueingThread& producer : producers)
            producer.thread.Run(&QueueingThread::Entry, &producer);
        // Frames run while the producers are still queueing, so adding, choosing, performing and
        // resuming overlap.
        const bool finished = RunFramesUntil(manager, [&] {
            for (const Waiter& waiter : waiters)
                if (waiter.resumed == 0)
                    return false;
            return true;
        });
        // Joined before the assertion below. ASSERT_TRUE returns from the test on failure, and the
        // threads must no longer use the manager by then.
        for (QueueingThread& producer : producers)
            producer.thread.WaitForExit();
        ASSERT_TRUE(finished);
    }
    const std::vector<std::string> events = log.Events();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::string name = std::to_string(i);
        // Only the number of entries is checked. Their order depends on how the three producers
        // interleave.
        EXPECT_EQ(std::count(events.begin(), events.end(), name + ".Perform"), 1) << name;
        EXPECT_EQ(std::count(events.begin(), events.end(), name + ".Integrate"), all[i]->mainThreadStep ? 1 : 0) << name;
        EXPECT_EQ(waiters[i].resumed, 1) << name;
        EXPECT_TRUE(waiters[i].resumedOnMainThread) << name;
        EXPECT_FALSE(all[i]->performThread.onMainThread) << name;
        EXPECT_EQ(all[i]->GetRefCount(), 1) << name;
        all[i]->Release();
    }
    EXPECT_EQ(destroyed, kTotal);
}

TEST(PreloadManager, StopReleasesQueuedOperationsWithoutResumingTheirWaiters)
{
    EventLog log;
    WaiterTarget target;
    Waiter waiters[3];
    int destroyed = 0;
    PreloadManager manager;
    TestOperation* current = new TestOperation("current", log, &destroyed);
    current->mainThreadStep = true;
    current->allowSceneActivation = false;  // would keep the thread waiting forever
    TestOperation* queued[2] = {new TestOperation("q0", log, &destroyed), new TestOperation("q1", log, &destroyed)};
    target.Wait(*current, waiters[0]);
    target.Wait(*queued[0], waiters[1]);
    target.Wait(*queued[1], waiters[2]);
    manager.AddToQueue(current);
    manager.AddToQueue(queued[0]);
    manager.AddToQueue(queued[1]);
    // Makes sure the loading thread has taken current out of the queue. Otherwise Stop could find
    // it among the queued operations, which are dropped and not finished.
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.Contains("current.Perform"); }));

    manager.Stop();
    // The operation in hand finishes (its step forced) and its waiter resumes.
    EXPECT_TRUE(current->IsDone());
    EXPECT_EQ(waiters[0].resumed, 1);
    // Stop has already released the manager's reference, and no further frame is needed for that.
    EXPECT_EQ(current->GetRefCount(), 1);
    // The queued ones never ran; their waiters are dropped, not resumed.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(queued[i]->IsDone());
        EXPECT_EQ(waiters[i + 1].resumed, 0);
        // A dropped waiter still gets its cleanup, which is its only chance to free its callback
        // data.
        EXPECT_EQ(waiters[i + 1].cleanups, 1);
        EXPECT_EQ(queued[i]->GetRefCount(), 1) << "the queue's reference is released";
    }
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"current.Perform", "current.Integrate"}));
    current->Release();
    queued[0]->Release();
    queued[1]->Release();
    EXPECT_EQ(destroyed, 3);

    // The next step that finds work starts the thread again.
    TestOperation* later = new TestOperation("later", log);
    manager.AddToQueue(later);
    // Needs no explicit restart: the first frame in here finds the queued operation and starts a
    // new thread.
    EXPECT_TRUE(RunFramesUntil(manager, [&] { return later->IsDone(); }));
    later->Release();
}

namespace
{
// Records the manager's waits into the tests' event log ("<thread> waits", "<thread> woken",
// "<thread> timed out"); a main-thread wait that begins may open a gate first.
class WaitRecordingManager : public PreloadManager
{
public:
    explicit WaitRecordingManager(EventLog& log) : m_Log(log) {}
    // Stopped here, while the recording overrides still exist.
    ~WaitRecordingManager() override { Stop(); }

    // Set by the test and taken by the first main-thread wait. It is atomic because the hooks run
    // on whichever thread is waiting.
    std::atomic<Gate*> gateOpenedByMainThreadWait{nullptr};

    // Waits (running frames) until the loading thread has begun waiting count times.
    bool RunFramesUntilLoadingThreadWaits(size_t count)
    {
        // Compares with "at least", because the thread may begin another wait between two checks
        // and the exact count could be missed.
        return RunFramesUntil(*this, [&] { return Count("loading waits") >= count; });
    }
    size_t Count(const std::string& event)
    {
        std::vector<std::string> events = m_Log.Events();
        return size_t(std::count(events.begin(), events.end(), event));
    }

protected:
    // Runs on the thread that is about to wait, so what it logs comes before that wait's end.
    void WaitBegins(WaitingThread thread) override
    {
        m_Log.Add(Name(thread) + " waits");
        // The exchange takes the gate and clears the pointer in one step, so later waits don't
        // open it again and leave a spare signal in the semaphore.
        if (thread == kMainThreadWait)
            if (Gate* gate = gateOpenedByMainThreadWait.exchange(nullptr))
                gate->Open();
    }
    void WaitEnded(WaitingThread thread, bool woken) override
    {
        m_Log.Add(Name(thread) + (woken ? " woken" : " timed out"));
    }

private:
    static std::string Name(WaitingThread thread) { return thread == kLoadingThreadWait ? "loading" : "main"; }
    EventLog& m_Log;
};

// The last entry before the one named, or "" when there is none.
std::string EventBefore(const std::vector<std::string>& events, const std::string& event, const std::string& prefix)
{
    // Entries with another prefix are skipped: for "loading waits", "loading woken", "main waits",
    // "second.Perform" and the prefix "loading " the answer is "loading woken". An event that was
    // never logged also gives "".
    std::string last;
    for (const std::string& e : events)
    {
        if (e == event)
            return last;
        if (e.compare(0, prefix.size(), prefix) == 0)
            last = e;
    }
    return "";
}
}

TEST(PreloadManager, WaitingThreadsAreWokenByQueueingStoppingAndTheLoadingThreadsSteps)
{
    EventLog log;
    WaitRecordingManager manager(log);
    TestOperation* first = new TestOperation("first", log);
    manager.AddToQueue(first);
    // The thread is started for first and takes it before it finds the queue empty, so its first
    // wait means that first has been performed.
    ASSERT_TRUE(manager.RunFramesUntilLoadingThreadWaits(1));
    EXPECT_TRUE(first->IsDone());

    // Queued while the thread waits on the empty queue: the wait it takes the operation from
    // ends by the queueing, however long the thread had waited before.
    TestOperation* second = new TestOperation("second", log);
    manager.AddToQueue(second);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return second->IsDone(); }));
    // Idle waits may time out and begin again any number of times before this. Only the entry
    // right before Perform counts, and it would read "loading timed out" if queueing had not woken
    // the thread.
    EXPECT_EQ(EventBefore(log.Events(), "second.Perform", "loading "), "loading woken");

    // The main thread waiting for everything is woken by the loading thread's step: the
    // operation can only go on once that wait has begun.
    Gate gate;
    TestOperation* third = new TestOperation("third", log);
    third->gate = &gate;
    // Sets up a fixed order: the main thread begins to wait, the gate opens, Perform returns, and
    // the loading thread's step wakes the main thread. Were the gate opened earlier, third could
    // finish before there was a wait to end.
    manager.gateOpenedByMainThreadWait = &gate;
    manager.AddToQueue(third);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(third->IsDone());
    // A null pointer shows that a main-thread wait really took the gate.
    EXPECT_EQ(manager.gateOpenedByMainThreadWait.load(), nullptr);
    EXPECT_GE(manager.Count("main woken"), 1u);

    // Stopping ends the loading thread's wait on the empty queue.
    const size_t waits = manager.Count("loading waits");
    // Asks for one wait more than counted so far, so that Stop meets the thread at a wait begun
    // after third was done.
    ASSERT_TRUE(manager.RunFramesUntilLoadingThreadWaits(waits + 1));
    manager.Stop();
    const std::vector<std::string> events = log.Events();
    std::string lastLoading;
    // The 8 is the length of "loading ". The loop keeps the last match, which is how the thread's
    // final wait ended.
    for (const std::string& e : events)
        if (e.compare(0, 8, "loading ") == 0)
            lastLoading = e;
    EXPECT_EQ(lastLoading, "loading woken");
    // Each wait must have exactly one end, woken or timed out. Equal sums show that no wait was
    // still open when Stop returned.
    EXPECT_EQ(manager.Count("loading waits"), manager.Count("loading woken") + manager.Count("loading timed out"));
    first->Release();
    second->Release();
    third->Release();
}

TEST(PreloadManager, LockPreloadingKeepsOperationsFromRunningAndIntegratesWhileItWaits)
{
    EventLog log;
    PreloadManager manager;
    // Locked before there is a loading thread; the frames below may start it, but it cannot
    // perform anything until the unlock.
    manager.LockPreloading();
    TestOperation* blocked = new TestOperation("blocked", log);
    manager.AddToQueue(blocked);
    RunFrames(manager, 30);
    EXPECT_FALSE(log.Contains("blocked.Perform"));
    manager.UnlockPreloading();
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return blocked->IsDone(); }));
    blocked->Release();

    // Taking the lock while an operation waits for its main-thread step runs that step.
    Gate gate;
    TestOperation* scene = new TestOperation("scene", log);
    scene->mainThreadStep = true;
    scene->gate = &gate;
    manager.AddToQueue(scene);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.Contains("scene.Perform"); }));
    // No frame runs between here and the check, so LockPreloading is the only call that can run
    // the main-thread step. Without that, the two threads would wait for each other: the loading
    // thread for the step, the main thread for the lock.
    gate.Open();
    manager.LockPreloading();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(scene->integratedOnMainThread);
    manager.UnlockPreloading();
    scene->Release();
}

TEST(PreloadManager, TheThreadStartsOnDemandBelowNormalAsVornaPreload)
{
    EventLog log;
    PreloadManager manager;
    // Set on purpose before the thread exists, to show below that the start replaces it.
    manager.SetThreadPriority(kHighPriority);
    TestOperation* operation = new TestOperation("op", log);
    manager.AddToQueue(operation);
    // Time passes but no frame runs, so a thread started by AddToQueue would have performed the
    // operation by now.
    Thread::Sleep(0.03);
    EXPECT_FALSE(log.Contains("op.Perform")) << "queueing alone starts no thread";
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return operation->IsDone(); }));
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority) << "every start resets the priority";
    EXPECT_FALSE(operation->performThread.onMainThread);
    // The twelve characters fit the limit of 15 for thread names on Linux, so the name comes back
    // uncut.
    EXPECT_EQ(operation->performThread.name, "VornaPreload");
    // Below normal is one OS step under normal: nice 5.
    EXPECT_EQ(operation->performThread.niceValue, 5);
    operation->Release();
}

namespace
{
// Records the time budget of each frame and integrates nothing, which is enough here because the
// test operations load no objects.
class BudgetRecorder : public PreloadManager
{
public:
    std::vector<float> budgets;

protected:
    void IntegrateThreadedObjects(float seconds) override { budgets.push_back(seconds); }
};
}

TEST(PreloadManager, IntegrationBudgetFollowsTheThreadPriority)
{
    // Budgets in seconds: 2 ms for low, 4 ms for below normal, 10 ms for normal and 50 ms for
    // high. The value 3, written as a cast, gets the same 4 ms as below normal.
    const struct
    {
        ThreadPriority priority;
        float seconds;
    } cases[] = {
        {kLowPriority, 0.002f}, {kBelowNormalPriority, 0.004f}, {kNormalPriority, 0.010f},
        {ThreadPriority(3), 0.004f}, {kHighPriority, 0.050f},
    };
    BudgetRecorder manager;
    for (const auto& c : cases)
    {
        manager.SetThreadPriority(c.priority);
        // The queue is empty here, so this also shows that a frame passes its budget on without
        // any work and without starting a thread that would reset the priority.
        manager.UpdatePreloading();
        ASSERT_FALSE(manager.budgets.empty());
        EXPECT_FLOAT_EQ(manager.budgets.back(), c.seconds) << int(c.priority);
    }

    // A priority set before the first load is reset when the thread starts, in that same
    // frame; one set afterwards holds from the next frame.
    EventLog log;
    manager.SetThreadPriority(kHighPriority);
    TestOperation* operation = new TestOperation("op", log);
    manager.AddToQueue(operation);
    // The start comes before the budget is chosen: high would give 50 ms, but the new thread's
    // below normal already gives 4 ms in this frame.
    manager.UpdatePreloading();
    EXPECT_FLOAT_EQ(manager.budgets.back(), 0.004f);
    manager.SetThreadPriority(kNormalPriority);
    manager.UpdatePreloading();
    EXPECT_FLOAT_EQ(manager.budgets.back(), 0.010f);
    EXPECT_TRUE(RunFramesUntil(manager, [&] { return operation->IsDone(); }));
    operation->Release();
}

namespace
{
// Written by the hooks on two threads without a lock. The test reads it only after Stop, when the
// loading thread has ended.
struct ThreadHookRecord
{
    int domainQueries = 0;
    bool queriedOnMainThread = false;
    void* attachedDomain = nullptr;
    bool attachedOnLoadingThread = false;
    int attaches = 0;
    void* detached = nullptr;
    bool detachedOnLoadingThread = false;
    int detaches = 0;
    void* domain = nullptr;  // what getCurrentDomain answers
};
ThreadHookRecord s_Hooks;
// Only its address matters. It stands for the attachment, so the test can see that detach gets
// back exactly what attach returned.
int s_Attachment;

// The hooks are plain functions because the services hold function pointers, so they share their
// results through s_Hooks.
void* HookCurrentDomain()
{
    ++s_Hooks.domainQueries;
    s_Hooks.queriedOnMainThread = Thread::CurrentThreadIsMainThread();
    return s_Hooks.domain;
}
void* HookAttach(void* domain)
{
    ++s_Hooks.attaches;
    s_Hooks.attachedDomain = domain;
    s_Hooks.attachedOnLoadingThread = !Thread::CurrentThreadIsMainThread();
    return &s_Attachment;
}
void HookDetach(void* attachment)
{
    ++s_Hooks.detaches;
    s_Hooks.detached = attachment;
    s_Hooks.detachedOnLoadingThread = !Thread::CurrentThreadIsMainThread();
}
}

TEST(PreloadManager, LoadingThreadJoinsTheScriptingDomainItStartedIn)
{
    int domainObject = 0;
    PreloadThreadServices hooks;
    hooks.getCurrentDomain = &HookCurrentDomain;
    hooks.attachThread = &HookAttach;
    hooks.detachThread = &HookDetach;
    SetPreloadThreadServices(hooks);
    // The first round has a domain, the second has none. The record is cleared for each, so the
    // counts are those of one thread start.
    for (void* domain : {static_cast<void*>(&domainObject), static_cast<void*>(nullptr)})
    {
        s_Hooks = ThreadHookRecord();
        s_Hooks.domain = domain;
        EventLog log;
        {
            PreloadManager manager;
            TestOperation* operation = new TestOperation("op", log);
            manager.AddToQueue(operation);
            EXPECT_TRUE(RunFramesUntil(manager, [&] { return operation->IsDone(); }));
            operation->Release();
            // The detach hook runs on the loading thread as it ends, so the thread has to be
            // stopped before the record is read.
            manager.Stop();
        }
        // Asked once per thread start and on the main thread, as the next check shows. The answer
        // is then handed over to the loading thread for attachThread.
        EXPECT_EQ(s_Hooks.domainQueries, 1);
        EXPECT_TRUE(s_Hooks.queriedOnMainThread);
        if (domain != nullptr)
        {
            EXPECT_EQ(s_Hooks.attaches, 1);
            EXPECT_EQ(s_Hooks.attachedDomain, domain);
            EXPECT_TRUE(s_Hooks.attachedOnLoadingThread);
            EXPECT_EQ(s_Hooks.detaches, 1);
            EXPECT_EQ(s_Hooks.detached, &s_Attachment);
            EXPECT_TRUE(s_Hooks.detachedOnLoadingThread);
        }
        else
        {
            EXPECT_EQ(s_Hooks.attaches, 0) << "no domain, nothing to attach to";
            EXPECT_EQ(s_Hooks.detaches, 0);
        }
    }
    // Empty services take the hooks out again, so the threads of later tests don't call them.
    SetPreloadThreadServices(PreloadThreadServices());
}

namespace
{
PreloadManager* s_ManagerSeenByWaiter = nullptr;
// Calls GetPreloadManager() from inside the callback, which would create a manager if the process
// one had already been cleared.
void RecordProcessManager(Object*, void*) { s_ManagerSeenByWaiter = &GetPreloadManager(); }
}

TEST(PreloadManager, ReleaseStopsTheProcessManagerBeforeItIsCleared)
{
    // The operation in hand finishes while the manager is released; its waiter reaches
    // the process manager (as a script that unloads a bundle would) and must find the
    // one being stopped, not a new one made in its place.
    EventLog log;
    Object* waiterObject = Object::Produce(CLASS_GameObject);
    PreloadManager& manager = GetPreloadManager();
    TestOperation* current = new TestOperation("current", log);
    current->mainThreadStep = true;
    current->allowSceneActivation = false;  // finished only by the release
    current->SetCompletionCallback(waiterObject, &RecordProcessManager, nullptr, nullptr);
    manager.AddToQueue(current);
    ASSERT_TRUE(RunFramesUntil(manager, [&] { return log.Contains("current.Perform"); }));
    // Cleared right before the release, so a pointer found afterwards can only come from a
    // callback that ran during it.
    s_ManagerSeenByWaiter = nullptr;

    ReleasePreloadManager();
    EXPECT_TRUE(current->IsDone());
    // Compares addresses only. The manager itself is gone by now and must not be used through this
    // reference.
    EXPECT_EQ(s_ManagerSeenByWaiter, &manager);
    if (s_ManagerSeenByWaiter != &manager)
        ReleasePreloadManager();  // the one made in its place
    current->Release();
    DestroySingleObject(waiterObject);
}

TEST(PreloadManager, InstalledServicesQueueOnTheProcessManager)
{
    InstallPreloadManagerServices();
    EventLog log;
    TestOperation* operation = new TestOperation("op", log);
    ASSERT_TRUE(AddToPreloadQueue(*operation));
    EXPECT_EQ(operation->GetRefCount(), 2);
    GetPreloadManager().SetThreadPriority(kLowPriority);
    EXPECT_EQ(GetPreloadQueueServices().getThreadPriority(), int(kLowPriority));
    const PlayerLoopLoadingServices& loading = GetPlayerLoopServices().loading;
    ASSERT_NE(loading.updatePreloading, nullptr);
    ASSERT_NE(loading.waitForAllAsyncOperationsToComplete, nullptr);
    // No frame has run so far, so the wait itself must start the loading thread and see the
    // operation through.
    loading.waitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    loading.updatePreloading();  // resumes and releases the finished operation
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();

    // Asset-bundle unloading holds the manager's integration lock through its services.
    const AssetBundleServices& bundles = GetAssetBundleServices();
    ASSERT_NE(bundles.lockPreloading, nullptr);
    ASSERT_NE(bundles.unlockPreloading, nullptr);
    // From here until unlockPreloading the loading thread cannot perform anything, just as with
    // LockPreloading on the manager itself.
    bundles.lockPreloading();
    TestOperation* blocked = new TestOperation("blocked", log);
    ASSERT_TRUE(AddToPreloadQueue(*blocked));
    RunFrames(GetPreloadManager(), 20);
    EXPECT_FALSE(log.Contains("blocked.Perform"));
    bundles.unlockPreloading();
    ASSERT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return blocked->IsDone(); }));
    blocked->Release();
    SetAssetBundleServices(AssetBundleServices());

    ReleasePreloadManager();
    ReleasePreloadManager();  // nothing left: no effect
    StopPreloadManager();
    // With empty services AddToPreloadQueue has nowhere to queue: it returns false and takes no
    // reference, so the caller stays the only owner, as the checks below show.
    SetPreloadQueueServices(PreloadQueueServices());
    SetPlayerLoopServices(PlayerLoopLoadingServices());
    TestOperation* unqueued = new TestOperation("unqueued", log);
    EXPECT_FALSE(AddToPreloadQueue(*unqueued));
    EXPECT_EQ(unqueued->GetRefCount(), 1);
    unqueued->Release();
}

namespace
{
// Named assets of a placeholder class (stored fields: the name) at the given path IDs.
void WriteNamedAssets(const EngineString& path, const std::vector<std::pair<int, const char*> >& assets)
{
    SerializedFileWriter writer;
    std::vector<Object*> objects;
    for (const auto& asset : assets)
    {
        // The object's own instance ID has nothing to do with the file. Loads address the asset by
        // the path and the path ID given to AddObject.
        objects.push_back(Object::Produce(CLASS_Material));
        objects.back()->SetName(asset.second);
        writer.AddObject(*objects.back(), asset.first);
    }
    ASSERT_TRUE(writer.WriteToFile(path));
    // The sources are destroyed once the file is written, so what a test later finds under the
    // file's instance IDs was read from the file.
    for (Object* object : objects)
        DestroySingleObject(object);
}
}

namespace
{
// Ends the test process when the guarded scope does not end in time: a deadlock
// between the main thread and the loading thread would otherwise hang the run.
class Watchdog
{
public:
    // The text is kept as a pointer and read on the watchdog's thread, so it has to outlive the
    // guard; the tests pass literals.
    Watchdog(const char* what, double seconds)
        : m_Thread([this, what, seconds] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              // The predicate covers wake-ups without a cause, and also a scope that ends before
              // this thread has begun to wait: m_Finished is then already true and the wait
              // returns at once.
              if (!m_Done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Finished; }))
              {
                  std::fprintf(stderr, "%s did not finish within %.0f s: deadlock\n", what, seconds);
                  std::fflush(stderr);
                  // Ends the process without running destructors or exit handlers, which could
                  // block on the very threads that are stuck. This is also why stderr is flushed
                  // by hand.
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag changes under the mutex. Otherwise it could be set between the watchdog's
            // check and its wait, and the notification would be lost.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_one();
        // The thread uses the mutex, the condition and the flag, so it has to end before these
        // members are destroyed.
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    // Declared last because members are initialized in order of declaration: the thread starts at
    // once and needs the other three to exist.
    std::thread m_Thread;
};

// A bundle file whose AssetBundle (path ID 1) names one asset (path ID 2) of the class
// and says the bundle was built with that run-time hash for the class.
Bytes WriteBundleBuiltWithClassHash(const std::string& name, int classID, unsigned hash)
{
    SerializedFileWriter file;
    Object* asset = Object::Produce(classID);
    asset->SetName("Asset");
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle));
    AssetBundle::AssetInfo info;
    // The pointer refers to the live object. Both objects are added to the same file below, so it
    // can be stored as a reference to path ID 2.
    info.asset = PPtr<Object>(asset);
    bundle->m_Container.insert({"asset", info});
    bundle->m_MainAsset = info;
    AssetBundle::ClassHash stored;
    stored.first = classID;
    stored.second = hash;
    bundle->m_ClassCompatibility.push_back(stored);
    file.AddObject(*bundle, 1);
    file.AddObject(*asset, 2);
    AssetBundleFileWriter writer;
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this function has
    // to return the bytes.
    EXPECT_TRUE(writer.AddFile(name, file));
    DestroySingleObject(bundle);
    DestroySingleObject(asset);
    return writer.Write(WebStreamWriterOptions());
}

// Answers 0x9999 for materials, while the test's bundle stores 0x1234, so the two differ and the
// bundle is refused. Other classes get 0.
unsigned RunningMaterialHash(int classID) { return classID == CLASS_Material ? 0x9999u : 0u; }
}

TEST(PreloadManager, BundleRefusedInTheCreateRequestsMainThreadStepIsUnloadedWithoutDeadlock)
{
    // The refused bundle is unloaded from inside the request's main-thread step, while
    // the loading thread holds the integration lock and waits for that very step.
    InstallPreloadManagerServices();
    // Copies the installed services and changes one entry, so the lock and unlock functions stay
    // in place. The unload inside the step needs them.
    AssetBundleServices services = GetAssetBundleServices();
    services.getRuntimeClassHash = &RunningMaterialHash;
    SetAssetBundleServices(services);
    const std::string name = "CAB-refused-in-step";
    const Bytes bytes = WriteBundleBuiltWithClassHash(name, CLASS_Material, 0x1234u);

    LogCapture log;
    AssetBundleCreateRequest* request = CreateAssetBundleFromMemory(bytes.data(), bytes.size());
    {
        // The 30 seconds are longer than the ten or so of RunFramesUntil. A request that merely
        // never finishes fails the assertion first, and only a frame that never returns gets as
        // far as the watchdog.
        Watchdog watchdog("integrating the refused bundle", 30.0);
        ASSERT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return request->IsDone(); }));
    }
    EXPECT_EQ(request->GetAssetBundle(), nullptr);
    EXPECT_TRUE(log.Contains("The asset bundle '<unknown>' couldn't be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error."))
        << log.Text();
    // The refused bundle must not leave its serialized file registered under the name it has
    // inside the bundle.
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded(name.c_str())) << "its file is closed again";
    request->Release();

    // The loader goes on with the next operation.
    EventLog events;
    TestOperation* next = new TestOperation("next", events);
    GetPreloadManager().AddToQueue(next);
    {
        Watchdog watchdog("the next operation", 30.0);
        EXPECT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return next->IsDone(); }));
    }
    next->Release();

    SetAssetBundleServices(AssetBundleServices());
    SetPreloadQueueServices(PreloadQueueServices());
    SetPlayerLoopServices(PlayerLoopLoadingServices());
    ReleasePreloadManager();
}

TEST(PreloadManagerOperation, AssetLoadReadsItsPreloadListInTheBackground)
{
    PersistentManager& pm = GetPersistentManager();
    const EngineString path = TempPath("bundleassets");
    WriteNamedAssets(path, {{2, "Sword"}, {3, "SwordTexture"}});
    // Instance IDs can be asked for before anything is loaded. They stay the same, so the test can
    // look for the objects under them before and after the load.
    const int sword = pm.GetInstanceIDFromPathAndFileID(path, 2);
    const int texture = pm.GetInstanceIDFromPathAndFileID(path, 3);
    // The closing 0 is a null reference. It is counted in the 3 passed below, and the load has to
    // get past it and still reach progress 1.
    const int preload[] = {sword, texture, 0};

    PreloadManagerOperation* operation = PreloadManagerOperation::LoadAssetBundleAssetPreloads("Sword", sword, preload, 3);
    EXPECT_EQ(operation->GetDebugName(), "Loading asset bundle asset: Sword");
    EXPECT_EQ(operation->GetRefCount(), 2) << "queued";
    // The operation has no main-thread step of its own; its objects become visible through the
    // integration that each frame does.
    EXPECT_FALSE(operation->HasIntegrateMainThread());

    // Once both objects are read (the thread holds the manager's lock over the whole
    // batch), progress stands at 0.9 until the main thread has integrated them. The
    // lock held here keeps the batch from starting before this first step is over.
    pm.Lock();
    // Starts the thread and returns without waiting for the operation, which cannot read anything
    // while this thread holds the lock.
    GetPreloadManager().UpdatePreloadingSingleStep(false);
    pm.Unlock();
    // Polls for up to about five seconds without running a frame, because a frame could integrate
    // the objects and take them out of the activation queue.
    for (int i = 0; i < 5000 && pm.FindInActivationQueue(texture) == nullptr; ++i)
        Thread::Sleep(0.001);
    ASSERT_NE(pm.FindInActivationQueue(texture), nullptr);
    // The empty pair is a wait: the thread holds this lock over its whole batch, so getting it
    // means the batch is over and the progress no longer moves.
    pm.Lock();
    pm.Unlock();
    EXPECT_NEAR(operation->GetProgress(), 0.9f, 1e-6f);
    EXPECT_FALSE(operation->IsDone());
    // The objects are read but still in the activation queue, so a lookup by ID must not find them
    // yet.
    EXPECT_EQ(Object::IDToPointer(sword), nullptr) << "not integrated yet";

    ASSERT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return operation->IsDone(); }));
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    Object* loaded = Object::IDToPointer(sword);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Sword");
    ASSERT_NE(Object::IDToPointer(texture), nullptr);
    EXPECT_STREQ(Object::IDToPointer(texture)->GetName(), "SwordTexture");
    operation->Release();

    // An asset already loaded, or an entry without preloads, gives a finished operation.
    const struct
    {
        int asset;
        int count;
    } finished[] = {{sword, 3}, {pm.GetInstanceIDFromPathAndFileID(path, 9), 0}};
    // The first case has three preloads but its asset is already in memory. The second asks for
    // path ID 9, which the file does not have, with a count of 0. Neither may reach the queue,
    // hence the single reference.
    for (const auto& c : finished)
    {
        PreloadManagerOperation* done = PreloadManagerOperation::LoadAssetBundleAssetPreloads("Sword", c.asset, preload, c.count);
        EXPECT_TRUE(done->IsDone());
        EXPECT_EQ(done->GetProgress(), 1.0f);
        EXPECT_EQ(done->GetRefCount(), 1) << "not queued";
        done->Release();
    }
    // Loaded objects outlive the operation that loaded them, so the test destroys them before it
    // unloads their stream.
    DestroySingleObject(Object::IDToPointer(sword));
    DestroySingleObject(Object::IDToPointer(texture));
    pm.UnloadStream(path);
    ReleasePreloadManager();
}

TEST(PreloadManagerOperation, BundleAssetLoadsTakeTheEntrysPreloadRange)
{
    PersistentManager& pm = GetPersistentManager();
    const EngineString path = TempPath("bundlefile");
    WriteNamedAssets(path, {{2, "Sword"}, {3, "SwordTexture"}, {4, "Shield"}});
    const int sword = pm.GetInstanceIDFromPathAndFileID(path, 2);
    const int texture = pm.GetInstanceIDFromPathAndFileID(path, 3);
    const int shield = pm.GetInstanceIDFromPathAndFileID(path, 4);

    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(CLASS_AssetBundle));
    // Slot 0 is the shield, slot 1 the sword and slot 2 the texture. The entries below choose from
    // these by start index and size.
    bundle->m_PreloadTable = {PPtr<Object>(shield), PPtr<Object>(sword), PPtr<Object>(texture)};
    auto entry = [](int index, int size, int asset) {
        AssetBundle::AssetInfo info;
        info.preloadIndex = index;
        info.preloadSize = size;
        info.asset = PPtr<Object>(asset);
        return info;
    };
    // Start 1 and size 2 cover slots 1 and 2, the sword and its texture, and leave out the shield
    // in slot 0.
    bundle->m_Container.insert({"sword", entry(1, 2, sword)});
    // Start 2 and size 5 would need slots 2 to 6, but the table ends at slot 2, so the range is
    // refused as a whole, including the one slot that exists.
    bundle->m_Container.insert({"broken", entry(2, 5, shield)});
    bundle->m_MainAsset = entry(0, 1, shield);

    // The entry found by name (case folded) queues its two preload slots.
    PreloadManagerOperation* operation = PreloadManagerOperation::LoadAssetBundleAsset(*bundle, "SWORD");
    EXPECT_EQ(operation->GetDebugName(), "Loading asset bundle asset: SWORD");
    EXPECT_EQ(operation->GetRefCount(), 2) << "queued";
    ASSERT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return operation->IsDone(); }));
    operation->Release();
    EXPECT_NE(Object::IDToPointer(sword), nullptr);
    EXPECT_NE(Object::IDToPointer(texture), nullptr);
    EXPECT_EQ(Object::IDToPointer(shield), nullptr) << "outside the entry's range";

    // No entry, or a range outside the table, gives a finished operation that loads nothing.
    for (const char* name : {"missing", "broken"})
    {
        // A new capture for each name, so the message logged for "broken" cannot be taken for one
        // of "missing".
        LogCapture log;
        PreloadManagerOperation* done = PreloadManagerOperation::LoadAssetBundleAsset(*bundle, name);
        EXPECT_TRUE(done->IsDone()) << name;
        EXPECT_EQ(done->GetRefCount(), 1) << name;
        // Only the bad range is reported. A name without an entry gives a finished operation and
        // does not log this message.
        EXPECT_EQ(log.Contains("outside its preload table"), std::string(name) == "broken") << name;
        done->Release();
    }
    EXPECT_EQ(Object::IDToPointer(shield), nullptr);

    // The synchronous form with an empty name reads the main asset's range now.
    PreloadAssetBundleAsset(*bundle, "");
    // No frame has run since the call, so the object must have been read and integrated before it
    // returned.
    EXPECT_NE(Object::IDToPointer(shield), nullptr);

    for (int id : {sword, texture, shield})
        DestroySingleObject(Object::IDToPointer(id));
    DestroySingleObject(bundle);
    pm.UnloadStream(path);
    ReleasePreloadManager();
}

TEST(GarbageCollectSharedAssetsOperation, UnloadsUnusedAssetsInItsMainThreadStep)
{
    PersistentManager& pm = GetPersistentManager();
    const EngineString path = TempPath("unused.assets");
    WriteNamedAssets(path, {{1, "Unused"}});
    const int unused = pm.GetInstanceIDFromPathAndFileID(path, 1);
    // Reads the asset on this thread, so it is in memory and nothing refers to it when the
    // operation runs.
    ASSERT_NE(pm.ReadObject(unused), nullptr);

    GarbageCollectSharedAssetsOperation* operation = QueueGarbageCollectSharedAssets();
    EXPECT_EQ(operation->GetDebugName(), "Garbage Collect Assets");
    EXPECT_EQ(operation->GetRefCount(), 2) << "queued";
    EXPECT_TRUE(operation->HasIntegrateMainThread());
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation()) << "the setter is ignored";
    // Queueing alone unloads nothing; the asset goes only when a later frame runs the main-thread
    // step.
    EXPECT_NE(Object::IDToPointer(unused), nullptr);
    ASSERT_TRUE(RunFramesUntil(GetPreloadManager(), [&] { return operation->IsDone(); }));
    EXPECT_EQ(Object::IDToPointer(unused), nullptr) << "nothing referenced the asset";
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
    ReleasePreloadManager();
    pm.UnloadStream(path);
}

TEST(PreloadData, StoredFormAndRoundTripThroughSerializedFiles)
{
    PreloadData* layout = static_cast<PreloadData*>(Object::Produce(CLASS_PreloadData));
    ASSERT_NE(layout, nullptr);
    TypeTree tree;
    // The proxy records the fields that the transfer visits as a type tree, so the stored layout
    // can be checked without writing a file.
    ProxyTransfer proxy(tree, 0, layout, Object::ClassIDToRTTI(CLASS_PreloadData)->size);
    layout->VirtualRedirectTransfer(proxy);
    EXPECT_EQ(tree.m_Type, "PreloadData");
    // Exactly two fields in this order, the name and then the assets. A field added, removed or
    // moved would change the stored form.
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Name");
    const TypeTree& assets = tree.m_Children.back();
    EXPECT_EQ(assets.m_Name, "m_Assets");
    EXPECT_EQ(assets.m_Type, "vector");
    EXPECT_EQ(assets.m_MetaFlag, 0);
    const TypeTree* element = FindNodeByFieldPath(tree, "m_Assets.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "PPtr<Object>");
    DestroySingleObject(layout);

    PersistentManager& pm = GetPersistentManager();
    // Both byte orders go through the same steps with a file each, and the stream is unloaded at
    // the end of every round.
    for (bool bigEndian : {false, true})
    {
        const EngineString path = TempPath(bigEndian ? "sharedassets1.assets" : "sharedassets0.assets");
        const EngineString other = TempPath("other.assets");
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        Object* local = Object::Produce(CLASS_Material);
        Object* external = Object::Produce(CLASS_Material);
        PreloadData* data = static_cast<PreloadData*>(Object::Produce(CLASS_PreloadData));
        data->SetName("preload");
        data->m_Assets.push_back(PPtr<Object>(local));
        data->m_Assets.push_back(PPtr<Object>(external));
        // A null entry must be stored and not dropped: the list comes back with three entries, the
        // last with instance ID 0.
        data->m_Assets.push_back(PPtr<Object>());
        // Maps the object to path ID 5 of another file without adding it to this one. The test
        // never writes other.assets, since reading the list only has to turn the reference into an
        // instance ID and loads nothing from there.
        writer.MapObject(external->GetInstanceID(), writer.AddExternal(other), 5);
        writer.AddObject(*data, 1);
        writer.AddObject(*local, 2);
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(data);
        DestroySingleObject(local);
        DestroySingleObject(external);

        Object* read = pm.ReadObject(pm.GetInstanceIDFromPathAndFileID(path, 1));
        // Gives null both when nothing could be read and when the object is of another class, so
        // the assertion below covers the two cases.
        PreloadData* loaded = dynamic_cast<PreloadData*>(read);
        ASSERT_NE(loaded, nullptr) << bigEndian;
        EXPECT_STREQ(loaded->GetName(), "preload");
        ASSERT_EQ(loaded->m_Assets.size(), 3u);
        EXPECT_EQ(loaded->m_Assets[0].GetInstanceID(), pm.GetInstanceIDFromPathAndFileID(path, 2));
        // Asking the persistent manager for the same path and path ID must give the ID that the
        // reference was read as, which shows that file and path ID both survived.
        EXPECT_EQ(loaded->m_Assets[1].GetInstanceID(), pm.GetInstanceIDFromPathAndFileID(other, 5));
        EXPECT_EQ(loaded->m_Assets[2].GetInstanceID(), 0);
        DestroySingleObject(loaded);
        pm.UnloadStream(path);
    }
}
