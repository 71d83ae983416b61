/*
 * Gathers a frame's statistics from the engine's managers into 32-bit words.
 * CollectProfilerFrameStats runs the memory and rendering collectors, then the audio source if one
 * is installed, and fills the debug words itself. Sizes are computed as signed 64-bit values and
 * clamped only when stored, so differences and sums cannot wrap. Managers that may be absent are
 * tested first and their words become 0.
 */
#include "Runtime/Profiler/ProfilerFrameStats.h"
#include <cstring>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Allocator/AllocatorBase.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/MemoryProfilerStats.h"

namespace
{
// Saturates at both ends: -5 becomes 0 and 5 GiB becomes 0xFFFFFFFF, where a plain cast would give
// about 4 billion and 1 GiB.
UInt32 ClampToWord(SInt64 value) { return value < 0 ? 0u : value > SInt64(0xFFFFFFFFu) ? 0xFFFFFFFFu : UInt32(value); }

// Allocated and reserved bytes of the allocator that serves label, with its thread-side heap.
void LabelAllocatorSizes(MemLabelId label, size_t& allocated, size_t& reserved)
{
    // Set before the lookup, so a label without an allocator yields two zeros.
    allocated = reserved = 0;
    MemoryManager& manager = GetMemoryManager();
    AllocatorBase* allocator = manager.GetAllocator(label);
    if (allocator == nullptr)
        return;
    allocated = allocator->GetAllocatedMemorySize();
    reserved = allocator->GetReservedSizeTotal();
    // The thread-side heap is found by registration index, not by label, so the allocator is first
    // matched by address. Without such a heap the sizes above stand alone.
    for (int i = 0; i < manager.GetRegisteredAllocatorCount(); ++i)
        if (manager.GetRegisteredAllocator(i) == allocator)
            if (AllocatorBase* threadHeap = manager.GetThreadSideHeap(i))
            {
                allocated += threadHeap->GetAllocatedMemorySize();
                reserved += threadHeap->GetReservedSizeTotal();
            }
}
}

void ProfilerFrameStats::Clear()
{
    // The constructor relies on this for the first values: MemoryStats itself initialises only
    // classCount. A word added to either struct has to be zeroed here too.
    MemoryStats& m = memory;
    m.usedTotal = m.usedEngine = m.usedManaged = m.usedGraphics = m.usedAudio = m.usedProfiler = 0;
    m.reservedTotal = m.reservedEngine = m.reservedManaged = m.reservedGraphics = m.reservedAudio = m.reservedProfiler = 0;
    m.notCollected = 0;
    m.textureCount = m.textureBytes = m.meshCount = m.meshBytes = m.materialCount = m.materialBytes = 0;
    m.animationClipCount = m.animationClipBytes = m.audioClipCount = m.audioClipBytes = 0;
    m.assetCount = m.sceneObjectCount = m.gameObjectCount = m.totalObjectCount = 0;
    m.classCount.clear();
    std::memset(rendering, 0, sizeof(rendering));
    std::memset(physics, 0, sizeof(physics));
    std::memset(debug, 0, sizeof(debug));
    std::memset(audio, 0, sizeof(audio));
    std::memset(zeroBlocks, 0, sizeof(zeroBlocks));
}

void CollectMemoryStats(MemoryStats& out)
{
    MemoryManager& manager = GetMemoryManager();
    size_t profilerUsed = 0, profilerReserved = 0;
    LabelAllocatorSizes(kMemProfiler, profilerUsed, profilerReserved);
    const SInt64 audio = SInt64(manager.GetAllocatedMemory(kMemFMOD));
    // The engine's share is what remains of the manager's total: 100 MB in all with 10 MB audio
    // and 5 MB profiler leaves 85 MB. Signed arithmetic keeps a remainder below zero negative, and
    // the clamp then stores 0.
    const SInt64 engineUsed = SInt64(manager.GetTotalAllocatedMemory()) - audio - SInt64(profilerUsed);
    // The audio share has no reserved size of its own, so its allocated size is subtracted here as
    // well and is stored again as reservedAudio.
    const SInt64 engineReserved = SInt64(manager.GetTotalReservedMemory()) - audio - SInt64(profilerReserved);
    // The managed runtime's functions are pointers that can be null; the managed sizes are then 0.
    const SInt64 managedUsed = mono_gc_get_used_size != nullptr ? mono_gc_get_used_size() : 0;
    const SInt64 managedReserved = mono_gc_get_heap_size != nullptr ? mono_gc_get_heap_size() : 0;
    const SInt64 graphics = SInt64(GetExternalAllocationTotal());

    out.usedEngine = ClampToWord(engineUsed);
    out.usedManaged = ClampToWord(managedUsed);
    out.usedGraphics = ClampToWord(graphics);
    out.usedAudio = ClampToWord(audio);
    out.usedProfiler = ClampToWord(SInt64(profilerUsed));
    // Added up from the unclamped values and clamped once. Engine 3 GiB plus managed 2 GiB reads
    // as 0xFFFFFFFF; adding the stored words would wrap to 1 GiB.
    out.usedTotal = ClampToWord(graphics + managedUsed + engineUsed + SInt64(profilerUsed));
    out.reservedEngine = ClampToWord(engineReserved);
    out.reservedManaged = ClampToWord(managedReserved);
    out.reservedGraphics = out.usedGraphics;
    out.reservedAudio = out.usedAudio;
    out.reservedProfiler = ClampToWord(SInt64(profilerReserved));
    out.reservedTotal = ClampToWord(graphics + managedReserved + engineReserved + SInt64(profilerReserved));

    // Row i receives the sums of list i, so the rows have to follow the list order of
    // MemoryProfilerStats.
    UInt32* const lists[MemoryProfilerStats::kListCount][2] = {
        { &out.textureCount, &out.textureBytes }, { &out.meshCount, &out.meshBytes },
        { &out.materialCount, &out.materialBytes }, { &out.animationClipCount, &out.animationClipBytes },
        { &out.audioClipCount, &out.audioClipBytes } };
    MemoryProfilerStats* stats = GetMemoryProfilerStatsPtr();
    for (int i = 0; i < MemoryProfilerStats::kListCount; ++i)
    {
        // These zeros are what gets stored when there are no object statistics.
        int count = 0;
        SInt64 bytes = 0;
        if (stats != nullptr)
            stats->SumList(i, count, bytes);
        *lists[i][0] = ClampToWord(count);
        *lists[i][1] = ClampToWord(bytes);
    }
    out.assetCount = stats != nullptr ? ClampToWord(stats->GetAssetCount()) : 0;
    out.sceneObjectCount = stats != nullptr ? ClampToWord(stats->GetSceneObjectCount()) : 0;
    out.gameObjectCount = stats != nullptr ? ClampToWord(stats->GetSceneGameObjectCount()) : 0;
    out.totalObjectCount = Object::GetLoadedObjectCount();
    // Cleared in the other case, so that a reused structure does not keep the class counts of an
    // earlier frame.
    if (stats != nullptr)
        stats->CopyClassCounts(out.classCount);
    else
        out.classCount.clear();
}

void CollectRenderingStats(UInt32 (&out)[ProfilerFrameStats::kRenderingWords])
{
    // The parameter is a reference to an array, so sizeof covers all 25 words. Zeroing first
    // serves the return without a device and the words that have no row in the table below, such
    // as kRendererStatistic.
    std::memset(out, 0, sizeof(out));
    if (!IsGfxDevice())
        return;
    // The player loop has synchronized the statistics (the end of the profiled frame); the
    // textures bound this frame are counted now.
    GfxDevice& device = GetGfxDevice();
    GfxFrameStatistics& s = device.GetFrameStats();
    s.ComputeUsedTextures();
    typedef ProfilerFrameStats F;
    // Each row pairs a word's index with its value. Values are copied as the table is built, so
    // ComputeUsedTextures has to run before it for the used-texture rows to be current.
    const int counters[][2] = {
        { F::kRenderTargetChanges, s.renderTargetChanges }, { F::kVBOUploads, s.vboUploads },
        { F::kVBOUploadBytes, s.vboUploadBytes }, { F::kIBOUploads, s.iboUploads },
        { F::kIBOUploadBytes, s.iboUploadBytes }, { F::kDrawCalls, s.calls }, { F::kTriangles, s.tris },
        { F::kTrianglesSent, s.trisSent }, { F::kVertices, s.verts },
        { F::kRenderTextureCount, RenderTexture::GetCreatedCount() },
        { F::kRenderTextureBytes, RenderTexture::GetCreatedMemory() },
        { F::kBatches, s.batches }, { F::kBatchedDrawCalls, s.batchedCalls }, { F::kBatchedTriangles, s.batchedTris },
        { F::kBatchedVertices, s.batchedVerts }, { F::kUsedTextureCount, s.usedTextureCount },
        { F::kVBOCount, device.GetVBOCount() }, { F::kVBOBytes, device.GetTotalVBOBytes() },
        { F::kUsedTextureBytes, s.usedTextureBytes }, { F::kShadowCasters, s.shadowCasters },
        { F::kScreenBytes, s.screenBytes }, { F::kDeviceRenderTextureBytes, s.renderTextureBytes },
        { F::kSkinnedMeshCount, SkinnedMeshRenderer::CountSkinnedMeshes() },
        { F::kAnimationComponentCount, GetAnimationManagerPtr() != nullptr ? GetAnimationManagerPtr()->CountComponents() : 0 } };
    // Counters are ints; a negative one (a release counted twice) reads as 0.
    for (const auto& c : counters)
        out[c[0]] = ClampToWord(c[1]);
}

namespace
{
ProfilerAudioStatsSource* s_ProfilerAudioStatsSource = nullptr;
}

void SetProfilerAudioStatsSource(ProfilerAudioStatsSource* source) { s_ProfilerAudioStatsSource = source; }

// Physics words and zero blocks are not touched here, nor are the audio words without a source:
// they keep what stats held before, which is 0 after construction or Clear.
void CollectProfilerFrameStats(ProfilerFrameStats& stats, UInt32 markerBytes)
{
    CollectMemoryStats(stats.memory);
    CollectRenderingStats(stats.rendering);
    if (s_ProfilerAudioStatsSource != nullptr)
        s_ProfilerAudioStatsSource(stats.audio);
    // Only the middle debug word carries a value, the marker storage passed in by the caller.
    stats.debug[0] = 0;
    stats.debug[1] = markerBytes;
    stats.debug[2] = 0;
}
