#pragma once
// OffMeshLink (class 191): the scene-side handle of one baked off-mesh link polygon
// (m_DtPolyRef). When it awakens, and when a script changes it, it applies its activation,
// cost override and its own instance ID (the link's user id) to the scene's tile set.
// Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

class Transform;

class OffMeshLink : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(OffMeshLink, Vorna::Component)
public:
    OffMeshLink(MemLabelId label, ObjectCreationMode mode);

    // Version 2: "m_NavMeshLayer", "m_Start", "m_End", "m_DtPolyRef", "m_CostOverride",
    // aligned, "m_BiDirectional", "m_Activated".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    bool GetActivated() const { return m_Activated; }
    // An unchanged value touches nothing.
    void SetActivated(bool activated);
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    // The link polygon's occupied bit in the crowd's tile set; false without a crowd.
    bool GetOccupied() const;

    PolygonRef GetDtPolyRef() const { return m_DtPolyRef; }
    void SetDtPolyRef(PolygonRef ref) { m_DtPolyRef = ref; }

private:
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer;
    uint32_t m_DtPolyRef;
    float m_CostOverride;
    bool m_BiDirectional;
    bool m_Activated;
};
