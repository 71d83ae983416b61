#pragma once
// Bullet constraints for the kit's joints: a hinge for the revolute joint, a
// six-degree-of-freedom spring constraint for the D6 joint. Internal to Platform/PhysX.
#include <btBulletDynamicsCommon.h>
#include "Platform/PhysX/NxJoint.h"

// One side of a joint: its Bullet body (the fixed world body for no actor) and the pose
// of the body's centre of mass in the actor's frame (identity for the world).
struct BulletJointSide
{
    btRigidBody* body;
    NxMat34 massLocalPose;
};

struct BulletJointMirror
{
    btTypedConstraint* constraint = nullptr;
    btJointFeedback feedback;
};

// A new constraint from the joint's descriptor, with feedback switched on.
BulletJointMirror* CreateBulletJoint(const NxJoint& joint, const BulletJointSide& a, const BulletJointSide& b);
void DestroyBulletJoint(BulletJointMirror* mirror);
// Brings limits, motor and break settings of an existing constraint to the descriptor.
void ApplyBulletJointSettings(const NxJoint& joint, BulletJointMirror& mirror, btScalar dt);
// The revolute spring as a torque pair about the axis, before the step.
void ApplyBulletJointSpring(const NxJoint& joint, const BulletJointMirror& mirror);
// Whether the constraint carried more than its maximum force or torque in the last step
// of dt seconds; impulse is then the larger of its force and torque impulses.
bool BulletJointBroke(const NxJoint& joint, const BulletJointMirror& mirror, btScalar dt, NxReal& impulse);
