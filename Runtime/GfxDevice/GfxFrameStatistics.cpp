/*
 * Counts draws, uploads, textures and frame times in a record that BeginFrameStats opens and
 * EndFrameStats or EndRenderFrameStats closes. The Add methods drop what arrives outside that
 * span, and ComputeUsedTextures turns the gathered texture set into a count and a byte total. The
 * clock and the texture sizes come from two function pointers shared by all records of the
 * process. Totals grow over several spans until ResetFrameStats clears them.
 */
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include <chrono>
#include <climits>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
double DefaultTimeSinceStartup()
{
    // Set on the first call, so time starts near 0 there; the frame times use only differences
    // between two readings.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
int NoTextureMemory(GfxTextureId) { return 0; }

GfxFrameStatistics::TimeSourceFn s_TimeSource = DefaultTimeSinceStartup;
GfxFrameStatistics::TextureMemorySizeFn s_TextureMemorySize = NoTextureMemory;
}

// Null puts the default back, so the pointer is never null and its callers need no check.
void GfxFrameStatistics::SetTimeSource(TimeSourceFn fn) { s_TimeSource = fn ? fn : DefaultTimeSinceStartup; }
void GfxFrameStatistics::SetTextureMemorySizeSource(TextureMemorySizeFn fn) { s_TextureMemorySize = fn ? fn : NoTextureMemory; }

int GfxFrameStatistics::RegisteredTextureMemorySize(GfxTextureId id)
{
    // The identifier's numeric value is the lookup key. The size is clamped before narrowing:
    // 3221225472 bytes do not fit an int and give 2147483647.
    const size_t size = GetExternalAllocationSize(reinterpret_cast<const void*>(uintptr_t(id)));
    return size > size_t(INT_MAX) ? INT_MAX : int(size);
}

GfxFrameStatistics::GfxFrameStatistics()
    : screenWidth(64), screenHeight(64), screenBPP(4), screenFrontBPP(4), screenDepthBPP(4), screenAA(0),
      screenBytes(0), renderTextureBytes(0), timerStart(0.0), active(false)
{
    ResetFrameStats();
    ComputeScreenBytes();
}

void GfxFrameStatistics::ResetFrameStats()
{
    renderTargetChanges = 0;
    renderTextureGrabs = 0;
    vboUploads = vboUploadBytes = iboUploads = iboUploadBytes = 0;
    calls = tris = trisSent = verts = 0;
    batches = batchedCalls = batchedTris = batchedVerts = 0;
    drawTime = batchTime = 0;
    usedTextureCount = usedTextureBytes = 0;
    usedTextures.clear();
    shadowCasters = 0;
    clearTime = 0;
    clientFrameTime = renderFrameTime = 0.0f;
}

void GfxFrameStatistics::BeginFrameStats()
{
    active = true;
    timerStart = s_TimeSource();
}

void GfxFrameStatistics::EndFrameStats()
{
    active = false;
    // Added rather than assigned, so several begin and end pairs sum up until the next reset.
    clientFrameTime += float(s_TimeSource() - timerStart);
}

void GfxFrameStatistics::EndRenderFrameStats()
{
    active = false;
    renderFrameTime += float(s_TimeSource() - timerStart);
}

void GfxFrameStatistics::AddUsedTexture(GfxTextureId id)
{
    if (active)
        usedTextures.insert(id);
}

void GfxFrameStatistics::ComputeUsedTextures()
{
    usedTextureCount += int(usedTextures.size());
    // Summed wide so that many large textures saturate instead of wrapping negative.
    SInt64 bytes = usedTextureBytes;
    for (TextureIDSet::const_iterator it = usedTextures.begin(); it != usedTextures.end(); ++it)
        bytes += s_TextureMemorySize(*it);
    usedTextureBytes = bytes > SInt64(INT_MAX) ? INT_MAX : int(bytes);
    // Emptied so that a second call does not add the same textures again.
    usedTextures.clear();
}

void GfxFrameStatistics::SetScreenParams(int width, int height, int bpp, int frontBpp, int depthBpp, int aa)
{
    screenWidth = width;
    screenHeight = height;
    if (bpp >= 0) screenBPP = bpp;
    if (frontBpp >= 0) screenFrontBPP = frontBpp;
    if (depthBpp >= 0) screenDepthBPP = depthBpp;
    if (aa >= 0) screenAA = aa;
    ComputeScreenBytes();
}

void GfxFrameStatistics::ComputeScreenBytes()
{
    // The sample count multiplies the front and depth bytes but not screenBPP: the constructor's
    // values give 64 * 64 * ((4 + 4) * 1 + 4) = 49152, and aa 4 would give 64 * 64 * (8 * 4 + 4) =
    // 147456.
    const int aa = screenAA == 0 ? 1 : screenAA;
    screenBytes = screenWidth * screenHeight * ((screenFrontBPP + screenDepthBPP) * aa + screenBPP);
}

// Leaves active, timerStart and renderTextureBytes of the target as they were. A new per-frame
// counter needs a line here as well as in ResetFrameStats.
void GfxFrameStatistics::CopyFrameCountersFrom(const GfxFrameStatistics& o)
{
    renderTargetChanges = o.renderTargetChanges;
    renderTextureGrabs = o.renderTextureGrabs;
    vboUploads = o.vboUploads; vboUploadBytes = o.vboUploadBytes;
    iboUploads = o.iboUploads; iboUploadBytes = o.iboUploadBytes;
    calls = o.calls; tris = o.tris; trisSent = o.trisSent; verts = o.verts;
    batches = o.batches; batchedCalls = o.batchedCalls; batchedTris = o.batchedTris; batchedVerts = o.batchedVerts;
    drawTime = o.drawTime; batchTime = o.batchTime;
    usedTextureCount = o.usedTextureCount; usedTextureBytes = o.usedTextureBytes;
    usedTextures = o.usedTextures;
    shadowCasters = o.shadowCasters;
    clearTime = o.clearTime;
    clientFrameTime = o.clientFrameTime;
    renderFrameTime = o.renderFrameTime;
}

void GfxFrameStatistics::AddBatching(int batchedTrisCount, int batchedVertsCount, int batchedCallsCount)
{
    if (!active)
        return;
    batchedTris += batchedTrisCount;
    batchedVerts += batchedVertsCount;
    batchedCalls += batchedCallsCount;
}

void GfxFrameStatistics::AddVBOUpload(int bytes)
{
    if (!active)
        return;
    ++vboUploads;
    vboUploadBytes += bytes;
}

void GfxFrameStatistics::AddDraws(int drawCalls, int primitives, int vertices)
{
    if (!active)
        return;
    // The arguments are totals for the whole call: AddDraws(2, 100, 300) adds 2 calls, 100
    // primitives and 300 vertices.
    calls += drawCalls;
    tris += primitives;
    trisSent += primitives;
    verts += vertices;
}
