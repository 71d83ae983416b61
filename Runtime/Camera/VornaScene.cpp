/*
 * Keeps the scene's renderers in parallel arrays of slots, boxes and visibility bits indexed by
 * handle, and culls them for cameras. CullScene narrows the slots by occlusion data or frustum
 * planes, then by layer, LOD and distance, and offers the rest to a callback; accepted slots are
 * marked visible. Those bits drive the BecameVisible calls at the end of a cull and the
 * BecameInvisible calls of NotifyBecameInvisible, which also rolls them over to the next frame.
 * Removing a renderer moves the last slot into the hole, except for static slots, which are
 * emptied in place, and while removal is locked, when it is queued for ApplyPendingRemovals.
 */
#include "Runtime/Camera/VornaScene.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Created by the first GetScene call. GetScenePtr does not create it and returns null before that
// and after DestroyScene.
VornaScene* s_Scene = nullptr;
// Hooks into the occlusion system. Those called in this file are tested for null first, and
// culling falls back to plane tests without them.
SceneOcclusionServices s_OcclusionServices;

// Candidate handles of one pass: on the stack for small scenes, temporary renderer memory above.
class CandidateHandles
{
public:
    enum { kStackBytes = 2000, kStackCount = kStackBytes / sizeof(SceneHandle) };
    explicit CandidateHandles(size_t capacity) : m_Heap(kMemRendererTemp), m_Data(m_Stack), m_Size(0)
    {
        // If a handle takes 4 bytes, the stack array holds 500: a capacity of 499 stays on the
        // stack and 500 goes to the heap. The heap array is only reserved and then written through
        // m_Data, so its own size stays 0 and m_Size is the count to use.
        if (capacity + 1 > size_t(kStackCount))
        {
            m_Heap.reserve(capacity);
            m_Data = m_Heap.data();
        }
    }
    // There is no bounds check, so callers must push no more handles than the capacity given to
    // the constructor.
    void push_back(SceneHandle handle) { m_Data[m_Size++] = handle; }
    size_t size() const { return m_Size; }
    SceneHandle& operator[](size_t i) { return m_Data[i]; }
    void resize(size_t size) { m_Size = size; }

private:
    SceneHandle m_Stack[kStackCount];
    SceneHandles m_Heap;
    SceneHandle* m_Data;
    size_t m_Size;
};
}  // namespace

void SetSceneOcclusionServices(const SceneOcclusionServices& services) { s_OcclusionServices = services; }
const SceneOcclusionServices& GetSceneOcclusionServices() { return s_OcclusionServices; }

VornaScene& GetScene()
{
    if (s_Scene == nullptr)
        s_Scene = VORNA_NEW(VornaScene, kMemRenderer)();
    return *s_Scene;
}

VornaScene* GetScenePtr() { return s_Scene; }

void DestroyScene()
{
    VORNA_DELETE(s_Scene, kMemRenderer);
    s_Scene = nullptr;
}

VornaScene::VornaScene() : m_StaticSlotCount(0), m_PreventAddRemove(0) {}

VornaScene::~VornaScene()
{
    ClearIntermediateRenderers();
    CleanupOcclusion();
    // The clients belong to their owners, so they are unlinked rather than deleted; otherwise they
    // would keep links into a list that no longer exists.
    while (!m_BoundsClients.empty())
        m_BoundsClients.front()->RemoveFromList();
}

// ---------------------------------------------------------------- slots

SceneHandle VornaScene::AddRenderer(Renderer* renderer)
{
    // While adding is locked the renderer gets no slot, and the caller has to try again later.
    // AddRendererSlot itself does not test the lock.
    if (m_PreventAddRemove != 0)
        return kInvalidSceneHandle;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    return AddRendererSlot(renderer, renderer->GetLayer(), bounds);
}

SceneHandle VornaScene::AddRendererSlot(BaseRenderer* renderer, int layer, const AABB& worldBounds)
{
    SceneRendererSlot slot;
    slot.renderer = renderer;
    slot.layer = layer;
    // The handle is the index the new slot is about to take: with 7 slots present it is 7. The
    // three arrays must grow and shrink together for it to address all of them.
    const SceneHandle handle = SceneHandle(m_RendererNodes.size());
    m_RendererNodes.push_back(slot);
    m_BoundingBoxes.push_back(worldBounds);
    m_VisibilityBits.push_back(0);
    return handle;
}

void VornaScene::DropPendingHandle(SceneHandle handle)
{
    SceneHandle* end = std::remove(m_PendingRemoval.begin(), m_PendingRemoval.end(), handle);
    m_PendingRemoval.resize_uninitialized(size_t(end - m_PendingRemoval.begin()));
}

// Returns the renderer that occupied the slot, which is null if the slot was already empty. Unless
// the slot is static or removal is locked, another renderer may take over this handle, so the
// caller must not use it again.
BaseRenderer* VornaScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || handle >= GetRendererNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneRendererSlot& slot = m_RendererNodes[handle];
    BaseRenderer* removed = slot.renderer;
    if (m_PreventAddRemove != 0)
    {
        // The slot keeps no pointer from here on: the renderer may be destroyed before the removal
        // is applied, and culling and the notifications skip an empty slot.
        if (slot.pendingRemoval == 0)
            m_PendingRemoval.push_back(handle);
        // The slot itself stays, so indices and array sizes do not change under a loop that is
        // running callbacks. ApplyPendingRemovals removes it later.
        slot.pendingRemoval = 1;
        slot.renderer = nullptr;
        slot.boundsDirty = 0;
        m_VisibilityBits[handle] = 0;
        if (removed != nullptr)
            m_DeferredRemovedRenderers.push_back(removed);
        return removed;
    }
    // Static slots have a staticIndex equal to their position, so they are emptied without moving
    // anything; closing the gap would break that match.
    if (handle < m_StaticSlotCount)
    {
        m_VisibilityBits[handle] = 0;
        slot.renderer = nullptr;
        slot.boundsDirty = 0;
        if (slot.pendingRemoval)
        {
            slot.pendingRemoval = 0;
            DropPendingHandle(handle);
        }
        return removed;
    }
    if (slot.pendingRemoval)
        DropPendingHandle(handle);

    // A last slot still waiting for its removal is finished here rather than moved into the hole:
    // moving it would leave the waiting handle pointing at another renderer.
    SceneHandle last = GetRendererNodeCount() - 1;
    // For handle 2 with slots 0 to 5 and slot 5 waiting, slot 5 is popped here and slot 4 then
    // moves into 2.
    while (last != handle && m_RendererNodes[last].pendingRemoval)
    {
        DropPendingHandle(last);
        m_RendererNodes.pop_back();
        m_BoundingBoxes.pop_back();
        m_VisibilityBits.pop_back();
        --last;
    }
    if (last != handle && m_RendererNodes[last].renderer != nullptr)
    {
        m_RendererNodes[handle] = m_RendererNodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        m_VisibilityBits[handle] = m_VisibilityBits[last] != 0 ? kVisibleThisFrame : 0;
        // The dirty flag moved along with the slot, but the queue still holds the old handle,
        // which is about to fall out of range. Without this entry the box would stay stale, and
        // SetDirty would ignore the slot because its flag is already up.
        if (m_RendererNodes[last].boundsDirty)
            m_DirtyAABB.push_back(handle);
        // The moved renderer must learn its new handle, or its next SetDirty or removal would hit
        // the wrong slot. Other kinds of BaseRenderer yield null here.
        if (Renderer* moved = Renderer::FromBaseRenderer(m_RendererNodes[handle].renderer))
            moved->SetSceneHandle(handle);
    }
    else if (last != handle)
    {
        // An empty last slot is dropped; the hole stays empty for the caller to look at again.
        m_RendererNodes[handle].renderer = nullptr;
    }
    // Drops the slot that was moved away or found empty, or the removed slot itself when it was
    // the last one.
    m_RendererNodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_VisibilityBits.pop_back();
    return removed;
}

// The handle must be valid, as it is not checked. The flag keeps repeated calls from queuing the
// same slot again.
void VornaScene::SetDirty(SceneHandle handle)
{
    SceneRendererSlot& slot = m_RendererNodes[handle];
    if (slot.boundsDirty)
        return;
    m_DirtyAABB.push_back(handle);
    slot.boundsDirty = 1;
}

void VornaScene::RecalculateDirtyBounds()
{
    for (SceneHandle handle : m_DirtyAABB)
    {
        // The queue can hold handles of slots removed since they were queued, and duplicates left
        // by moves. The range test drops the former when they lie past the end, and the flag test
        // below makes sure a box is computed only once.
        if (handle >= GetRendererNodeCount())
            continue;
        SceneRendererSlot& slot = m_RendererNodes[handle];
        if (!slot.boundsDirty)
            continue;
        if (slot.renderer != nullptr)
            slot.renderer->GetWorldAABB(m_BoundingBoxes[handle]);
        slot.boundsDirty = 0;
    }
    m_DirtyAABB.clear();
}

// The lock is a count, so calls nest: after two with true, it takes two with false to unlock.
// Unlocking does not carry out queued removals; ApplyPendingRemovals has to be called for that.
void VornaScene::SetPreventAddRemove(bool prevent)
{
    if (prevent)
        ++m_PreventAddRemove;
    else
    {
        Assert(m_PreventAddRemove > 0);
        --m_PreventAddRemove;
    }
}

void VornaScene::ApplyPendingRemovals()
{
    m_DeferredRemovedRenderers.clear();
    if (m_PendingRemoval.empty())
        return;
    // The queue is moved into a local first, because RemoveRenderer may itself change
    // m_PendingRemoval. If the lock is still held, the handles simply end up queued again.
    SceneHandles handles(std::move(m_PendingRemoval));
    m_PendingRemoval.clear_dealloc();
    std::sort(handles.begin(), handles.end());
    // Highest first: moving the last slot never moves a slot still waiting.
    for (size_t i = handles.size(); i-- > 0;)
    {
        const SceneHandle handle = handles[i];
        if (handle < GetRendererNodeCount() && m_RendererNodes[handle].pendingRemoval)
        {
            // Clearing the flag tells RemoveRenderer that this handle is no longer in the queue.
            // With handles 3 and 8 of 10 slots, slot 9 first moves into 8, and then the new last
            // slot, 8, moves into 3.
            m_RendererNodes[handle].pendingRemoval = 0;
            RemoveRenderer(handle);
        }
    }
}

// ---------------------------------------------------------------- culling

bool IsLayerDistanceCulled(int layer, const AABB& bounds, const CullingSetup& setup)
{
    // Returns true when the box should be hidden. The mask keeps the index within 32 layers.
    const float distance = setup.layerCullDistances[layer & 31];
    switch (setup.layerCullMode)
    {
        case CullingSetup::kLayerCullPlanar:
        {
            // Works on a copy of the far plane with only its distance replaced, so a box is culled
            // once it lies wholly beyond the layer's own plane. The setup must have at least six
            // planes filled in.
            Plane far = setup.planes[5];
            far.distance = distance;
            return !IntersectAABBPlaneBounds(bounds, &far, 1);
        }
        case CullingSetup::kLayerCullSpherical:
        {
            if (distance == 0.0f)
                return false;
            // Compares squares to avoid a root: with distance 10 and the centre 12 away, 100 < 144
            // culls the box. Only the centre counts, so a large box can be culled while its near
            // side is still within range. Distance 0 means no limit in this mode.
            return distance * distance < SqrMagnitude(bounds.GetCenter() - setup.cameraPosition);
        }
        default:
            return false;
    }
}

// When there is an occlusion buffer, its test replaces the plane test rather than adding to it.
// Intermediate renderers and bounds clients come through here; renderer slots are narrowed in
// CullRendererSlots instead.
bool VornaScene::IsBoxVisible(const AABB& bounds, const CullingSetup& setup) const
{
    if (setup.occlusionBuffer != nullptr && s_OcclusionServices.isVisibleInOcclusionBuffer != nullptr)
        return s_OcclusionServices.isVisibleInOcclusionBuffer(setup, bounds);
    return IntersectAABBPlaneBounds(bounds, setup.planes, setup.planeCount);
}

bool VornaScene::PassesFilters(const SceneRendererSlot& slot, const AABB& bounds, const CullingSetup& setup) const
{
    if ((setup.cullingMask & (1u << (unsigned(slot.layer) & 31u))) == 0)
        return false;
    if (slot.renderer == nullptr || slot.pendingRemoval)
        return false;
    // A LOD mask of 0 means that the slot belongs to no LOD group. Otherwise it must share a bit
    // with its group's mask: slot mask 2 passes with group mask 3 and fails with 1. Without LOD
    // data the group mask is 0, so such slots are hidden.
    if (slot.lodMask != 0)
    {
        const UInt8 groupMask = setup.lodData != nullptr ? setup.lodData[slot.lodGroupIndex] : UInt8(0);
        if ((groupMask & UInt8(slot.lodMask & 0xFF)) == 0)
            return false;
    }
    return !IsLayerDistanceCulled(slot.layer, bounds, setup);
}

void VornaScene::CullScene(CullingSetup& setup, SceneNodeCallback callback, void* context,
                           const IntermediateRenderers* callerIntermediates)
{
    // Must come first, since PassesFilters reads lodData for slots and intermediate renderers
    // alike.
    setup.lodData = GetLODGroupManager().ComputeLOD(setup);
    CullRendererSlots(callback, context, setup);
    CullBoundsClients(setup);
    CullIntermediateRenderers(callback, context, m_IntermediateRenderers, setup);
    if (callerIntermediates != nullptr)
        CullIntermediateRenderers(callback, context, *callerIntermediates, setup);
    if (setup.occlusionBuffer != nullptr && s_OcclusionServices.freeOcclusionBuffer != nullptr)
        s_OcclusionServices.freeOcclusionBuffer(setup);
    // Both pointers served this cull only and are cleared, so that a setup used again does not
    // carry stale ones.
    setup.occlusionBuffer = nullptr;
    setup.lodData = nullptr;
    NotifyBecameVisible();
}

void VornaScene::CullRendererSlots(SceneNodeCallback callback, void* context, CullingSetup& setup)
{
    const size_t total = m_RendererNodes.size();
    // Slots are tested against the stored boxes, so moved renderers need their boxes updated
    // before any test.
    RecalculateDirtyBounds();

    SceneHandles occlusionCandidates(kMemRendererTemp);
    CandidateHandles candidates(total);
    // If the hook is missing or returns false, every slot is tested against the planes instead.
    // Handles from the hook are range-checked before they are used as indices.
    if (s_OcclusionServices.cullSlots != nullptr && s_OcclusionServices.cullSlots(*this, setup, occlusionCandidates))
    {
        for (SceneHandle handle : occlusionCandidates)
            if (handle >= 0 && size_t(handle) < total)
                candidates.push_back(handle);
    }
    else
    {
        for (size_t h = 0; h < total; ++h)
            if (IntersectAABBPlaneBounds(m_BoundingBoxes[h], setup.planes, setup.planeCount))
                candidates.push_back(SceneHandle(h));
    }

    // Compacts in place: kept never gets ahead of i, so no candidate is overwritten before it has
    // been read. The callback loop below works the same way.
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const SceneHandle h = candidates[i];
        if (PassesFilters(m_RendererNodes[h], m_BoundingBoxes[h], setup))
            candidates[kept++] = h;
    }
    candidates.resize(kept);

    size_t accepted = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const SceneHandle h = candidates[i];
        if (callback(context, m_RendererNodes[h], m_BoundingBoxes[h]))
            candidates[accepted++] = h;
    }
    // Added with OR so that the previous-frame and already-notified bits survive; the
    // notifications depend on the combination.
    for (size_t i = 0; i < accepted; ++i)
        m_VisibilityBits[candidates[i]] |= kVisibleThisFrame;
}

// These renderers carry their own slot outside the arrays, so they have no visibility bits, and
// the callback's result is not used.
void VornaScene::CullIntermediateRenderers(SceneNodeCallback callback, void* context, const IntermediateRenderers& list,
                                           const CullingSetup& setup)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        IntermediateRenderer* renderer = list[i];
        const AABB& bounds = renderer->GetTransformInfo().worldAABB;
        const SceneRendererSlot& slot = renderer->GetSceneSlot();
        if (IsBoxVisible(bounds, setup) && PassesFilters(slot, bounds, setup))
            callback(context, slot, bounds);
    }
}

void VornaScene::CullBoundsClients(const CullingSetup& setup)
{
    // Clients are added at the front: the oldest is at the back.
    for (ListNode* node = m_BoundsClients.back(); node != m_BoundsClients.end(); node = node->GetPrev())
    {
        SceneBoundsClient& client = *static_cast<SceneBoundsClient*>(node);
        // A client already seen since the last NotifyBecameInvisible is skipped, so with several
        // cameras its owner is told only once.
        if (client.seen || client.owner == nullptr)
            continue;
        Vorna::GameObject* go = client.owner->GetBoundsGameObject();
        if (go == nullptr || (setup.cullingMask & go->GetLayerMask()) == 0)
            continue;
        AABB bounds;
        client.owner->GetWorldCullingBounds(bounds);
        if (IsBoxVisible(bounds, setup) && !IsLayerDistanceCulled(go->GetLayer(), bounds, setup))
        {
            client.owner->SetVisible(true);
            client.seen = true;
        }
    }
}

// ---------------------------------------------------------------- visibility notifications

void VornaScene::NotifyBecameVisible()
{
    // Callbacks may remove renderers while this loop runs. With the lock raised that only empties
    // slots, and additions are refused, so count and the indices stay valid.
    SetPreventAddRemove(true);
    const size_t count = m_RendererNodes.size();
    for (size_t h = 0; h < count; ++h)
    {
        // The match is exact: a slot also seen in the previous frame, or already notified for an
        // earlier camera, carries further bits and is skipped.
        if (m_VisibilityBits[h] != kVisibleThisFrame)
            continue;
        // A renderer removed by an earlier callback of this loop left an empty slot.
        BaseRenderer* renderer = m_RendererNodes[h].renderer;
        if (renderer == nullptr || m_RendererNodes[h].pendingRemoval)
            continue;
        renderer->BecameVisible();
        m_VisibilityBits[h] |= kBecameVisibleSent;
    }
    SetPreventAddRemove(false);
}

void VornaScene::NotifyBecameInvisible()
{
    for (size_t h = 0; h < m_RendererNodes.size(); ++h)
    {
        const UInt8 state = m_VisibilityBits[h];
        // Exactly the previous-frame bit means seen last frame and by no camera since. A slot seen
        // in both frames carries both bits and gets neither notification.
        if (state == kVisiblePreviousFrame && m_RendererNodes[h].renderer != nullptr && !m_RendererNodes[h].pendingRemoval)
            m_RendererNodes[h].renderer->BecameInvisible();
        // A callback may have removed slots: re-check the index before writing.
        if (h < m_VisibilityBits.size())
            m_VisibilityBits[h] = UInt8((state & kVisibleThisFrame) * 2);
    }

    // Clients are moved to a local list and put back one at a time, oldest first, which preserves
    // their order. Each is relinked and its flag reset before its owner is called, and it is not
    // touched afterwards, so the callback may unlink it.
    List taken;
    taken.append(m_BoundsClients);
    while (!taken.empty())
    {
        SceneBoundsClient& client = *static_cast<SceneBoundsClient*>(taken.back());
        m_BoundsClients.push_front(client);
        const bool seen = client.seen;
        client.seen = false;
        if (!seen && client.owner != nullptr)
            client.owner->SetVisible(false);
    }
}

// Sends no BecameInvisible. A slot accepted by a later cull counts as newly visible and is
// notified again.
void VornaScene::ClearVisibilityStates()
{
    for (UInt8& state : m_VisibilityBits)
        state = 0;
}

// ---------------------------------------------------------------- one-frame renderers and bounds clients

void VornaScene::AddIntermediateRenderer(IntermediateRenderer* renderer)
{
    ::AddIntermediateRenderer(m_IntermediateRenderers, renderer);
}

void VornaScene::ClearIntermediateRenderers() { ::ClearIntermediateRenderers(m_IntermediateRenderers); }

void VornaScene::AddBoundsClient(SceneBoundsClient& client, SceneBoundsOwner& owner)
{
    client.seen = false;
    client.owner = &owner;
    // Unlinking first allows a client to be added again; it then moves to the front as the newest.
    // The scene keeps only pointers, so client and owner must outlive the link.
    client.RemoveFromList();
    m_BoundsClients.push_front(client);
}

// ---------------------------------------------------------------- occlusion set-up

class VornaScene::OcclusionSlots : public OcclusionSlotTable
{
public:
    // Gives the occlusion code access to the scene's private slots. It holds only a reference and
    // is created on the stack for a single call.
    explicit OcclusionSlots(VornaScene& scene) : m_Scene(scene) {}
    uint32_t GetSlotCount() const override { return uint32_t(m_Scene.m_RendererNodes.size()); }
    // Searches all slots in order, so the cost grows with the scene. ID 0 never matches, and -1
    // means not found.
    int FindRendererSlot(int rendererInstanceID) const override
    {
        for (SceneHandle h = 0; h < m_Scene.GetRendererNodeCount(); ++h)
        {
            const Renderer* renderer = Renderer::FromBaseRenderer(m_Scene.m_RendererNodes[h].renderer);
            if (renderer != nullptr && rendererInstanceID != 0 && renderer->GetInstanceID() == rendererInstanceID)
                return h;
        }
        return -1;
    }
    // The slot has no renderer, so PassesFilters rejects it, and ClearStaticSlots later removes
    // it.
    uint32_t AppendEmptySlot() override
    {
        return uint32_t(m_Scene.AddRendererSlot(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))));
    }
    void SwapSlots(uint32_t a, uint32_t b) override { m_Scene.SwapSlots(SceneHandle(a), SceneHandle(b)); }
    // Static slots are the first count ones, so the slots must already have been swapped into
    // place, and count must not exceed the number of slots.
    void SetStaticSlotCount(uint32_t count) override
    {
        m_Scene.SetStaticSlotCount(int(count));
        for (uint32_t i = 0; i < count; ++i)
            m_Scene.m_RendererNodes[i].staticIndex = int(i);
    }
    void ClearStaticSlots() override { m_Scene.ClearStaticSlots(); }

private:
    VornaScene& m_Scene;
};

void VornaScene::SwapSlots(SceneHandle a, SceneHandle b)
{
    if (a == b)
        return;
    std::swap(m_RendererNodes[a], m_RendererNodes[b]);
    std::swap(m_BoundingBoxes[a], m_BoundingBoxes[b]);
    std::swap(m_VisibilityBits[a], m_VisibilityBits[b]);
    // Queued handles follow their slots.
    for (SceneHandles* list : {&m_DirtyAABB, &m_PendingRemoval})
        for (SceneHandle& h : *list)
            h = h == a ? b : h == b ? a : h;
    // Both renderers now sit under the other's handle and must be told, as after a move in
    // RemoveRenderer.
    for (SceneHandle h : {a, b})
        if (Renderer* moved = Renderer::FromBaseRenderer(m_RendererNodes[h].renderer))
            moved->SetSceneHandle(h);
}

void VornaScene::ClearStaticSlots()
{
    // Has to be zero before the loop below: RemoveRenderer would otherwise only empty a static
    // slot in place, and the loop would stay on the same index for ever.
    m_StaticSlotCount = 0;
    for (SceneRendererSlot& slot : m_RendererNodes)
        slot.staticIndex = -1;
    for (SceneHandle i = 0; i < GetRendererNodeCount();)
    {
        // The index is not advanced after a removal, because the former last slot may now be here
        // and may be empty as well. Slots waiting for removal are left to ApplyPendingRemovals.
        if (m_RendererNodes[i].renderer == nullptr && !m_RendererNodes[i].pendingRemoval)
            RemoveRenderer(i);
        else
            ++i;
    }
}

void VornaScene::ResetOcclusion()
{
    OcclusionSlots slots(*this);
    m_Occlusion.ResetOcclusion(slots);
}

void VornaScene::ApplyPendingOcclusionSetup()
{
    if (!m_Occlusion.IsSetupPending())
        return;
    // Boxes are brought up to date before the slot table is handed over, as SetupOcclusion does
    // too.
    RecalculateDirtyBounds();
    OcclusionSlots slots(*this);
    m_Occlusion.ApplyPendingOcclusionSetup(slots);
}

void VornaScene::SetupOcclusion()
{
    RecalculateDirtyBounds();
    OcclusionSlots slots(*this);
    m_Occlusion.SetupOcclusion(GetSceneSettingsPtr(), slots);
}

void VornaScene::CleanupOcclusion()
{
    OcclusionSlots slots(*this);
    m_Occlusion.CleanupOcclusion(slots);
    // Afterwards no slot is static, and empty slots are gone or, while removal is locked, queued
    // to go.
    ClearStaticSlots();
}
