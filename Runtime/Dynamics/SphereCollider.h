#pragma once
// SphereCollider (class 135): a sphere of m_Radius on m_Center, scaled by the largest axis of
// the Transform's scale.
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Fits the collider to the game object's local bounds (the reset values without bounds).
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Version 2: the collider's fields, alignment, "m_Radius" (2048), "m_Center".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AABB GetBounds() override;
    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    // An octahedron of the scaled radius x scale.
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    // |m_Radius x the largest absolute world scale|, at least 0.00001.
    float GetScaledRadius() const;
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    float m_Radius;
    Vector3f m_Center;
};

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Center, "m_Center");
}
