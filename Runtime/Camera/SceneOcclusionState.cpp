/*
 * Turns the settings' occlusion data into culling state: data object i ends up in renderer slot i,
 * a query is built over the data, and the portal bits are filled from the portals' current state.
 * Set-up begins with a clean-up, so it can run over old state. A reset only cleans up and raises a
 * flag; ApplyPendingOcclusionSetup does the rebuilding later. The data is borrowed, while the
 * query and the portal bits are owned and freed here.
 */
#include "Runtime/Camera/SceneOcclusionState.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Utilities/LogAssert.h"

SceneOcclusionState::~SceneOcclusionState()
{
    if (m_Query != nullptr)
    {
        // The query was built by placement new in allocator memory, so its destructor is called by
        // hand before the block is freed.
        m_Query->~OcclusionQuery();
        free_alloc_internal(m_Query, kMemRenderer);
    }
    free_alloc_internal(m_PortalStates, kMemRenderer);
}

// The query goes first because it was handed the pointer to the portal bits.
void SceneOcclusionState::CleanupOcclusion(OcclusionSlotTable& slots)
{
    if (m_Query != nullptr)
    {
        m_Query->~OcclusionQuery();
        free_alloc_internal(m_Query, kMemRenderer);
        m_Query = nullptr;
    }
    free_alloc_internal(m_PortalStates, kMemRenderer);
    m_PortalStates = nullptr;
    m_PortalBits.Attach(nullptr, 0, false);
    // A portal keeps no index into data the scene no longer holds, so a later write cannot
    // toggle another portal of new data.
    for (int id : m_IndexedPortals)
        if (OcclusionPortal* portal = CheckedPPtrCast<OcclusionPortal>(id))
            portal->SetPortalIndex(-1);
    m_IndexedPortals.clear();
    // Read before m_Data is cleared: static slots are only marked once data was accepted, so
    // without data the slot table is left alone.
    const bool hadStatic = m_Data != nullptr;
    m_Data = nullptr;
    m_QueryMode = 1;
    m_StaticSlotCount = 0;
    if (hadStatic)
        slots.ClearStaticSlots();
}

void SceneOcclusionState::ResetOcclusion(OcclusionSlotTable& slots)
{
    CleanupOcclusion(slots);
    m_SetupPending = true;
}

void SceneOcclusionState::ApplyPendingOcclusionSetup(OcclusionSlotTable& slots)
{
    if (!m_SetupPending)
        return;
    // Cleared whatever the outcome: settings that are null or hold no data leave a clean state,
    // and no retry follows.
    m_SetupPending = false;
    SetupOcclusion(GetSceneSettingsPtr(), slots);
}

void SceneOcclusionState::SetupOcclusion(const SceneSettings* settings, OcclusionSlotTable& slots)
{
    CleanupOcclusion(slots);
    const OcclusionData* data = settings != nullptr ? settings->GetOcclusionData() : nullptr;
    if (data == nullptr)
        return;
    m_Data = data;
    m_QueryMode = settings->GetQueryMode();

    // Every object gets a slot of its own: its renderer's when that renderer lives in the scene
    // and no earlier object claimed it, an empty placeholder otherwise.
    const uint32_t objects = data->GetObjectCount();
    const SceneSettings::RendererArray& renderers = settings->GetPVSObjectsArray();
    std::vector<uint32_t> sourceSlot(objects);
    std::vector<bool> claimed(slots.GetSlotCount(), false);
    for (uint32_t i = 0; i < objects; ++i)
    {
        const uint32_t user = data->GetObjectUserIndex(i);
        int slot = user < renderers.size() ? slots.FindRendererSlot(renderers[user].GetInstanceID()) : -1;
        // Slots beyond claimed.size() are placeholders appended by this loop. A renderer named by
        // two objects goes to the first; the second gets a placeholder, so no slot serves two
        // objects.
        if (slot >= 0 && (uint32_t(slot) >= claimed.size() || claimed[size_t(slot)]))
            slot = -1;
        if (slot >= 0)
            claimed[size_t(slot)] = true;
        sourceSlot[i] = slot >= 0 ? uint32_t(slot) : slots.AppendEmptySlot();
    }
    // Move the slot of object i to handle i; position[] and occupant[] follow every swap.
    const uint32_t count = slots.GetSlotCount();
    // Both arrays use the slot numbers from before the swaps. With three slots and sourceSlot {2,
    // 0}, step 0 swaps 0 and 2, which moves old slot 0 to 2; step 1 finds it through position[0] =
    // 2 and swaps 1 and 2.
    std::vector<uint32_t> position(count), occupant(count);
    for (uint32_t s = 0; s < count; ++s)
        position[s] = occupant[s] = s;
    for (uint32_t i = 0; i < objects; ++i)
    {
        const uint32_t from = position[sourceSlot[i]];
        if (from == i)
            continue;
        slots.SwapSlots(i, from);
        const uint32_t displaced = occupant[i];
        occupant[i] = sourceSlot[i];
        occupant[from] = displaced;
        position[sourceSlot[i]] = i;
        position[displaced] = from;
    }
    m_StaticSlotCount = objects;
    // Marked only after the swaps, since marked slots must not move.
    slots.SetStaticSlotCount(objects);

    void* memory = malloc_internal(kOcclusionQuerySize, 16, kMemRenderer, 0, __FILE__, __LINE__);
    m_Query = new (memory) OcclusionQuery(*data);

    const uint32_t portals = data->GetPortalCount();
    const SceneSettings::PortalArray& portalArray = settings->GetPVSPortalsArray();
    if (portals == 0 || portalArray.empty())
        return;
    const uint32_t bytes = data->GetPortalStateSize();
    m_PortalStates = static_cast<uint32_t*>(calloc_internal(1, bytes, 16, kMemRenderer, 0, __FILE__, __LINE__));
    m_PortalBits.Attach(m_PortalStates, bytes, false);
    m_Query->SetPortalStates(m_PortalStates);
    for (uint32_t g = 0; g < portals; ++g)
    {
        const uint32_t user = data->GetPortalUserIndex(g);
        // User indices number the renderers first and the portals after them: with 10 renderers,
        // index 12 is portal entry 2. A smaller index wraps in this subtraction and is dropped by
        // the test below.
        const size_t p = user - size_t(renderers.size());
        if (user < renderers.size() || p >= portalArray.size())
            continue;
        OcclusionPortal* portal = CheckedPPtrCast<OcclusionPortal>(portalArray[p].GetInstanceID());
        if (portal == nullptr)
            continue;
        portal->SetPortalIndex(int(g));
        m_IndexedPortals.push_back(portal->GetInstanceID());
        m_PortalBits.SetOpen(g, portal->IsOpenForCulling());
    }
}

void SceneOcclusionState::SetPortalOpen(int portalIndex, bool open)
{
    // Without a query the write can be dropped, because set-up reads each indexed portal's open
    // state itself.
    if (m_Query == nullptr)
        return;
    if (portalIndex < 0 || uint32_t(portalIndex) >= m_Data->GetPortalCount())
    {
        ErrorString("Invalid portal index");
        return;
    }
    if (m_PortalStates == nullptr)
        return;
    m_PortalBits.Attach(m_PortalStates, m_Data->GetPortalStateSize(), false);
    m_PortalBits.SetOpen(uint32_t(portalIndex), open);
}
