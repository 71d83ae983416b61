/*
 * Executes graphics commands that are read one after another from a command stream and turns each
 * into calls on the real graphics device. When a thread is wanted, CreateRealDevice starts it,
 * ThreadEntry takes over the device, and Run keeps feeding m_CurrentStream to RunCommand until a
 * quit command arrives. A recorded list is played by pointing m_CurrentStream at a per-level
 * playback stream until the list's end command restores the one below. Results travel back through
 * pointers carried in the commands, a fence counter, shared statistics under a lock, and
 * semaphores that the client waits on. Arguments have no tags, so a case has to read exactly what
 * was written for it, in the same order, even when it then has nothing to do.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include <cstdlib>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include "Runtime/Threads/CommandStreamBuffer.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Index: construction and device creation / thread body and loop / command decoder /
// waits and signals.

namespace
{
const char* const kWorkerThreadName = "VornaGfxDeviceWorker";
const char* const kWorkerSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";
// Passed to the log where other messages pass __LINE__, so the unhandled-command report keeps the
// same line value when code above it moves.
const int kUnhandledCommandLine = 1628;
}

// Allocates everything the decoder needs, but creates neither device nor thread; CreateRealDevice
// does that. The main stream is only borrowed: the destructor deletes the playback streams and
// leaves this one alone.
GfxDeviceWorker::GfxDeviceWorker(int maxPlaybackDepth, CommandStreamBuffer* mainStream)
    : m_PlaybackDepth(0), m_MaxPlaybackDepth(maxPlaybackDepth), m_Thread(nullptr), m_CurrentStream(mainStream),
      m_MainStream(mainStream), m_Scratch(nullptr), m_ScratchSize(0), m_SkinJobGroup(-1), m_DoneSemaphore(nullptr), m_CompletedFences(0),
      m_LastPresented(0), m_RealDevice(nullptr), m_Quit(false), m_LastCommand(0), m_ReadWaitAtFrameStart(0.0)
{
    // Both vectors get one slot per nesting level and are indexed by playback depth. With a
    // maximum of 2 there are slots 0 and 1, and PushPlayback stops the process when asked for a
    // third level.
    for (int level = 0; level < maxPlaybackDepth; ++level)
    {
        m_PlaybackStreams.push_back(VORNA_NEW(CommandStreamBuffer, kMemGfxThread)());
        m_PlaybackLists.push_back(nullptr);
    }
    for (Semaphore*& semaphore : m_Semaphores)
        semaphore = VORNA_NEW(Semaphore, kMemGfxThread)();
    // Kept apart from the indexed semaphores because it answers individual blocking commands
    // instead of pacing frames or timer queries.
    m_DoneSemaphore = VORNA_NEW(Semaphore, kMemGfxThread)();
    // The client's first BeginTimerQueries finds one count and does not wait.
    m_Semaphores[kTimerQuerySemaphore]->Signal();
}

// Tears down in dependency order: first the thread, which uses everything else, then the device,
// then streams, scratch memory and semaphores. Run leaves its loop only after GfxCmdQuit, so that
// command has to be sent before a threaded worker is destroyed.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        VORNA_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // The worker thread made this call for itself in ThreadEntry. It has ended by now, so the
        // destroying thread takes over that role before the device goes away.
        SetGfxDeviceThread();
        DestroyRealGfxDevice();
        m_RealDevice = nullptr;
    }
    for (size_t level = 0; level < m_PlaybackStreams.size(); ++level)
    {
        // A slot is still filled only if its list never reached its end command. The reference
        // that PopPlayback would have dropped is released here instead.
        if (m_PlaybackLists[level] != nullptr)
            m_PlaybackLists[level]->Release();
        VORNA_DELETE(m_PlaybackStreams[level], kMemGfxThread);
    }
    // The label has to match the one used by the reallocation in ReadStreamedIntoScratch.
    VORNA_FREE(kMemDynamicArray, m_Scratch);
    for (Semaphore* semaphore : m_Semaphores)
        VORNA_DELETE(semaphore, kMemGfxThread);
    VORNA_DELETE(m_DoneSemaphore, kMemGfxThread);
}

// Returns null and leaves the worker unchanged if the backend cannot be created. Without threading
// it stops after registering the device, so m_Thread stays null and the destructor has no thread
// to wait for.
GfxDevice* GfxDeviceWorker::CreateRealDevice(int kind, bool threaded, bool useRef)
{
    GfxDevice* real = CreateRealGfxDevice(kind, useRef);
    if (real == nullptr)
        return nullptr;
    // Every backend derives from GfxThreadableDevice, which adds the operations the worker calls.
    m_RealDevice = static_cast<GfxThreadableDevice*>(real);
    SetRealGfxDevice(real);
    if (!threaded)
        return real;
    m_Thread = VORNA_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName(kWorkerThreadName);
    // The creating thread gives the device up before the new thread starts, because ThreadEntry
    // acquires it as its first step. m_RealDevice is also set before Run, so the new thread finds
    // it ready.
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this);
    // Direct3D 11 presents one frame later: the main thread may run one more frame ahead.
    if (kind == kGfxDeviceKindD3D11)
        m_Semaphores[kPresentSemaphore]->Signal();
    return real;
}

// Thread body; data is the worker that CreateRealDevice passed along. Ownership is acquired before
// anything else because finishing the creation and all later commands make device calls from this
// thread.
void* GfxDeviceWorker::ThreadEntry(void* data)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(data);
    worker.m_RealDevice->AcquireThreadOwnership();
    SetGfxDeviceThread();
    worker.m_RealDevice->FinishDeviceCreation(true);
    worker.Run();
    return nullptr;
}

// Decodes commands until quit, then empties the stream. m_CurrentStream is looked up again for
// every command, since a list call or a list end may have switched it during the previous one.
void GfxDeviceWorker::Run()
{
    while (!m_Quit)
        RunCommand(*m_CurrentStream);
    // Commands already published behind the quit still run, so their effects are not lost. Testing
    // for data first keeps this loop from waiting on a stream that gets no more commands.
    while (m_CurrentStream->HasDataToRead())
        RunCommand(*m_CurrentStream);
    // The quit command's done signal comes last, so the client may free the ring once it has it.
    m_DoneSemaphore->Signal();
}

// Consumes one done signal. Waits and signalling commands have to be paired one to one: a surplus
// wait blocks, and a skipped wait leaves a count behind that lets a later wait return before its
// own command has finished.
void GfxDeviceWorker::WaitForDone() { m_DoneSemaphore->WaitForSignal(); }
void GfxDeviceWorker::WaitOnSemaphore(int index) { m_Semaphores[index]->WaitForSignal(); }
void GfxDeviceWorker::SignalSemaphore(int index) { m_Semaphores[index]->Signal(); }

// Polls until the completed count has reached the given fence. The signed difference keeps this
// right when the counter wraps: for fence 2 and a completed count of 0xFFFFFFFF the difference is
// 3, so it waits, and at a count of 2 it is 0 and the loop ends. This holds while the two values
// are less than 2^31 apart.
void GfxDeviceWorker::WaitForFence(UInt32 fence) const
{
    while (SInt32(fence - GetCompletedFences()) > 0)
        Thread::Sleep(0.001);
}

// Takes the same lock as GfxCmdSynchronizeStats, so a caller gets one complete snapshot and no mix
// of two frames. The values are as old as the last synchronize command that ran.
void GfxDeviceWorker::CopySharedStats(GfxFrameStatistics& destination)
{
    Mutex::AutoLock lock(m_StatsLock);
    destination = m_SharedStats;
}

// Makes the list the source of the next commands; it runs none of them itself. The caller hands
// over one reference to the list, which PopPlayback releases when the list ends.
void GfxDeviceWorker::PushPlayback(RecordedCommandList& list)
{
    if (m_PlaybackDepth >= m_MaxPlaybackDepth)
    {
        // Lists nest at most maxPlaybackDepth deep: the recording side never makes deeper calls.
        DebugStringToFile(Format("Recorded command lists nested deeper than %d", m_MaxPlaybackDepth), 0,
                          kWorkerSourceFile, __LINE__, kError);
        std::abort();
    }
    // The depth before the increment is the slot index: the first list goes to slot 0 and raises
    // the depth to 1, a list called from it goes to slot 1. Since each level has a stream of its
    // own, the interrupted level keeps its read position.
    m_PlaybackLists[size_t(m_PlaybackDepth)] = &list;
    CommandStreamBuffer* stream = m_PlaybackStreams[size_t(m_PlaybackDepth)];
    stream->CreateReadOnly(list.GetCommands().data(), list.GetCommands().size());
    m_CurrentStream = stream;
    ++m_PlaybackDepth;
}

// Ends the innermost list and resumes its caller. From depth 2 it drops to 1, clears slot 1 and
// continues with stream 0; from depth 1 it drops to 0 and continues with the main stream.
void GfxDeviceWorker::PopPlayback()
{
    // An end command met while no list is playing has no effect.
    if (m_PlaybackDepth == 0)
        return;
    --m_PlaybackDepth;
    RecordedCommandList* list = m_PlaybackLists[size_t(m_PlaybackDepth)];
    m_PlaybackLists[size_t(m_PlaybackDepth)] = nullptr;
    m_CurrentStream = m_PlaybackDepth == 0 ? m_MainStream : m_PlaybackStreams[size_t(m_PlaybackDepth - 1)];
    // Released last, after the slot is cleared and the current stream no longer belongs to this
    // list, because this may be the final reference.
    list->Release();
}

// Overwrites the patchable values inside a recorded list with the ones that follow the call in the
// calling stream. The groups come in a fixed order: floats, vectors, matrices, texture
// environments, textures. The list keeps the written bytes after playback, so every call has to
// supply the complete set again.
void GfxDeviceWorker::ReadPatchValues(CommandStreamBuffer& stream, RecordedCommandList& list)
{
    const PropertyPatchSet& patches = list.GetPatches();
    for (const PropertyPatch& patch : patches.floats)
        list.WriteAt(patch.offset, stream.GetReadDataPointer(kPatchFloatBytes, kGfxCommandFieldAlignment),
                     kPatchFloatBytes);
    for (const PropertyPatch& patch : patches.vectors)
        list.WriteAt(patch.offset, stream.GetReadDataPointer(kPatchVectorBytes, kGfxCommandFieldAlignment),
                     kPatchVectorBytes);
    for (const PropertyPatch& patch : patches.matrices)
        list.WriteAt(patch.offset, stream.GetReadDataPointer(kPatchMatrixBytes, kGfxCommandFieldAlignment),
                     kPatchMatrixBytes);
    for (const TexEnvPatch& patch : patches.texEnvs)
    {
        // The flags say which parts of this patch are in the stream. A patch may carry the record,
        // the matrix or both, with the record first; a part whose flag is clear must not be read,
        // or every later value would be shifted.
        if (patch.flags & TexEnvPatch::kPatchTextureRecord)
        {
            // Starts as zeros, so a missing data pointer leads to a zero record being written and
            // not to uninitialized bytes.
            UInt32 record[4] = {};
            if (const void* value = stream.GetReadDataPointer(kPatchTexEnvRecordBytes, kGfxCommandFieldAlignment))
                std::memcpy(record, value, sizeof(record));
            RecordedCommandList::ByteArray& commands = list.GetCommands();
            // Guards the read of the old fourth word at offset + 12. The sign is tested before the
            // cast, since a negative offset would turn into a huge unsigned one; an offset of 100
            // needs at least 116 recorded bytes.
            if (patch.offset >= 0 && size_t(patch.offset) + sizeof(record) <= commands.size())
            {
                UInt32 recorded = 0;
                std::memcpy(&recorded, commands.data() + patch.offset + 12, sizeof(recorded));
                // One bit of the fourth word belongs to the recording and survives the patch,
                // while the other bits come from the new value. If the kept bit is set in the
                // recording and clear in the new word, the result has it set; in the reverse case
                // the result has it clear.
                record[3] = (record[3] & ~UInt32(kPatchTexEnvKeptBit)) | (recorded & kPatchTexEnvKeptBit);
            }
            list.WriteAt(patch.offset, record, sizeof(record));
        }
        // The matrix lies directly behind the record in the recorded command, and its position is
        // computed the same way when the record itself is not patched.
        if (patch.flags & TexEnvPatch::kPatchTextureMatrix)
            list.WriteAt(patch.offset + kPatchTexEnvRecordBytes,
                         stream.GetReadDataPointer(kPatchTexEnvMatrixBytes, kGfxCommandFieldAlignment),
                         kPatchTexEnvMatrixBytes);
    }
    for (const PropertyPatch& patch : patches.textures)
        list.WriteAt(patch.offset, stream.GetReadDataPointer(kPatchTextureBytes, kGfxCommandFieldAlignment),
                     kPatchTextureBytes);
}

// Plays a whole list before returning, whereas GfxCmdCallRecordedList only switches streams and
// leaves the playing to the surrounding loop. The added reference balances the release in
// PopPlayback. No patch values are read, so the list runs with the bytes it currently holds.
void GfxDeviceWorker::PlayRecordedListNow(RecordedCommandList& list)
{
    list.AddReference();
    const int outerDepth = m_PlaybackDepth;
    PushPlayback(list);
    // Runs until the depth is back where it was, which covers lists called from this one too.
    // Starting at depth 1, the push gives 2, a nested call 3, its end 2, and this list's own end
    // 1, where the loop stops.
    while (m_PlaybackDepth > outerDepth)
        RunCommand(*m_CurrentStream);
}

// Reads a data block that follows a command header, telling the reader whether a recorded list is
// the source. The block may end up in the shared scratch memory, so use the result before reading
// another block.
const UInt8* GfxDeviceWorker::ReadDataBlock(CommandStreamBuffer& stream, size_t size)
{
    return ReadGfxDataBlock(stream, size, IsPlayingRecordedList(), m_Scratch, m_ScratchSize);
}

// Collects data that was streamed in chunks into one contiguous block. The scratch memory only
// grows: sizes 100, 40 and 300 reallocate for the first and the third. The next read into it
// overwrites the result, so a device call has to take what it needs before it returns. A size of
// zero gives null.
const UInt8* GfxDeviceWorker::ReadStreamedIntoScratch(CommandStreamBuffer& stream, size_t size)
{
    if (m_ScratchSize < size)
    {
        m_Scratch = static_cast<UInt8*>(VORNA_REALLOC(kMemDynamicArray, m_Scratch, size));
        m_ScratchSize = size;
    }
    stream.ReadStreamingData(m_Scratch, size, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    return size != 0 ? m_Scratch : nullptr;
}

// Reads the length of a list and enforces the limit that its callers rely on: they index stack
// arrays of kGfxMaxComputeListCount entries with it. A count equal to the limit is still accepted.
UInt32 GfxDeviceWorker::ReadComputeCount(CommandStreamBuffer& stream, int command)
{
    const UInt32 count = ReadGfxCommandValue<UInt32>(stream);
    if (count > kGfxMaxComputeListCount)
    {
        // The client refuses such lists; the entries behind this count cannot be placed.
        DebugStringToFile(Format("Gfx command %d carries %u entries (at most %d)", command, count,
                                 int(kGfxMaxComputeListCount)),
                          0, kWorkerSourceFile, __LINE__, kError);
        std::abort();
    }
    return count;
}

// Opens a skinning batch, which GfxCmdSkinMesh commands fill and EndSkinning closes. The
// reservation matters for correctness, not just speed, because running jobs hold pointers into
// m_SkinJobs.
void GfxDeviceWorker::BeginSkinning(int count)
{
    m_SkinJobs.clear();
    m_SkinTargets.clear();
    m_SkinJobs.reserve(size_t(count > 0 ? count : 0));
    JobScheduler* scheduler = GetJobScheduler();
    // A group of -1 means there is no scheduler or nothing was announced; SkinMesh then deforms on
    // this thread.
    m_SkinJobGroup = scheduler != nullptr && count > 0 ? scheduler->BeginGroup(count) : -1;
}

// Takes over the data behind the job: it is released in EndSkinning, or at once if the batch has
// no room. The target's vertex stream 0 stays mapped until EndSkinning, since the job may still be
// writing to it after this returns.
void GfxDeviceWorker::SkinMesh(const SkinningJobData& job, VBO* target)
{
    // The records were reserved for the announced count: job pointers must not move while jobs run.
    if (m_SkinJobs.size() >= m_SkinJobs.capacity())
    {
        // The parameter is const, so Release is called on a copy of the record.
        SkinningJobData extra = job;
        extra.Release();
        return;
    }
    // Stored before the mapping is tried, so that a job whose target is null or cannot be mapped
    // is still released with the batch. Such a target is not added to m_SkinTargets and therefore
    // never unmapped.
    m_SkinJobs.push_back(job);
    VertexStreamData mapped;
    if (target == nullptr || !target->MapVertexStream(mapped, 0))
        return;
    SkinningJobData* record = &m_SkinJobs.back();
    record->destination = mapped.buffer;
    m_SkinTargets.push_back(target);
    JobScheduler* scheduler = GetJobScheduler();
    // Falls back to deforming right here when there is no group or the scheduler does not take the
    // job. The group is tested first, which keeps a null scheduler from being used.
    if (m_SkinJobGroup < 0 || !scheduler->SubmitJob(m_SkinJobGroup, DeformSkinnedMeshJob, record, nullptr))
        DeformSkinnedMeshJob(record);
}

// Closes the batch. The wait has to come first: until it returns, jobs may read the records and
// write to the mapped vertices, so neither may be released or unmapped. Also works for a batch
// that ran without a group.
void GfxDeviceWorker::EndSkinning()
{
    if (m_SkinJobGroup >= 0)
        GetJobScheduler()->WaitForGroup(m_SkinJobGroup);
    m_SkinJobGroup = -1;
    for (SkinningJobData& job : m_SkinJobs)
        job.Release();
    m_SkinJobs.clear();
    for (VBO* target : m_SkinTargets)
        target->UnmapVertexStream(0);
    m_SkinTargets.clear();
}

// Finishes at most one query, the one measured first. False means that the queue is empty or the
// oldest result is not ready, and in the second case the record stays queued. Callers loop on
// this, so false is what ends their loops.
bool GfxDeviceWorker::CollectOldestTimerQuery(UInt32 queryFlags)
{
    if (m_PendingTimerQueries.empty())
        return false;
    TimerQueryRecord* record = m_PendingTimerQueries.front();
    const UInt64 elapsed = record->realQuery->GetElapsed(queryFlags);
    if (elapsed == GfxTimerQuery::kInvalidTime)
        return false;
    m_PendingTimerQueries.pop_front();
    // The time is stored before pending is cleared, so a client that sees pending as false also
    // finds the new time.
    record->elapsed.store(elapsed);
    record->pending.store(false);
    return true;
}

// Logs the previous command as well, because an unknown identifier can be the result of that
// command having read too few or too many bytes.
void GfxDeviceWorker::ReportUnhandledCommand(int command, int lastCommand)
{
    DebugStringToFile(Format("Gfx command not handled: %d (Last command: %d)", command, lastCommand), 0,
                      kWorkerSourceFile, kUnhandledCommandLine, kError);
    // The bytes behind an unknown identifier have no known layout: running on would execute
    // arguments as commands and pointers. Both sides are built from one table, so this is a
    // broken invariant and the process stops.
    std::abort();
}

// Decodes and runs one command. Reads by field give a pointer that is used before SubmitReads,
// while reads by value give a copy that stays usable afterwards. Commands that end with a signal
// on m_DoneSemaphore have a client waiting in WaitForDone, so their results have to be written
// before the signal.
void GfxDeviceWorker::RunCommand(CommandStreamBuffer& stream)
{
    const SInt32 command = ReadGfxCommandValue<SInt32>(stream);
    // Kept for the error report, because m_LastCommand is overwritten before the switch.
    const int previousCommand = m_LastCommand;
    // Stored before the command runs, so that a done signal also publishes it.
    m_LastCommand = command;
    GfxThreadableDevice& device = *m_RealDevice;
    switch (command)
    {
    case GfxCmdInvalidateState:
        device.InvalidateState();
        break;
    case GfxCmdSetMaxBufferedFrames:
        device.SetMaxBufferedFrames(ReadGfxCommandValue<SInt32>(stream));
        break;
    case GfxCmdClear:
    {
        // Used through the pointer and therefore before SubmitReads; after that call the writer
        // may reuse the bytes.
        const GfxCmdClearBlock* clear = ReadGfxCommandField<GfxCmdClearBlock>(stream);
        device.Clear(clear->clearFlags, clear->color, clear->depth, clear->stencil);
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetInvertCulling:
        device.SetInvertCulling(ReadGfxCommandBool(stream));
        break;
    case GfxCmdSetInvertProjectionMatrix:
        device.SetInvertProjectionMatrix(ReadGfxCommandBool(stream));
        break;
    case GfxCmdCreateBlendState:
    {
        // The client object exists before its real counterpart. This command fills in realState,
        // and set commands placed later in the stream find it there without any waiting on the
        // client side.
        ClientBlendState* state = ReadGfxCommandValue<ClientBlendState*>(stream);
        state->realState = device.CreateBlendState(state->sourceState);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateDepthState:
    {
        ClientDepthState* state = ReadGfxCommandValue<ClientDepthState*>(stream);
        state->realState = device.CreateDepthState(state->sourceState);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateStencilState:
    {
        ClientStencilState* state = ReadGfxCommandValue<ClientStencilState*>(stream);
        state->realState = device.CreateStencilState(state->sourceState);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateRasterState:
    {
        ClientRasterState* state = ReadGfxCommandValue<ClientRasterState*>(stream);
        state->realState = device.CreateRasterState(state->sourceState);
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetBlendState:
    {
        const ClientBlendState* state = ReadGfxCommandValue<const ClientBlendState*>(stream);
        const float alphaRef = ReadGfxCommandValue<float>(stream);
        // A null client state is passed on as a null real state, not skipped.
        device.SetBlendState(state ? state->realState : nullptr, alphaRef);
        break;
    }
    case GfxCmdSetDepthState:
    {
        const ClientDepthState* state = ReadGfxCommandValue<const ClientDepthState*>(stream);
        device.SetDepthState(state ? state->realState : nullptr);
        break;
    }
    case GfxCmdSetStencilState:
    {
        const ClientStencilState* state = ReadGfxCommandValue<const ClientStencilState*>(stream);
        const SInt32 stencilRef = ReadGfxCommandValue<SInt32>(stream);
        device.SetStencilState(state ? state->realState : nullptr, stencilRef);
        break;
    }
    case GfxCmdSetRasterState:
    {
        const ClientRasterState* state = ReadGfxCommandValue<const ClientRasterState*>(stream);
        device.SetRasterState(state ? state->realState : nullptr);
        break;
    }
    case GfxCmdSetSRGBWrite:
        device.SetSRGBWrite(ReadGfxCommandBool(stream));
        break;
    case GfxCmdSetWorldMatrix:
        device.SetWorldMatrix(ReadGfxCommandField<GfxCmdMatrixBlock>(stream)->m);
        break;
    case GfxCmdSetViewMatrix:
        device.SetViewMatrix(ReadGfxCommandField<GfxCmdMatrixBlock>(stream)->m);
        break;
    case GfxCmdSetProjectionMatrix:
        device.SetProjectionMatrix(ReadGfxCommandField<GfxCmdMatrixBlock>(stream)->m);
        break;
    case GfxCmdSetInverseScale:
        device.SetInverseScale(ReadGfxCommandValue<float>(stream));
        break;
    case GfxCmdSetNormalizationBackface:
    {
        const GfxCmdNormalizationBackfaceBlock* block = ReadGfxCommandField<GfxCmdNormalizationBackfaceBlock>(stream);
        device.SetNormalizationBackface(block->mode, block->backface != 0);
        break;
    }
    case GfxCmdSetFixedFunctionLighting:
    {
        const GfxCmdFixedFunctionLightingBlock* block = ReadGfxCommandField<GfxCmdFixedFunctionLightingBlock>(stream);
        device.SetFixedFunctionLighting(block->on != 0, block->separateSpecular != 0, block->colorMaterial);
        break;
    }
    case GfxCmdSetMaterial:
    {
        const GfxCmdMaterialBlock* block = ReadGfxCommandField<GfxCmdMaterialBlock>(stream);
        device.SetMaterial(block->ambient, block->diffuse, block->specular, block->emissive, block->shininess);
        break;
    }
    case GfxCmdSetColor:
        device.SetColor(ReadGfxCommandField<GfxCmdVectorBlock>(stream)->v);
        break;
    case GfxCmdSetViewport:
    {
        const GfxCmdRectBlock* r = ReadGfxCommandField<GfxCmdRectBlock>(stream);
        device.SetViewport(r->x, r->y, r->width, r->height);
        break;
    }
    case GfxCmdSetScissorRect:
    {
        const GfxCmdRectBlock* r = ReadGfxCommandField<GfxCmdRectBlock>(stream);
        device.SetScissorRect(r->x, r->y, r->width, r->height);
        break;
    }
    case GfxCmdDisableScissor:
        device.DisableScissor();
        break;
    case GfxCmdSetWireframe:
        device.SetWireframe(ReadGfxCommandBool(stream));
        break;
    case GfxCmdSetTexture:
    {
        const GfxCmdSetTextureBlock* b = ReadGfxCommandField<GfxCmdSetTextureBlock>(stream);
        device.SetTexture(ShaderType(b->shaderType), b->unit, b->samplerUnit, b->texture, b->dimension, b->bias);
        break;
    }
    case GfxCmdSetTextureParams:
    {
        const GfxCmdSetTextureParamsBlock* b = ReadGfxCommandField<GfxCmdSetTextureParamsBlock>(stream);
        device.SetTextureParams(b->texture, b->dimension, b->filter, b->wrap, b->anisoLevel, b->hasMipMap != 0,
                                b->colorSpace);
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetTextureTransform:
    {
        const GfxCmdSetTextureTransformBlock* b = ReadGfxCommandField<GfxCmdSetTextureTransformBlock>(stream);
        device.SetTextureTransform(b->unit, b->dimension, b->texGen, b->identity != 0, b->matrix);
        break;
    }
    case GfxCmdDestroyGpuProgram:
        device.DestroyGpuProgram(ReadGfxCommandValue<GpuProgram*>(stream));
        break;
    case GfxCmdSetConstantBufferInfo:
    {
        // Read in a statement of its own because C++ does not fix the order in which call
        // arguments are evaluated. Two reads inside one call could swap the values.
        const SInt32 id = ReadGfxCommandValue<SInt32>(stream);
        device.SetConstantBufferInfo(id, ReadGfxCommandValue<SInt32>(stream));
        break;
    }
    case GfxCmdDisableLights:
        device.DisableLights(ReadGfxCommandValue<SInt32>(stream));
        break;
    case GfxCmdSetLight:
    {
        const SInt32 index = ReadGfxCommandValue<SInt32>(stream);
        device.SetLight(index, *ReadGfxCommandField<GfxVertexLight>(stream));
        break;
    }
    case GfxCmdSetAmbient:
        device.SetAmbient(ReadGfxCommandField<GfxCmdVectorBlock>(stream)->v);
        break;
    case GfxCmdEnableFog:
        device.EnableFog(*ReadGfxCommandField<GfxFogParams>(stream));
        break;
    case GfxCmdDisableFog:
        device.DisableFog();
        break;
    case GfxCmdUploadTexture2D:
    {
        // Copied by value, since the texture bytes are read from the stream before the header
        // fields are used. Submitting waits until the device call is over because data may point
        // into the stream.
        const GfxCmdUploadTexture2DBlock b = ReadGfxCommandValue<GfxCmdUploadTexture2DBlock>(stream);
        const UInt8* data = ReadDataBlock(stream, size_t(b.dataSize));
        device.UploadTexture2D(b.texture, b.dimension, data, b.dataSize, b.width, b.height, b.format, b.mipCount,
                               b.uploadFlags, b.skipMipLevels, b.usageMode, b.colorSpace);
        stream.SubmitReads();
        break;
    }
    case GfxCmdUploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2DBlock b = ReadGfxCommandValue<GfxCmdUploadTextureSubData2DBlock>(stream);
        const UInt8* data = ReadDataBlock(stream, size_t(b.dataSize));
        device.UploadTextureSubData2D(b.texture, data, b.dataSize, b.mipLevel, b.x, b.y, b.width, b.height, b.format,
                                      b.colorSpace);
        stream.SubmitReads();
        break;
    }
    case GfxCmdUploadTextureCube:
    {
        const GfxCmdUploadTextureCubeBlock b = ReadGfxCommandValue<GfxCmdUploadTextureCubeBlock>(stream);
        const UInt8* data = ReadDataBlock(stream, size_t(b.dataSize));
        device.UploadTextureCube(b.texture, data, b.dataSize, b.faceDataSize, b.size, b.format, b.mipCount,
                                 b.uploadFlags, b.colorSpace);
        stream.SubmitReads();
        break;
    }
    case GfxCmdUploadTexture3D:
    {
        const GfxCmdUploadTexture3DBlock b = ReadGfxCommandValue<GfxCmdUploadTexture3DBlock>(stream);
        const UInt8* data = ReadDataBlock(stream, size_t(b.dataSize));
        device.UploadTexture3D(b.texture, data, b.dataSize, b.width, b.height, b.depth, b.format, b.mipCount,
                               b.uploadFlags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdDeleteTexture:
        device.DeleteTexture(ReadGfxCommandValue<UInt32>(stream));
        stream.SubmitReads();
        break;
    case GfxCmdBeginFrame:
        device.BeginFrame();
        break;
    case GfxCmdEndFrame:
        device.EndFrame();
        break;
    case GfxCmdPresentFrame:
    {
        // The semaphore is signalled only when the client asked for it, so the number of signals
        // matches its waits. The present number is published after PresentFrame, so whoever reads
        // number n knows that the present call for it has returned.
        const GfxCmdPresentBlock present = ReadGfxCommandValue<GfxCmdPresentBlock>(stream);
        device.PresentFrame();
        if (present.signal != 0)
            m_Semaphores[kPresentSemaphore]->Signal();
        m_LastPresented.store(present.presentNumber, std::memory_order_seq_cst);
        break;
    }
    case GfxCmdFinishRendering:
        // The done signal follows the device call, so the client's wait covers the finish itself
        // and not just the arrival of the command.
        device.FinishRendering();
        m_DoneSemaphore->Signal();
        break;
    case GfxCmdInsertCPUFence:
        // The reads are submitted before the fence is counted, so a client that sees the fence
        // completed can also count on the stream space before it. The release order makes the work
        // done so far visible to a thread that reads the count with acquire order.
        stream.SubmitReads();
        m_CompletedFences.fetch_add(1, std::memory_order_release);
        break;
    case GfxCmdImmediateVertex:
    {
        const GfxCmdVec3Block v = ReadGfxCommandValue<GfxCmdVec3Block>(stream);
        device.ImmediateVertex(v.x, v.y, v.z);
        stream.SubmitReads();
        break;
    }
    case GfxCmdImmediateNormal:
    {
        const GfxCmdVec3Block v = ReadGfxCommandValue<GfxCmdVec3Block>(stream);
        device.ImmediateNormal(v.x, v.y, v.z);
        stream.SubmitReads();
        break;
    }
    case GfxCmdImmediateColor:
    {
        const GfxCmdColorBlock c = ReadGfxCommandValue<GfxCmdColorBlock>(stream);
        device.ImmediateColor(c.r, c.g, c.b, c.a);
        stream.SubmitReads();
        break;
    }
    case GfxCmdImmediateTexCoordAll:
    {
        const GfxCmdVec3Block v = ReadGfxCommandValue<GfxCmdVec3Block>(stream);
        device.ImmediateTexCoordAll(v.x, v.y, v.z);
        stream.SubmitReads();
        break;
    }
    case GfxCmdImmediateTexCoord:
    {
        const GfxCmdTexCoordBlock t = ReadGfxCommandValue<GfxCmdTexCoordBlock>(stream);
        device.ImmediateTexCoord(t.unit, t.x, t.y, t.z);
        stream.SubmitReads();
        break;
    }
    case GfxCmdImmediateBegin:
        device.ImmediateBegin(GfxPrimitiveType(ReadGfxCommandValue<SInt32>(stream)));
        break;
    case GfxCmdImmediateEnd:
        device.ImmediateEnd();
        stream.SubmitReads();
        break;
    case GfxCmdCaptureScreenshot:
    {
        const GfxCmdReadRectBlock r = ReadGfxCommandValue<GfxCmdReadRectBlock>(stream);
        // Both pointers lead to memory on the client's side, which has to stay valid until the
        // done signal. The worker does not touch it after signalling.
        UInt8* destination = ReadGfxCommandValue<UInt8*>(stream);
        bool* result = ReadGfxCommandValue<bool*>(stream);
        *result = device.CaptureScreenshot(r.left, r.bottom, r.width, r.height, destination);
        stream.SubmitReads();
        m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdReadbackImage:
    {
        // The pixels go straight into the client's image, so the client must neither free nor use
        // it before its wait for the done signal returns.
        ImageReference* image = ReadGfxCommandValue<ImageReference*>(stream);
        const GfxCmdReadRectBlock r = ReadGfxCommandValue<GfxCmdReadRectBlock>(stream);
        const SInt32 destX = ReadGfxCommandValue<SInt32>(stream);
        const SInt32 destY = ReadGfxCommandValue<SInt32>(stream);
        bool* result = ReadGfxCommandValue<bool*>(stream);
        *result = device.ReadbackImage(*image, r.left, r.bottom, r.width, r.height, destX, destY);
        stream.SubmitReads();
        m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdSetActiveContext:
        device.SetActiveContext(ReadGfxCommandValue<void*>(stream));
        m_DoneSemaphore->Signal();
        break;
    case GfxCmdResetFrameStats:
        device.ResetFrameStats();
        break;
    case GfxCmdBeginFrameStats:
        device.GetFrameStats().BeginFrameStats();
        // Remembers the total time this stream has spent waiting for data, as the starting point
        // for GfxCmdEndFrameStats.
        m_ReadWaitAtFrameStart = stream.GetReadWaitTime();
        break;
    case GfxCmdEndFrameStats:
    {
        GfxFrameStatistics& stats = device.GetFrameStats();
        stats.EndRenderFrameStats();
        // Takes idle time out of the frame time. With a measured frame time of 4.0 and a wait
        // total that went from 10.0 to 11.5 during the frame, 2.5 remains.
        stats.renderFrameTime -= float(stream.GetReadWaitTime() - m_ReadWaitAtFrameStart);
        break;
    }
    case GfxCmdSaveFrameStats:
        device.SaveFrameStats();
        break;
    case GfxCmdRestoreFrameStats:
        device.RestoreFrameStats();
        break;
    case GfxCmdSynchronizeStats:
    {
        // Held for the calculation and the copy. The used textures are computed before the copy so
        // that the shared snapshot includes them.
        Mutex::AutoLock lock(m_StatsLock);
        device.GetFrameStats().ComputeUsedTextures();
        m_SharedStats = device.GetFrameStats();
        break;
    }
    case GfxCmdQuit:
        // The done signal follows once the published rest has run (Run).
        m_Quit = true;
        break;
    case GfxCmdAcquireThreadOwnership:
        // Counterpart of GfxCmdReleaseThreadOwnership. The client is told only once the device
        // belongs to this thread again, so it knows when commands that use the device may follow.
        device.AcquireThreadOwnership();
        SetGfxDeviceThread();
        m_DoneSemaphore->Signal();
        break;
    case GfxCmdReleaseThreadOwnership:
        // Lets another thread use the device directly. The signal comes after the release, so the
        // waiting thread does not try to acquire a device that is still held here.
        device.ReleaseThreadOwnership();
        m_DoneSemaphore->Signal();
        break;
    case GfxCmdBeginProfileEvent:
        // Only the pointer is in the stream, not the text, so the string has to stay valid until
        // this command has run.
        device.BeginProfileEvent(ReadGfxCommandValue<const char*>(stream));
        break;
    case GfxCmdEndProfileEvent:
        device.EndProfileEvent();
        break;
    case GfxCmdIssuePluginEvent:
        device.IssuePluginEvent(ReadGfxCommandValue<SInt32>(stream));
        break;
    case GfxCmdSetComputeBufferData:
    {
        const UInt32 buffer = ReadGfxCommandValue<UInt32>(stream);
        const SInt32 size = ReadGfxCommandValue<SInt32>(stream);
        // The contents arrive in chunks and are joined in scratch memory, so the device gets one
        // contiguous block.
        const UInt8* data = ReadStreamedIntoScratch(stream, size_t(size));
        device.SetComputeBufferData(buffer, data, size);
        break;
    }
    case GfxCmdGetComputeBufferData:
    {
        const UInt32 buffer = ReadGfxCommandValue<UInt32>(stream);
        const SInt32 size = ReadGfxCommandValue<SInt32>(stream);
        // The device writes directly to the client's memory; the done signal tells the client that
        // the data is there.
        void* destination = ReadGfxCommandValue<void*>(stream);
        device.GetComputeBufferData(buffer, destination, size);
        stream.SubmitReads();
        m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdCopyComputeBufferCount:
    {
        const GfxCmdThreeWordBlock b = ReadGfxCommandValue<GfxCmdThreeWordBlock>(stream);
        device.CopyComputeBufferCount(b.a, b.b, b.c);
        break;
    }
    case GfxCmdSetRandomWriteTargetBuffer:
    {
        const SInt32 index = ReadGfxCommandValue<SInt32>(stream);
        device.SetRandomWriteTargetBuffer(index, ReadGfxCommandValue<UInt32>(stream));
        break;
    }
    case GfxCmdClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case GfxCmdCreateComputeBuffer:
    {
        const GfxCmdFourWordBlock b = ReadGfxCommandValue<GfxCmdFourWordBlock>(stream);
        device.CreateComputeBuffer(b.a, b.b, b.c, b.d);
        break;
    }
    case GfxCmdDestroyComputeBuffer:
        device.DestroyComputeBuffer(ReadGfxCommandValue<UInt32>(stream));
        break;
    case GfxCmdDrawProcedural:
    {
        const GfxCmdThreeWordBlock b = ReadGfxCommandValue<GfxCmdThreeWordBlock>(stream);
        device.DrawProcedural(GfxPrimitiveType(b.a), int(b.b), int(b.c));
        break;
    }
    case GfxCmdDrawProceduralIndirect:
    {
        const GfxCmdThreeWordBlock b = ReadGfxCommandValue<GfxCmdThreeWordBlock>(stream);
        device.DrawProceduralIndirect(GfxPrimitiveType(b.a), b.b, b.c);
        break;
    }
    case GfxCmdCreateRenderColorSurface:
    {
        // The client allocated this object and may already have queued commands that refer to it.
        // They come later in the stream, so they find realSurface filled in.
        ClientRenderSurface* surface = ReadGfxCommandValue<ClientRenderSurface*>(stream);
        const GfxCmdCreateColorSurfaceBlock b = ReadGfxCommandValue<GfxCmdCreateColorSurfaceBlock>(stream);
        surface->realSurface = device.CreateRenderColorSurface(b.textureID, b.width, b.height, b.depth, b.dimension,
                                                               b.format, b.createFlags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateRenderDepthSurface:
    {
        ClientRenderSurface* surface = ReadGfxCommandValue<ClientRenderSurface*>(stream);
        const GfxCmdCreateDepthSurfaceBlock b = ReadGfxCommandValue<GfxCmdCreateDepthSurfaceBlock>(stream);
        surface->realSurface =
            device.CreateRenderDepthSurface(b.textureID, b.width, b.height, b.dimension, b.depthFormat, b.createFlags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdDestroyRenderSurface:
    {
        ClientRenderSurface* surface = ReadGfxCommandValue<ClientRenderSurface*>(stream);
        device.DestroyRenderSurface(surface->realSurface);
        // The client object is deleted here, not by the client, because commands queued earlier
        // may still have been using it. No later command may refer to it.
        VORNA_DELETE(surface, kMemGfxThread);
        stream.SubmitReads();
        break;
    }
    case GfxCmdDiscardContents:
    {
        ClientRenderSurface* surface = ReadGfxCommandValue<ClientRenderSurface*>(stream);
        device.DiscardContents(surface->realSurface);
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetRenderTargets:
    case GfxCmdSetRenderTargetsWithFlags:
    {
        const GfxCmdSetRenderTargetsBlock b = ReadGfxCommandValue<GfxCmdSetRenderTargetsBlock>(stream);
        // Only the variant with flags has this extra word. Reading it for the plain command would
        // swallow the identifier of the next one.
        const UInt32 flags = command == GfxCmdSetRenderTargetsWithFlags ? ReadGfxCommandValue<UInt32>(stream) : 0;
        RenderSurfaceRef colors[4] = {};
        // Limits the count to the four entries of the local array: -1 becomes 0 and 6 becomes 4.
        // Entries beyond the count keep their empty initial value.
        const int count = b.count < 0 ? 0 : b.count > 4 ? 4 : b.count;
        for (int i = 0; i < count; ++i)
            colors[i] = RealSurfaceOf(b.colorSurfaces[i]);
        if (command == GfxCmdSetRenderTargets)
            device.SetRenderTargets(count, colors, RealSurfaceOf(b.depthSurface), b.cubeFace);
        else
            device.SetRenderTargetsWithFlags(count, colors, RealSurfaceOf(b.depthSurface), b.cubeFace, flags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdResolveDepthIntoTexture:
    {
        // Color is written first and depth second. Both are client surfaces and are translated to
        // real ones before the device sees them.
        RenderSurfaceRef color = ReadGfxCommandValue<RenderSurfaceRef>(stream);
        RenderSurfaceRef depth = ReadGfxCommandValue<RenderSurfaceRef>(stream);
        device.ResolveDepthIntoTexture(RealSurfaceOf(color), RealSurfaceOf(depth));
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetSurfaceFlags:
    {
        RenderSurfaceRef surface = ReadGfxCommandValue<RenderSurfaceRef>(stream);
        const UInt32 flags = ReadGfxCommandValue<UInt32>(stream);
        const UInt32 keepFlags = ReadGfxCommandValue<UInt32>(stream);
        device.SetSurfaceFlags(RealSurfaceOf(surface), flags, keepFlags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdGrabIntoRenderTexture:
    {
        RenderSurfaceRef color = ReadGfxCommandValue<RenderSurfaceRef>(stream);
        RenderSurfaceRef depth = ReadGfxCommandValue<RenderSurfaceRef>(stream);
        const GfxCmdSurfaceRectBlock r = ReadGfxCommandValue<GfxCmdSurfaceRectBlock>(stream);
        device.GrabIntoRenderTexture(RealSurfaceOf(color), depth, r.x, r.y, r.width, r.height);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateVBO:
        // The cell is the client's lasting handle and exists before the real buffer does. Later
        // commands look the buffer up through the cell and skip their work if it is still null.
        ReadGfxCommandValue<VBOHandleCell*>(stream)->Set(device.CreateVBO());
        break;
    case GfxCmdDeleteVBO:
    {
        // The cell belongs to the worker from here on and is deleted even when it never held a
        // buffer.
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        if (cell->Get() != nullptr)
            device.DeleteVBO(cell->Get());
        VORNA_DELETE(cell, kMemGfxThread);
        break;
    }
    case GfxCmdVBOUpdateVertexData:
    {
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        VertexBufferData data = ReadGfxCommandValue<VertexBufferData>(stream);
        // The pointer that came with the structure only says whether vertex bytes follow. If so,
        // it is replaced by the address of the bytes read here; if it is null, no block follows
        // and none may be read.
        if (data.buffer != nullptr)
            data.buffer = ReadDataBlock(stream, data.bufferSize);
        // Tested after the data has been read, so that a missing buffer does not leave vertex
        // bytes behind to be decoded as commands.
        if (cell->Get() != nullptr)
            cell->Get()->UpdateVertexData(data);
        stream.SubmitReads();
        break;
    }
    case GfxCmdVBOUpdateIndexData:
    {
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        IndexBufferData data;
        data.count = ReadGfxCommandValue<UInt32>(stream);
        data.hasTopologies = ReadGfxCommandValue<UInt32>(stream);
        // Indices are 16 bits wide, so a count of 300 means a block of 600 bytes.
        data.indices = reinterpret_cast<const UInt16*>(ReadDataBlock(stream, size_t(data.count) * 2));
        if (cell->Get() != nullptr)
            cell->Get()->UpdateIndexData(data);
        stream.SubmitReads();
        break;
    }
    case GfxCmdVBODraw:
    {
        const GfxCmdDrawVBOBlock* b = ReadGfxCommandField<GfxCmdDrawVBOBlock>(stream);
        if (b->cell->Get() != nullptr)
            b->cell->Get()->DrawVBO(b->channels, b->firstIndexByte, b->indexCount, GfxPrimitiveType(b->topology),
                                   b->firstVertex, b->vertexCount);
        stream.SubmitReads();
        break;
    }
    case GfxCmdVBODrawCustomIndexed:
    {
        // Copied by value because the indices are read from the stream before the header is used.
        // They are read even when the cell holds no buffer, to bring the stream to the next
        // command.
        const GfxCmdDrawCustomIndexedBlock b = ReadGfxCommandValue<GfxCmdDrawCustomIndexedBlock>(stream);
        const UInt16* indices =
            reinterpret_cast<const UInt16*>(ReadStreamedIntoScratch(stream, size_t(b.indexCount) * 2));
        if (b.cell->Get() != nullptr)
            b.cell->Get()->DrawCustomIndexed(b.channels, indices, b.indexCount, GfxPrimitiveType(b.topology),
                                            b.vertexRangeBegin, b.vertexRangeEnd, b.drawVertexCount);
        break;
    }
    case GfxCmdVBORecreate:
    {
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        if (cell->Get() != nullptr)
            cell->Get()->Recreate();
        break;
    }
    case GfxCmdVBOUnmapVertexStream:
    {
        // Completes a map and unmap pair of the client: the bytes it wrote are in the stream, and
        // the real vertex stream is mapped, filled and unmapped here in one go.
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        const UInt32 streamIndex = ReadGfxCommandValue<UInt32>(stream);
        const UInt32 size = ReadGfxCommandValue<UInt32>(stream);
        // The three header values are copies, so their bytes can be given back before the mapping
        // and the long read.
        stream.SubmitReads();
        VertexStreamData mapped = {};
        bool isMapped = false;
        // With no buffer, a stream index out of range or a device in an invalid state, nothing is
        // mapped. The bytes are then read below and dropped.
        if (cell->Get() != nullptr && streamIndex < kMaxVertexStreams && device.IsValidState())
        {
            isMapped = cell->Get()->MapVertexStream(mapped, streamIndex);
            if (!isMapped)
                ErrorString("Failed to map vertex stream!");
        }
        const UInt8* bytes = ReadStreamedIntoScratch(stream, size);
        if (isMapped)
        {
            // Never past the mapping, whatever the stream's size on the main thread was.
            const size_t room = size_t(mapped.stride) * mapped.vertexCount;
            // With a stride of 32 and 100 vertices the mapping holds 3200 bytes, so of 4000 sent
            // bytes 3200 are copied, while 1600 sent bytes are copied whole.
            if (bytes != nullptr && mapped.buffer != nullptr)
                std::memcpy(mapped.buffer, bytes, size < room ? size : room);
            // Balances the successful mapping, even if there was nothing to copy.
            cell->Get()->UnmapVertexStream(streamIndex);
        }
        break;
    }
    case GfxCmdVBOSetVertexStreamMode:
    {
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        const UInt32 streamIndex = ReadGfxCommandValue<UInt32>(stream);
        const SInt32 mode = ReadGfxCommandValue<SInt32>(stream);
        // The mode has already been read at this point, so a missing buffer or an index out of
        // range only skips the change.
        if (cell->Get() != nullptr && streamIndex < kMaxVertexStreams)
            cell->Get()->SetVertexStreamMode(streamIndex, VertexStreamMode(mode));
        break;
    }
    case GfxCmdVBOSetIndicesDynamic:
    {
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        const bool dynamic = ReadGfxCommandBool(stream);
        if (cell->Get() != nullptr)
            cell->Get()->SetIndicesDynamic(dynamic);
        break;
    }
    case GfxCmdDynVBOReleaseChunk:
    {
        // Brings a chunk filled by the client into the real dynamic buffer: reserve room, stream
        // the data directly into it, then release it for drawing. No scratch memory is involved.
        const GfxCmdReleaseChunkBlock b = ReadGfxCommandValue<GfxCmdReleaseChunkBlock>(stream);
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // Indices are requested only when the chunk has some, and a null pointer tells the buffer
        // that none are needed.
        const bool granted = dynamic.GetChunk(b.channelMask, b.vertexCount, b.indexCount,
                                              DynamicVBORenderMode(b.renderMode), &vertices,
                                              b.indexCount > 0 ? &indices : nullptr);
        // Read whether or not the chunk was granted, since the data is in the stream either way.
        // Four vertices with a stride of 24 take 96 bytes, and six indices after them take another
        // 12.
        stream.ReadStreamingData(granted ? vertices : nullptr, size_t(b.vertexCount) * b.stride,
                                 kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
        if (b.indexCount > 0)
            stream.ReadStreamingData(granted ? indices : nullptr, size_t(b.indexCount) * 2, kGfxCommandFieldAlignment,
                                     kGfxCommandStreamChunkSize);
        // Only a granted chunk is released, with the same counts that were requested.
        if (granted)
            dynamic.ReleaseChunk(b.vertexCount, b.indexCount);
        stream.SubmitReads();
        break;
    }
    case GfxCmdDynVBODrawChunk:
    {
        // Carries the channel bindings alone; the geometry is what GfxCmdDynVBOReleaseChunk placed
        // in the dynamic buffer beforehand.
        const ShaderChannelBindings channels = ReadGfxCommandValue<ShaderChannelBindings>(stream);
        device.GetDynamicVBO().DrawChunk(channels);
        stream.SubmitReads();
        break;
    }
    case GfxCmdBeginSkinning:
        BeginSkinning(ReadGfxCommandValue<SInt32>(stream));
        break;
    case GfxCmdSkinMesh:
    {
        const SkinningJobData job = ReadGfxCommandValue<SkinningJobData>(stream);
        VBOHandleCell* cell = ReadGfxCommandValue<VBOHandleCell*>(stream);
        // Job and cell are copies, so the stream bytes are given back first. SkinMesh may do the
        // whole deformation on this thread, and the client should not have to wait for the space
        // meanwhile.
        stream.SubmitReads();
        // A null cell still leads to a call, because SkinMesh has to take over the job's data and
        // see to its release.
        SkinMesh(job, cell != nullptr ? cell->Get() : nullptr);
        break;
    }
    case GfxCmdEndSkinning:
        EndSkinning();
        break;
    case GfxCmdBeginTimerQueries:
        device.BeginTimerQueries();
        // Gathers the results that are already available, without waiting. It stops at the first
        // unfinished query, so later ones stay queued behind it.
        while (CollectOldestTimerQuery(0))
        {
        }
        break;
    case GfxCmdEndTimerQueries:
        device.EndTimerQueries();
        stream.SubmitReads();
        // Gives back the count that the client's next BeginTimerQueries consumes. Together with
        // the count from the constructor this limits how far the client can run ahead.
        m_Semaphores[kTimerQuerySemaphore]->Signal();
        break;
    case GfxCmdCreateTimerQuery:
    {
        TimerQueryRecord* record = ReadGfxCommandValue<TimerQueryRecord*>(stream);
        // The result may be null; measuring and deleting both check for that.
        record->realQuery = device.CreateTimerQuery();
        break;
    }
    case GfxCmdDeleteTimerQuery:
    {
        TimerQueryRecord* record = ReadGfxCommandValue<TimerQueryRecord*>(stream);
        // The record has to leave the queue before it is deleted, otherwise
        // CollectOldestTimerQuery would later use freed memory.
        for (size_t i = 0; i < m_PendingTimerQueries.size(); ++i)
            if (m_PendingTimerQueries[i] == record)
            {
                m_PendingTimerQueries.erase(m_PendingTimerQueries.begin() + std::ptrdiff_t(i));
                break;
            }
        if (record->realQuery != nullptr)
            device.DeleteTimerQuery(record->realQuery);
        VORNA_DELETE(record, kMemGfxThread);
        break;
    }
    case GfxCmdTimerQueryMeasure:
    {
        TimerQueryRecord* record = ReadGfxCommandValue<TimerQueryRecord*>(stream);
        // Without a real query the record is never marked pending, so a request for its time ends
        // at once instead of waiting for a result that cannot come.
        if (record->realQuery != nullptr)
        {
            record->pending.store(true);
            record->realQuery->Measure();
            m_PendingTimerQueries.push_back(record);
        }
        break;
    }
    case GfxCmdTimerQueryGetElapsed:
    {
        TimerQueryRecord* record = ReadGfxCommandValue<TimerQueryRecord*>(stream);
        // Bit 0 asks to wait for the result and bit 1 asks for a done signal. A value of 3 makes
        // the client wait until the time is known, while 0 only collects what is ready.
        const UInt32 flags = ReadGfxCommandValue<UInt32>(stream);
        // Without the wait flag a result that is not ready ends the loop (it would never progress).
        const UInt32 queryFlags = (flags & 1) ? GfxTimerQuery::kWaitAll : 0;
        // Works from the oldest query up to the requested one. With A, B and C queued and B
        // requested, it collects A and then B, and leaves C in the queue.
        while (record->pending.load() && CollectOldestTimerQuery(queryFlags))
        {
        }
        // Sent whether or not a result was found, so a client that asked for the signal does not
        // hang.
        if (flags & 2)
            m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdSetRandomWriteTargetTexture:
    {
        const SInt32 index = ReadGfxCommandValue<SInt32>(stream);
        device.SetRandomWriteTargetTexture(index, RealSurfaceOf(ReadGfxCommandValue<RenderSurfaceRef>(stream)));
        break;
    }
    case GfxCmdCreateComputeProgram:
    {
        ComputeProgramCell* cell = ReadGfxCommandValue<ComputeProgramCell*>(stream);
        const UInt32 size = ReadGfxCommandValue<UInt32>(stream);
        // The code lies in the shared scratch memory, which the next streamed read overwrites, so
        // the device has to be done with these bytes when the creation call returns.
        const UInt8* code = ReadStreamedIntoScratch(stream, size);
        cell->program = device.CreateComputeProgram(code, size);
        break;
    }
    case GfxCmdDestroyComputeProgram:
    {
        ComputeProgramCell* cell = ReadGfxCommandValue<ComputeProgramCell*>(stream);
        device.DestroyComputeProgram(cell->program);
        // The program has been destroyed through the cell by now. The worker frees the cell as
        // well, and no later command may name it.
        VORNA_DELETE(cell, kMemGfxThread);
        break;
    }
    case GfxCmdCreateComputeConstantBuffers:
    {
        const UInt32 count = ReadComputeCount(stream, command);
        ComputeConstantBufferCell* cells[kGfxMaxComputeListCount] = {};
        UInt32 sizes[kGfxMaxComputeListCount] = {};
        UInt32 handles[kGfxMaxComputeListCount] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            cells[i] = ReadGfxCommandValue<ComputeConstantBufferCell*>(stream);
            // A null cell keeps its place with size 0. Positions then still agree, and the handle
            // created for entry i goes back to cell i.
            sizes[i] = cells[i] ? cells[i]->size : 0;
        }
        device.CreateComputeConstantBuffers(count, sizes, handles);
        for (UInt32 i = 0; i < count; ++i)
            if (cells[i] != nullptr)
                cells[i]->handle = handles[i];
        stream.SubmitReads();
        break;
    }
    case GfxCmdDestroyComputeConstantBuffers:
    {
        const UInt32 count = ReadComputeCount(stream, command);
        UInt32 handles[kGfxMaxComputeListCount] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            ComputeConstantBufferCell* cell = ReadGfxCommandValue<ComputeConstantBufferCell*>(stream);
            // The handle is saved before the cell is deleted, because the device call comes after
            // the loop.
            handles[i] = cell ? cell->handle : 0;
            VORNA_DELETE(cell, kMemGfxThread);
        }
        device.DestroyComputeConstantBuffers(count, handles);
        stream.SubmitReads();
        break;
    }
    case GfxCmdUpdateComputeConstantBuffers:
    {
        // The layout is the count, one word for the whole update, four values per entry, then the
        // size and bytes of a single data block shared by all entries.
        const UInt32 count = ReadComputeCount(stream, command);
        const UInt32 dirty = ReadGfxCommandValue<UInt32>(stream);
        UInt32 handles[kGfxMaxComputeListCount] = {};
        UInt32 sizes[kGfxMaxComputeListCount] = {};
        UInt32 offsets[kGfxMaxComputeListCount] = {};
        int bindPoints[kGfxMaxComputeListCount] = {};
        for (UInt32 i = 0; i < count; ++i)
        {
            const ComputeConstantBufferCell* cell = ReadGfxCommandValue<const ComputeConstantBufferCell*>(stream);
            handles[i] = cell ? cell->handle : 0;
            sizes[i] = ReadGfxCommandValue<UInt32>(stream);
            offsets[i] = ReadGfxCommandValue<UInt32>(stream);
            bindPoints[i] = ReadGfxCommandValue<SInt32>(stream);
        }
        const UInt32 dataSize = ReadGfxCommandValue<UInt32>(stream);
        // Read after all entry values are in local arrays, so the device gets complete lists
        // together with one contiguous block.
        const UInt8* data = ReadStreamedIntoScratch(stream, dataSize);
        device.UpdateComputeConstantBuffers(count, handles, dirty, dataSize, data, sizes, offsets, bindPoints);
        stream.SubmitReads();
        break;
    }
    case GfxCmdUpdateComputeResources:
    {
        // Four lists follow one another: textures, samplers, input buffers and output buffers.
        // Each starts with its own count, so an empty list still takes up one word. The arrays
        // have the size that ReadComputeCount enforces.
        GfxTextureId textures[kGfxMaxComputeListCount] = {};
        int textureBindPoints[kGfxMaxComputeListCount] = {};
        unsigned samplers[kGfxMaxComputeListCount] = {};
        UInt32 inBuffers[kGfxMaxComputeListCount] = {};
        int inBindPoints[kGfxMaxComputeListCount] = {};
        UInt32 outBuffers[kGfxMaxComputeListCount] = {};
        int outBindPoints[kGfxMaxComputeListCount] = {};
        UInt32 outCounterFlags[kGfxMaxComputeListCount] = {};
        const UInt32 textureCount = ReadComputeCount(stream, command);
        for (UInt32 i = 0; i < textureCount; ++i)
        {
            textures[i] = ReadGfxCommandValue<UInt32>(stream);
            textureBindPoints[i] = ReadGfxCommandValue<SInt32>(stream);
        }
        const UInt32 samplerCount = ReadComputeCount(stream, command);
        for (UInt32 i = 0; i < samplerCount; ++i)
            samplers[i] = ReadGfxCommandValue<UInt32>(stream);
        const UInt32 inCount = ReadComputeCount(stream, command);
        for (UInt32 i = 0; i < inCount; ++i)
        {
            inBuffers[i] = ReadGfxCommandValue<UInt32>(stream);
            inBindPoints[i] = ReadGfxCommandValue<SInt32>(stream);
        }
        const UInt32 outCount = ReadComputeCount(stream, command);
        for (UInt32 i = 0; i < outCount; ++i)
        {
            outBuffers[i] = ReadGfxCommandValue<UInt32>(stream);
            outBindPoints[i] = ReadGfxCommandValue<SInt32>(stream);
            outCounterFlags[i] = ReadGfxCommandValue<UInt32>(stream);
        }
        device.UpdateComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers, inCount,
                                      inBuffers, inBindPoints, outCount, outBuffers, outBindPoints, outCounterFlags);
        stream.SubmitReads();
        break;
    }
    case GfxCmdDispatchComputeProgram:
    {
        const ComputeProgramCell* cell = ReadGfxCommandValue<const ComputeProgramCell*>(stream);
        const GfxCmdThreeWordBlock b = ReadGfxCommandValue<GfxCmdThreeWordBlock>(stream);
        // Tested only after the three group words are read, so a null program skips the dispatch
        // without upsetting the stream.
        if (cell != nullptr)
            device.DispatchComputeProgram(cell->program, b.a, b.b, b.c);
        break;
    }
    case GfxCmdCreateTextureCombiners:
    {
        ClientTextureCombiners* combiners = ReadGfxCommandValue<ClientTextureCombiners*>(stream);
        const SInt32 count = ReadGfxCommandValue<SInt32>(stream);
        const UInt32 options = ReadGfxCommandValue<UInt32>(stream);
        // Two flags share one word, one in the lowest byte and one in the byte above: 0x0001 sets
        // the first, 0x0100 the second and 0x0101 both.
        combiners->real = device.CreateTextureCombiners(count, combiners->stages, nullptr, (options & 0xFF) != 0,
                                                        ((options >> 8) & 0xFF) != 0);
        break;
    }
    case GfxCmdDeleteTextureCombiners:
    {
        ClientTextureCombiners* combiners = ReadGfxCommandValue<ClientTextureCombiners*>(stream);
        // Creation may have failed, and then there is no real object to delete. The stage array
        // and the client object are freed in either case.
        if (combiners->real.IsValid())
            device.DeleteTextureCombiners(combiners->real);
        VORNA_FREE(kMemGfxThread, combiners->stages);
        VORNA_DELETE(combiners, kMemGfxThread);
        break;
    }
    case GfxCmdSetTextureCombiners:
    {
        const ClientTextureCombiners* combiners = ReadGfxCommandValue<const ClientTextureCombiners*>(stream);
        // The count comes from the client object and not from the stream, so it has to be the same
        // as when the arrays behind it were written.
        const size_t count = size_t(combiners->count);
        const void* texEnvs = stream.GetReadDataPointer(count * kGfxTexEnvRecordBytes, kGfxCommandFieldAlignment);
        const float* colors = static_cast<const float*>(
            stream.GetReadDataPointer(count * kGfxTexEnvColorBytes, kGfxCommandFieldAlignment));
        // Both arrays have been passed over by now, so an invalid combiner only skips the device
        // call.
        if (combiners->real.IsValid())
            device.SetTextureCombinersThreadable(combiners->real, texEnvs, colors);
        stream.SubmitReads();
        break;
    }
    case GfxCmdSetMaterialProperties:
    {
        const SInt32 propertyCount = ReadGfxCommandValue<SInt32>(stream);
        const SInt32 valueCount = ReadGfxCommandValue<SInt32>(stream);
        typedef MaterialPropertyBlock::Property Property;
        // A negative count is treated as zero, and an empty array takes no read at all and leaves
        // its pointer null. The property records come first and the float values after them.
        const size_t propertyBytes = size_t(propertyCount > 0 ? propertyCount : 0) * sizeof(Property);
        const size_t valueBytes = size_t(valueCount > 0 ? valueCount : 0) * sizeof(float);
        const void* properties =
            propertyBytes ? stream.GetReadDataPointer(propertyBytes, kGfxCommandFieldAlignment) : nullptr;
        const void* values = valueBytes ? stream.GetReadDataPointer(valueBytes, kGfxCommandFieldAlignment) : nullptr;
        // A view: the block neither owns nor changes the stream's bytes.
        const MaterialPropertyBlock block(static_cast<Property*>(const_cast<void*>(properties)),
                                          propertyBytes / sizeof(Property),
                                          static_cast<float*>(const_cast<void*>(values)), valueBytes / sizeof(float));
        // Has to run before SubmitReads, because the block refers to bytes that are still in the
        // stream.
        device.SetMaterialProperties(block);
        stream.SubmitReads();
        break;
    }
    case GfxCmdCreateGpuProgram:
    {
        // All four pointers lead to objects on the client's side. They have to stay alive until
        // the done signal, by which time result and output have been filled in.
        Prismel::ProgramVariant* variant = ReadGfxCommandValue<Prismel::ProgramVariant*>(stream);
        const char* source = ReadGfxCommandValue<const char*>(stream);
        GpuProgramCreationOutput* output = ReadGfxCommandValue<GpuProgramCreationOutput*>(stream);
        GpuProgram** result = ReadGfxCommandValue<GpuProgram**>(stream);
        *result = device.CreateGpuProgram(*variant, source, *output);
        stream.SubmitReads();
        m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdSetShaders:
    {
        const GfxCmdSetShadersHeader* header = ReadGfxCommandField<GfxCmdSetShadersHeader>(stream);
        UInt8* buffers[kShaderTypeCount] = {};
        // Parameter buffers follow the header in stage order. A stage with size 0 has no bytes in
        // the stream and keeps a null pointer. Header and buffers are all used by the call below,
        // so nothing is submitted before it.
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            if (header->bufferSizes[stage] > 0)
                buffers[stage] = const_cast<UInt8*>(
                    static_cast<const UInt8*>(ReadGfxCommandBytes(stream, size_t(header->bufferSizes[stage]))));
        device.SetShadersThreadable(header->programs, header->params, buffers);
        break;
    }
    case GfxCmdCreateShaderParameters:
    {
        Prismel::ProgramVariant* variant = ReadGfxCommandValue<Prismel::ProgramVariant*>(stream);
        const SInt32 fogMode = ReadGfxCommandValue<SInt32>(stream);
        GpuProgramParamList** result = ReadGfxCommandValue<GpuProgramParamList**>(stream);
        GpuProgramParamList* prepared = device.CreateShaderParameters(variant, fogMode);
        // The client may pass null when it has no use for the list. The done signal is sent in
        // both cases, so it has to be waited for either way.
        if (result != nullptr)
            *result = prepared;
        stream.SubmitReads();
        m_DoneSemaphore->Signal();
        break;
    }
    case GfxCmdCallRecordedList:
    {
        RecordedCommandList* list = ReadGfxCommandValue<RecordedCommandList*>(stream);
        // The patch values follow the list pointer in the calling stream, so they are read before
        // PushPlayback makes the list the current stream. The recorded commands then run one by
        // one in the loop that called RunCommand, with the new values in place. The command brings
        // along the reference that PopPlayback releases.
        ReadPatchValues(stream, *list);
        PushPlayback(*list);
        break;
    }
    case GfxCmdEndRecordedList:
        // The next command comes from the caller's stream, right behind the call and its patch
        // values.
        PopPlayback();
        break;
    default:
        // The saved identifier is passed on because m_LastCommand already holds the unknown one.
        ReportUnhandledCommand(command, previousCommand);
    }
}
