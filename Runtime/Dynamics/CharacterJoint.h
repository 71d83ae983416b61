#pragma once
// CharacterJoint (class 144): a ball-and-socket joint that may twist about its axis between a
// low and a high limit and swing about the swing axis and the third axis within two limits,
// as the kit's six-degree-of-freedom joint with the linear motions locked and the angular ones
// limited. The rotation drive and its targets are handed to the kit with drive type 0 (no
// drive), so they do not act on the bodies. Limits in degrees. Main thread.
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
public:
    CharacterJoint(MemLabelId label, ObjectCreationMode mode);

    // Twist limits -20 and 70, swing limits 40 and 0; the drive's spring 50, damper 5, force 20.
    void Reset() override;
    // Twist limits kept in [-180, 180], swing limits in [0, 180].
    void CheckConsistency() override;
    // The Joint part, "m_SwingAxis", "m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit",
    // "m_Swing2Limit", "m_BreakForce", "m_BreakTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // The twist axis is m_Axis, the normal the swing axis made orthogonal to it; also keeps the
    // joint frame's rotation relative to the own Transform.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // Ignored without a kit joint.
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);

private:
    NxD6Joint* Kit() const { return m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr; }
    // The kit joint's description with the angular motions limited, changed by edit, loaded back.
    template<class Edit>
    void Reload(const Edit& edit);
    void WriteTwistLimits(NxD6JointDesc& desc) const;
    void WriteDrives(NxD6JointDesc& desc) const;
    void ApplyTargetRotation();

    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    Quaternionf m_JointFrameRotation;
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferBreakLimits(transfer);
}
