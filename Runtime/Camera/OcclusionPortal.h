#pragma once
// OcclusionPortal (class 41): opens or closes one portal of the scene's baked occlusion data
// at run time. The scene gives it its portal index at set-up (-1 = not part of the data) and
// takes it back when it drops its occlusion state. Main thread only.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

class OcclusionPortal : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(OcclusionPortal, Vorna::Component)
public:
    OcclusionPortal(MemLabelId label, ObjectCreationMode mode);

    // "m_Open", align, "m_Center", "m_Size".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A deactivated portal counts as open.
    void Deactivate(Vorna::DeactivateOperation operation) override;

    // Stores the state and writes the portal's bit when the portal is part of the data.
    void SetOpen(bool open);
    bool GetOpen() const { return m_Open; }
    // m_Open while the game object exists and is active; otherwise open (it blocks nothing).
    bool IsOpenForCulling() const;

    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

private:
    void WriteState(bool open) const;

    Vector3f m_Center;
    Vector3f m_Size;
    int m_PortalIndex;
    bool m_Open;
};

void RegisterOcclusionPortalClass();
