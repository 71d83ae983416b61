#pragma once
// OcclusionArea (class 192): a volume of the baked occlusion data (view volume, target
// volume, target resolution). The player only loads it.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

class OcclusionArea : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(OcclusionArea, Vorna::Component)
public:
    // The factory zeroes size and centre; Reset gives the defaults.
    OcclusionArea(MemLabelId label, ObjectCreationMode mode);

    // Version 2: "m_Size", "m_Center", "m_IsViewVolume", "m_IsTargetVolume", align,
    // "m_TargetResolution" (stored as "m_Resolution" by older data).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Stored as given; the baked data does not change.
    void SetSize(const Vector3f& size) { m_Size = size; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    int GetTargetResolution() const { return m_TargetResolution; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    bool GetIsTargetVolume() const { return m_IsTargetVolume; }

private:
    Vector3f m_Size;
    Vector3f m_Center;
    int m_TargetResolution;
    bool m_IsViewVolume;
    bool m_IsTargetVolume;
};

void RegisterOcclusionAreaClass();
