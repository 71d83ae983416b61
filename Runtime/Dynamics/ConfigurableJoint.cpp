/*
 * Turns the component's motions, limits, drives and targets into the description of a kit
 * six-degree-of-freedom joint and keeps the live joint up to date. Create and UpdateJoint both
 * fill the description through SetupD6Desc; Create then goes on to FinalizeCreate, which reuses
 * the kit joint or makes a new one. Changes to the anchor or an axis reload only the local frames,
 * and target changes go straight to the kit. When the bodies are swapped, freshly computed frames
 * must be exchanged as well, since they are computed with the own body first.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(ConfigurableJoint)
INSTANTIATE_TEMPLATE_TRANSFER(ConfigurableJoint)

namespace
{
// The largest force the kit can express, so the drive is in effect not capped.
JointDrive FreeDrive()
{
    JointDrive drive;
    drive.maximumForce = kNxMaxReal;
    return drive;
}

// Slot 0 and slot 1 belong to the joint's two bodies. Axis and normal describe one frame and are
// exchanged together; the anchors have a flag of their own, so a reload of one part leaves the
// other in place.
void ExchangeFrames(NxJointDesc& desc, int flags)
{
    if (flags & Joint::kFrameAxes)
    {
        std::swap(desc.localAxis[0], desc.localAxis[1]);
        std::swap(desc.localNormal[0], desc.localNormal[1]);
    }
    if (flags & Joint::kFrameAnchors)
        std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}
}

// These values are repeated in Reset, so a changed default has to be changed in both. The motion
// numbers reach the kit unconverted through SetupD6Desc and must follow its numbering.
ConfigurableJoint::ConfigurableJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode),
      m_XMotion(2), m_YMotion(2), m_ZMotion(2),
      m_AngularXMotion(2), m_AngularYMotion(2), m_AngularZMotion(2),
      m_XDrive(FreeDrive()), m_YDrive(FreeDrive()), m_ZDrive(FreeDrive()),
      m_AngularYZDrive(FreeDrive()), m_AngularXDrive(FreeDrive()), m_SlerpDrive(FreeDrive()),
      m_ProjectionMode(0),
      m_ProjectionDistance(0.1f),
      m_ProjectionAngle(5.0f),
      m_RotationDriveMode(0),
      m_ConfiguredInWorldSpace(false),
      m_SwapBodies(false),
      m_TargetPosition(0.0f, 0.0f, 0.0f),
      m_TargetRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_TargetVelocity(0.0f, 0.0f, 0.0f),
      m_TargetAngularVelocity(0.0f, 0.0f, 0.0f),
      m_SecondaryAxis(0.0f, 1.0f, 0.0f)
{
}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = FreeDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

// Writes the settings but neither bodies nor local frames, so it can be laid over a description
// read from a live joint without disturbing them.
void ConfigurableJoint::SetupD6Desc(NxD6JointDesc& desc) const
{
    desc.xMotion = NxU32(m_XMotion);
    desc.yMotion = NxU32(m_YMotion);
    desc.zMotion = NxU32(m_ZMotion);
    desc.twistMotion = NxU32(m_AngularXMotion);
    desc.swing1Motion = NxU32(m_AngularYMotion);
    desc.swing2Motion = NxU32(m_AngularZMotion);
    desc.linearLimit = m_LinearLimit.ToKit(false);
    desc.swing1Limit = m_AngularYLimit.ToKit(true);
    desc.swing2Limit = m_AngularZLimit.ToKit(true);
    desc.twistLimit.low = m_LowAngularXLimit.ToKit(true);
    desc.twistLimit.high = m_HighAngularXLimit.ToKit(true);
    // The twist range must run upwards. A low limit of 30 and a high one of -10 are exchanged to
    // -10 and 30, each taking its other settings along; the fields themselves stay as the user set
    // them.
    if (desc.twistLimit.high.value < desc.twistLimit.low.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.xDrive = m_XDrive.ToKit();
    desc.yDrive = m_YDrive.ToKit();
    desc.zDrive = m_ZDrive.ToKit();
    desc.swingDrive = m_AngularYZDrive.ToKit();
    desc.twistDrive = m_AngularXDrive.ToKit();
    desc.slerpDrive = m_SlerpDrive.ToKit();
    desc.projectionMode = NxU32(m_ProjectionMode);
    desc.projectionDistance = m_ProjectionDistance;
    // The field is in degrees and the kit takes radians: the default 5 becomes about 0.087.
    desc.projectionAngle = JointDeg2Rad(m_ProjectionAngle);
    // Assigned, not combined, so flags read from a live joint are dropped and turning slerp drive
    // off takes effect.
    desc.flags = m_RotationDriveMode != 0 ? NxU32(NX_D6JOINT_SLERP_DRIVE) : 0u;
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    desc.driveOrientation = ToNx(m_TargetRotation);
    desc.driveLinearVelocity = ToNx(m_TargetVelocity);
    desc.drivePosition = ToNx(m_TargetPosition);
}

// Reads the live description first so that the bodies and frames survive the reload. A broken
// joint is left as it is.
void ConfigurableJoint::UpdateJoint()
{
    NxD6Joint* kit = Kit();
    if (kit == nullptr || kit->getState() == NX_JS_BROKEN)
        return;
    NxD6JointDesc desc;
    kit->saveToDesc(desc);
    SetupD6Desc(desc);
    kit->loadFromDesc(desc);
}

void ConfigurableJoint::Create()
{
    NxD6JointDesc desc;
    ReadSimulatingDesc(desc);
    // Applied after the read, so the component's own settings win over any that were read.
    SetupD6Desc(desc);
    FinalizeCreate(desc);
}

void ConfigurableJoint::FinalizeCreate(NxD6JointDesc& desc)
{
    if (!SetupJointDesc(desc, m_SwapBodies))
        return;
    // Frames computed now have the own body in slot 0; with the swap each goes with its body.
    // Frames read back from the kit joint are in the kit's order already.
    if (m_SwapBodies && m_FramesComputed)
        ExchangeFrames(desc, kFrameAll);
    NxScene* scene = GetDynamicsScene();
    if (NxD6Joint* kit = Kit())
    {
        // An existing kit joint is reused when the load leaves it unbroken. Otherwise it is
        // released and a new one is made below, which is how a broken joint is replaced.
        kit->loadFromDesc(desc);
        if (kit->getState() != NX_JS_BROKEN)
            return;
        ReleaseKitJoint();
    }
    if (scene != nullptr)
        m_Joint = scene->createJoint(desc);
}

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = m_Axis;
    // Compares the squared length: an axis of length 0.003 gives 0.000009 and is replaced by the x
    // axis, while 0.004 gives 0.000016 and is kept. A zero axis could not be normalised.
    if (SqrMagnitude(axis) < 0.00001f)
        axis = Vector3f(1.0f, 0.0f, 0.0f);
    normal = m_SecondaryAxis;
    // The axis keeps its direction and the normal is turned to be perpendicular to it, so the
    // secondary axis need not be exactly at a right angle.
    OrthoNormalize(&axis, &normal);
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    // The anchor is in local space whatever m_ConfiguredInWorldSpace says; that flag only decides
    // whether the axis and normal are turned by the Transform.
    anchor = transform != nullptr ? transform->TransformPoint(m_Anchor) : m_Anchor;
    if (!m_ConfiguredInWorldSpace && transform != nullptr)
    {
        axis = transform->TransformDirection(axis);
        normal = transform->TransformDirection(normal);
    }
}

void ConfigurableJoint::ReloadSwappedFrames(int flags)
{
    NxD6Joint* kit = Kit();
    if (!IsActiveWithJoint() || kit == nullptr)
        return;
    // Starts from the live description, so whatever the flags do not name keeps its current value.
    NxD6JointDesc desc;
    kit->saveToDesc(desc);
    // Computed with the own body in slot 0, then put in the kit's order.
    SetupLocalFrames(desc, flags);
    if (m_SwapBodies)
        ExchangeFrames(desc, flags);
    kit->loadFromDesc(desc);
}

// Without an active kit joint only the field changes.
void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReloadSwappedFrames(kFrameAxes);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReloadSwappedFrames(kFrameAnchors);
}

// The secondary axis only supplies the normal, but axis and normal are reloaded as one, hence the
// same flag as for SetAxis.
void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    ReloadSwappedFrames(kFrameAxes);
}

// The kit setter spares a full reload. The field has to be kept too, because SetupD6Desc writes it
// on each later reload and would otherwise bring the old target back. The three target setters
// below work the same way.
void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    if (NxD6Joint* kit = Kit())
        kit->setDrivePosition(ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (NxD6Joint* kit = Kit())
        kit->setDriveOrientation(ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (NxD6Joint* kit = Kit())
        kit->setDriveLinearVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* kit = Kit())
        kit->setDriveAngularVelocity(ToNx(velocity));
}

// A new kit joint in the other arrangement; an inactive joint makes it when it is activated.
void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // Released first because FinalizeCreate would otherwise load the new settings into the
    // existing kit joint instead of making another.
    ReleaseKitJoint();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        Create();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    // Must be stored before Create, since FinalizeCreate uses it both for the order of the bodies
    // and for exchanging the frames.
    m_SwapBodies = swap;
    ReleaseKitJoint();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        Create();
}
