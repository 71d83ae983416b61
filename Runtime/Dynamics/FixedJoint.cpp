/*
 * Create fills a descriptor in which no direction may move and passes it through Joint's helpers,
 * while the two setters store their vector first and then reload only the matching part of the
 * frames.
 */
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(FixedJoint)
INSTANTIATE_TEMPLATE_TRANSFER(FixedJoint)

FixedJoint::FixedJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

void FixedJoint::Create()
{
    NxD6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.projectionMode = 0;
    desc.projectionDistance = 0.1f;
    desc.projectionAngle = 0.0872f;
    desc.gearRatio = 1.0f;
    desc.flags = 0;
    // Comes after the assignments above, so any field it also writes ends with its value.
    ReadSimulatingDesc(desc);
    FinishCreate(desc, false);
}

void FixedJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReloadFrames<NxD6JointDesc>(kFrameAxes);
}

void FixedJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReloadFrames<NxD6JointDesc>(kFrameAnchors);
}
