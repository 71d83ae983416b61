#pragma once
// The contact report and the records that travel with the contact and joint-break
// messages. During the kit's fetch of results each notified actor pair becomes one
// Collision in the manager's queue; the fixed step delivers them afterwards.
#include <list>
#include <vector>
#include "Platform/PhysX/NxUserReports.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;

struct ContactPoint
{
    Collider* thisCollider;   // collider of the contact's first shape; null when that shape was deleted
    Collider* otherCollider;  // collider of the second shape; null when deleted
    Vector3f point;           // world contact point
    Vector3f normal;          // the patch normal
};

typedef std::list<ContactPoint, stl_allocator<ContactPoint, kMemPhysicsId> > ContactPointList;

// The message data of kEnterContact, kStayContact and kExitContact (parameter type 100004).
// With flipped 0 (delivered to party A) it describes party B: rigidbody B, collider B, the
// relative velocity negated, the points as stored. With flipped 1 (to party B) it describes
// party A: rigidbody A, collider A, the relative velocity as stored, each point with its two
// colliders exchanged and its normal negated.
struct Collision
{
    uint32_t events;  // low byte: 2 start touch, 4 end touch, 8 touch
    uint8_t flipped;
    Rigidbody* rigidbodyA;  // null for a static actor
    Rigidbody* rigidbodyB;
    Collider* colliderA;    // the actor's first shape's collider; null without shapes
    Collider* colliderB;
    Vector3f normalForce;
    Vector3f frictionForce;
    Vector3f relativeVelocity;  // velocity of A minus that of B (a non-dynamic actor counts as zero)
    ContactPointList contacts;
};

typedef std::vector<Collision, stl_allocator<Collision, kMemPhysicsId> > CollisionQueue;

// A broken joint: the kit's breaking impulse and the instance ID of the joint's engine object.
struct JointBreakRecord
{
    float impulse;
    int32_t jointInstanceID;
};

typedef std::vector<JointBreakRecord, stl_allocator<JointBreakRecord, kMemPhysicsId> > JointBreakQueue;

// Linear velocity of a minus that of b; a missing or non-dynamic actor counts as zero.
Vector3f CalculateRelativeVelocity(NxActor* a, NxActor* b);
// Appends the points of a contact stream (see NxUserReports.h) to the collision.
void AppendContactPoints(Collision& collision, NxConstContactStream stream);

class PhysicsContactReport : public NxUserContactReport
{
public:
    explicit PhysicsContactReport(CollisionQueue& queue) : m_Queue(queue) {}
    void onContactNotify(NxContactPair& pair, NxU32 events) override;
    CollisionQueue& GetQueue() const { return m_Queue; }

private:
    CollisionQueue& m_Queue;
};
