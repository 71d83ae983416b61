#include "Platform/PhysX/BulletJoints.h"
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <algorithm>
#include <cmath>
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/NxActor.h"
#include "Platform/PhysX/NxDistanceJoint.h"

namespace
{
btVector3 Bt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
btTransform Bt(const NxMat34& m) { return btTransform(btQuaternion(m.q.x, m.q.y, m.q.z, m.q.w), Bt(m.t)); }

// A unit primary axis and a unit secondary axis made perpendicular to it.
void OrthoAxes(const NxVec3& axisIn, const NxVec3& normalIn, btVector3& axis, btVector3& normal)
{
    axis = Bt(axisIn).normalized();
    normal = Bt(normalIn) - axis * axis.dot(Bt(normalIn));
    if (normal.length2() < 1e-10f)
    {
        btVector3 other;
        btPlaneSpace1(axis, normal, other);
    }
    normal.normalize();
}

// The frame of slot i in its body's centre-of-mass space: the given columns at the anchor.
btTransform Frame(const NxJointDesc& desc, int i, const BulletJointSide& side, bool axisFirst)
{
    btVector3 axis, normal;
    OrthoAxes(desc.localAxis[i], desc.localNormal[i], axis, normal);
    // Hinge: x normal, y axis x normal, z axis. D6: x axis, y normal, z axis x normal.
    const btVector3 c0 = axisFirst ? axis : normal;
    const btVector3 c1 = axisFirst ? normal : axis.cross(normal);
    const btVector3 c2 = axisFirst ? axis.cross(normal) : axis;
    btMatrix3x3 basis(c0.x(), c1.x(), c2.x(), c0.y(), c1.y(), c2.y(), c0.z(), c1.z(), c2.z());
    return Bt(side.massLocalPose).inverse() * btTransform(basis, Bt(desc.localAnchor[i]));
}

btScalar MotorImpulse(const NxMotorDesc& motor, btScalar dt) { return btScalar(motor.maxForce) * dt; }

void ApplyHinge(const NxRevoluteJointDesc& desc, btHingeConstraint& hinge, NxReal velocity, btScalar dt)
{
    if (desc.flags & NX_RJF_LIMIT_ENABLED)
    {
        // Bullet keeps one bounce and stiffness for both ends: those of the nearer limit.
        // Restitution is the bounce; hardness 0..1 makes the correction 0.3..0.8 of the error.
        const NxReal middle = 0.5f * (desc.limit.low.value + desc.limit.high.value);
        const NxJointLimitDesc& near = hinge.getHingeAngle() < middle ? desc.limit.low : desc.limit.high;
        const btScalar bias = 0.3f + 0.5f * std::min(std::max(near.hardness, 0.0f), 1.0f);
        const btScalar bounce = std::min(std::max(near.restitution, 0.0f), 1.0f);
        hinge.setLimit(desc.limit.low.value, desc.limit.high.value, 0.9f, bias, bounce);
    }
    else
        hinge.setLimit(1.0f, -1.0f);  // low above high: no limit
    bool motor = (desc.flags & NX_RJF_MOTOR_ENABLED) != 0 && std::fabs(desc.motor.velTarget) < 1e30f;
    // A free-spinning motor only drives: at or beyond its target in the target's sense it lets
    // the hinge run on instead of braking it.
    const NxReal target = desc.motor.velTarget;
    if (motor && desc.motor.freeSpin != 0 && (target >= 0.0f ? velocity >= target : velocity <= target))
        motor = false;
    hinge.enableAngularMotor(motor, motor ? target : 0.0f, MotorImpulse(desc.motor, dt));
}

void SetMotion(btGeneric6DofSpring2Constraint& d6, int index, NxU32 motion, btScalar low, btScalar high)
{
    if (motion == NX_D6JOINT_MOTION_LOCKED)
        d6.setLimit(index, 0, 0);
    else if (motion == NX_D6JOINT_MOTION_LIMITED)
        d6.setLimit(index, low, high);
    else
        d6.setLimit(index, 1, -1);  // low above high: free
}

// The kit's targets are the first actor's frame against the second's. Bullet's linear
// position is the second frame's origin seen from the first, so that target is negated;
// its angles and motor velocities already have the kit's sense.
void SetDrive(btGeneric6DofSpring2Constraint& d6, int index, const NxJointDriveDesc& drive, btScalar position,
              btScalar velocity)
{
    const bool spring = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) != 0;
    d6.enableSpring(index, spring);
    if (spring)
    {
        d6.setStiffness(index, drive.spring);
        d6.setDamping(index, drive.damping);
        d6.setEquilibriumPoint(index, index < 3 ? -position : position);
    }
    const bool motor = (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) != 0;
    d6.enableMotor(index, motor);
    if (motor)
    {
        d6.setTargetVelocity(index, velocity);
        d6.setMaxMotorForce(index, std::min(drive.forceLimit, 1e30f));
    }
}

void ApplyD6(const NxD6JointDesc& desc, btGeneric6DofSpring2Constraint& d6)
{
    const btScalar linear = desc.linearLimit.value;
    SetMotion(d6, 0, desc.xMotion, -linear, linear);
    SetMotion(d6, 1, desc.yMotion, -linear, linear);
    SetMotion(d6, 2, desc.zMotion, -linear, linear);
    SetMotion(d6, 3, desc.twistMotion, desc.twistLimit.low.value, desc.twistLimit.high.value);
    // The middle angle of the rotation order stays inside a quarter turn.
    const btScalar swing1 = std::min<btScalar>(desc.swing1Limit.value, SIMD_HALF_PI * 0.99f);
    SetMotion(d6, 4, desc.swing1Motion, -swing1, swing1);
    SetMotion(d6, 5, desc.swing2Motion, -desc.swing2Limit.value, desc.swing2Limit.value);
    const NxJointDriveDesc* linearDrives[3] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
    for (int i = 0; i < 3; ++i)
        SetDrive(d6, i, *linearDrives[i], desc.drivePosition[i], desc.driveLinearVelocity[i]);
    // The slerp drive replaces the twist and swing drives (it acts before each step).
    if (desc.flags & NX_D6JOINT_SLERP_DRIVE)
    {
        for (int i = 3; i < 6; ++i)
            SetDrive(d6, i, NxJointDriveDesc(), 0.0f, 0.0f);
        return;
    }
    // The orientation target as angles about the twist and the two swing axes.
    btScalar twist, swing1Angle, swing2Angle;
    btMatrix3x3(btQuaternion(desc.driveOrientation.x, desc.driveOrientation.y, desc.driveOrientation.z,
                             desc.driveOrientation.w))
        .getEulerZYX(swing2Angle, swing1Angle, twist);
    SetDrive(d6, 3, desc.twistDrive, twist, desc.driveAngularVelocity.x);
    SetDrive(d6, 4, desc.swingDrive, swing1Angle, desc.driveAngularVelocity.y);
    SetDrive(d6, 5, desc.swingDrive, swing2Angle, desc.driveAngularVelocity.z);
}

// The slerp drive turns the first actor's frame along the shortest arc towards the target
// orientation against the second's, with spring x angle plus damping x (target angular velocity
// minus the relative one), the torque cut to the force limit. The impulse is that of an implicit
// step of the spring and damper about its own axis, so that stiff drives stay stable.
void ApplySlerpDrive(const NxD6JointDesc& desc, btGeneric6DofSpring2Constraint& d6, btScalar dt)
{
    const NxJointDriveDesc& drive = desc.slerpDrive;
    if (!(desc.flags & NX_D6JOINT_SLERP_DRIVE) || dt <= 0.0f ||
        !(drive.driveType & (NX_D6JOINT_DRIVE_POSITION | NX_D6JOINT_DRIVE_VELOCITY)))
        return;
    btRigidBody& a = d6.getRigidBodyA();
    btRigidBody& b = d6.getRigidBodyB();
    const btQuaternion qa = (a.getWorldTransform() * d6.getFrameOffsetA()).getRotation();
    const btQuaternion qb = (b.getWorldTransform() * d6.getFrameOffsetB()).getRotation();
    const bool position = (drive.driveType & NX_D6JOINT_DRIVE_POSITION) != 0;
    const btScalar k = position ? btScalar(drive.spring) : 0.0f, c = btScalar(drive.damping);
    btVector3 turn(0, 0, 0);  // world axis times the angle that takes frame A to its target
    const NxQuat& o = desc.driveOrientation;
    btQuaternion target(o.x, o.y, o.z, o.w);
    if (position && target.length2() > 0.0f)
    {
        btQuaternion delta = qb * target.normalized() * qa.inverse();
        if (delta.w() < 0.0f)
            delta = -delta;
        const btVector3 v(delta.x(), delta.y(), delta.z());
        const btScalar sine = v.length();
        if (sine > 1e-9f)
            turn = v * (2.0f * std::atan2(sine, delta.w()) / sine);
    }
    const btVector3 relative = a.getAngularVelocity() - b.getAngularVelocity();
    const btVector3 targetVelocity =
        (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY) != 0 ? quatRotate(qb, Bt(desc.driveAngularVelocity)) : btVector3(0, 0, 0);
    btVector3 impulse = (turn * k + (targetVelocity - relative) * c - relative * (k * dt)) * dt;
    const btScalar length = impulse.length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    const btVector3 axis = impulse / length;
    const btScalar inverseInertia = axis.dot(a.getInvInertiaTensorWorld() * axis) + axis.dot(b.getInvInertiaTensorWorld() * axis);
    impulse /= 1.0f + dt * c * inverseInertia + dt * dt * k * inverseInertia;
    const btScalar limit = std::min<btScalar>(drive.forceLimit, 1e30f) * dt;
    if (impulse.length() > limit)
        impulse *= limit / impulse.length();
    a.applyTorqueImpulse(impulse);
    b.applyTorqueImpulse(-impulse);
    a.activate(true);
    b.activate(true);
}

// A slot's anchor in world space: through its actor's pose, or the world values for none.
btVector3 WorldAnchor(const NxJointDesc& desc, int slot)
{
    const NxActor* actor = desc.actor[slot];
    return Bt(actor != nullptr ? actor->m_Pose.transform(desc.localAnchor[slot]) : desc.localAnchor[slot]);
}

// Outside the band the spring pulls with spring x stretch plus damper x the separating speed.
// Without the spring an enabled end is a hard limit: the separating speed is cut to what
// reaches the end within the step (a fifth of an overshoot is taken out per step).
void ApplyDistance(const NxDistanceJointDesc& desc, BulletJointMirror& mirror, btScalar dt)
{
    mirror.distanceForce = 0.0f;
    btRigidBody& a = *mirror.bodies[0];
    btRigidBody& b = *mirror.bodies[1];
    const btVector3 pa = WorldAnchor(desc, 0), pb = WorldAnchor(desc, 1);
    const btVector3 delta = pa - pb;
    const btScalar distance = delta.length();
    if (distance < 1e-6f || dt <= 0.0f)
        return;
    const btVector3 n = delta / distance;
    const btVector3 ra = pa - a.getCenterOfMassPosition(), rb = pb - b.getCenterOfMassPosition();
    const btScalar speed = (a.getVelocityInLocalPoint(ra) - b.getVelocityInLocalPoint(rb)).dot(n);
    const bool maxOn = (desc.flags & NX_DJF_MAX_DISTANCE_ENABLED) != 0;
    const bool minOn = (desc.flags & NX_DJF_MIN_DISTANCE_ENABLED) != 0;
    btScalar force = 0.0f;
    if (desc.flags & NX_DJF_SPRING_ENABLED)
    {
        btScalar stretch = 0.0f;
        if (maxOn && distance > desc.maxDistance)
            stretch = distance - desc.maxDistance;
        else if (minOn && distance < desc.minDistance)
            stretch = distance - desc.minDistance;
        if (stretch == 0.0f)
            return;
        force = -(desc.spring.spring * stretch + desc.spring.damper * speed);
        a.applyForce(n * force, ra);
        b.applyForce(n * -force, rb);
    }
    else
    {
        const btScalar denominator = a.computeImpulseDenominator(pa, n) + b.computeImpulseDenominator(pb, n);
        if (denominator <= 0.0f)
            return;
        btScalar impulse = 0.0f;
        if (maxOn)
        {
            const btScalar gap = distance - desc.maxDistance;
            const btScalar allowed = gap < 0.0f ? -gap / dt : -0.2f * gap / dt;
            if (speed > allowed)
                impulse = (allowed - speed) / denominator;
        }
        if (minOn && impulse == 0.0f)
        {
            const btScalar gap = distance - desc.minDistance;
            const btScalar allowed = gap > 0.0f ? -gap / dt : -0.2f * gap / dt;
            if (speed < allowed)
                impulse = (allowed - speed) / denominator;
        }
        if (impulse == 0.0f)
            return;
        a.applyImpulse(n * impulse, ra);
        b.applyImpulse(n * -impulse, rb);
        force = impulse / dt;
    }
    a.activate(true);
    b.activate(true);
    mirror.distanceForce = NxReal(std::fabs(force));
}
}

BulletJointMirror* CreateBulletJoint(const NxJoint& joint, const BulletJointSide& a, const BulletJointSide& b)
{
    BulletJointMirror* mirror = KitNew<BulletJointMirror>();
    mirror->bodies[0] = a.body;
    mirror->bodies[1] = b.body;
    const NxJointDesc& desc = joint.Common();
    if (joint.getType() == NX_JOINT_DISTANCE)
        return mirror;
    if (joint.getType() == NX_JOINT_REVOLUTE)
        mirror->constraint = new btHingeConstraint(*a.body, *b.body, Frame(desc, 0, a, false), Frame(desc, 1, b, false));
    else
        mirror->constraint = new btGeneric6DofSpring2Constraint(*a.body, *b.body, Frame(desc, 0, a, true),
                                                                Frame(desc, 1, b, true), RO_XYZ);
    mirror->constraint->setJointFeedback(&mirror->feedback);
    mirror->constraint->enableFeedback(true);
    return mirror;
}

void DestroyBulletJoint(BulletJointMirror* mirror)
{
    delete mirror->constraint;
    KitDelete(mirror);
}

void ApplyBulletJointSettings(const NxJoint& joint, BulletJointMirror& mirror, btScalar dt)
{
    if (joint.getType() == NX_JOINT_DISTANCE)
        return;
    if (joint.getType() == NX_JOINT_REVOLUTE)
    {
        const NxRevoluteJoint& revolute = static_cast<const NxRevoluteJoint&>(joint);
        ApplyHinge(revolute.Desc(), static_cast<btHingeConstraint&>(*mirror.constraint), revolute.getVelocity(), dt);
    }
    else
        ApplyD6(static_cast<const NxD6Joint&>(joint).Desc(), static_cast<btGeneric6DofSpring2Constraint&>(*mirror.constraint));
}

void ApplyBulletJointSpring(const NxJoint& joint, BulletJointMirror& mirror, btScalar dt)
{
    if (joint.getType() == NX_JOINT_DISTANCE)
    {
        ApplyDistance(static_cast<const NxDistanceJoint&>(joint).Desc(), mirror, dt);
        return;
    }
    if (joint.getType() != NX_JOINT_REVOLUTE)
    {
        ApplySlerpDrive(static_cast<const NxD6Joint&>(joint).Desc(), static_cast<btGeneric6DofSpring2Constraint&>(*mirror.constraint), dt);
        return;
    }
    const NxRevoluteJoint& revolute = static_cast<const NxRevoluteJoint&>(joint);
    const NxRevoluteJointDesc& desc = revolute.Desc();
    if (!(desc.flags & NX_RJF_SPRING_ENABLED))
        return;
    btHingeConstraint& hinge = static_cast<btHingeConstraint&>(*mirror.constraint);
    const btVector3 axis = hinge.getRigidBodyA().getWorldTransform().getBasis() * hinge.getAFrame().getBasis().getColumn(2);
    const btScalar torque =
        -(desc.spring.spring * (revolute.getAngle() - desc.spring.targetValue) + desc.spring.damper * revolute.getVelocity());
    hinge.getRigidBodyA().applyTorque(axis * torque);
    hinge.getRigidBodyB().applyTorque(axis * -torque);
}

bool BulletJointBroke(const NxJoint& joint, const BulletJointMirror& mirror, btScalar dt, NxReal& impulse)
{
    const NxJointDesc& desc = joint.Common();
    if (joint.getType() == NX_JOINT_DISTANCE)
    {
        if (mirror.distanceForce <= desc.maxForce)
            return false;
        impulse = NxReal(mirror.distanceForce * dt);
        return true;
    }
    const btRigidBody& bodyA = mirror.constraint->getRigidBodyA();
    const btTransform& frameA = joint.getType() == NX_JOINT_REVOLUTE
                                    ? static_cast<const btHingeConstraint&>(*mirror.constraint).getAFrame()
                                    : static_cast<const btGeneric6DofSpring2Constraint&>(*mirror.constraint).getFrameOffsetA();
    const btVector3 force = mirror.feedback.m_appliedForceBodyA;
    // The feedback's torque is about body A's centre; the joint's own torque is about its anchor.
    const btVector3 lever = bodyA.getWorldTransform().getBasis() * frameA.getOrigin();
    const btVector3 torque = mirror.feedback.m_appliedTorqueBodyA - lever.cross(force);
    const btScalar f = force.length(), t = torque.length();
    if (f <= desc.maxForce && t <= desc.maxTorque)
        return false;
    impulse = NxReal(std::max(f, t) * dt);
    return true;
}
