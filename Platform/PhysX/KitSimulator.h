#pragma once
// What a simulating back end does for a scene: it mirrors the scene's actors and
// advances them. The scene owns all kit state; the back end reads it, steps, and
// writes poses, velocities and sleep back, queuing the step's reports on the scene.
// Internal to Platform/PhysX.
#include "Platform/PhysX/NxFoundation.h"

class NxActor;
class NxJoint;

enum KitActorChange
{
    kKitPoseChanged = 1 << 0,
    kKitVelocityChanged = 1 << 1,
    kKitMassChanged = 1 << 2,
    kKitFlagsChanged = 1 << 3,
    kKitShapesChanged = 1 << 4,
    kKitSleepChanged = 1 << 5
};

class KitSimulator
{
public:
    virtual ~KitSimulator() {}
    virtual void ActorCreated(NxActor& actor) = 0;
    virtual void ActorReleased(NxActor& actor) = 0;
    virtual void ActorChanged(NxActor& actor, int changes) = 0;
    virtual void SettingsChanged() = 0;
    // Joints: made, about to go (or lost an actor), or given a new descriptor.
    virtual void JointCreated(NxJoint& joint) = 0;
    virtual void JointReleased(NxJoint& joint) = 0;
    virtual void JointChanged(NxJoint& joint) = 0;  // gravity, filtering or SDK parameters
    // One step of dt seconds.
    virtual void Step(NxReal dt) = 0;
};
