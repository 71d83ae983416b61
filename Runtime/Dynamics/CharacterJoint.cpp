/*
 * Builds a six-degree kit joint whose anchors stay together while twist and two swings turn within
 * limits. Create fills a descriptor from the stored fields and makes the current rotation the
 * target. Later changes are stored first and then pass through Reload, which edits the live
 * joint's own descriptor; the target velocity and rotation go straight to the kit.
 * CalculateWorldFrame also refreshes m_JointFrameRotation, which ApplyTargetRotation relies on.
 */
#include "Runtime/Dynamics/CharacterJoint.h"
#include <algorithm>
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(CharacterJoint)
INSTANTIATE_TEMPLATE_TRANSFER(CharacterJoint)

namespace
{
// Null without a game object or a Transform; callers then use the identity rotation or leave
// values in local space.
Transform* OwnTransform(const Vorna::Component& component)
{
    Vorna::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}

void SetAngularMotionsLimited(NxD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
}

float Clamped(float value, float low, float high) { return std::min(std::max(value, low), high); }
}

CharacterJoint::CharacterJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode),
      m_TargetRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_TargetAngularVelocity(0.0f, 0.0f, 0.0f),
      m_JointFrameRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_SwingAxis(0.0f, 1.0f, 0.0f)
{
}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    // All four limits start from the same defaults; the second swing keeps the default limit
    // value.
    m_LowTwistLimit = m_HighTwistLimit = m_Swing1Limit = m_Swing2Limit = SoftJointLimit();
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit.limit = 70.0f;
    m_Swing1Limit.limit = 40.0f;
}

// Twist is signed, while a swing is a symmetric opening and so starts at 0: a swing of -10 becomes
// 0 and a twist of 200 becomes 180. Low and high twist are not put in order here; WriteTwistLimits
// does that.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowTwistLimit.limit = Clamped(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = Clamped(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = Clamped(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = Clamped(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::WriteTwistLimits(NxD6JointDesc& desc) const
{
    desc.twistLimit.low = m_LowTwistLimit.ToKit(true);
    desc.twistLimit.high = m_HighTwistLimit.ToKit(true);
    // The kit gets an ordered pair: converted values 1.2 and -0.3 go in as -0.3 and 1.2. Whole
    // limits are swapped, so each value keeps its other settings, and the members stay as the user
    // gave them.
    if (desc.twistLimit.high.value < desc.twistLimit.low.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
}

// Drive type 0: the drive's values reach the kit without acting.
void CharacterJoint::WriteDrives(NxD6JointDesc& desc) const
{
    NxJointDriveDesc drive;
    drive.driveType = 0;
    drive.spring = m_RotationDrive.positionSpring;
    drive.damping = m_RotationDrive.positionDamper;
    drive.forceLimit = m_RotationDrive.maximumForce;
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
}

void CharacterJoint::Create()
{
    NxD6JointDesc desc;
    // Runs first, so the settings below override what it reads.
    ReadSimulatingDesc(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    WriteTwistLimits(desc);
    SetAngularMotionsLimited(desc);
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    desc.swing1Limit = m_Swing1Limit.ToKit(true);
    desc.swing2Limit = m_Swing2Limit.ToKit(true);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    WriteDrives(desc);
    FinishCreate(desc, false);
    // The joint may not have been created. If it was, the present rotation replaces any earlier
    // m_TargetRotation, so the joint starts with its current pose as the target.
    if (m_Joint != nullptr)
    {
        Transform* transform = OwnTransform(*this);
        m_TargetRotation = NormalizeSafe(transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1));
        ApplyTargetRotation();
    }
}

// Reading the descriptor back from the kit keeps the settings the edit does not touch. The edit
// runs after the motions are set, so it has the last word. Without a kit joint nothing happens
// here, and the stored field is used by the next Create.
template<class Edit>
void CharacterJoint::Reload(const Edit& edit)
{
    NxD6Joint* kit = Kit();
    if (kit == nullptr)
        return;
    NxD6JointDesc desc;
    kit->saveToDesc(desc);
    SetAngularMotionsLimited(desc);
    edit(desc);
    kit->loadFromDesc(desc);
}

// The member is stored before Reload because the edit reads it from there. Both twist limits are
// rewritten, since the new value may change which one is lower.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    Reload([this](NxD6JointDesc& desc) { WriteTwistLimits(desc); });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    Reload([this](NxD6JointDesc& desc) { WriteTwistLimits(desc); });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    Reload([this](NxD6JointDesc& desc) { desc.swing1Limit = m_Swing1Limit.ToKit(true); });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    Reload([this](NxD6JointDesc& desc) { desc.swing2Limit = m_Swing2Limit.ToKit(true); });
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    Reload([this](NxD6JointDesc& desc) { WriteDrives(desc); });
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* kit = Kit())
        kit->setDriveAngularVelocity(ToNx(velocity));
}

// Unlike the other setters it drops the value when there is no joint, because Create would
// overwrite it with the Transform's rotation anyway.
void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (m_Joint == nullptr)
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    ApplyTargetRotation();
}

void CharacterJoint::ApplyTargetRotation()
{
    NxD6Joint* kit = Kit();
    if (kit == nullptr)
        return;
    const Quaternionf& c = m_JointFrameRotation;
    // For unit quaternions the conjugate is the inverse, so this is the inverse target expressed
    // in the joint frame. With an identity frame, a target of 30 degrees about Y reaches the kit
    // as -30 degrees about Y.
    kit->setDriveOrientation(ToNx(c * Conjugate(m_TargetRotation) * Conjugate(c)));
}

// While inactive or without a joint the axis is just stored. Otherwise the frame axes alone are
// rebuilt; SetAnchor does the same for the anchors.
void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (!IsActiveWithJoint())
        return;
    Reload([this](NxD6JointDesc& desc) { SetupLocalFrames(desc, kFrameAxes); });
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    if (!IsActiveWithJoint())
        return;
    Reload([this](NxD6JointDesc& desc) { SetupLocalFrames(desc, kFrameAxes); });
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (!IsActiveWithJoint())
        return;
    Reload([this](NxD6JointDesc& desc) { SetupLocalFrames(desc, kFrameAnchors); });
}

// Besides filling its outputs it updates m_JointFrameRotation, so calling it changes how the next
// target rotation is converted.
void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = m_Axis;
    // An axis this short has no usable direction, so X stands in: length 0.003 squares to 0.000009
    // and is replaced, while 0.004 is kept.
    if (SqrMagnitude(axis) < 0.00001f)
        axis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f swing = m_SwingAxis;
    // Keeps the direction of the axis and bends the swing to a right angle: axis (1, 0, 0) with
    // swing (1, 1, 0) gives (0, 1, 0). m_SwingAxis itself is unchanged.
    OrthoNormalize(&axis, &swing);
    Transform* transform = OwnTransform(*this);
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    axis = transform != nullptr ? transform->TransformDirection(axis) : axis;
    normal = transform != nullptr ? transform->TransformDirection(swing) : swing;
    const Vector3f cross = Cross(axis, normal);
    Matrix3x3f frame;
    float* m = frame.GetPtr();
    const float elements[9] = {axis.x, normal.x, cross.x, axis.y, normal.y, cross.y, axis.z, normal.z, cross.z};
    std::copy(elements, elements + 9, m);
    Quaternionf q;
    MatrixToQuaternion(frame, q);
    const Quaternionf world = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
    // Takes the Transform's own rotation out of the frame; without a Transform that rotation is
    // the identity and q is stored as it is.
    m_JointFrameRotation = q * Conjugate(world);
}
