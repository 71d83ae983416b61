#pragma once
// VornaScene: the one scene visibility structure that every culling pass walks. One slot per
// renderer in the scene (the index is the renderer's SceneHandle) with parallel world bounds and
// visibility states, the scene's own one-frame renderers and the bounds clients. It turns the
// passes' results into the renderers' BecameVisible / BecameInvisible calls. While script callbacks
// run on its results, additions are refused and removals deferred. Main thread only.
//
// Sections of VornaScene.cpp: slots; culling; visibility notifications; occlusion set-up.
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneOcclusionState.h"
#include "Runtime/Camera/SceneBoundsClient.h"
#include "Runtime/Camera/SceneRendererSlot.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;
struct CullingSetup;

typedef int SceneHandle;
enum { kInvalidSceneHandle = -1 };
typedef dynamic_array<SceneHandle> SceneHandles;

// Called once per visible slot; for renderer slots false keeps the slot from counting as visible.
typedef bool (*SceneNodeCallback)(void* context, const SceneRendererSlot& slot, const AABB& bounds);

// Visibility state bits of a slot.
enum
{
    kVisibleThisFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleSent = 4,
};

class VornaScene;

// The occlusion runtime's part of a culling pass. Null entries: the planes decide alone.
struct SceneOcclusionServices
{
    // Fills candidates with the handles of the visible static and dynamic slots, in slot order, and
    // returns true; false when the pass does not use occlusion (the planes then decide).
    bool (*cullSlots)(VornaScene& scene, CullingSetup& setup, SceneHandles& candidates) = nullptr;
    // Frees what the setup's occlusion buffer word holds (temporary renderer memory).
    void (*freeOcclusionBuffer)(CullingSetup& setup) = nullptr;
    // True when the box passes the setup's occlusion buffer.
    bool (*isVisibleInOcclusionBuffer)(const CullingSetup& setup, const AABB& bounds) = nullptr;
};
void SetSceneOcclusionServices(const SceneOcclusionServices& services);
const SceneOcclusionServices& GetSceneOcclusionServices();

class VornaScene
{
public:
    VornaScene();
    // Deletes the scene's intermediate renderers, drops occlusion, unlinks every bounds client.
    ~VornaScene();
    VornaScene(const VornaScene&) = delete;
    VornaScene& operator=(const VornaScene&) = delete;

    // ---- slots
    // The renderer's bounds and layer in a new slot; -1 while additions are refused. The caller
    // fills the rest of the slot.
    SceneHandle AddRenderer(Renderer* renderer);
    // Appends {renderer, layer, static index -1, no LOD, bytes 0} with the bounds and state 0.
    SceneHandle AddRendererSlot(BaseRenderer* renderer, int layer, const AABB& worldBounds);
    // The slot's renderer; null and "Invalid SceneHandle" outside 0..count-1. While removals are
    // deferred the slot stays, empty and culled out, until ApplyPendingRemovals. Otherwise the last
    // slot moves into the hole (its renderer is told its new handle).
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    // Queues a bounds refresh of the slot (once).
    void SetDirty(SceneHandle handle);
    void RecalculateDirtyBounds();
    // Raises (true) or lowers (false) the count that refuses additions and defers removals.
    void SetPreventAddRemove(bool prevent);
    bool IsPreventingAddRemove() const { return m_PreventAddRemove != 0; }
    // The deferred removals, highest handle first. The render manager calls it after every camera.
    void ApplyPendingRemovals();

    int GetRendererNodeCount() const { return int(m_RendererNodes.size()); }
    SceneRendererSlot& GetRendererNode(SceneHandle handle) { return m_RendererNodes[handle]; }
    const AABB& GetRendererAABB(SceneHandle handle) const { return m_BoundingBoxes[handle]; }
    void SetRendererAABB(SceneHandle handle, const AABB& bounds) { m_BoundingBoxes[handle] = bounds; }
    UInt8 GetVisibilityState(SceneHandle handle) const { return m_VisibilityBits[handle]; }
    const SceneHandles& GetPendingRemovals() const { return m_PendingRemoval; }
    // Renderers whose removal was deferred since the last ApplyPendingRemovals, in order. Their
    // objects may be gone: compare the pointers, never call through them.
    const dynamic_array<BaseRenderer*>& GetDeferredRemovedRenderers() const { return m_DeferredRemovedRenderers; }

    // Slots 0..N-1 are the occlusion data's objects and never move; 0 without data.
    int GetStaticSlotCount() const { return m_StaticSlotCount; }
    void SetStaticSlotCount(int count) { m_StaticSlotCount = count; }

    // ---- culling
    // Tests every slot, the bounds clients, the scene's and the caller's intermediate renderers
    // against the setup, calls callback for each visible one (slots in handle order first), marks
    // the accepted slots visible this frame and sends BecameVisible to those seen first.
    void CullScene(CullingSetup& setup, SceneNodeCallback callback, void* context,
                   const IntermediateRenderers* callerIntermediates);

    // ---- visibility notifications
    // End of frame: BecameInvisible for slots seen last frame and not this one, then ages the bits;
    // tells unseen bounds clients they are invisible.
    void NotifyBecameInvisible();
    // Every slot's visibility state to 0 (a level change after NotifyBecameInvisible).
    void ClearVisibilityStates();

    // ---- one-frame renderers and bounds clients
    // Takes ownership.
    void AddIntermediateRenderer(IntermediateRenderer* renderer);
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Deletes the scene's intermediate renderers; the capacity stays.
    void ClearIntermediateRenderers();
    // Clears the seen flag, takes the owner and links the client at the front.
    void AddBoundsClient(SceneBoundsClient& client, SceneBoundsOwner& owner);

    // ---- occlusion set-up
    // Drops the occlusion state and requests a new set-up.
    void ResetOcclusion();
    // The requested set-up, if any (before every on-screen camera).
    void ApplyPendingOcclusionSetup();
    bool IsOcclusionSetupRequested() const { return m_Occlusion.IsSetupPending(); }
    // Builds the occlusion state over the current scene settings' data (after the dirty bounds):
    // the data's objects take slots 0..N-1, placeholders for those without a live renderer.
    void SetupOcclusion();
    // Drops the occlusion state: every slot dynamic again, empty slots removed.
    void CleanupOcclusion();
    // Writes a portal's open bit in the occlusion state.
    void SetPortalOpen(int portalIndex, bool open) { m_Occlusion.SetPortalOpen(portalIndex, open); }
    bool UsesOcclusionData(const OcclusionData* data) const { return data != nullptr && m_Occlusion.GetData() == data; }
    const SceneOcclusionState& GetOcclusionState() const { return m_Occlusion; }

private:
    void CullRendererSlots(SceneNodeCallback callback, void* context, CullingSetup& setup);
    void CullIntermediateRenderers(SceneNodeCallback callback, void* context, const IntermediateRenderers& list,
                                   const CullingSetup& setup);
    void CullBoundsClients(const CullingSetup& setup);
    void NotifyBecameVisible();
    bool PassesFilters(const SceneRendererSlot& slot, const AABB& bounds, const CullingSetup& setup) const;
    bool IsBoxVisible(const AABB& bounds, const CullingSetup& setup) const;
    void DropPendingHandle(SceneHandle handle);
    // The slots as the occlusion set-up sees them.
    class OcclusionSlots;
    void SwapSlots(SceneHandle a, SceneHandle b);
    void ClearStaticSlots();

    IntermediateRenderers m_IntermediateRenderers;
    SceneHandles m_PendingRemoval;
    dynamic_array<SceneRendererSlot> m_RendererNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<UInt8> m_VisibilityBits;
    SceneHandles m_DirtyAABB;
    dynamic_array<BaseRenderer*> m_DeferredRemovedRenderers;
    List m_BoundsClients;
    int m_StaticSlotCount;
    int m_PreventAddRemove;
    SceneOcclusionState m_Occlusion;
};

// The scene, made on first use; DestroyScene frees it (the scene settings' class clean-up).
VornaScene& GetScene();
// Null when none exists.
VornaScene* GetScenePtr();
void DestroyScene();

// True when the layer's distance rule of the setup culls the bounds (planar: the far plane at the
// layer's distance; spherical: farther than the layer's distance, 0 = no limit).
bool IsLayerDistanceCulled(int layer, const AABB& bounds, const CullingSetup& setup);
