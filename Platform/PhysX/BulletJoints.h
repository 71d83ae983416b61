#pragma once
// Bullet constraints for the kit's joints: a hinge for the revolute joint, a
// six-degree-of-freedom spring constraint for the D6 joint; the distance joint has no
// constraint and acts through forces and impulses before each step. Internal to Platform/PhysX.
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
    btTypedConstraint* constraint = nullptr;  // null for the distance joint
    btJointFeedback feedback;
    btRigidBody* bodies[2] = {nullptr, nullptr};
    NxReal distanceForce = 0.0f;  // the force the distance joint applied in the last step
};

// A new constraint from the joint's descriptor, with feedback switched on.
BulletJointMirror* CreateBulletJoint(const NxJoint& joint, const BulletJointSide& a, const BulletJointSide& b);
void DestroyBulletJoint(BulletJointMirror* mirror);
// Brings limits, motor and break settings of an existing constraint to the descriptor.
void ApplyBulletJointSettings(const NxJoint& joint, BulletJointMirror& mirror, btScalar dt);
// The revolute spring as a torque pair about the axis, and the distance joint's spring force
// or limit impulses, before the step of dt seconds.
void ApplyBulletJointSpring(const NxJoint& joint, BulletJointMirror& mirror, btScalar dt);
// Whether the constraint carried more than its maximum force or torque in the last step
// of dt seconds; impulse is then the larger of its force and torque impulses.
bool BulletJointBroke(const NxJoint& joint, const BulletJointMirror& mirror, btScalar dt, NxReal& impulse);
