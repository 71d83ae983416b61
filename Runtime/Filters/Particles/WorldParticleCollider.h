#pragma once
// WorldParticleCollider (class 76): bounces the particles of the legacy emitter on its GameObject
// off the physics scene, one ray along each particle's last step, optionally sending
// "OnParticleCollision" to both GameObjects of each bounce. Main thread only.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/EmitterParticle.h"
#include "Runtime/Math/BitField.h"

class WorldParticleCollider : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Vorna::Component)
public:
    WorldParticleCollider(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset() override;

    // Called by the emitter after its animator moved the particles by dt. Particles that die here
    // are replaced by the array's last, which is tested in the same pass. Scripts reached by the
    // messages may destroy this component or its GameObject: the pass then ends.
    void UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float dt);

    float m_MinKillVelocity = 0.0f;
    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    BitField m_CollidesWith = BitField(0xFFFFFFFFu);
    bool m_SendCollisionMessage = false;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
