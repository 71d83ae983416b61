/*
 * Runs a camera's culling pass and keeps track of the visible lists it filled. The scene calls
 * back with visible renderers, which become records; handlers are then messaged, records of
 * renderers removed meanwhile are dropped, and placements are copied last. That order matters
 * because handlers may move or destroy renderers. A global set of cullers and a count of passes in
 * progress let a flush reach the lists and report when it comes during rendering.
 */
#include "Runtime/Camera/Culler.h"
#include <algorithm>
#include <set>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

typedef std::set<Culler*, std::less<Culler*>, stl_allocator<Culler*, kMemRendererId> > CullerSet;
// Built on first use, so a Culler constructed during static initialisation still finds the set
// ready.
CullerSet& GetCullers()
{
    static CullerSet s_Cullers;
    return s_Cullers;
}

// A count, not a flag, because passes can nest: when an inner one ends, 2 drops to 1 and the outer
// still counts as in progress.
int s_RenderingInProgress = 0;

bool Contains(const dynamic_array<BaseRenderer*>& list, size_t first, const BaseRenderer* renderer)
{
    for (size_t i = first; i < list.size(); ++i)
        if (list[i] == renderer)
            return true;
    return false;
}
}  // namespace

void SetRenderingInProgress(bool inProgress)
{
    if (inProgress)
        ++s_RenderingInProgress;
    else
    {
        Assert(s_RenderingInProgress > 0);
        --s_RenderingInProgress;
    }
}

int GetRenderingInProgressCount() { return s_RenderingInProgress; }

Culler::Culler() : m_VisibleList(nullptr), m_WillRenderList(kMemRenderer), m_IsCulling(false)
{
    GetCullers().insert(this);
}

Culler::~Culler()
{
    // Flush clears through the stored pointer, so the list last given to Cull has to be alive when
    // the Culler is destroyed.
    Flush();
    GetCullers().erase(this);
}

void Culler::Cull(CullingSetup& setup, const IntermediateRenderers& cameraIntermediates, VisibleRendererRecords& visibleList)
{
    // Raised before the recursion test, so the early return has to lower it as well.
    SetRenderingInProgress(true);
    if (m_IsCulling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        SetRenderingInProgress(false);
        return;
    }
    m_IsCulling = true;
    // Set before the scene is asked, since AddVisibleRenderer appends through this pointer.
    m_VisibleList = &visibleList;
    m_WillRenderList.clear();

    // OnBecameVisible and OnWillRenderObject handlers may destroy renderers: the scene defers their
    // removal and remembers them, so that neither the will-render loop nor the placement step calls
    // into a freed renderer.
    VornaScene& scene = GetScene();
    // Entries below this index were deferred before the pass began; later searches start here and
    // look at removals made since.
    const size_t firstDeferred = scene.GetDeferredRemovedRenderers().size();
    if (setup.cullingMask != 0)
        scene.CullScene(setup, &Culler::AddVisibleRenderer, this, &cameraIntermediates);

    scene.SetPreventAddRemove(true);
    for (size_t i = 0; i < m_WillRenderList.size(); ++i)
    {
        BaseRenderer* renderer = m_WillRenderList[i];
        // Tested anew before each message, because the handler of an earlier entry may have
        // removed this renderer.
        if (Contains(scene.GetDeferredRemovedRenderers(), firstDeferred, renderer))
            continue;
        if (Renderer* component = Renderer::FromBaseRenderer(renderer))
            component->SendMessage(kOnWillRenderObject);
    }
    scene.SetPreventAddRemove(false);
    // Has to precede the loop below, which dereferences the renderer of each record.
    RemoveRecordsOfDeferredRenderers(firstDeferred);

    for (VisibleRendererRecord& record : visibleList)
    {
        BaseRenderer& renderer = *record.renderer;
        // Done after the messages, so a move made in OnWillRenderObject reaches this frame's
        // placement.
        if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
        {
            renderer.UpdateTransformInfo();
            renderer.ClearDirtyFlags();
        }
        record.placement = renderer.GetTransformInfo();
    }
    SetRenderingInProgress(false);
    m_IsCulling = false;
}

void Culler::RemoveRecordsOfDeferredRenderers(size_t firstDeferred)
{
    const dynamic_array<BaseRenderer*>& removed = GetScene().GetDeferredRemovedRenderers();
    if (removed.size() == firstDeferred)
        return;
    VisibleRendererRecords& list = *m_VisibleList;
    size_t kept = 0;
    // Compacts in place and keeps the order: for A, B, C with B removed, C is copied to slot 1 and
    // the list shrinks to 2.
    for (size_t i = 0; i < list.size(); ++i)
        if (!Contains(removed, firstDeferred, list[i].renderer))
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
}

bool Culler::AddVisibleRenderer(void* context, const SceneRendererSlot& slot, const AABB&)
{
    Culler& culler = *static_cast<Culler*>(context);
    // Message candidates go to a separate list, so handlers run after the scene walk and not in
    // the middle of it.
    if (slot.noMessages == 0 && slot.wantsWillRenderObject)
        culler.m_WillRenderList.push_back(slot.renderer);
    VisibleRendererRecord record;
    record.renderer = slot.renderer;
    record.lodFade = GetLODGroupManager().GetLODFade(slot.lodGroupIndex, slot.lodMask);
    culler.m_VisibleList->push_back(record);
    return true;
}

void Culler::Flush()
{
    if (m_VisibleList == nullptr)
        return;
    // An empty list is no error during rendering. The error does not stop the flush: the list is
    // cleared either way.
    if (s_RenderingInProgress != 0 && !m_VisibleList->empty())
        ErrorString(kFlushWhileRendering);
    m_VisibleList->clear();
}

void FlushAllCullers()
{
    if (s_RenderingInProgress != 0)
        ErrorString(kFlushWhileRendering);
    for (Culler* culler : GetCullers())
        culler->Flush();
    // The visible lists are already empty here, and they are emptied even when there is no scene.
    if (VornaScene* scene = GetScenePtr())
    {
        scene->NotifyBecameInvisible();
        scene->ClearVisibilityStates();
    }
}

size_t GetCullerCount() { return GetCullers().size(); }
