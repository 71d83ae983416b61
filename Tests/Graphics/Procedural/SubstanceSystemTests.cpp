// SubstanceSystem: the queues, budgets, waits and the worker.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Drives the SubstanceSystem one stage at a time: a test links materials, queues changes or
// requests, runs the worker's steps with RunWorkerSteps and calls Update to integrate what was
// finished. Tests that need the real worker thread unpause it first. Computations are observed
// through the shared GetProceduralRecord, whose hook can also block one while it runs. An input
// change stays apart from the generation queue until QueueForGeneration claims it, so the order of
// those calls and Update decides whether it takes effect.
class SubstanceSystemTest : public ProceduralTest
{
protected:
    // Counts the computations that were started, failed ones included. Searching backwards from
    // position 0 can only match at the start, which makes this a prefix test.
    int ProcessCount() const
    {
        int n = 0;
        for (const std::string& call : GetProceduralRecord().calls)
            n += call.rfind("process ", 0) == 0;
        return n;
    }
    // Reads the 32-bit budget at byte 68 of the handle's resource record. The copy avoids reading
    // a UInt32 through a byte pointer that may not be aligned for it.
    static UInt32 Budget(const SubstanceLinkedHandle* linked)
    {
        UInt32 budget;
        std::memcpy(&budget, SubstanceEngine::GetHandleResources(linked->handle).bytes + 68, 4);
        return budget;
    }
};

TEST_F(SubstanceSystemTest, PackageClassCreatesAndDestroysTheSystem)
{
    const ClassRegistrationEntry* entry = GetClassRegistration(184);
    ASSERT_NE(nullptr, entry);
    // Only the function pointers are compared; nothing is created or destroyed here.
    EXPECT_EQ(&CreateSubstanceSystem, entry->postInitializeClass);
    EXPECT_EQ(&DestroySubstanceSystem, entry->cleanupClass);
}

TEST_F(SubstanceSystemTest, UnclaimedInputChangeIsDroppedAtTheNextUpdate)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    // On a linked material the setter only queues the change, and the value stays as it was until
    // a computation applies it.
    material->SetProceduralFloat("$time", 3.0f);
    EXPECT_EQ(1u, System().GetPendingInputChangeCount());
    // No QueueForGeneration has claimed the change, so this update discards it. The worker step
    // below then finds nothing to compute, and the value is still 0.
    System().Update(false);
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
    RunWorkerSteps();
    EXPECT_EQ(0.0f, material->GetProceduralFloat("$time"));
    EXPECT_EQ(0, ProcessCount());
}

TEST_F(SubstanceSystemTest, SecondGenerationRequestMergesIntoTheQueuedOne)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    material->SetProceduralFloat("$time", 1.0f);
    System().QueueForGeneration(material);
    material->SetProceduralFloat("$time", 2.0f);
    material->SetProceduralFloat("count", 5.0f);
    System().QueueForGeneration(material);
    // The request is dereferenced on the next line, so the test must stop here if none is queued.
    ASSERT_EQ(1u, System().GetGenerationQueueCount());
    // Three changes were made but $time twice, so the merged request holds two inputs and the
    // later value, 2, wins over 1.
    EXPECT_EQ(2u, System().FindQueuedRequest(material)->inputs.size());
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
    RunWorkerSteps();
    EXPECT_EQ(1, ProcessCount());
    EXPECT_EQ(2.0f, material->GetProceduralFloat("$time"));
    EXPECT_EQ(5.0f, material->GetProceduralFloat("count"));
}

TEST_F(SubstanceSystemTest, FlushingUpdateEmptiesTheQueueWithoutComputing)
{
    ProceduralMaterial* a = MakeMaterial(1, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    Link(a, b);
    System().QueueForGeneration(a);
    System().QueueForGeneration(b);
    System().Update(true);
    EXPECT_EQ(0u, System().GetGenerationQueueCount());
    // Two steps give each of the two requests a chance to run, had either been left in the queue.
    RunWorkerSteps(2);
    EXPECT_EQ(0, ProcessCount());
}

TEST_F(SubstanceSystemTest, MaterialIsPendingInEveryStage)
{
    ProceduralMaterial* material = MakeMaterial();
    EXPECT_FALSE(System().IsMaterialPending(material));
    System().QueueForLink(material);
    EXPECT_TRUE(System().IsMaterialPending(material)); // waiting for link
    Link(material);
    bool pendingWhileCurrent = false;
    // The hook asks the system from inside the computation, so it can only return if
    // IsMaterialPending does not block on something the step holds.
    GetProceduralRecord().duringProcess = [&](ProceduralMaterial& m) { pendingWhileCurrent = System().IsMaterialPending(&m); };
    RunWorkerSteps(); // the link step queues it, the same step computes it
    EXPECT_EQ(0u, System().GetWaitingForLinkCount());
    EXPECT_TRUE(pendingWhileCurrent);                  // current
    EXPECT_EQ(1u, System().GetFinishedCount());
    EXPECT_TRUE(System().IsMaterialPending(material)); // finished
    // The update integrates the finished request into the textures; only then does the material
    // stop being pending.
    System().Update(false);
    EXPECT_FALSE(System().IsMaterialPending(material));
    EXPECT_TRUE(material->GetTexturePtrs()[0]->HasBeenGenerated());
    System().QueueForGeneration(material);
    EXPECT_TRUE(System().IsMaterialPending(material)); // queued
}

TEST_F(SubstanceSystemTest, RemovedMaterialLeavesNoRequestBehind)
{
    ProceduralMaterial* material = MakeMaterial();
    ProceduralMaterial* other = MakeMaterial(1, "Other");
    Link(material);
    Link(other);
    material->SetProceduralFloat("count", 1.0f); // an unclaimed change
    other->SetProceduralFloat("count", 1.0f);
    // Puts the first two materials in an older batch, so the one made next is alone in the current
    // batch.
    System().IncrementLoadBatchStamp();
    ProceduralMaterial* current = MakeMaterial(1, "Current");
    System().QueueForLink(current);
    System().RemoveMaterial(current);
    System().RemoveMaterial(material);
    EXPECT_EQ(1u, System().GetPendingInputChangeCount()); // only the other material's
    // The only material of the current batch has been removed, and the older batch's leftover
    // change does not hold this one up.
    EXPECT_TRUE(System().IsLoadBatchDone());
}

TEST_F(SubstanceSystemTest, FailedGenerationDropsTheRequest)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    GetProceduralRecord().processResult = false;
    System().QueueForGeneration(material);
    RunWorkerSteps();
    // The computation ran once. Its failure leaves neither a finished request nor a queued retry,
    // so nobody waits for a result that will not come.
    EXPECT_EQ(1, ProcessCount());
    EXPECT_EQ(0u, System().GetFinishedCount());
    EXPECT_FALSE(System().IsMaterialPending(material));
}

TEST_F(SubstanceSystemTest, UnusableMaterialIsIgnoredByEveryQueueOperation)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagBroken);
    System().QueueForLink(material);
    System().QueueForGeneration(material);
    System().QueueForGenerationAndResetBudget(material);
    SubstanceInputValue value;
    value.scalar[0] = 4.0f;
    // A usable unlinked material would take this value at once, so the 0 read below shows that the
    // change was ignored, not just delayed.
    System().QueueInputChange(material, "$time", value);
    EXPECT_FALSE(System().IsMaterialPending(material));
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
    EXPECT_EQ(0.0f, material->GetProceduralFloat("$time"));
    // The calls are repeated after linking because a linked material takes the other path, where
    // changes and requests are queued.
    Link(material);
    System().QueueForGeneration(material);
    System().QueueInputChange(material, "$time", value);
    EXPECT_EQ(0u, System().GetGenerationQueueCount());
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
}

TEST_F(SubstanceSystemTest, UnlinkedMaterialTakesInputValuesAtOnce)
{
    ProceduralMaterial* material = MakeMaterial();
    // The value is applied without a worker step, and 2.4 is stored as the whole number 2.
    material->SetProceduralFloat("count", 2.4f);
    EXPECT_EQ(2.0f, material->GetProceduralFloat("count"));
    EXPECT_EQ(0u, System().GetPendingInputChangeCount());
}

TEST_F(SubstanceSystemTest, ProcessorSlotsFollowTheUsage)
{
    // Usage 2 takes half the processors but at least one: 8 gives 4, while 1 and 0 still give 1.
    // Usage 1 takes one slot, and usages 0 and 3 take all 32 whatever the processor count.
    struct Case { int usage, processors, used; } cases[] = {
        {2, 2, 1}, {2, 1, 1}, {2, 8, 4}, {2, 0, 1}, {1, 8, 1}, {0, 2, 32}, {3, 2, 32},
    };
    for (const Case& c : cases)
    {
        // The record starts zeroed, so a write outside the slots, which are bytes 4 to 35, shows
        // in the two checks after the loop.
        SubstanceEngine::ResourceRecord record = {};
        SubstanceSystem::FillProcessorSlots(record, c.usage, c.processors);
        for (int slot = 0; slot < 32; ++slot)
            EXPECT_EQ(slot < c.used ? 9 : 1, record.bytes[4 + slot]) << c.usage << " " << c.processors << " slot " << slot;
        EXPECT_EQ(0, record.bytes[0]);
        EXPECT_EQ(0, record.bytes[36]);
    }
}

TEST_F(SubstanceSystemTest, BudgetsOfLevelsAndCacheSizes)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    SubstanceLinkedHandle* linked = material->GetLinkedHandle();
    System().SetMemoryBudget(material, false, false);
    EXPECT_EQ(1u, Budget(linked)); // the initial cache size 4
    EXPECT_EQ(1, SubstanceEngine::GetHandleStartCount(linked->handle));
    // With the second argument true the budget follows the handle's level instead of the cache
    // size: level 0 gives 2^27 bytes, 128 MiB.
    System().SetMemoryBudget(material, true, false);
    EXPECT_EQ(134217728u, Budget(linked));
    linked->budgetLevel = 9; // no budget of its own: the level-0 budget
    System().SetMemoryBudget(material, true, false);
    EXPECT_EQ(134217728u, Budget(linked));
    // The level is still 9, but with the second argument false only the cache size counts: size 2
    // gives 2^29 bytes, 512 MiB.
    material->SetCacheSize(2);
    System().SetMemoryBudget(material, false, false);
    EXPECT_EQ(536870912u, Budget(linked));
}

TEST_F(SubstanceSystemTest, RaisingTheBudget)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    SubstanceLinkedHandle* linked = material->GetLinkedHandle();
    // The raise happens in the middle of a computation, with the system passed as the callback's
    // user pointer.
    GetProceduralRecord().duringProcess = [&](ProceduralMaterial&) {
        SubstanceSystem::OnRaiseBudget(linked->handle, &System());
    };
    System().QueueForGeneration(material);
    RunWorkerSteps();
    // One raise moves the level from 0 to 1 and doubles the budget from 134217728 to 268435456
    // bytes.
    EXPECT_EQ(1, linked->budgetLevel);
    EXPECT_EQ(268435456u, Budget(linked));
    EXPECT_EQ(1, SubstanceEngine::GetHandleStartCount(linked->handle)); // raising runs no Start of its own

    // The hook is still installed, so this generation raises again, but from level 3 the level
    // goes no higher.
    linked->budgetLevel = 3;
    System().QueueForGeneration(material);
    RunWorkerSteps();
    EXPECT_EQ(3, linked->budgetLevel);
    EXPECT_EQ(268435456u, Budget(linked));
}

TEST_F(SubstanceSystemTest, FailedBudgetIsLoggedWithTheMaterial)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    LogCapture log;
    // Both operations fail and both messages are expected, so a failure to set the resources does
    // not keep the start from being tried.
    SetSubstanceOperationFails(kSubstanceSetResources, true);
    SetSubstanceOperationFails(kSubstanceStart, true);
    System().SetMemoryBudget(material, false, false);
    EXPECT_TRUE(log.Contains("Failed to set substance memory budget"));
    EXPECT_TRUE(log.Contains("Failed to update substance memory budget"));
}

TEST_F(SubstanceSystemTest, WaitForLoadBatchReportsProgressAsMaterialsLink)
{
    std::atomic<float> output{-1.0f};
    LoadProgress empty;
    empty.progress = &output;
    // With nothing in the batch the wait returns at once and reports full progress; the initial -1
    // shows that the value was written.
    System().WaitForLoadBatch(&empty);
    EXPECT_EQ(1.0f, output.load());

    ProceduralMaterial* a = MakeMaterial(1, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    a->SetLoadingBehavior(0); // linked but not generated while playing
    b->SetLoadingBehavior(0);
    System().QueueForLink(a);
    System().QueueForLink(b);
    LoadProgress progress;
    // Clears the 1 left by the empty wait, so it cannot pass for progress of this one.
    output = -1.0f;
    progress.progress = &output;
    // Progress is scaled by the weight: 2 of 2 items times 0.9 gives 0.9.
    progress.weight = 0.9f;
    // On the main thread the wait runs Update, which wakes the worker that links them.
    System().SetWorkerPaused(false);
    System().WaitForLoadBatch(&progress);
    EXPECT_EQ(2.0f, progress.totalItems);
    EXPECT_EQ(2.0f, progress.processedItems);
    EXPECT_FLOAT_EQ(0.9f, output.load());
    EXPECT_EQ(0u, System().GetWaitingForLinkCount());
}

TEST_F(SubstanceSystemTest, WaitOnTheLoadingThreadNeverUpdates)
{
    ProceduralMaterial* material = MakeMaterial();
    Link(material);
    System().QueueForGeneration(material);
    RunWorkerSteps();
    ASSERT_EQ(1u, System().GetFinishedCount());
    // An unclaimed change serves as a probe: any Update would drop it, so a count of 1 below shows
    // that the loading thread ran none.
    material->SetProceduralFloat("count", 3.0f);
    std::thread loader([&] { System().WaitForLoadBatch(nullptr); });
    // The finished request belongs to the batch: the loading thread waits until the main thread integrates it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1u, System().GetFinishedCount());
    EXPECT_EQ(1u, System().GetPendingInputChangeCount());
    // This must come before the join. The loader waits for the finished request to be integrated,
    // and joining first would never return.
    System().Update(false);
    loader.join();
    EXPECT_EQ(0u, System().GetFinishedCount());
}

TEST_F(SubstanceSystemTest, RemoveMaterialWaitsForTheWorkerOnTheSameHandle)
{
    ProceduralMaterial* busy = MakeMaterial(1, "Busy");
    ProceduralMaterial* removed = MakeMaterial(1, "Removed");
    // Linking both in one call puts them on a shared handle, which is why removing one has to wait
    // for the other's computation.
    Link(busy, removed);
    std::mutex gate;
    std::condition_variable changed;
    bool inside = false, release = false;
    std::atomic<bool> removeReturned{false};
    // Holds the worker inside the first computation. The wait gives up the gate while it sleeps,
    // so the test can see inside become true and later set release.
    GetProceduralRecord().duringProcess = [&](ProceduralMaterial&) {
        std::unique_lock<std::mutex> lock(gate);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    System().QueueForGeneration(busy);
    System().QueueForGeneration(removed);
    System().SetWorkerPaused(false);
    // The update wakes the unpaused worker, which takes the busy material first because it was
    // queued first.
    System().Update(false);
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return inside; });
    }
    // RemoveMaterial is expected to block, so it runs on its own thread while the test keeps the
    // means to release the worker.
    std::thread remover([&] {
        System().RemoveMaterial(removed);
        removeReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(removeReturned.load());
    EXPECT_FALSE(System().IsMaterialPending(removed)); // its queued request is already gone
    {
        std::lock_guard<std::mutex> lock(gate);
        // Set under the gate, so the worker cannot check the flag, miss the change and then sleep
        // through the notification.
        release = true;
    }
    changed.notify_all();
    remover.join();
    EXPECT_TRUE(removeReturned.load());
    System().WaitForMaterial(busy);
    EXPECT_FALSE(System().IsMaterialPending(busy));
    // The hook refers to local variables of this test, so it must be gone before they are. The
    // wait above made sure that no computation is still in it.
    GetProceduralRecord().duringProcess = nullptr;
    for (const std::string& call : GetProceduralRecord().calls)
        EXPECT_NE("process Removed", call);
}

TEST_F(SubstanceSystemTest, DestructionDestroysQueuedAndFinishedRequests)
{
    // Leak checking (the sanitizer build) shows what this would otherwise leave behind.
    ProceduralMaterial* a = MakeMaterial(1, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    Link(a);
    Link(b);
    System().QueueForGeneration(a);
    RunWorkerSteps();
    System().QueueForGeneration(b);
    // Completes the three kinds of leftovers: a finished request for A, a queued one for B and an
    // unclaimed change for B.
    b->SetProceduralFloat("count", 1.0f);
    ASSERT_EQ(1u, System().GetFinishedCount());
    DestroySubstanceSystem();
    // The fixture and its materials outlive the destroyed system, so a new one takes its place,
    // again with the worker paused.
    CreateSubstanceSystem();
    System().SetWorkerPaused(true);
}
}
