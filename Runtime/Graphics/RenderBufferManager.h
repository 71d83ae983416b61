#pragma once
// RenderBufferManager: the process-wide pool of temporary render textures. A returned texture
// keeps its surfaces and is lent again to the next request of exactly its description;
// textures left unborrowed for more than 15 collections are destroyed. Main thread only.
#include <list>
#include <set>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/memory_pool.h"

// Request flags of GetTempBuffer.
enum TempBufferFlags
{
    kRBCubemap = 1,              // dimension cube (else 2D)
    kRBContentsDisposable = 2,   // the previous contents need not be kept
    kRBDepthSurfaceOption = 4,   // the depth surface's extra flag
};

// Colour mode of GetTempBuffer: follow the active colour space, never sRGB, or sRGB.
enum TempBufferColorMode { kRTReadWriteDefault = 0, kRTReadWriteLinear = 1, kRTReadWriteSRGB = 2 };

class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();

    // Width or height -1 take the current camera's pixel size; null for an invalid cube, or for a
    // size below 1 without a camera. The texture stays the pool's: give it back with ReleaseTempBuffer.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, UInt32 flags,
                                 int colorMode);
    // Gives a lent texture back (null is ignored; one not lent is logged and left alone).
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: destroys the textures returned more than 15 collections ago.
    void GarbageCollect();
    // Destroys every pooled texture, lent or free.
    void Cleanup();

    int GetCurrentFrame() const { return m_CurrentFrame; }
    int GetFreeCount() const { return int(m_FreeTextures.size()); }
    int GetTakenCount() const { return int(m_TakenTextures.size()); }

private:
    struct FreeEntry
    {
        int frameReturned;
        PPtr<RenderTexture> texture;
    };
    std::list<FreeEntry, memory_pool<FreeEntry> > m_FreeTextures;
    std::set<PPtr<RenderTexture>, std::less<PPtr<RenderTexture> >, memory_pool<PPtr<RenderTexture> > > m_TakenTextures;
    int m_CreatedCount;
    int m_CurrentFrame;
};

RenderBufferManager& GetRenderBufferManager();
// Create and destroy the instance (engine start-up and shutdown).
void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
// The frame step: GarbageCollect on the instance when there is one.
void GarbageCollectTemporaryRenderTextures();
// Every pooled texture destroyed (the instance stays).
void ReleaseAllTemporaryRenderTextures();
