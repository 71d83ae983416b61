/*
 * Narrows the scene's renderer slots to those that pass occlusion culling. Slots below the static
 * count come from the visibility query, which also works with an occlusion buffer; the slots above
 * it are then tested against that buffer. The buffer stays in the culling setup for further tests
 * until FreeOcclusionBuffer releases it.
 */
#include "Runtime/Camera/SceneOcclusionCulling.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Geometry/Intersection.h"

static_assert(sizeof(Plane) == 16, "a plane is four floats, as the occlusion view copies them");

namespace
{
bool IsVisibleInOcclusionBuffer(const CullingSetup& setup, const AABB& bounds)
{
    const Vector3f mn = bounds.GetMin(), mx = bounds.GetMax();
    const float boxMin[3] = {mn.x, mn.y, mn.z}, boxMax[3] = {mx.x, mx.y, mx.z};
    return IsAABBVisibleInOcclusionBuffer(setup.occlusionBuffer, boxMin, boxMax);
}

void FreeOcclusionBuffer(CullingSetup& setup)
{
    // The label matches the allocation in CullSlots, and clearing the pointer keeps the setup from
    // referring to freed memory.
    free_alloc_internal(setup.occlusionBuffer, kMemRendererTemp);
    setup.occlusionBuffer = nullptr;
}

bool CullSlots(VornaScene& scene, CullingSetup& setup, SceneHandles& candidates)
{
    const SceneOcclusionState& state = scene.GetOcclusionState();
    OcclusionQuery* query = state.GetQuery();
    // False leaves the candidates and the setup's buffer untouched.
    if (query == nullptr || !setup.useOcclusionCulling)
        return false;
    const uint32_t staticCount = state.GetStaticSlotCount();
    const uint32_t total = uint32_t(scene.GetRendererNodeCount());

    dynamic_array<int32_t> items(kMemRendererTemp);
    // The spare element keeps the array non-empty when there are no static slots; the list itself
    // is still limited to staticCount.
    items.resize_uninitialized(staticCount + 1);
    VisibleIndexList list;
    list.Init(items.data(), staticCount);

    OcclusionView view;
    // The first six planes are not passed as extras. With planeCount 8, the view gets planes 6 and
    // 7 as a run of floats and a count of 2.
    if (setup.planeCount >= 7)
        view.SetExtraPlanes(&setup.planes[6].normal.x, uint32_t(setup.planeCount - 6));
    view.SetCamera(setup.worldToClipMatrix, setup.cameraPosition);

    void* raw = malloc_internal(kOcclusionBufferSize, 4, kMemRendererTemp, 0, __FILE__, __LINE__);
    InitOcclusionBuffer(raw);
    query->SetOcclusionBuffer(raw);
    setup.occlusionBuffer = static_cast<OcclusionBuffer*>(raw);
    query->QueryVisibility(state.GetQueryMode(), &list, view);
    // The query borrows the buffer for one traversal; detaching it leaves the setup as the holder,
    // so a later free leaves no stale pointer in the query.
    query->SetOcclusionBuffer(nullptr);

    // The traversals list in the order they found; the scene wants slot order.
    std::sort(items.begin(), items.begin() + list.count);
    // When the query has object bounds its listed slots are taken as they are; otherwise each is
    // tested against the planes below.
    const bool listedAreVisible = query->HasObjectBounds();
    candidates.clear();
    int32_t previous = -1;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const int32_t h = items[i];
        // Sorting puts duplicates side by side, so comparing with the previous slot is enough.
        // With staticCount 10 and total 20, the items 3, 3, 7, 12 leave 3 and 7.
        if (h == previous || h < 0 || uint32_t(h) >= staticCount || uint32_t(h) >= total)
            continue;
        previous = h;
        if (listedAreVisible || IntersectAABBPlaneBounds(scene.GetRendererAABB(h), setup.planes, setup.planeCount))
            candidates.push_back(h);
    }
    // Starting at staticCount keeps the candidates in ascending slot order and adds no slot twice.
    for (uint32_t h = staticCount; h < total; ++h)
        if (IsVisibleInOcclusionBuffer(setup, scene.GetRendererAABB(SceneHandle(h))))
            candidates.push_back(SceneHandle(h));
    return true;
}
}  // namespace

void InstallSceneOcclusionCulling()
{
    SceneOcclusionServices services;
    services.cullSlots = &CullSlots;
    services.freeOcclusionBuffer = &FreeOcclusionBuffer;
    services.isVisibleInOcclusionBuffer = &IsVisibleInOcclusionBuffer;
    SetSceneOcclusionServices(services);
}
