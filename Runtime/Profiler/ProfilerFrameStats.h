#pragma once
// ProfilerFrameStats: the engine statistics that go with every recorded frame: memory
// (sizes, object lists and counts), rendering counters of the graphics device, physics,
// debug and audio words. Every field is a 32-bit word, zero until collected. Collected
// on the main thread at the end of a recorded frame.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct MemoryStats
{
    MemoryStats() : classCount(kMemProfiler) {}

    // Sizes in bytes.
    UInt32 usedTotal, usedEngine, usedManaged, usedGraphics, usedAudio, usedProfiler;
    UInt32 reservedTotal, reservedEngine, reservedManaged, reservedGraphics, reservedAudio, reservedProfiler;
    UInt32 notCollected;
    // Live objects of the listed classes and the sum of their runtime memory sizes.
    UInt32 textureCount, textureBytes;
    UInt32 meshCount, meshBytes;
    UInt32 materialCount, materialBytes;
    UInt32 animationClipCount, animationClipBytes;
    UInt32 audioClipCount, audioClipBytes;
    UInt32 assetCount, sceneObjectCount, gameObjectCount, totalObjectCount;
    // Live objects per class ID.
    dynamic_array<int> classCount;
};

struct ProfilerFrameStats
{
    enum
    {
        kRenderingWords = 25,
        kPhysicsWords = 5,
        kDebugWords = 3,
        kAudioWords = 57,
        kZeroBlockWords = 14  // two blocks of them, always 0
    };
    // Words of the rendering statistics (0-based): 0-8, 11-15 and 18-21 the device's frame
    // counters in the order of its record, 9-10 the created render textures and their memory,
    // 16-17 the device's vertex buffers and their bytes, 22 the skinned meshes; 23 (the
    // animation manager's lists) and 24 (a renderer statistic) stay 0: nothing keeps them yet.
    enum
    {
        kRenderTargetChanges = 0, kVBOUploads, kVBOUploadBytes, kIBOUploads, kIBOUploadBytes, kDrawCalls, kTriangles,
        kTrianglesSent, kVertices,
        kRenderTextureCount, kRenderTextureBytes,
        kBatches, kBatchedDrawCalls, kBatchedTriangles, kBatchedVertices, kUsedTextureCount,
        kVBOCount, kVBOBytes,
        kUsedTextureBytes, kShadowCasters, kScreenBytes, kDeviceRenderTextureBytes,
        kSkinnedMeshCount, kAnimationComponentCount, kRendererStatistic
    };
    static_assert(kRendererStatistic + 1 == kRenderingWords, "one name per rendering word");

    ProfilerFrameStats() { Clear(); }
    // Zeroes every word; the per-class array keeps its storage.
    void Clear();

    MemoryStats memory;
    UInt32 rendering[kRenderingWords];
    UInt32 physics[kPhysicsWords];
    UInt32 debug[kDebugWords];
    UInt32 audio[kAudioWords];
    UInt32 zeroBlocks[2][kZeroBlockWords];
};

// Main thread. Memory: the memory manager's totals with the profiler's and the audio
// engine's shares apart, the managed heap, external (graphics) allocations and the object
// statistics. Rendering: the current device's counters after its derived values are brought
// up to date (the player loop synchronizes them at the end of a profiled frame), render
// textures, vertex buffers and skinned meshes (nothing without a device).
void CollectMemoryStats(MemoryStats& out);
// The source of the audio words (the audio manager installs it); null: the words stay 0.
typedef void ProfilerAudioStatsSource(UInt32 (&words)[ProfilerFrameStats::kAudioWords]);
void SetProfilerAudioStatsSource(ProfilerAudioStatsSource* source);
void CollectRenderingStats(UInt32 (&out)[ProfilerFrameStats::kRenderingWords]);
// Every collection into stats; markerBytes is the profiler's method-marker storage in use.
void CollectProfilerFrameStats(ProfilerFrameStats& stats, UInt32 markerBytes);
