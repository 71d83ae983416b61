#pragma once
// CapsuleCollider (class 136): a capsule of m_Radius and total height m_Height along the axis
// m_Direction (0 X, 1 Y, 2 Z) on m_Center. The Y scale always scales the height and the
// larger of the X and Z scales the radius, whatever the direction.
#include "Runtime/Dynamics/Collider.h"

class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Fits the collider to the game object's local bounds (the reset values without bounds).
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The collider's fields, alignment, "m_Radius", "m_Height" (2048), "m_Direction", "m_Center".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AABB GetBounds() override;
    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    // A double pyramid around the cylinder axis (local Y of the shape).
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    // The kit radius and cylinder height (both at least 0.00001).
    void GetGlobalExtents(float& radius, float& cylinderHeight) const;
    // The shape's world pose: the Transform's rotation times the direction's turn, at the
    // centre transformed as a point.
    NxMat34 GetWorldPose() const;
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Height, "m_Height", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
