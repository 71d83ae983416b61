/*
 * Fills in each newly emitted particle in one pass. InitParticles walks from firstIndex to the end
 * of the array, and SetupParticle sets up one particle, whose position then grows the bounds. The
 * shape offset is made once and serves both the position and the tangent velocities, so it must be
 * final before those are built.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include <cmath>
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
INSTANTIATE_TEMPLATE_TRANSFER(EllipsoidParticleEmitter)

namespace
{
RandomGenerator& EllipsoidGenerator() { return GetEngineRandomGenerator(3); }
}  // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode) : ParticleEmitter(label, mode)
{
}

void EllipsoidParticleEmitter::InitParticles(ParticleArray& particles, const Vector3f& velocity,
                                             const Matrix3x3f& rotation, int firstIndex)
{
    const float dt = LegacyEmitterDeltaTime();
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocity, rotation, dt);
        GetPrivateInfo().aabb.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(EmitterParticle& p, const Vector3f& velocity, const Matrix3x3f& rotation,
                                             float dt)
{
    RandomGenerator& generator = EllipsoidGenerator();
    InitParticleEnergy(p, generator, dt);

    float r = GetFloat(generator);
    // Acts as if the particle was born partway through the step and has already moved: r = 0.25
    // with dt = 0.04 gives 0.03 seconds of travel.
    p.position = m_PrevEmitterPos + velocity * ((1.0f - r) * dt);
    r = GetFloat(generator);
    p.position += (m_EmitterPos - m_PrevEmitterPos) * r;

    Vector3f e;
    {
        EngineRand rand(generator);
        e = Scale(RandomUnitVector(rand.Get()), m_Ellipsoid);
    }
    r = GetFloat(generator);
    // The cube root makes up for volume growing with the cube of the radius, so particles don't
    // crowd the centre. A range of 0.125 gives factors from 0.5 to 1.
    e *= std::pow(r * m_MinEmitterRange + (1.0f - r), 0.33333334f);
    p.position += rotation * e;

    Vector3f random;
    {
        EngineRand rand(generator);
        random = RandomPointInsideUnitSphere(rand.Get());
    }
    p.velocity = velocity + rotation * Scale(random, rndVelocity);

    InitParticleRotation(p, generator);

    const Vector3f t1 = NormalizeSafe(Vector3f(e.z, 0.0f, -e.x));
    const Vector3f t2 = NormalizeSafe(Vector3f(e.x, 0.0f, -e.y));
    const Vector3f t3 = NormalizeSafe(e);
    p.velocity += rotation * (t1 * tangentVelocity.x);
    p.velocity += rotation * (t2 * tangentVelocity.y);
    p.velocity += rotation * (t3 * tangentVelocity.z);

    p.color = PackedColor32::FromUInt32(0xFFFFFFFFu);
    r = GetFloat(generator);
    // Runs from maxSize at r = 0 down to minSize at r = 1.
    p.size = (1.0f - r) * maxSize + r * minSize;
}
