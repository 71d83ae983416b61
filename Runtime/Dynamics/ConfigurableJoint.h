/*
 * Keeps the settings of one kit joint as plain members and pushes them to the live joint whenever
 * a setter changes them. The inline setters store the value and then call UpdateJoint, which takes
 * no argument and works from the members, so the members are the reference and the kit joint
 * follows them. Kit() gives access to the live joint and yields null when there is none to update.
 * Transfer moves the same members to and from serialized data, and does not itself touch the kit
 * joint.
 */
#pragma once
// ConfigurableJoint (class 153): the kit's six-degree-of-freedom joint almost member for
// member: each linear and angular motion locked (0), limited (1) or free (2), soft limits,
// drives with their targets, projection, twist-and-swing or slerp rotation drives, axes given
// in world space on request, and the two bodies' roles exchanged on request. Angles are
// degrees here. Main thread.
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Math/Quaternion.h"

// The kit pointer m_Joint is inherited, so this class adds settings but no second handle to the
// joint; Kit() narrows the pointer on each use.
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
public:
    ConfigurableJoint(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // The Joint part, "m_SecondaryAxis", the six motions, the five limits, "m_TargetPosition",
    // "m_TargetVelocity", the three linear drives, "m_TargetRotation", "m_TargetAngularVelocity",
    // "m_RotationDriveMode", "m_AngularXDrive", "m_AngularYZDrive", "m_SlerpDrive",
    // "m_ProjectionMode", "m_ProjectionDistance", "m_ProjectionAngle", "m_ConfiguredInWorldSpace",
    // "m_SwapBodies" (aligned), "m_BreakForce", "m_BreakTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // The twist axis is m_Axis, the normal m_SecondaryAxis made orthogonal to it; both taken as
    // world directions when configured in world space. The anchor always follows the Transform.
    void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    // One axis alone leaves the frame free to roll about it, and the secondary axis settles that
    // roll. With the axis (1, 0, 0) and a secondary axis (1, 1, 0), the orthogonal part points
    // along (0, 1, 0). A secondary axis parallel to the axis has no orthogonal part and so settles
    // nothing.
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // The stored members onto the descriptor (motions, limits, drives, targets, projection, flags).
    void SetupD6Desc(NxD6JointDesc& desc) const;

    int GetXMotion() const { return m_XMotion; }
    // The store has to come before UpdateJoint, which reads the member; the other way round the
    // kit would get the previous value. The int is taken unchecked, so callers keep it to 0, 1 or
    // 2.
    void SetXMotion(int motion) { m_XMotion = motion; UpdateJoint(); }
    int GetYMotion() const { return m_YMotion; }
    void SetYMotion(int motion) { m_YMotion = motion; UpdateJoint(); }
    int GetZMotion() const { return m_ZMotion; }
    void SetZMotion(int motion) { m_ZMotion = motion; UpdateJoint(); }
    int GetAngularXMotion() const { return m_AngularXMotion; }
    void SetAngularXMotion(int motion) { m_AngularXMotion = motion; UpdateJoint(); }
    int GetAngularYMotion() const { return m_AngularYMotion; }
    void SetAngularYMotion(int motion) { m_AngularYMotion = motion; UpdateJoint(); }
    int GetAngularZMotion() const { return m_AngularZMotion; }
    void SetAngularZMotion(int motion) { m_AngularZMotion = motion; UpdateJoint(); }
    // The getters of structures return references to the members, so a reference held across a
    // setter call shows the new value. Copy the structure to keep the old one.
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit) { m_LinearLimit = limit; UpdateJoint(); }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    // The twist has separate low and high ends, and each setter pushes the stored pair at once. To
    // go from -20..20 to 30..60 degrees, set the high end first: -20..60, then 30..60. Starting
    // with the low end would push 30..20 in between.
    void SetLowAngularXLimit(const SoftJointLimit& limit) { m_LowAngularXLimit = limit; UpdateJoint(); }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit) { m_HighAngularXLimit = limit; UpdateJoint(); }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    // Unlike the twist, the Y and Z swings have one limit each.
    void SetAngularYLimit(const SoftJointLimit& limit) { m_AngularYLimit = limit; UpdateJoint(); }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit) { m_AngularZLimit = limit; UpdateJoint(); }
    const JointDrive& GetXDrive() const { return m_XDrive; }
    void SetXDrive(const JointDrive& drive) { m_XDrive = drive; UpdateJoint(); }
    const JointDrive& GetYDrive() const { return m_YDrive; }
    void SetYDrive(const JointDrive& drive) { m_YDrive = drive; UpdateJoint(); }
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    void SetZDrive(const JointDrive& drive) { m_ZDrive = drive; UpdateJoint(); }
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    void SetAngularXDrive(const JointDrive& drive) { m_AngularXDrive = drive; UpdateJoint(); }
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    void SetAngularYZDrive(const JointDrive& drive) { m_AngularYZDrive = drive; UpdateJoint(); }
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetSlerpDrive(const JointDrive& drive) { m_SlerpDrive = drive; UpdateJoint(); }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    // Changes the mode member alone. The twist, swing and slerp drives stay stored whichever mode
    // is chosen, so switching back needs no drive to be set again.
    void SetRotationDriveMode(int mode) { m_RotationDriveMode = mode; UpdateJoint(); }
    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int mode) { m_ProjectionMode = mode; UpdateJoint(); }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance) { m_ProjectionDistance = distance; UpdateJoint(); }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float angle) { m_ProjectionAngle = angle; UpdateJoint(); }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    // In the kit a target acts through the drive of its axis, so a target without a matching drive
    // moves nothing.
    void SetTargetPosition(const Vector3f& position);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool world);
    bool GetSwapBodies() const { return m_SwapBodies; }
    // Decides which kit slot holds this body's own frame: slot 0 normally, slot 1 when swapped.
    // Code that writes frames to a live joint has to respect this.
    void SetSwapBodies(bool swap);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }

private:
    // isD6Joint() gives null for a joint of another type, so one null test by the caller covers
    // both a missing joint and a wrong one.
    NxD6Joint* Kit() const { return m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr; }
    // The stored members onto a live (simulating or unbound) kit joint; a broken one is left alone.
    void UpdateJoint();
    void FinalizeCreate(NxD6JointDesc& desc);
    // The frame setters: with swapped bodies the own frame is the kit's slot 1.
    void ReloadSwappedFrames(int flags);

    // Transfer hands these over as int, so changing the member type would change the serialized
    // data too.
    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    // The declaration order differs from the serialized one, where the angular X drive comes
    // before the YZ drive. Transfer alone sets the layout, so these lines can be reordered but the
    // calls there cannot.
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};

// One body serves reading and writing, so both agree on names and order. A new field needs a place
// that matches the stored layout. Reading fills the members directly, bypassing the setters and
// their UpdateJoint calls.
template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two flags before this are single bytes; the padding brings the stream back to an aligned
    // position for the break limits.
    transfer.Align();
    // The break limits have their own call instead of being part of the Super::Transfer step,
    // which lets them follow the fields of this class.
    TransferBreakLimits(transfer);
}
