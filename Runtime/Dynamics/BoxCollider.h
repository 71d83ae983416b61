#pragma once
// BoxCollider (class 65): a box of m_Size centred on m_Center, scaled by the Transform.
#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    // Registers the collider's visit for unloading unused assets (its material).
    static void InitializeClass();

    void Reset() override;
    // Fits the collider to the game object's local bounds (the reset values without bounds).
    void SmartReset() override;
    // Re-applies size and centre to an existing shape, then the base.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Version 2: the collider's fields, alignment, "m_Size" (2048), "m_Center"; version 1
    // stores the half size as "m_Extents".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    // 8 corners and 12 triangles of the box scaled by scale.
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    // |world scale x m_Size x 0.5| per axis.
    Vector3f GetGlobalExtents() const;
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    if (transfer.IsOldVersion(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents", int(kSerializedFieldMetaFlags));
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size", int(kSerializedFieldMetaFlags));
    }
    transfer.Transfer(m_Center, "m_Center");
}
