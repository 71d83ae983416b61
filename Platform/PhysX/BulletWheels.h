#pragma once
// The wheel shapes of a scene on Bullet: before each step every wheel of an awake dynamic
// actor casts its ray, pushes the body with its suspension, turns its axle with the motor and
// brake torques and passes its tire forces to the body and the ground. Internal to Platform/PhysX.
#include <btBulletDynamicsCommon.h>
#include "Platform/PhysX/NxFoundation.h"

class NxActor;
class NxScene;

// The Bullet body of an actor, null when it has none.
typedef btRigidBody* (*BulletBodyOfActor)(const NxActor& actor);

void StepBulletWheels(NxScene& scene, NxReal dt, BulletBodyOfActor bodyOf);
