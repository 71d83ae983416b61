#include "Runtime/Dynamics/PhysicsContactReport.h"
#include <cstring>
#include "Platform/PhysX/NxActor.h"

namespace
{
Vector3f ToVector(const NxVec3& v) { return Vector3f(v.x, v.y, v.z); }

Vector3f ReadVector(const NxU32*& cursor)
{
    float v[3];
    std::memcpy(v, cursor, sizeof(v));
    cursor += 3;
    return Vector3f(v[0], v[1], v[2]);
}

Collider* ColliderOfFirstShape(NxActor* actor)
{
    if (actor == nullptr || actor->getNbShapes() == 0)
        return nullptr;
    return static_cast<Collider*>(actor->getShapes()[0]->userData);
}
}

Vector3f CalculateRelativeVelocity(NxActor* a, NxActor* b)
{
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    if (a != nullptr && a->isDynamic())
        velocity += ToVector(a->getLinearVelocity());
    if (b != nullptr && b->isDynamic())
        velocity -= ToVector(b->getLinearVelocity());
    return velocity;
}

// The stream as the kit lays it out: pair count; per shape pair two shape pointers and a
// word with the patch count (low 16 bits) and flags (high 16 bits); per patch the normal and
// the point count; per point the point, a separation word, one more word with the point
// force flag (0x80) and, with the feature flag (0x4), two words of feature indices when the
// separation word's top bit is set, else one. A deleted shape (0x8, 0x10) is never read.
void AppendContactPoints(Collision& collision, NxConstContactStream stream)
{
    if (stream == nullptr)
        return;
    const NxU32* cursor = stream;
    NxU32 pairs = *cursor++;
    while (pairs-- > 0)
    {
        NxShape* shapes[2];
        for (NxShape*& shape : shapes)
        {
            std::memcpy(&shape, cursor, sizeof(NxShape*));
            cursor += sizeof(NxShape*) / 4;
        }
        const NxU32 word = *cursor++;
        NxU32 patches = word & 0xFFFFu;
        const NxU32 flags = word >> 16;
        Collider* first = (flags & NX_SF_SHAPE0_DELETED) ? nullptr : static_cast<Collider*>(shapes[0]->userData);
        Collider* second = (flags & NX_SF_SHAPE1_DELETED) ? nullptr : static_cast<Collider*>(shapes[1]->userData);
        while (patches-- > 0)
        {
            const Vector3f normal = ReadVector(cursor);
            NxU32 points = *cursor++;
            while (points-- > 0)
            {
                const Vector3f point = ReadVector(cursor);
                const NxU32 separation = *cursor++;
                if (flags & NX_SF_HAS_POINT_FORCE)
                    ++cursor;
                if (flags & NX_SF_HAS_FEATURES_PER_POINT)
                    cursor += (separation & 0x80000000u) ? 2 : 1;
                collision.contacts.push_back(ContactPoint{first, second, point, normal});
            }
        }
    }
}

void PhysicsContactReport::onContactNotify(NxContactPair& pair, NxU32 events)
{
    m_Queue.push_back(Collision());
    Collision& collision = m_Queue.back();
    NxActor* a = pair.isDeletedActor[0] ? nullptr : pair.actors[0];
    NxActor* b = pair.isDeletedActor[1] ? nullptr : pair.actors[1];
    collision.events = events;
    collision.flipped = 0;
    collision.rigidbodyA = a != nullptr ? static_cast<Rigidbody*>(a->userData) : nullptr;
    collision.rigidbodyB = b != nullptr ? static_cast<Rigidbody*>(b->userData) : nullptr;
    collision.colliderA = ColliderOfFirstShape(a);
    collision.colliderB = ColliderOfFirstShape(b);
    collision.normalForce = ToVector(pair.sumNormalForce);
    collision.frictionForce = ToVector(pair.sumFrictionForce);
    collision.relativeVelocity = CalculateRelativeVelocity(a, b);
    AppendContactPoints(collision, pair.stream);
}
