/*
 * Keeps the hinge's settings in degrees and mirrors them into the kit's revolute joint. Create
 * sends everything at once; afterwards each setter stores its value first and touches the kit
 * joint only if there is one, so settings made earlier wait in the fields for the next Create. The
 * two readers go the other way, from radians to degrees.
 */
#include "Runtime/Dynamics/HingeJoint.h"
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(HingeJoint)
INSTANTIATE_TEMPLATE_TRANSFER(HingeJoint)

HingeJoint::HingeJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

NxJointLimitPairDesc HingeJoint::ConvertLimits(const JointLimits& limits)
{
    NxJointLimitPairDesc pair;
    pair.low.value = JointDeg2Rad(limits.min);
    pair.low.restitution = limits.minBounce;
    pair.low.hardness = limits.minHardness;
    pair.high.value = JointDeg2Rad(limits.max);
    pair.high.restitution = limits.maxBounce;
    pair.high.hardness = limits.maxHardness;
    // Bounce and hardness travel with their angle: min 90 and max -45 give low 1.571 and high
    // -0.785, so the swap leaves -0.785 as low, still with maxBounce and maxHardness.
    if (pair.high.value < pair.low.value)
        std::swap(pair.low, pair.high);
    return pair;
}

void HingeJoint::Create()
{
    NxRevoluteJointDesc desc;
    ReadSimulatingDesc(desc);
    desc.motor = m_Motor.ToAngular();
    desc.limit = ConvertLimits(m_Limits);
    desc.spring = m_Spring.ToAngular();
    // Motor, limits and spring are filled in above even when unused; these bits alone carry the
    // three switches, which is why SetFlag can later turn one on without sending its values again.
    desc.flags = (m_UseLimits ? NxU32(NX_RJF_LIMIT_ENABLED) : 0u) | (m_UseMotor ? NxU32(NX_RJF_MOTOR_ENABLED) : 0u) |
                 (m_UseSpring ? NxU32(NX_RJF_SPRING_ENABLED) : 0u);
    desc.projectionMode = 0;
    FinishCreate(desc, false);
}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReloadFrames<NxRevoluteJointDesc>(kFrameAxes);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReloadFrames<NxRevoluteJointDesc>(kFrameAnchors);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (NxRevoluteJoint* kit = Kit())
        kit->setMotor(m_Motor.ToAngular());
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (NxRevoluteJoint* kit = Kit())
        kit->setSpring(m_Spring.ToAngular());
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (NxRevoluteJoint* kit = Kit())
    {
        kit->setLimits(ConvertLimits(m_Limits));
        kit->setMotor(m_Motor.ToAngular());
    }
}

void HingeJoint::SetFlag(NxU32 flag, bool on)
{
    // Reads the current flags and changes one bit, so the other two switches keep their state.
    if (NxRevoluteJoint* kit = Kit())
        kit->setFlags(on ? (kit->getFlags() | flag) : (kit->getFlags() & ~flag));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(NX_RJF_SPRING_ENABLED, use);
}

float HingeJoint::GetAngle() const
{
    NxRevoluteJoint* kit = Kit();
    return kit != nullptr ? JointRad2Deg(kit->getAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    NxRevoluteJoint* kit = Kit();
    return kit != nullptr ? JointRad2Deg(kit->getVelocity()) : 0.0f;
}
