/*
 * Tests each moving particle against the physics scene with a ray along the step it has just made,
 * and on a hit reflects its velocity and places it just off the surface. The ray runs in world
 * space; locally simulated particles are converted for it and back again. Messages go out before
 * energy loss and the kill test, and since they can run scripts, objects and the particle array
 * are checked again afterwards. Surviving bounced particles extend the emitter's bounds.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(WorldParticleCollider)
INSTANTIATE_TEMPLATE_TRANSFER(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith = BitField(0xFFFFFFFFu);
    m_SendCollisionMessage = false;
}

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    Vorna::GameObject* go = GetGameObjectPtr();
    if (physics == nullptr || go == nullptr)
        return;
    const float minKill2 = m_MinKillVelocity * m_MinKillVelocity;
    const bool world = info.useWorldSpace;
    Matrix4x4f local;
    Matrix3x3f rotation, inverseRotation;
    if (!world)
    {
        Transform* transform = go->QueryComponent<Transform>();
        local = transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f();
        rotation = Matrix3x3f(local);
        inverseRotation = rotation;
        // For a matrix without scale the transpose is the inverse.
        inverseRotation.Transpose();
    }
    // particles belong to the GameObject's emitter: a receiver that destroys it ends the pass.
    const ParticleEmitter* owner = go->QueryComponent<ParticleEmitter>();
    // IDs are taken now, while the objects surely exist. The check below only compares pointers
    // found by ID, so it never reads through one that may dangle.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    const int selfID = GetInstanceID();
    const int gameObjectID = go->GetInstanceID();
    auto everyoneAlive = [&] {
        return Object::IDToPointer(selfID) == this && Object::IDToPointer(gameObjectID) == go &&
               (ownerID == 0 || Object::IDToPointer(ownerID) == owner);
    };

    size_t i = 0;
    while (i < particles.size())
    {
        EmitterParticle& p = particles[i];
        const Vector3f step = world ? p.velocity * dt : rotation * (p.velocity * dt);
        const Vector3f position = world ? p.position : local.MultiplyPoint3(p.position);
        // The particle has already moved, so the ray starts where the step began.
        const Vector3f start = position - step;
        const float dist = Magnitude(step);
        if (!(dist >= 0.00001f))
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        // Half the size is added so that the particle's edge hits, not its centre: a step of 1 at
        // size 0.5 casts 1.25.
        if (!physics->Raycast(Ray(start, step / dist), dist + p.size * 0.5f, hit, int(m_CollidesWith.m_Bits)))
        {
            ++i;
            continue;
        }
        Vector3f v = (world ? p.velocity : rotation * p.velocity) * m_BounceFactor;
        // Mirrors v about the surface. Velocity (3, -4, 0) with factor 0.5 is (1.5, -2, 0), and on
        // a floor with normal (0, 1, 0) it leaves as (1.5, 2, 0).
        v = v - hit.normal * (2.0f * Dot(hit.normal, v));
        // Slightly more than half the size, leaving a small gap to the surface.
        const Vector3f bounced = hit.point + hit.normal * (p.size * 0.51f);
        if (world)
        {
            p.position = bounced;
            p.velocity = v;
        }
        else
        {
            p.position = inverseRotation * (bounced - local.GetPosition());
            p.velocity = inverseRotation * v;
        }

        if (m_SendCollisionMessage && hit.collider != nullptr)
        {
            // A receiver may destroy either side: both are looked up again after each message.
            const int colliderID = hit.collider->GetInstanceID();
            MessageData toThis;
            toThis.SetPointer(hit.collider->GetGameObjectPtr(), ClassID(GameObject));
            SendMessageAny(kParticleCollisionEvent, toThis);
            if (!everyoneAlive())
                return;
            if (Collider* other = dynamic_cast<Collider*>(Object::IDToPointer(colliderID)))
            {
                MessageData toOther;
                toOther.SetPointer(go, ClassID(GameObject));
                other->SendMessageAny(kParticleCollisionEvent, toOther);
                if (!everyoneAlive())
                    return;
            }
            // A script may have removed particles; the loop condition then ends the pass.
            if (i >= particles.size())
                continue;
        }

        // Fetched anew, because the messages may have changed the array and left p dangling.
        EmitterParticle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        if (!(q.energy > 0.0f) || SqrMagnitude(q.velocity) < minKill2)
        {
            // The index stays, so the particle moved into this slot is tested next.
            KillEmitterParticle(particles, i);
            continue;
        }
        info.aabb.Encapsulate(q.position);
        ++i;
    }
}
