// AsyncOperation: reference counting, the completion callback (fired once, only
// for a live target, clean-up always), done after progress, and the queue seam.
#include <thread>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

namespace
{
// The callbacks reach a Record only through their void* data, so it must outlive the operation:
// even the last Release may still write to it through the clean-up.
struct Record
{
    int calls = 0;
    int cleanups = 0;
    Object* target = nullptr;
};

void OnComplete(Object* target, void* data)
{
    Record& r = *static_cast<Record*>(data);
    ++r.calls;
    r.target = target;
}

void OnCleanup(void* data) { ++static_cast<Record*>(data)->cleanups; }

// The private destructor rules out stack instances and a direct delete through this type, so tests
// end an operation with Release and read the outcome from the counter they passed in.
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(int* destroyed) : m_Destroyed(destroyed) {}
    void Finish(float progress)
    {
        // Progress goes first: a thread that sees the done flag must also see the final value.
        // Swapped, it could read a stale one.
        SetProgress(progress);
        SetDone();
    }

private:
    ~CountedOperation() override { ++*m_Destroyed; }
    int* m_Destroyed;
};

Object& NewGameObject()
{
    Object* go = Object::Produce(CLASS_GameObject);
    return *go;
}
}

TEST(AsyncOperation, ReleaseDeletesAtZero)
{
    int destroyed = 0;
    CountedOperation* op = new CountedOperation(&destroyed);
    // A new operation already holds one reference for its creator. The count then goes 2, 1, 0,
    // and only the last step destroys it.
    EXPECT_EQ(op->GetRefCount(), 1);
    op->Retain();
    op->Release();
    EXPECT_EQ(destroyed, 0);
    op->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(AsyncOperation, CompletionCallbackRunsOnceForALiveTarget)
{
    Object& target = NewGameObject();
    int destroyed = 0;
    Record live, gone, unset;
    {
        CountedOperation* op = new CountedOperation(&destroyed);
        op->SetCompletionCallback(&target, OnComplete, &live, OnCleanup);
        op->InvokeCompletionCallback();
        op->InvokeCompletionCallback();
        op->Release();
    }
    EXPECT_EQ(live.calls, 1);
    EXPECT_EQ(live.target, &target);
    EXPECT_EQ(live.cleanups, 1) << "the clean-up runs once, not again at destruction";

    Object& doomed = NewGameObject();
    {
        CountedOperation* op = new CountedOperation(&destroyed);
        op->SetCompletionCallback(&doomed, OnComplete, &gone, OnCleanup);
        // The target dies between registration and invocation. The call must be skipped, yet the
        // data still needs its clean-up.
        DestroySingleObject(&doomed);
        op->InvokeCompletionCallback();
        op->Release();
    }
    EXPECT_EQ(gone.calls, 0) << "a destroyed target is not called";
    EXPECT_EQ(gone.cleanups, 1);

    {
        CountedOperation* op = new CountedOperation(&destroyed);
        op->SetCompletionCallback(&target, OnComplete, &unset, OnCleanup);
        // Clearing drops the call but not the clean-up, and the invoke and release that follow
        // must not run it again.
        op->ClearCompletionCallback();
        op->InvokeCompletionCallback();
        op->Release();
    }
    EXPECT_EQ(unset.calls, 0);
    EXPECT_EQ(unset.cleanups, 1);
    DestroySingleObject(&target);
}

TEST(AsyncOperation, DoneIsSeenWithItsProgress)
{
    int destroyed = 0;
    CountedOperation* op = new CountedOperation(&destroyed);
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(op->GetAllowSceneActivation());
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(op->GetAllowSceneActivation()) << "the base ignores the setter";
    // Written only by the reader and checked after join, so this plain float needs no lock. The
    // start value differs from the expected 1.0.
    float seen = -1.0f;
    std::thread reader([&] {
        while (!op->IsDone()) {}
        seen = op->GetProgress();
    });
    op->Finish(1.0f);
    reader.join();
    EXPECT_EQ(seen, 1.0f);
    op->Release();
}

TEST(AsyncOperation, QueueSeamRetainsWhenInstalled)
{
    int destroyed = 0;
    CountedOperation* op = new CountedOperation(&destroyed);
    EXPECT_FALSE(AddToPreloadQueue(*op)) << "no preload manager installed";
    EXPECT_EQ(op->GetRefCount(), 1);

    // Static storage lets the lambda use this pointer without a capture.
    static AsyncOperation* queued = nullptr;
    PreloadQueueServices services;
    services.addToQueue = [](AsyncOperation& operation) { operation.Retain(); queued = &operation; };
    SetPreloadQueueServices(services);
    EXPECT_TRUE(AddToPreloadQueue(*op));
    // The services outlast the test, so the empty set goes back in; the first check above relies
    // on nothing being installed.
    SetPreloadQueueServices(PreloadQueueServices());
    EXPECT_EQ(queued, op);
    // One reference is the creator's and one the lambda's, hence two releases.
    EXPECT_EQ(op->GetRefCount(), 2);
    op->Release();
    op->Release();
    EXPECT_EQ(destroyed, 1);
}
