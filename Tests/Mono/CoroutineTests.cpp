// Coroutines over player-loop frames: the pass each kind of yield resumes in, coroutines
// that wait for each other, stopping, failures, and the managed handles' lifetime.
#include <gtest/gtest.h>
#include <algorithm>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Mono/MonoGarbageCollectServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Tests/Mono/CoroutineTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Drives scripted coroutines through whole player-loop frames and compares the ordered script log
// with the expected one, using HasActiveCoroutines and reference counts as a second witness. Take
// empties the log, so an expected list covers what happened since the previous Take. HandOperation
// and HandDownload let a test decide when an awaited operation completes: the first resumes its
// waiter directly, the second is noticed by a later frame. Their managed handles carry a raw
// pointer that the test must clear before it gives up its own reference.
class CoroutineTest : public FrameClockTest
{
};

// An operation the test finishes by hand, as the preload manager would on the main thread.
class HandOperation : public AsyncOperation
{
public:
    // Marks the operation done before the callback runs, so the coroutine resumes on a finished
    // operation. The resume happens inside this call, with no frame needed.
    void Finish()
    {
        SetDone();
        InvokeCompletionCallback();
    }
};

// A managed AsyncOperation handle of the operation. The tests keep the operation's reference
// themselves and clear the handle's pointer before releasing it, so the handle's finalizer
// leaves the operation alone.
MonoObject* OperationHandle(AsyncOperation* operation)
{
    // mono_object_new runs no constructor, so the handle starts out bare; the operation's address
    // then goes into the first field, right behind the object header, without a reference being
    // added.
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().asyncOperation);
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize) = operation;
    return handle;
}

// A download the test finishes by hand: done once its (absent) transfer thread is.
class HandDownload : public WWW
{
public:
    HandDownload() : WWW(false, 0, 0) {}
    // Unlike HandOperation, this calls nobody: a waiting coroutine learns of it in a later frame.
    void Finish() { m_Done = true; }
    bool IsDownloadThreadDone() const override { return m_Done; }
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    void SetError(const char*) override {}
    const char* GetUrl() const override { return "http://127.0.0.1/hand"; }
    EngineString GetResponseHeaders() override { return EngineString(); }
    bool HasDownloadedOrMayBlock() override { return m_Done; }
    void BlockUntilDone() override {}
    int GetType() const override { return kTypeCurl; }

private:
    bool m_Done = false;
};

// A managed WWW handle of the download (null for a handle without one).
// A managed download handle over a request the test owns: it takes no reference, so the test
// takes the request back (ForgetDownload) before releasing it, or the handle's finalizer would
// release it a second time.
MonoObject* DownloadHandle(WWW* request)
{
    MonoObject* handle = mono_object_new(mono_domain_get(), GetCommonScriptingClasses().www);
    *reinterpret_cast<WWW**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize) = request;
    return handle;
}
void ForgetDownload(MonoObject* handle)
{
    *reinterpret_cast<WWW**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize) = nullptr;
}

TEST_F(CoroutineTest, YieldingNullStepsOncePerFrameAfterUpdateFromTheFrameAfterTheStart)
{
    MonoBehaviour* behaviour = NewBehaviour("StartsInUpdate");
    Take();
    Frame();
    // Started inside Update: the pass right after it leaves the coroutine alone.
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "step 0", "LateUpdate" }));
    Frame();
    // The @2 marker places step 1 in the pass after Update, while step 0 above has no marker
    // because it ran inside Update itself.
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "step 1", "LateUpdate" }));
    // Step 1 ended in another yield, so the coroutine is still held; it is let go once step 2 runs
    // to its end.
    EXPECT_TRUE(behaviour->HasActiveCoroutines());
    Frame();
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "step 2", "LateUpdate" }));
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    Frame();
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "LateUpdate" }));
}

TEST_F(CoroutineTest, EachKindOfYieldResumesInItsPass)
{
    struct Case
    {
        const char* method;
        Log nextFrame;
        Log frameAfter;
    };
    // One row per kind of wait. Mask 1 runs after FixedUpdate, 2 after Update and 32 after
    // LateUpdate; "after" appears in exactly one of a row's two frames, so a second resume would
    // fail. The last row starts at second 13 (three frames for each of the four rows before it,
    // plus one), is due at 14.5, and so misses 14 and resumes at 15.
    const Case cases[] = {
        { "SecondsZero", { "FixedUpdate", "Update", "@2", "after", "LateUpdate" }, { "FixedUpdate", "Update", "LateUpdate" } },
        { "PlainObject", { "FixedUpdate", "Update", "@2", "after", "LateUpdate" }, { "FixedUpdate", "Update", "LateUpdate" } },
        { "FixedUpdateWait", { "FixedUpdate", "@1", "after", "Update", "LateUpdate" }, { "FixedUpdate", "Update", "LateUpdate" } },
        { "EndOfFrame", { "FixedUpdate", "Update", "LateUpdate", "@32", "after" }, { "FixedUpdate", "Update", "LateUpdate" } },
        // The clock advances a second per frame: due 1.5 s after the start, two frames on.
        { "SecondsOneAndAHalf", { "FixedUpdate", "Update", "LateUpdate" }, { "FixedUpdate", "Update", "@2", "after", "LateUpdate" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        MonoBehaviour* behaviour = StartedBehaviour("Waits");
        EXPECT_EQ(behaviour->StartCoroutineByName(c.method, nullptr) != nullptr, true);
        EXPECT_EQ(Take(), Log{ "before" });
        Frame();
        EXPECT_EQ(Take(), c.nextFrame);
        Frame();
        EXPECT_EQ(Take(), c.frameAfter);
        EXPECT_FALSE(behaviour->HasActiveCoroutines());
        // Without this the behaviour would still log its own Update lines into the next row's
        // frames.
        world.DestroyAll();
    }
}

TEST_F(CoroutineTest, ACoroutineThatEndsInItsFirstStepLeavesNothing)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    // A coroutine that has already ended has no handle to give, so the start returns null although
    // the method ran.
    EXPECT_EQ(behaviour->StartCoroutineManagedByName("Immediate", nullptr), nullptr);
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    behaviour->CallMethodByName("StartImmediate");
    EXPECT_EQ(Take(), (Log{ "ran", "ran", "no handle" }));
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, AWaitingCoroutineResumesWhenTheOtherEnds)
{
    MonoBehaviour* behaviour = StartedBehaviour("Chains");
    behaviour->CallMethodByName("WaitForRunning");
    EXPECT_EQ(Take(), Log{ "waiter waits" });
    Frame();
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "LateUpdate" }));
    Frame();
    // One marker for both entries: the waiter resumes inside the pass that ends the inner
    // coroutine, not a frame later.
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "inner done", "waiter resumed", "LateUpdate" }));
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineContinuesWithinTheSameStep)
{
    MonoBehaviour* behaviour = StartedBehaviour("Chains");
    behaviour->CallMethodByName("StartWaitForFinished");
    Frame();
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "inner done", "LateUpdate" }));
    Frame();
    // The inner coroutine ended a frame earlier, so the outer one has nothing to wait for and both
    // its lines fall in one step.
    EXPECT_EQ(Take(), (Log{ "FixedUpdate", "Update", "@2", "outer waits", "outer resumed", "LateUpdate" }));
}

TEST_F(CoroutineTest, ASecondWaiterForTheSameCoroutineIsRefusedAndNeverResumes)
{
    MonoBehaviour* behaviour = StartedBehaviour("Chains");
    LogCapture capture;
    behaviour->CallMethodByName("TwoWaiters");
    // The refusal is logged at the moment of the second yield, before a frame has run.
    EXPECT_TRUE(capture.Contains("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                                 "wait for another coroutine!"))
        << capture.Text();
    Frame();
    Frame();
    Frame();
    // The list covers the script call and three frames. The shared coroutine's end resumes the
    // first waiter, and the third frame shows that the second one does not follow.
    EXPECT_EQ(Take(), (Log{ "first waits", "second waits", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update",
                            "@2", "shared done", "first resumed", "LateUpdate", "FixedUpdate", "Update", "LateUpdate" }));
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, AnOperationYieldedTwiceResumesTheSecondNextFrameAndTheFirstOnCompletion)
{
    MonoBehaviour* behaviour = StartedBehaviour("OperationWaiter");
    HandOperation* operation = new HandOperation;
    LogCapture capture;
    MonoObject* handle = OperationHandle(operation);
    behaviour->CallMethodOrCoroutine(behaviour->FindMethod("WaitTwice"), handle);
    EXPECT_TRUE(capture.Contains("This asynchronous operation is already being yielded from another coroutine. An "
                                 "asynchronous operation can only be yielded once."))
        << capture.Text();
    EXPECT_TRUE(operation->HasCoroutineCallback());
    Frame();
    Frame();
    // The refused coroutine continues in the next frame's pass 2, like a plain yield, while the
    // first stays silent for both frames.
    EXPECT_EQ(Take(), (Log{ "first waits", "second waits", "FixedUpdate", "Update", "@2", "second resumed", "LateUpdate",
                            "FixedUpdate", "Update", "LateUpdate" }));
    operation->Finish();
    // No frame runs between Finish and this check, so the resume came from the completion
    // callback.
    EXPECT_EQ(Take(), Log{ "first resumed" });
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    // The waiting coroutine's reference is given back: only the test's own remains.
    EXPECT_EQ(operation->GetRefCount(), 1);
    // Must precede Release, which gives up the last reference: the handle would otherwise hold a
    // dangling address.
    ScriptingObjectNativePtr(handle) = nullptr;
    operation->Release();
}

TEST_F(CoroutineTest, StoppingACoroutineThatWaitsForAnOperationDropsItsCallback)
{
    MonoBehaviour* behaviour = StartedBehaviour("OperationWaiter");
    HandOperation* operation = new HandOperation;
    MonoObject* handle = OperationHandle(operation);
    behaviour->CallMethodOrCoroutine(behaviour->FindMethod("WaitOnce"), handle);
    // One reference is the test's and the other the waiting coroutine's; stopping gives the second
    // back.
    EXPECT_EQ(operation->GetRefCount(), 2);
    behaviour->StopAllCoroutines();
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetRefCount(), 1);
    // Finishing after the stop would resume the coroutine if its callback had survived.
    operation->Finish();
    EXPECT_EQ(Take(), Log{ "first waits" });
    ScriptingObjectNativePtr(handle) = nullptr;
    operation->Release();
}

TEST_F(CoroutineTest, YieldingADownloadResumesWhenItIsDone)
{
    ASSERT_NE(nullptr, GetCommonScriptingClasses().www);
    MonoBehaviour* behaviour = StartedBehaviour("DownloadWaiter");
    HandDownload* download = VORNA_NEW(HandDownload, kMemCurl)(); // Release frees it with the engine allocator
    MonoObject* handle = DownloadHandle(download);
    behaviour->CallMethodOrCoroutine(behaviour->FindMethod("WaitOnce"), handle);
    EXPECT_TRUE(download->HasCoroutineCallback());
    EXPECT_EQ(2, download->GetRefCount());
    // Stopping by name leaves a coroutine that waits for a download alone.
    behaviour->CallMethodByName("StopNamed");
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Log{ "waits", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update", "LateUpdate" }));
    download->Finish();
    Frame();
    Frame();
    const Log log = Take();
    // Counts the entry instead of comparing the log, so either of the two frames may resume the
    // coroutine, but it must happen exactly once.
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "resumed")) << ::testing::PrintToString(log);
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_FALSE(download->HasCoroutineCallback());
    EXPECT_EQ(1, download->GetRefCount());
    ForgetDownload(handle);
    download->Release();
}

TEST_F(CoroutineTest, StoppingOrLosingADownloadWaitReleasesIt)
{
    MonoBehaviour* behaviour = StartedBehaviour("DownloadWaiter");
    HandDownload* download = VORNA_NEW(HandDownload, kMemCurl)(); // Release frees it with the engine allocator
    MonoObject* handle = DownloadHandle(download);
    behaviour->CallMethodOrCoroutine(behaviour->FindMethod("WaitOnce"), handle);
    behaviour->CallMethodByName("StopAll");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_FALSE(download->HasCoroutineCallback());
    EXPECT_EQ(1, download->GetRefCount());
    // Finished only after the stop, so a wait that had been left behind would show up as a resume
    // or a failure message in the next frame.
    download->Finish();
    LogCapture capture;
    Frame();
    EXPECT_FALSE(capture.Contains("Coroutine continue failure"));
    const Log afterStop = Take();
    EXPECT_EQ(0, std::count(afterStop.begin(), afterStop.end(), "resumed")) << ::testing::PrintToString(afterStop);

    // A handle without a download behind it ends the coroutine at once.
    behaviour->CallMethodOrCoroutine(behaviour->FindMethod("WaitOnce"), DownloadHandle(nullptr));
    // No frame runs in between, so the coroutine ended inside the start call.
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    ForgetDownload(handle);
    download->Release();
}

TEST_F(CoroutineTest, StopCoroutineByNameStopsOnlyThoseStartedByThatName)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    // Both coroutines log "named", one started by name and the other from an enumerator.
    behaviour->CallMethodByName("StartNamedAndEnumerator");
    behaviour->CallMethodByName("StopNamed");
    Frame();
    // The enumerator form has no creating method: it goes on.
    EXPECT_EQ(Take(), (Log{ "named", "named", "FixedUpdate", "Update", "@2", "named resumed", "LateUpdate" }));
    behaviour->CallMethodByName("StopNull");
    EXPECT_EQ(Take(), Log{ "stopped null" });
}

TEST_F(CoroutineTest, StopAllCoroutinesAndDeactivationEndEveryCoroutine)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->StartCoroutineByName("SecondsOneAndAHalf", nullptr);
    behaviour->CallMethodByName("StopAll");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    // Two frames take the clock past the 1.5 seconds, so a surviving wait would have logged by
    // then.
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Log{ "tick", "before", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update", "LateUpdate" }));

    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->GetGameObject().Deactivate();
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    behaviour->GetGameObject().Activate();
    Frame();
    // The single tick comes from the start: activating the object again does not bring the stopped
    // coroutine back.
    EXPECT_EQ(Take(), (Log{ "tick", "FixedUpdate", "Update", "LateUpdate" }));
}

TEST_F(CoroutineTest, DestroyingTheBehaviourDropsItsWaitingCoroutines)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    behaviour->StartCoroutineByName("Forever", nullptr);
    behaviour->CallMethodByName("StartNamedAndEnumerator");
    Take();
    DestroyObjectImmediate(behaviour);
    // The count covers the whole manager: a leftover call would later fire for a destroyed
    // behaviour.
    EXPECT_EQ(GetDelayedCallManager().GetCallCount(), 0u);
    Frame();
    // Even the Update lines are missing, and Take drops the pass markers because nothing ran.
    EXPECT_EQ(Take(), Log{});
}

TEST_F(CoroutineTest, StartingOnAnInactiveGameObjectIsRefused)
{
    MonoBehaviour* behaviour = NewBehaviour("Waits", false);
    LogCapture capture;
    EXPECT_EQ(behaviour->StartCoroutineManagedByName("Forever", nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine 'Forever' couldn't be started because the the game object 'Waits' is inactive!"))
        << capture.Text();
    behaviour->CallMethodByName("StartNamedAndEnumerator");
    // An enumerator start passes no method name, so this message has none.
    EXPECT_TRUE(capture.Contains("Coroutine couldn't be started because the the game object 'Waits' is inactive!"))
        << capture.Text();
    // Not even the first step ran, which a start would otherwise do at once.
    EXPECT_EQ(Take(), Log{});
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, BadStartsAreReportedWithoutACoroutine)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    LogCapture capture;
    EXPECT_EQ(behaviour->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine 'NoSuchMethod' couldn't be started!")) << capture.Text();
    behaviour->CallMethodByName("StartNullRoutine");
    // The null routine reaches the script as an exception that it can catch and log.
    EXPECT_EQ(Take(), Log{ "NullReferenceException (null)" });
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, AnExceptionInAStepIsLoggedAndEndsTheCoroutine)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    // The start succeeds because the first step gets as far as its yield; the throw comes a frame
    // later.
    ASSERT_NE(behaviour->StartCoroutineByName("Throws", nullptr), nullptr);
    LogCapture capture;
    Frame();
    EXPECT_TRUE(capture.Contains("step failed")) << capture.Text();
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    Frame();
    // Update lines go on in the second frame, so the exception ends the coroutine and not the
    // behaviour. The throwing pass has no marker since it added nothing to the script log.
    EXPECT_EQ(Take(), (Log{ "before", "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update", "LateUpdate" }));
}

TEST_F(CoroutineTest, TheUnusedAssetPassSeesTheEnumeratorsOfRunningCoroutines)
{
    MonoBehaviour* behaviour = StartedBehaviour("Waits");
    InstallMonoGarbageCollectServices();
    const GarbageCollectScriptingServices& services = GetGarbageCollectScriptingServices();
    ASSERT_NE(services.forEachCoroutineObject, nullptr);
    struct Seen
    {
        std::vector<MonoObject*> objects;
        static void Visit(MonoObject* object, void* data) { static_cast<Seen*>(data)->objects.push_back(object); }
    };
    Coroutine* forever = behaviour->StartCoroutineByName("Forever", nullptr);
    ASSERT_NE(forever, nullptr);
    behaviour->StartCoroutineByName("SecondsOneAndAHalf", nullptr);
    Seen seen;
    services.forEachCoroutineObject(behaviour, &Seen::Visit, &seen);
    ASSERT_EQ(seen.objects.size(), 2u);
    // Coroutines are visited in the order they were started.
    EXPECT_EQ(seen.objects[0], forever->GetEnumerator());
    MonoClass* enumeratorClass = mono_object_get_class(seen.objects[1]);
    // The last argument makes Mono look at interfaces too, without which an enumerator class would
    // not count as an IEnumerator.
    EXPECT_TRUE(mono_class_is_subclass_of(enumeratorClass, GetCommonScriptingClasses().iEnumerator, 1));
    behaviour->StopAllCoroutines();
    seen.objects.clear();
    services.forEachCoroutineObject(behaviour, &Seen::Visit, &seen);
    EXPECT_TRUE(seen.objects.empty());
}

TEST_F(CoroutineTest, HandlesCollectedWhileTheirCoroutinesRunOrAfterTheyEndFreeCleanly)
{
    MonoBehaviour* behaviour = StartedBehaviour("HandleChurn");
    // Repeating the round lets handles from earlier rounds be collected while newer coroutines are
    // running.
    for (int round = 0; round < 3; ++round)
    {
        behaviour->CallMethodByName("Churn");
        Frame();
        // The highest generation makes it a full collection, which also reaches handles that
        // survived earlier ones.
        mono_gc_collect(mono_gc_max_generation());
        behaviour->CallMethodByName("Collect");
    }
    // Lets the coroutines of the last round run out before the final collection.
    Frame();
    Frame();
    behaviour->CallMethodByName("Collect");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_EQ(GetDelayedCallManager().GetCallCount(), 0u);
}
}
