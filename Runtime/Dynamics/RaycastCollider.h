#pragma once
// RaycastCollider (class 140): a single ray pointing down from m_Center over m_Length, as a
// swept kit capsule of almost no radius (0.05 for a trigger). The capsule, which the kit
// centres on its pose, spans from the centre down to one length below it.
#include "Runtime/Dynamics/Collider.h"

class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
public:
    RaycastCollider(MemLabelId label, ObjectCreationMode mode);

    // Center (0, 0, 0), length 1.
    void Reset() override;
    // Length from the local bounds' y extent and the centre at their centre (the reset values without bounds).
    void SmartReset() override;
    // With a shape: the kit height from the scaled length, the pose from the centre; then the Collider's step.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The Collider part, alignment, "m_Center", "m_Length".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    // |m_Length x the world scale's y|, at least 0.00001.
    float GetScaledLength() const;
    // The shape's world pose: half a length below the centre (unscaled length), turned half about x.
    void GetShapePose(const Transform& transform, Vector3f& position, Quaternionf& rotation) const;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    void SetLength(float length);

private:
    Vector3f m_Center;
    float m_Length;
};

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Length, "m_Length");
}
