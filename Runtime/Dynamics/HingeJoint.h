#pragma once
// HingeJoint (class 59): two bodies turning about one shared axis, with optional limits, a
// spring towards a target angle and a motor towards a target angular velocity, as the kit's
// revolute joint. Angles are degrees here, radians on the kit's side. Main thread.
#include "Runtime/Dynamics/Joint.h"

class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
public:
    HingeJoint(MemLabelId label, ObjectCreationMode mode);

    // The Joint part, "m_UseSpring" (aligned), "m_Spring", "m_UseMotor" (aligned), "m_Motor",
    // "m_UseLimits" (aligned), "m_Limits", "m_BreakForce", "m_BreakTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

    // The kit's limit pair in radians, low below high (the triples exchanged whole when not).
    static NxJointLimitPairDesc ConvertLimits(const JointLimits& limits);

private:
    NxRevoluteJoint* Kit() const { return m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr; }
    void SetFlag(NxU32 flag, bool on);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferBreakLimits(transfer);
}
