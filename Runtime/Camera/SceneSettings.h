#pragma once
// SceneSettings (class 29, manager slot 17): the scene's baked occlusion data (made from
// "m_PVSData"), the mode word of its queries and the tables from the data's object and
// portal numbers to the scene's renderers and portals. It owns the data; the scene borrows
// it at its next occlusion set-up. Main thread only.
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct OcclusionData;
class OcclusionPortal;

// The stored reference type of the renderer entries: the renderer component class lives above
// this library, so entries are kept as instance IDs and resolved by the scene.
struct SceneSettingsRendererReference
{
    static const char* GetPPtrTypeString() { return "PPtr<Renderer>"; }
};

class SceneSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(SceneSettings, LevelGameManager)
public:
    typedef dynamic_array<PPtr<SceneSettingsRendererReference> > RendererArray;
    typedef dynamic_array<PPtr<OcclusionPortal> > PortalArray;

    SceneSettings(MemLabelId label, ObjectCreationMode mode);
    // Drops the scene's occlusion state first when the scene uses this object's data.
    ~SceneSettings() override;

    // "m_PVSData", "m_QueryMode", "m_PVSObjectsArray", "m_PVSPortalsArray".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Asks the scene to rebuild its occlusion state (the base's AwakeFromLoad is not called).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    UInt32 GetQueryMode() const { return m_QueryMode; }
    // The mode the scene copies at its next occlusion set-up.
    void SetQueryMode(UInt32 mode) { m_QueryMode = mode; }
    const RendererArray& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const PortalArray& GetPVSPortalsArray() const { return m_PVSPortalsArray; }
    // Replaces the data with the bytes' (null when they are not occlusion data); the scene is
    // reset first when it uses the data being freed.
    void SetOcclusionDataBytes(const UInt8* bytes, size_t size);

private:
    void FreeOcclusionData();

    OcclusionData* m_OcclusionData;
    UInt32 m_QueryMode;
    RendererArray m_PVSObjectsArray;
    PortalArray m_PVSPortalsArray;
};

// The current scene settings (manager context slot 17), null when none is loaded.
SceneSettings* GetSceneSettingsPtr();
void RegisterSceneSettingsClass();
