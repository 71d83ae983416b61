#pragma once
// Culler: one camera's culling pass. It asks the scene for the renderers that pass the camera's
// CullingSetup, appends one VisibleRendererRecord per visible renderer to the camera's visible
// list, sends OnWillRenderObject to the renderers that want it, then copies every record's
// placement from its renderer. Every Culler is in one global set so that a level change can empty
// every visible list before the renderers go (FlushAllCullers). Main thread only.
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/VisibleRendererRecord.h"

struct CullingSetup;
struct SceneRendererSlot;
class AABB;

class Culler
{
public:
    // Enters the global set.
    Culler();
    // Flushes, leaves the global set.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // Fills visibleList (appending to it) from the scene. A pass while this Culler is culling logs
    // "Recursive culling with the same camera is not possible" and leaves every list alone.
    void Cull(CullingSetup& setup, const IntermediateRenderers& cameraIntermediates, VisibleRendererRecords& visibleList);
    // Empties the visible list of the last pass; logs "Flushing Culler but we havent completed
    // rendering. Are you setting material.shader inside of a Render call?" when it is not empty
    // while rendering is in progress.
    void Flush();

    bool IsCulling() const { return m_IsCulling; }
    // The visible list of the pass in progress or of the last pass; null before the first.
    VisibleRendererRecords* GetVisibleList() const { return m_VisibleList; }

    // The scene's callback: appends the slot's renderer (context is the Culler).
    static bool AddVisibleRenderer(void* context, const SceneRendererSlot& slot, const AABB& bounds);

private:
    void RemoveRecordsOfDeferredRenderers(size_t firstDeferred);

    VisibleRendererRecords* m_VisibleList;
    dynamic_array<BaseRenderer*> m_WillRenderList;
    bool m_IsCulling;
};

// Raises (true) or lowers (false) the global count of culling and rendering passes in progress.
void SetRenderingInProgress(bool inProgress);
int GetRenderingInProgressCount();
// Empties every Culler's visible list (logging once when rendering is in progress), sends the
// end-of-frame invisibility and clears every slot's visibility state. The level loader calls it
// before a scene's objects are destroyed.
void FlushAllCullers();
// Cullers alive now (tests).
size_t GetCullerCount();
