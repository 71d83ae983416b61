#pragma once
// The scene's occlusion culling state: the borrowed data, the query built over it, the portal
// state bits and the query mode, with the set-up that gives the data's objects the scene's
// handles 0 ... N-1. The scene visibility structure owns one and lends it its slot table.
// Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"

class OcclusionQuery;
class SceneSettings;

// What the set-up needs of the scene's renderer slots.
class OcclusionSlotTable
{
public:
    virtual ~OcclusionSlotTable() {}
    virtual uint32_t GetSlotCount() const = 0;
    // The handle of the slot of the live renderer with this instance ID, or -1 when the ID
    // names no renderer or the renderer has no slot.
    virtual int FindRendererSlot(int rendererInstanceID) const = 0;
    // Appends a slot without a renderer (a placeholder for an object whose renderer is gone).
    virtual uint32_t AppendEmptySlot() = 0;
    // Exchanges two slots and tells each moved renderer its new handle.
    virtual void SwapSlots(uint32_t a, uint32_t b) = 0;
    // Marks slots 0 ... count-1 as the data's objects (they never move while marked).
    virtual void SetStaticSlotCount(uint32_t count) = 0;
    // Clears the static marks and removes the placeholder slots.
    virtual void ClearStaticSlots() = 0;
};

class SceneOcclusionState
{
public:
    SceneOcclusionState() {}
    ~SceneOcclusionState();
    SceneOcclusionState(const SceneOcclusionState&) = delete;
    SceneOcclusionState& operator=(const SceneOcclusionState&) = delete;

    // Drops any previous state, then builds it over the settings' data (none: culling by planes).
    void SetupOcclusion(const SceneSettings* settings, OcclusionSlotTable& slots);
    // Destroys the query and the portal bits, forgets the data, mode back to 1, gives every
    // portal that had an index -1 again and clears the static slots.
    void CleanupOcclusion(OcclusionSlotTable& slots);
    // Drops the state and asks for a set-up before the next on-screen camera.
    void ResetOcclusion(OcclusionSlotTable& slots);
    // Runs the requested set-up over the current scene settings.
    void ApplyPendingOcclusionSetup(OcclusionSlotTable& slots);
    // Writes a portal's bit; an index at or above the portal count logs "Invalid portal index".
    void SetPortalOpen(int portalIndex, bool open);

    bool IsSetupPending() const { return m_SetupPending; }
    const OcclusionData* GetData() const { return m_Data; }
    OcclusionQuery* GetQuery() const { return m_Query; }
    const uint32_t* GetPortalStates() const { return m_PortalStates; }
    uint32_t GetQueryMode() const { return m_QueryMode; }
    // N: handles below it are the data's objects.
    uint32_t GetStaticSlotCount() const { return m_StaticSlotCount; }

private:
    const OcclusionData* m_Data = nullptr;
    OcclusionQuery* m_Query = nullptr;
    uint32_t* m_PortalStates = nullptr;
    PortalStateBits m_PortalBits;
    uint32_t m_QueryMode = 1;
    uint32_t m_StaticSlotCount = 0;
    bool m_SetupPending = false;
    // Instance IDs of the portals that were given an index.
    std::vector<int> m_IndexedPortals;
};
