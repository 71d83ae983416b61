/*
 * Validates joint descriptors and applies edits to existing joints. Revolute and D6 setters copy
 * the stored descriptor, change one part and hand the whole to Apply, which checks it, stores it
 * and calls Changed; a refused edit therefore leaves the joint as it was. Changed passes the news
 * to the scene's simulator only while the joint is simulating. The revolute angle and velocity are
 * not stored but worked out from the actors' current poses and spins.
 */
#include "Platform/PhysX/NxJoint.h"
#include <cmath>
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/KitSimulator.h"
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxDistanceJoint.h"
#include "Platform/PhysX/NxScene.h"

namespace
{
bool Finite(NxReal v) { return std::isfinite(v); }
// Positive infinity passes, which gives a limit no finite load reaches; zero, negatives and NaN do
// not.
bool BreakLimitValid(NxReal v) { return !std::isnan(v) && v > 0.0f; }

bool LimitValid(const NxJointLimitDesc& limit)
{
    return Finite(limit.value) && Finite(limit.restitution) && Finite(limit.hardness);
}

// The sign of the value is left to the caller, because a twist limit may be negative while linear
// and swing limits may not.
bool SoftLimitValid(const NxJointLimitSoftDesc& limit)
{
    return Finite(limit.value) && Finite(limit.restitution) && KitFiniteNonNegative(limit.spring) &&
           KitFiniteNonNegative(limit.damping);
}

// Equal ends are accepted. The pair is checked whatever the joint's flags say, so unused limits
// must hold sound values too.
bool PairValid(const NxJointLimitPairDesc& pair)
{
    return LimitValid(pair.low) && LimitValid(pair.high) && pair.low.value <= pair.high.value;
}

// The target velocity may be infinite, but not NaN.
bool MotorValid(const NxMotorDesc& motor) { return !std::isnan(motor.velTarget) && KitFiniteNonNegative(motor.maxForce); }

bool SpringValid(const NxSpringDesc& spring)
{
    return KitFiniteNonNegative(spring.spring) && KitFiniteNonNegative(spring.damper) && Finite(spring.targetValue);
}

// Unlike the spring and damping, the force limit may be infinite, for a drive without a cap.
bool DriveValid(const NxJointDriveDesc& drive)
{
    return KitFiniteNonNegative(drive.spring) && KitFiniteNonNegative(drive.damping) && !std::isnan(drive.forceLimit) &&
           drive.forceLimit >= 0.0f;
}

// The frame of a slot in world space: the actor's pose applied, or the world values for no actor.
NxMat34 ActorPose(const NxActor* actor) { return actor != nullptr ? actor->getGlobalPose() : NxMat34(); }
}

bool NxJointDesc::isValid() const
{
    for (int i = 0; i < 2; ++i)
    {
        if (!localNormal[i].isFinite() || !localAxis[i].isFinite() || !localAnchor[i].isFinite())
            return false;
        // Rejects vectors shorter than about 1e-6, which have no usable direction. Unit length is
        // not asked for: (0, 0, 2) passes. getVelocity relies on this when it divides by the axis
        // length.
        if (localNormal[i].magnitudeSquared() < 1e-12f || localAxis[i].magnitudeSquared() < 1e-12f)
            return false;
    }
    if (!BreakLimitValid(maxForce) || !BreakLimitValid(maxTorque) || !Finite(solverExtrapolationFactor))
        return false;
    // Also catches two null slots, not just one actor joined to itself.
    if (actor[0] == actor[1])
        return false;
    // One null slot is allowed and stands for the world, but the other must then be dynamic, as a
    // joint between two immovable ends could move nothing.
    return (actor[0] != nullptr && actor[0]->isDynamic()) || (actor[1] != nullptr && actor[1]->isDynamic());
}

bool NxRevoluteJointDesc::isValid() const
{
    return NxJointDesc::isValid() && type == NX_JOINT_REVOLUTE && PairValid(limit) && MotorValid(motor) &&
           SpringValid(spring) && Finite(projectionDistance) && Finite(projectionAngle);
}

bool NxD6JointDesc::isValid() const
{
    if (!NxJointDesc::isValid() || type != NX_JOINT_D6)
        return false;
    // The motions are compared as unsigned numbers, with NX_D6JOINT_MOTION_FREE as the largest one
    // accepted.
    for (NxU32 motion : {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion})
        if (motion > NX_D6JOINT_MOTION_FREE)
            return false;
    if (!SoftLimitValid(linearLimit) || !SoftLimitValid(swing1Limit) || !SoftLimitValid(swing2Limit) ||
        !SoftLimitValid(twistLimit.low) || !SoftLimitValid(twistLimit.high))
        return false;
    // Linear and swing limits are single sizes, so -0.5 fails there; twist is a range, so -0.5 to
    // 0.5 passes.
    if (linearLimit.value < 0.0f || swing1Limit.value < 0.0f || swing2Limit.value < 0.0f ||
        twistLimit.low.value > twistLimit.high.value)
        return false;
    // All six drives must be sound, including those the joint does not use.
    for (const NxJointDriveDesc* drive : {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive})
        if (!DriveValid(*drive))
            return false;
    return drivePosition.isFinite() && driveOrientation.isFinite() && driveLinearVelocity.isFinite() &&
           driveAngularVelocity.isFinite() && Finite(projectionDistance) && Finite(projectionAngle) && Finite(gearRatio);
}

// Either pointer may be null when the caller does not want that actor. A slot tied to the world
// gives back null.
void NxJoint::getActors(NxActor** actor1, NxActor** actor2) const
{
    NX_CHECK_LIVE();
    if (actor1 != nullptr)
        *actor1 = Common().actor[0];
    if (actor2 != nullptr)
        *actor2 = Common().actor[1];
}

void NxJoint::setBreakable(NxReal maxForce, NxReal maxTorque)
{
    NX_CHECK_LIVE();
    // Recorded ahead of the check, so a refused call is recorded as well.
    NX_RECORD("NxJoint::setBreakable(%.9g, %.9g)", maxForce, maxTorque);
    // Both limits are checked before either is written, so a bad torque cannot leave a new force
    // behind.
    if (!BreakLimitValid(maxForce) || !BreakLimitValid(maxTorque))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxJoint::setBreakable: limits must be positive");
        return;
    }
    // The descriptor lives in the derived joint; Common() reaches its shared part, so this works
    // for any joint kind.
    Common().maxForce = maxForce;
    Common().maxTorque = maxTorque;
    Changed();
}

void NxJoint::getBreakable(NxReal& maxForce, NxReal& maxTorque) const
{
    NX_CHECK_LIVE();
    maxForce = Common().maxForce;
    maxTorque = Common().maxTorque;
}

// The type tag decides the cast, so it must match the class the joint was constructed as; a
// mismatch gives null.
NxRevoluteJoint* NxJoint::isRevoluteJoint() { return m_Type == NX_JOINT_REVOLUTE ? static_cast<NxRevoluteJoint*>(this) : nullptr; }
NxD6Joint* NxJoint::isD6Joint() { return m_Type == NX_JOINT_D6 ? static_cast<NxD6Joint*>(this) : nullptr; }
NxDistanceJoint* NxJoint::isDistanceJoint()
{
    return m_Type == NX_JOINT_DISTANCE ? static_cast<NxDistanceJoint*>(this) : nullptr;
}

// Without a simulator, or when the joint is not simulating, the edit stays in the descriptor
// alone. Callers store new values before calling this.
void NxJoint::Changed()
{
    if (m_Scene->GetSimulator() != nullptr && m_State == NX_JS_SIMULATING)
        m_Scene->GetSimulator()->JointChanged(*this);
}

// The single way in for revolute edits. The descriptor must keep the same actors in the same
// slots, so an edit cannot move a joint to other bodies. The call argument names the public method
// in the error text, since __func__ here would name Apply.
bool NxRevoluteJoint::Apply(const NxRevoluteJointDesc& desc, const char* call)
{
    if (!desc.isValid() || desc.actor[0] != m_Desc.actor[0] || desc.actor[1] != m_Desc.actor[1])
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "%s: joint descriptor is invalid", call);
        return false;
    }
    m_Desc = desc;
    Changed();
    return true;
}

void NxRevoluteJoint::loadFromDesc(const NxRevoluteJointDesc& desc)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxRevoluteJoint::loadFromDesc(flags %u)", unsigned(desc.flags));
    Apply(desc, __func__);
}

void NxRevoluteJoint::setLimits(const NxJointLimitPairDesc& pair)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxRevoluteJoint::setLimits(%.9g, %.9g, %.9g, %.9g, %.9g, %.9g)", pair.low.value, pair.low.restitution,
              pair.low.hardness, pair.high.value, pair.high.restitution, pair.high.hardness);
    // Working on a copy lets the new part be judged together with the rest, and m_Desc is
    // untouched if that fails. Setting limits does not alter the flags.
    NxRevoluteJointDesc desc = m_Desc;
    desc.limit = pair;
    Apply(desc, __func__);
}

void NxRevoluteJoint::setMotor(const NxMotorDesc& motor)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxRevoluteJoint::setMotor(%.9g, %.9g, %u)", motor.velTarget, motor.maxForce, unsigned(motor.freeSpin));
    NxRevoluteJointDesc desc = m_Desc;
    desc.motor = motor;
    Apply(desc, __func__);
}

void NxRevoluteJoint::setSpring(const NxSpringDesc& spring)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxRevoluteJoint::setSpring(%.9g, %.9g, %.9g)", spring.spring, spring.damper, spring.targetValue);
    NxRevoluteJointDesc desc = m_Desc;
    desc.spring = spring;
    Apply(desc, __func__);
}

// Replaces the whole flag word, so a caller changing one bit must pass the others along.
void NxRevoluteJoint::setFlags(NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxRevoluteJoint::setFlags(%u)", unsigned(flags));
    NxRevoluteJointDesc desc = m_Desc;
    desc.flags = flags;
    Apply(desc, __func__);
}

// The signed angle from the second actor's normal to the first's, around the first actor's axis,
// between -pi and pi; full turns are not counted. An empty slot uses the identity pose, so its
// vectors count as world values.
NxReal NxRevoluteJoint::getAngle() const
{
    NX_CHECK_LIVE(0.0f);
    const NxMat34 pose0 = ActorPose(m_Desc.actor[0]), pose1 = ActorPose(m_Desc.actor[1]);
    const NxVec3 axis = pose0.q.rotate(m_Desc.localAxis[0]);
    const NxVec3 normal0 = pose0.q.rotate(m_Desc.localNormal[0]);
    const NxVec3 normal1 = pose1.q.rotate(m_Desc.localNormal[1]);
    // With axis (0, 0, 1), normal1 (1, 0, 0) and normal0 (0, 1, 0), the cross product is (0, 0,
    // 1), giving atan2(1, 0) = pi/2. The normals' lengths scale both arguments alike and cancel
    // out.
    return std::atan2(axis.dot(normal1.cross(normal0)), normal1.dot(normal0));
}

NxReal NxRevoluteJoint::getVelocity() const
{
    NX_CHECK_LIVE(0.0f);
    const NxVec3 axis = ActorPose(m_Desc.actor[0]).q.rotate(m_Desc.localAxis[0]);
    NxVec3 relative;
    // First actor minus second, matching the sign of getAngle: spins of 3 and 1 about the axis
    // give 2. Empty slots and actors that are not dynamic count as still.
    for (int i = 0; i < 2; ++i)
        if (m_Desc.actor[i] != nullptr && m_Desc.actor[i]->isDynamic())
            relative += m_Desc.actor[i]->getAngularVelocity() * (i == 0 ? 1.0f : -1.0f);
    // Dividing by the length makes this a true projection for an axis that is not unit length.
    return relative.dot(axis) / std::sqrt(axis.magnitudeSquared());
}

void NxD6Joint::loadFromDesc(const NxD6JointDesc& desc)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxD6Joint::loadFromDesc(motions %u %u %u %u %u %u)", unsigned(desc.xMotion), unsigned(desc.yMotion),
              unsigned(desc.zMotion), unsigned(desc.swing1Motion), unsigned(desc.swing2Motion), unsigned(desc.twistMotion));
    Apply(desc, __func__);
}

// Follows the same rule as the revolute Apply: same actors, whole descriptor valid, or nothing
// changes.
bool NxD6Joint::Apply(const NxD6JointDesc& desc, const char* call)
{
    if (!desc.isValid() || desc.actor[0] != m_Desc.actor[0] || desc.actor[1] != m_Desc.actor[1])
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "%s: joint descriptor is invalid", call);
        return false;
    }
    m_Desc = desc;
    Changed();
    return true;
}

// Changes one descriptor field chosen by member pointer and sends the result through Apply, so the
// drive setters share one check. The caller passes its own __func__ for the error text.
template<class T>
void NxD6Joint::SetMember(T NxD6JointDesc::*member, const T& value, const char* call)
{
    NxD6JointDesc desc = m_Desc;
    desc.*member = value;
    Apply(desc, call);
}

void NxD6Joint::setDrivePosition(const NxVec3& position)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxD6Joint::setDrivePosition(%.9g, %.9g, %.9g)", position.x, position.y, position.z);
    SetMember(&NxD6JointDesc::drivePosition, position, __func__);
}

void NxD6Joint::setDriveOrientation(const NxQuat& orientation)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxD6Joint::setDriveOrientation(%.9g, %.9g, %.9g, %.9g)", orientation.x, orientation.y, orientation.z,
              orientation.w);
    // Only finiteness is checked and nothing is normalised here, so the caller supplies a unit
    // quaternion.
    SetMember(&NxD6JointDesc::driveOrientation, orientation, __func__);
}

void NxD6Joint::setDriveLinearVelocity(const NxVec3& velocity)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxD6Joint::setDriveLinearVelocity(%.9g, %.9g, %.9g)", velocity.x, velocity.y, velocity.z);
    SetMember(&NxD6JointDesc::driveLinearVelocity, velocity, __func__);
}

void NxD6Joint::setDriveAngularVelocity(const NxVec3& velocity)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxD6Joint::setDriveAngularVelocity(%.9g, %.9g, %.9g)", velocity.x, velocity.y, velocity.z);
    // A value that is not finite is refused in Apply, and the previous target stays in force.
    SetMember(&NxD6JointDesc::driveAngularVelocity, velocity, __func__);
}
