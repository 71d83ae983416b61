#pragma once
// WheelCollider (class 146): a wheel on the attached Rigidbody, as the kit's wheel shape: a
// suspension with a spring, two tire friction curves, and motor torque, brake torque and
// steering that scripts set every frame (those three live only in the kit shape). Without an
// attached Rigidbody it makes no shape and every query answers as for a missing shape.
// Main thread.
#include "Platform/PhysX/NxWheelShape.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointTypes.h"

// The kit's tire-force function description member for member.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip");
        transfer.Transfer(extremumValue, "extremumValue");
        transfer.Transfer(asymptoteSlip, "asymptoteSlip");
        transfer.Transfer(asymptoteValue, "asymptoteValue");
        transfer.Transfer(stiffnessFactor, "stiffnessFactor");
    }
    bool operator==(const WheelFrictionCurve& o) const
    {
        return extremumSlip == o.extremumSlip && extremumValue == o.extremumValue && asymptoteSlip == o.asymptoteSlip &&
               asymptoteValue == o.asymptoteValue && stiffnessFactor == o.stiffnessFactor;
    }
    bool operator!=(const WheelFrictionCurve& o) const { return !(*this == o); }
    NxTireFunctionDesc ToKit() const;
};

// The wheel's contact: 15 floats, then the ground's collider.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};

class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
public:
    WheelCollider(MemLabelId label, ObjectCreationMode mode);

    // Center 0, radius 1, suspension distance 0.1, spring {1, 0, 0}, mass 1, both curves {1, 20000, 2, 10000, 1}.
    void Reset() override;
    // Center, radius and suspension distance from the local bounds, both curves as Reset; through the setters.
    void SmartReset() override;
    // With a shape, hands the kit every stored setting again; then the Collider's step.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // After the Component part: "m_Center", "m_Radius", "m_SuspensionDistance",
    // "m_SuspensionSpring", "m_Mass", "m_ForwardFriction", "m_SidewaysFriction", "m_Enabled" (aligned).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativeToParentMatrix(Transform& colliderTransform, Transform& bodyTransform, NxMat34& pose) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    // |value x the world scale's y|, at least 0.00001.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;

    // Setters store (when the value differs, except the three kit-only ones) and, with a shape,
    // hand the kit the value and wake the body (wake counter 0.39999998).
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    // Below 0.00001 stored as 0.00001; the kit takes its inverse.
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // Kit-only values: lost without a shape, 0 when read without one.
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    // Degrees.
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    // Turns per minute of the kit's axle speed.
    float GetRpm() const;
    bool IsGrounded() const;
    // False (hit untouched) without a shape or contact.
    bool GetGroundHit(WheelHit& hit) const;

private:
    NxWheelShape* Wheel() const { return m_Shape != nullptr ? m_Shape->isWheel() : nullptr; }
    void WakeUp() const;
    void ApplyAllToShape();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    Vorna::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    TransferEnabledOnly(transfer);
}
