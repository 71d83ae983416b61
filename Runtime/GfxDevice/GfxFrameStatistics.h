#pragma once
// Per-frame rendering statistics that every device keeps (one current and one
// saved record). Counters change only while the record is active.
#include <set>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxFrameStatistics
{
public:
    typedef std::set<GfxTextureId, std::less<GfxTextureId>, stl_allocator<GfxTextureId, kMemGfxDeviceId> > TextureIDSet;

    // Seconds since start-up; the default reads a monotonic clock from its first use.
    typedef double (*TimeSourceFn)();
    static void SetTimeSource(TimeSourceFn fn);
    // Registered memory of a texture (0 when not registered); the default answers 0.
    typedef int (*TextureMemorySizeFn)(GfxTextureId id);
    static void SetTextureMemorySizeSource(TextureMemorySizeFn fn);
    // The size every device registers as the external allocation of a texture's upload, keyed
    // by its identifier; 0 for a texture with nothing uploaded or deleted; at most the int maximum.
    static int RegisteredTextureMemorySize(GfxTextureId id);

    GfxFrameStatistics();

    void ResetFrameStats();
    void BeginFrameStats();
    void EndFrameStats();
    // Worker-thread variant of EndFrameStats: adds to renderFrameTime.
    void EndRenderFrameStats();
    void AddUsedTexture(GfxTextureId id);
    // Adds the used set's count and registered sizes (the byte sum saturates at the int maximum),
    // then empties the set.
    void ComputeUsedTextures();
    // Negative bpp arguments leave the stored value; aa 0 counts as 1 in screenBytes.
    void SetScreenParams(int width, int height, int bpp, int frontBpp, int depthBpp, int aa);
    // Copies the frame counters, the used-texture set and both frame times (not the screen fields).
    void CopyFrameCountersFrom(const GfxFrameStatistics& other);
    void AddBatching(int tris, int verts, int calls);
    // One upload of bytes into a vertex buffer.
    void AddVBOUpload(int bytes);
    // drawCalls draws of primitives primitives (each counted as drawn and sent) from vertices vertices.
    void AddDraws(int drawCalls, int primitives, int vertices);

    int renderTargetChanges;
    int renderTextureGrabs;  // copies into render textures this frame
    int vboUploads, vboUploadBytes;
    int iboUploads, iboUploadBytes;
    int calls, tris, trisSent, verts;
    int batches, batchedCalls, batchedTris, batchedVerts;
    SInt64 drawTime;
    SInt64 batchTime;
    int usedTextureCount, usedTextureBytes;
    TextureIDSet usedTextures;
    int shadowCasters;
    SInt64 clearTime;
    int screenWidth, screenHeight, screenBPP, screenFrontBPP, screenDepthBPP, screenAA;
    int screenBytes;
    int renderTextureBytes;
    double timerStart;
    float clientFrameTime;
    float renderFrameTime;
    bool active;

private:
    void ComputeScreenBytes();
};
