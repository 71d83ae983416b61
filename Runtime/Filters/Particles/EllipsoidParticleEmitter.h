#pragma once
// EllipsoidParticleEmitter (class 15): places new particles inside an ellipsoid shell around the
// emitter, spread along the path the emitter travelled in the frame, with random, tangent and
// emission velocities. All ellipsoid emitters draw from engine generator 3.
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
public:
    EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode);

    // The emitter's fields, then "m_Ellipsoid" and "m_MinEmitterRange".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_Ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);  // half-extents along the emitter's axes
    float m_MinEmitterRange = 0.0f;                    // 0 fills the volume, 1 emits on the surface

protected:
    void InitParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                       int firstIndex) override;

private:
    void SetupParticle(EmitterParticle& p, const Vector3f& velocity, const Matrix3x3f& rotation, float deltaTime);
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}
