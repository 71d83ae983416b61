/*
 * Drives a worker with commands that create, use and delete objects shared between the client side
 * and the real device. The stream carries the address of a client-side cell, surface, record or
 * combiner object; the worker stores the real object in it or reads the real object from it. The
 * tests write commands, wait through Finish or WaitForDone, and only then look at the objects and
 * at the recording device's log. Objects that a delete command frees come from kMemGfxThread and
 * are off limits afterwards, while cells and buffers on the test's stack have to outlive the
 * commands that name them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <deque>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/threaded/ThreadedTestWorker.h"

namespace GfxDeviceWorkerObjectsTests
{

namespace
{
// The type of the argument decides how many bytes are written, which is why counts and flags are
// cast at the call, as in UInt32(0). The worker reads the same types in the same order.
template<class T> void Put(CommandStreamBuffer& s, const T& value) { WriteGfxCommandField(s, value); }
void Cmd(CommandStreamBuffer& s, GfxCommand c) { WriteGfxCommand(s, c); }

TEST(GfxDeviceWorkerBuffers, BufferCommandsReachTheRealBufferThroughItsCell)
{
    ThreadedTestWorker worker;
    // Lets the worker run out of commands before the test thread changes a field of its device.
    worker.Finish();
    worker.Device().createRecordingVBOs = true;
    // Allocated rather than put on the stack because the worker frees it when it runs
    // GfxCmdDeleteVBO.
    VBOHandleCell* cell = VORNA_NEW(VBOHandleCell, kMemGfxThread)();
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdCreateVBO);
    Put(s, cell);
    s.SubmitWrites();

    const UInt8 vertices[24] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };
    VertexBufferData data = {};
    data.buffer = vertices;
    data.bufferSize = sizeof(vertices);
    data.vertexCount = 2;
    Cmd(s, GfxCmdVBOUpdateVertexData);
    Put(s, cell);
    Put(s, data);
    // The vertex bytes travel behind the block: 2 vertices of 12 bytes make the 24 sent here.
    WriteGfxDataBlock(s, vertices, sizeof(vertices), false);
    // An index update without data: count 0 and an empty block.
    Cmd(s, GfxCmdVBOUpdateIndexData);
    Put(s, cell);
    Put(s, UInt32(0));
    Put(s, UInt32(1));
    WriteGfxDataBlock(s, nullptr, 0, false);
    Cmd(s, GfxCmdVBOSetVertexStreamMode);
    Put(s, cell);
    Put(s, UInt32(1));
    Put(s, SInt32(kStreamModeDynamic));
    Cmd(s, GfxCmdVBOSetIndicesDynamic);
    Put(s, cell);
    WriteGfxCommandBool(s, true);
    Cmd(s, GfxCmdVBODraw);
    Put(s, GfxCmdDrawVBOBlock{ cell, ShaderChannelBindings(), 0, 3, kPrimitiveTriangles, 0, 2 });
    const UInt16 indices[3] = { 2, 1, 0 };
    Cmd(s, GfxCmdVBODrawCustomIndexed);
    Put(s, GfxCmdDrawCustomIndexedBlock{ cell, ShaderChannelBindings(), 3, kPrimitiveTriangles, 0, 3, 3 });
    // The three indices, 6 bytes, come straight after the block that states their count.
    s.WriteStreamingData(indices, sizeof(indices), kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    worker.Finish();

    ASSERT_NE(cell->Get(), nullptr);
    RecordingVBO& real = *static_cast<RecordingVBO*>(cell->Get());
    EXPECT_EQ(real.vertexBytes, std::vector<UInt8>(vertices, vertices + 24));
    // The indices of the custom draw belong to that draw alone: they appear in lastIndices, and
    // the buffer's own index data stays empty.
    EXPECT_TRUE(real.indices.empty());
    // Two updates, the stream mode, the dynamic flag and two draws. Creation and deletion are
    // calls on the device and are counted in its log further down.
    ASSERT_EQ(real.calls.size(), 6u);
    EXPECT_EQ(real.calls[0].rfind("UpdateVertexData", 0), 0u);
    EXPECT_EQ(real.calls[1].rfind("UpdateIndexData", 0), 0u);
    EXPECT_EQ(real.lastIndices, std::vector<UInt16>(indices, indices + 3));

    // Neither the cell nor the reference to the real buffer may be used once this command has run,
    // so the remaining checks read only the device's log.
    Cmd(s, GfxCmdDeleteVBO);
    Put(s, cell); // the worker deletes the real buffer and frees the cell
    worker.Finish();
    EXPECT_EQ(worker.Device().CallsNamed("CreateVBO").size(), 1u);
    EXPECT_EQ(worker.Device().CallsNamed("DeleteVBO").size(), 1u);
}

// The buffer that can't be mapped comes first, so a worker that gave up at the first failure would
// leave the second one unmapped and fail the test. An unmap without a successful map would show as
// a count of 1 against 0.
TEST(GfxDeviceWorkerBuffers, AnUnmappableSkinTargetLeavesTheOtherJobsAndOnlyMappedBuffersAreUnmapped)
{
    ThreadedTestWorker worker;
    RecordingVBO mappable(64, true), unmappable(64, false);
    VBOHandleCell cells[2];
    // The cells point at buffers on the stack. No delete command is sent for them, so the worker
    // frees neither.
    cells[0].Set(&unmappable);
    cells[1].Set(&mappable);
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdBeginSkinning);
    // Announces how many GfxCmdSkinMesh commands follow before GfxCmdEndSkinning; it has to match
    // the loop below.
    Put(s, SInt32(2));
    for (VBOHandleCell& cell : cells)
    {
        SkinningJobData job = {};
        job.boneCount = 1;
        job.AllocateBones(1);
        Cmd(s, GfxCmdSkinMesh);
        Put(s, job);
        Put(s, &cell);
    }
    Cmd(s, GfxCmdEndSkinning);
    worker.Finish();
    EXPECT_EQ(mappable.mapCount, 1);
    EXPECT_EQ(mappable.unmapCount, 1);
    EXPECT_EQ(unmappable.mapCount, 0);
    EXPECT_EQ(unmappable.unmapCount, 0);
}

// The process-wide scheduler for one test, unless one exists already.
class ProcessSchedulerScope
{
public:
    // Ownership is settled here, before anything is created, so that a scheduler set up elsewhere
    // survives this scope.
    ProcessSchedulerScope() : m_Own(GetJobScheduler() == nullptr)
    {
        if (m_Own)
            CreateJobScheduler();
    }
    ~ProcessSchedulerScope()
    {
        if (m_Own)
            DestroyJobScheduler();
    }
    // A copy would carry the same m_Own and destroy the scheduler a second time.
    ProcessSchedulerScope(const ProcessSchedulerScope&) = delete;
    ProcessSchedulerScope& operator=(const ProcessSchedulerScope&) = delete;

private:
    // True if no scheduler existed at construction; only then does the destructor destroy it.
    bool m_Own;
};

// Runs on several scheduler threads at once with the same counter, hence the atomic addition.
int AddOne(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    return 1;
}

// The render thread skins through the process-wide scheduler while the main thread keeps its own
// groups running on the same workers: every target receives exactly its mesh, every main-thread
// job runs once, and each target is mapped and unmapped once per frame.
TEST(GfxDeviceWorkerBuffers, SkinningJobsOnTheRenderThreadShareTheSchedulerWithMainThreadGroups)
{
    // Stands outside the inner block so that the worker, whose skinning uses the scheduler, is
    // gone before the scheduler is destroyed.
    ProcessSchedulerScope scheduler;
    ASSERT_NE(GetJobScheduler(), nullptr);
    {
        enum { kMeshes = 24, kVertices = 16, kStride = 12, kFrames = 20, kMainJobs = 64 };
        ThreadedTestWorker worker;
        std::vector<std::vector<UInt8>> sources(kMeshes, std::vector<UInt8>(kVertices * kStride));
        // The cells keep addresses of these buffers. A deque doesn't move its elements when it
        // grows at the end, whereas a vector could.
        std::deque<RecordingVBO> targets;
        // Created at full size because the addresses of the cells are written into the stream.
        std::vector<VBOHandleCell> cells(kMeshes);
        for (int m = 0; m < kMeshes; ++m)
        {
            targets.emplace_back(kVertices * kStride, true);
            cells[size_t(m)].Set(&targets.back());
        }
        std::atomic<int> mainRuns{ 0 };
        CommandStreamBuffer& s = worker.Stream();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            // Within a frame each mesh starts at a different value, from 0 up to 23 * 7 = 161 in
            // frame 0, so swapped targets differ. The next frame adds 31, so a target left over
            // from the last frame differs too. Overwriting the sources is possible here because
            // the Finish of the previous round has waited for the jobs that read them.
            for (int m = 0; m < kMeshes; ++m)
                for (size_t b = 0; b < sources[size_t(m)].size(); ++b)
                    sources[size_t(m)][b] = UInt8(frame * 31 + m * 7 + int(b));
            Cmd(s, GfxCmdBeginSkinning);
            Put(s, SInt32(kMeshes));
            for (int m = 0; m < kMeshes; ++m)
            {
                SkinningJobData job; // no bones: the vertices are copied
                job.source = sources[size_t(m)].data();
                job.sourceStride = job.destinationStride = kStride;
                job.vertexCount = kVertices;
                Cmd(s, GfxCmdSkinMesh);
                Put(s, job);
                Put(s, &cells[size_t(m)]);
            }
            Cmd(s, GfxCmdEndSkinning);
            // Published before the main thread opens its own group, so that the skinning jobs and
            // the counting jobs can be on the scheduler together.
            s.SubmitWrites();
            const int group = GetJobScheduler()->BeginGroup(kMainJobs);
            ASSERT_GE(group, 0);
            for (int j = 0; j < kMainJobs; ++j)
                ASSERT_TRUE(GetJobScheduler()->SubmitJob(group, AddOne, &mainRuns, nullptr));
            // Waits for the main thread's 64 jobs only; the skinning is complete after the Finish
            // that follows.
            GetJobScheduler()->WaitForGroup(group);
            worker.Finish();
            for (int m = 0; m < kMeshes; ++m)
                ASSERT_EQ(targets[size_t(m)].mapped, sources[size_t(m)]) << "frame " << frame << " mesh " << m;
        }
        // 20 frames of 64 jobs give 1280; a lost job or one run twice changes the sum.
        EXPECT_EQ(mainRuns.load(), kFrames * kMainJobs);
        for (const RecordingVBO& target : targets)
        {
            EXPECT_EQ(target.mapCount, kFrames);
            EXPECT_EQ(target.unmapCount, kFrames);
        }
    }
}

TEST(GfxDeviceWorkerBuffers, AReleasedChunkIsCopiedIntoTheRealDynamicBufferAndDrawn)
{
    ThreadedTestWorker worker;
    worker.Finish();
    // Declared after the worker and therefore destroyed before it, which is why the override is
    // taken back below while this object still exists.
    RecordingDynamicVBO dynamic(nullptr);
    worker.Device().dynamicVBOOverride = &dynamic;
    const float vertices[6] = { 1, 2, 3, 4, 5, 6 };
    const UInt16 indices[3] = { 0, 1, 0 };
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdDynVBOReleaseChunk);
    // The block describes the bytes that follow: stride 12 times 2 vertices is the 24 bytes of six
    // floats, and 3 indices take 6 bytes. The vertices have to be written first, then the indices.
    Put(s, GfxCmdReleaseChunkBlock{ 1, 12, 2, 3, kDrawIndexedTriangles });
    s.WriteStreamingData(vertices, sizeof(vertices), kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    s.WriteStreamingData(indices, sizeof(indices), kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    // The draw carries the pass's vertex inputs.
    ShaderChannelBindings channels;
    channels.Bind(kShaderChannelTexCoord1, ShaderChannelBindings::kSlotFirstStageTexCoord);
    Cmd(s, GfxCmdDynVBODrawChunk);
    Put(s, channels);
    worker.Finish();
    worker.Device().dynamicVBOOverride = nullptr;
    EXPECT_EQ(dynamic.calls, (std::vector<std::string>{ "GetChunk(1, 2, 3, 0)", "ReleaseChunk(2, 3)", "DrawChunk()" }));
    EXPECT_EQ(kShaderChannelTexCoord1,
              dynamic.channelsAtDraw.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord));
    // The buffer may be larger than the chunk, so only the leading bytes are compared.
    ASSERT_GE(dynamic.vertices.size(), sizeof(vertices));
    EXPECT_EQ(std::memcmp(dynamic.vertices.data(), vertices, sizeof(vertices)), 0);
    ASSERT_GE(dynamic.indices.size(), 3u);
    EXPECT_EQ(std::vector<UInt16>(dynamic.indices.begin(), dynamic.indices.begin() + 3),
              std::vector<UInt16>(indices, indices + 3));
}

TEST(GfxDeviceWorkerSurfaces, ClientSurfacesAreResolvedToTheRealOnesAndFreedOnDestroy)
{
    ThreadedTestWorker worker;
    ClientRenderSurface* color = VORNA_NEW(ClientRenderSurface, kMemGfxThread)();
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdCreateRenderColorSurface);
    // The client object's address goes into the stream, and the worker fills in realSurface when
    // it runs the command.
    Put(s, color);
    Put(s, GfxCmdCreateColorSurfaceBlock{ 12, 64, 32, 1, kTexDim2D, 0, 0 });
    Cmd(s, GfxCmdSetRenderTargets);
    // Written while realSurface may still be null. That works because the reference names the
    // client object, and the worker resolves it after the creation that precedes it in the stream.
    Put(s, GfxCmdSetRenderTargetsBlock{ { ToSurfaceRef(color), nullptr, nullptr, nullptr }, nullptr, 1, 0 });
    worker.Finish();
    ASSERT_NE(color->realSurface, nullptr);
    int width = 0, height = 0;
    worker.Device().GetRenderSurfaceSize(worker.Device().GetActiveRenderColorSurface(0), &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(worker.Device().GetActiveRenderColorSurface(0), color->realSurface);
    Cmd(s, GfxCmdDestroyRenderSurface);
    Put(s, color);
    worker.Finish();
    EXPECT_EQ(worker.Device().CallsNamed("DestroyRenderSurface").size(), 1u);
    // The destroyed surface was the active target, and the device no longer reports it. The check
    // avoids the client object, which has been freed by now.
    EXPECT_EQ(worker.Device().GetActiveRenderColorSurface(0), nullptr);
}

// A query whose result the test controls: without the ready flag it delivers a time only to a
// caller that waits.
class ScriptedTimerQuery : public GfxTimerQuery
{
public:
    // Atomic because the test thread sets it while the worker may be polling.
    std::atomic<bool> ready{ false };
    void Measure() override {}
    // The condition is ready or a flags value equal to kWaitAll; it yields 42, and otherwise
    // kInvalidTime.
    UInt64 GetElapsed(UInt32 flags) override { return ready.load() || flags == kWaitAll ? 42 : kInvalidTime; }
};

TEST(GfxDeviceWorkerTimerQueries, PendingQueriesAreCollectedOldestFirstAndDeletedRecordsLeaveTheQueue)
{
    ThreadedTestWorker worker;
    ScriptedTimerQuery first, second;
    TimerQueryRecord* a = VORNA_NEW(TimerQueryRecord, kMemGfxThread)();
    TimerQueryRecord* b = VORNA_NEW(TimerQueryRecord, kMemGfxThread)();
    // The records belong to the worker once they are deleted through the stream, but the scripted
    // queries stay on the test's stack, so one of them can serve two records.
    a->realQuery = &first;
    b->realQuery = &second;
    CommandStreamBuffer& s = worker.Stream();
    // The measure order is the queue order: a is older than b.
    for (TimerQueryRecord* r : { a, b })
    {
        Cmd(s, GfxCmdTimerQueryMeasure);
        Put(s, r);
    }
    // Not ready and no wait: the record stays pending.
    Cmd(s, GfxCmdTimerQueryGetElapsed);
    Put(s, a);
    Put(s, UInt32(2));
    s.SubmitWrites();
    worker.Worker().WaitForDone();
    EXPECT_TRUE(a->pending.load());
    EXPECT_EQ(a->elapsed.load(), GfxTimerQuery::kInvalidTime);

    // Waiting for the second collects the first on the way.
    Cmd(s, GfxCmdTimerQueryGetElapsed);
    Put(s, b);
    Put(s, UInt32(3));
    s.SubmitWrites();
    worker.Worker().WaitForDone();
    EXPECT_FALSE(a->pending.load());
    EXPECT_FALSE(b->pending.load());
    // The ready flag is still false at this point, so a time of 42 can only come from a call with
    // kWaitAll. Both records were therefore read by waiting, although only b was asked for.
    EXPECT_EQ(a->elapsed.load(), 42u);
    EXPECT_EQ(b->elapsed.load(), 42u);

    // A deleted record that is still queued leaves the queue before it is freed.
    TimerQueryRecord* c = VORNA_NEW(TimerQueryRecord, kMemGfxThread)();
    c->realQuery = &first;
    Cmd(s, GfxCmdTimerQueryMeasure);
    Put(s, c);
    for (TimerQueryRecord* r : { a, b, c })
    {
        Cmd(s, GfxCmdDeleteTimerQuery);
        Put(s, r);
    }
    // From here on a poll of the first query succeeds, so only its removal from the queue keeps
    // the freed record c from being written to.
    first.ready = true;
    Cmd(s, GfxCmdBeginTimerQueries);
    worker.Finish();
    EXPECT_EQ(worker.Device().CallsNamed("DeleteTimerQuery").size(), 3u);
    EXPECT_EQ(worker.Device().CallsNamed("BeginTimerQueries").size(), 1u);
}
}


namespace
{
// The header holds a parameter list and a byte count for each stage, and the values follow without
// gaps. The counts are all the worker has to tell where one stage ends and the next begins.
TEST(GfxDeviceWorkerPrograms, SetShadersPassesEachStagesValuesFromTheStream)
{
    ThreadedTestWorker worker;
    // The header carries the addresses of these lists, so they have to live until Finish returns.
    GpuProgramParamList vertexParams, fragmentParams;
    vertexParams.AddVectorParam("_A", 0, 4, -1);
    fragmentParams.AddVectorParam("_B", 0, 4, -1);
    fragmentParams.AddVectorParam("_C", 16, 2, -1);
    const int vertexSize = vertexParams.GetValuesSize(), fragmentSize = fragmentParams.GetValuesSize();
    ASSERT_GT(vertexSize, 0);
    ASSERT_GT(fragmentSize, 0);
    CommandStreamBuffer& s = worker.Stream();
    WriteGfxCommand(s, GfxCmdSetShaders);
    // Zeroing leaves the stages that aren't set with no list and a size of 0, which is why the
    // geometry buffer is expected to be empty.
    GfxCmdSetShadersHeader header = {};
    header.params[kShaderVertex] = &vertexParams;
    header.params[kShaderFragment] = &fragmentParams;
    header.bufferSizes[kShaderVertex] = vertexSize;
    header.bufferSizes[kShaderFragment] = fragmentSize;
    WriteGfxCommandField(s, header);
    std::vector<UInt8> vertexBytes(static_cast<size_t>(vertexSize)), fragmentBytes(static_cast<size_t>(fragmentSize));
    // One buffer counts up from 1 and the other down from 200, so a boundary off by one byte
    // changes both results.
    for (size_t i = 0; i < vertexBytes.size(); ++i)
        vertexBytes[i] = UInt8(i + 1);
    for (size_t i = 0; i < fragmentBytes.size(); ++i)
        fragmentBytes[i] = UInt8(200 - i);
    // Each reservation is filled before the next one is made, in the order vertex, fragment.
    std::memcpy(ReserveGfxCommandBytes(s, vertexBytes.size()), vertexBytes.data(), vertexBytes.size());
    std::memcpy(ReserveGfxCommandBytes(s, fragmentBytes.size()), fragmentBytes.data(), fragmentBytes.size());
    worker.Finish();
    EXPECT_EQ(worker.Device().lastParamBuffers[kShaderVertex], vertexBytes);
    EXPECT_EQ(worker.Device().lastParamBuffers[kShaderFragment], fragmentBytes);
    EXPECT_TRUE(worker.Device().lastParamBuffers[kShaderGeometry].empty());
}

TEST(GfxDeviceWorkerPrograms, CombinersAreCreatedFromTheStageCopiesAndDeletedWithThem)
{
    ThreadedTestWorker worker;
    // The object and its stages array both come from the label of the graphics thread, because the
    // worker releases both on the delete command.
    ClientTextureCombiners* combiners = VORNA_NEW(ClientTextureCombiners, kMemGfxThread)();
    combiners->count = 2;
    combiners->stages = static_cast<Prismel::TexStage*>(VORNA_MALLOC(kMemGfxThread, 2 * sizeof(Prismel::TexStage)));
    CommandStreamBuffer& s = worker.Stream();
    WriteGfxCommand(s, GfxCmdCreateTextureCombiners);
    WriteGfxCommandField(s, combiners);
    WriteGfxCommandField(s, SInt32(2));
    WriteGfxCommandField(s, UInt32(0x0001)); // first option set, second not
    worker.Finish();
    ASSERT_TRUE(combiners->real.IsValid());
    const std::vector<std::string> created = worker.Device().CallsNamed("CreateTextureCombiners");
    ASSERT_EQ(created.size(), 1u);
    // The last two arguments are the option bits, one for each stage: 0x0001 has bit 0 set and bit
    // 1 clear, which gives true, false.
    EXPECT_EQ(created[0], "CreateTextureCombiners(2, ptr, null, true, false)");
    WriteGfxCommand(s, GfxCmdDeleteTextureCombiners);
    WriteGfxCommandField(s, combiners); // the worker frees the copies and the object
    worker.Finish();
    EXPECT_EQ(worker.Device().CallsNamed("DeleteTextureCombiners").size(), 1u);
}
}
}  // namespace GfxDeviceWorkerObjectsTests
