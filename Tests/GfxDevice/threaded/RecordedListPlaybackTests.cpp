/*
 * Plays hand-written command streams through the device worker, without a client, and compares the
 * device's log with literal strings. MakeList builds the lists; tests either queue
 * GfxCmdCallRecordedList in the worker's stream or play a list at once on the calling thread. A
 * queued call needs a reference added beforehand, and Finish() must come before the log or the
 * counts are read.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include "Tests/GfxDevice/threaded/ThreadedTestWorker.h"

namespace
{
// A list of the commands a writer puts into a growable stream, followed by the end command.
RecordedCommandList* MakeList(void (*write)(CommandStreamBuffer&))
{
    CommandStreamBuffer recording;
    recording.Create(CommandStreamBuffer::kModeGrowable, 0);
    write(recording);
    // Without this command playback would not know where to go back to the calling stream, and a
    // queued replay's reference would not be dropped.
    WriteGfxCommand(recording, GfxCmdEndRecordedList);
    return VORNA_NEW(RecordedCommandList, kMemGfxThread)(recording.GetBuffer(), recording.GetAllocatedSize());
}

// Only x varies, so it tells in the log which stream a viewport came from.
void WriteViewport(CommandStreamBuffer& s, int x)
{
    WriteGfxCommand(s, GfxCmdSetViewport);
    WriteGfxCommandField(s, GfxCmdRectBlock{ x, 0, 1, 1 });
}

// Static because MakeList takes a plain function pointer, so its lambda cannot capture the inner
// list. Set before the outer list is written.
RecordedCommandList* s_Inner = nullptr;

TEST(GfxDeviceWorkerPlayback, AListCallingAListReturnsToTheOuterStreamThenToTheMainStream)
{
    RecordedCommandList* inner = MakeList([](CommandStreamBuffer& s) { WriteViewport(s, 1); });
    s_Inner = inner;
    RecordedCommandList* outer = MakeList([](CommandStreamBuffer& s) {
        WriteGfxCommand(s, GfxCmdDisableScissor);
        WriteGfxCommand(s, GfxCmdCallRecordedList);
        // The stream carries the bare pointer, so the inner list must stay alive until the replay
        // has run.
        WriteGfxCommandField(s, s_Inner);
        WriteViewport(s, 2);
    });
    // Each pending replay holds a reference, which the list's end command drops.
    inner->AddReference();
    outer->AddReference();
    ThreadedTestWorker worker;
    CommandStreamBuffer& s = worker.Stream();
    WriteGfxCommand(s, GfxCmdCallRecordedList);
    WriteGfxCommandField(s, outer);
    WriteViewport(s, 3);
    worker.Finish();
    EXPECT_EQ(worker.Device().calls, (std::vector<std::string>{ "DisableScissor()", "SetViewport(1, 0, 1, 1)",
                                                                "SetViewport(2, 0, 1, 1)", "SetViewport(3, 0, 1, 1)" }));
    // Both counts were 2 while the replays were pending; each end command took one off.
    EXPECT_EQ(inner->GetReferenceCount(), 1);
    EXPECT_EQ(outer->GetReferenceCount(), 1);
    inner->Release();
    outer->Release();
}

TEST(GfxDeviceWorkerPlayback, PatchValuesOfTheCallAreWrittenIntoTheListBeforeItRuns)
{
    // SetColor's vector sits right after its identifier; SetInverseScale is not recorded, so
    // the float patch goes on the viewport's x through the same rule (4 bytes at an offset).
    RecordedCommandList* list = MakeList([](CommandStreamBuffer& s) {
        WriteGfxCommand(s, GfxCmdSetColor);
        WriteGfxCommandField(s, GfxCmdVectorBlock{ { 0, 0, 0, 0 } });
        WriteViewport(s, 0);
    });
    // Offsets count from the start of the list: SetColor's identifier takes bytes 0 to 3 and its
    // vector 4 to 19, the viewport's identifier 20 to 23, so x is at 24.
    list->GetPatches().vectors.push_back(PropertyPatch{ 1, nullptr, 4 });
    list->GetPatches().floats.push_back(PropertyPatch{ 2, nullptr, 24 });
    ThreadedTestWorker worker;
    CommandStreamBuffer& s = worker.Stream();
    // Both calls are queued before Finish() and patch the same bytes. Each call's values must be
    // written when that call runs; writing them early would make both replays log the same
    // numbers.
    for (int call = 1; call <= 2; ++call)
    {
        list->AddReference();
        WriteGfxCommand(s, GfxCmdCallRecordedList);
        WriteGfxCommandField(s, list);
        // Patch values follow the list pointer, floats before vectors. The four bytes are copied
        // unconverted, so the integer 10 arrives as viewport x 10.
        WriteGfxCommandField(s, SInt32(10 * call)); // the float patch (an int's bytes here)
        WriteGfxCommandField(s, GfxCmdVectorBlock{ { float(call), 0.5f, 0.25f, 1 } });
    }
    worker.Finish();
    EXPECT_EQ(worker.Device().calls,
              (std::vector<std::string>{ "SetColor([1 0.5 0.25 1])", "SetViewport(10, 0, 1, 1)",
                                         "SetColor([2 0.5 0.25 1])", "SetViewport(20, 0, 1, 1)" }));
    list->Release();
}

TEST(GfxDeviceWorkerPlayback, SameThreadPlaybackRunsTheListOnTheCallingThread)
{
    RecordedCommandList* list = MakeList([](CommandStreamBuffer& s) {
        WriteViewport(s, 7);
        WriteGfxCommand(s, GfxCmdDisableFog);
    });
    ThreadedTestWorker worker(kGfxDeviceKindNull, 0, false);
    // No reference is added and no Finish() is needed here: the list runs before the function
    // returns, and the count is still 1 after two plays.
    worker.Worker().PlayRecordedListNow(*list);
    worker.Worker().PlayRecordedListNow(*list);
    EXPECT_EQ(worker.Worker().GetPlaybackDepth(), 0);
    EXPECT_EQ(worker.Device().calls, (std::vector<std::string>{ "SetViewport(7, 0, 1, 1)", "DisableFog()",
                                                                "SetViewport(7, 0, 1, 1)", "DisableFog()" }));
    EXPECT_EQ(list->GetReferenceCount(), 1);
    list->Release();
}
}
