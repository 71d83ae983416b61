/*
 * Moves an emitter's particles on by one time step and reports back through the shared
 * PrivateParticleInfo. UpdateAnimator is the entry: an empty array leads only to the autodestruct
 * test, while a filled one first moves the autodestruct state on and then, unless the simulation
 * is stopped, goes through AnimateParticles. The caller must have filled info's energy, size,
 * space and emission fields before the call, since the step reads them and writes bounds and the
 * largest particle size back.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(ParticleAnimator)
INSTANTIATE_TEMPLATE_TRANSFER(ParticleAnimator)

ParticleAnimator::ParticleAnimator(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode)
{
    // Key 0 is the colour at birth and key 4 at death: white that fades in to full alpha at
    // mid-life and out again.
    const UInt8 alphas[kColorKeys] = { 10, 180, 255, 180, 10 };
    for (int i = 0; i < kColorKeys; ++i)
    {
        colorAnimation[i].r = colorAnimation[i].g = colorAnimation[i].b = 255;
        colorAnimation[i].a = alphas[i];
    }
}

bool ParticleAnimator::AutodestructDue(const PrivateParticleInfo& info) const
{
    // State 2 needs no look at the emission, as particles were already seen; state 1 also waits
    // until emission has begun and stopped.
    return m_AutodestructState != 0 && IsWorldPlaying() &&
           (m_AutodestructState == 2 || (info.hadEverEmitted && !info.isEmitting));
}

bool ParticleAnimator::WillAutodestructNow(const PrivateParticleInfo& info) const { return AutodestructDue(info); }

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    if (particles.empty())
    {
        if (AutodestructDue(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Comes before the stopSimulation test, so a stopped animator still notes that particles
    // existed.
    if (m_AutodestructState == 1)
        m_AutodestructState = 2;
    if (stopSimulation)
        return;
    info.aabb.Init();
    AnimateParticles(particles, info, dt);
    // Upper bound for a particle that grows over its whole life: sizeGrow 1, maxEnergy 3 and size
    // 0.1 give 2^3 * 0.1 = 0.8. Shrinking particles are largest at birth.
    info.maxParticleSize = sizeGrow < 0.0f ? info.maxEmitterParticleSize
                                           : std::pow(1.0f + sizeGrow, info.maxEnergy) * info.maxEmitterParticleSize;
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    const Vector3f f = force * dt;
    const Vector3f r = rndForce * dt;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    Vector3f axis;
    if (info.useWorldSpace)
        axis = worldRotationAxis + (transform != nullptr ? transform->TransformDirection(localRotationAxis) : localRotationAxis);
    else
        axis = localRotationAxis +
               (transform != nullptr ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis);
    const Vector3f a = axis * dt;
    // Turns the per-second factor into one for this step: damping 0.25 with dt 0.5 keeps 0.5, and
    // two such steps keep 0.25.
    const float d = std::pow(damping, dt);
    const float g = std::pow(1.0f + sizeGrow, dt);
    // The keys from death to birth, so that key index k of the life fraction reads forwards.
    PackedColor32 reversed[kColorKeys];
    for (int i = 0; i < kColorKeys; ++i)
        reversed[i] = colorAnimation[kColorKeys - 1 - i];
    RandomGenerator& generator = GetEngineRandomGenerator(2);

    size_t i = 0;
    while (i < particles.size())
    {
        EmitterParticle& p = particles[i];
        p.energy -= dt;
        // NaN energies die as well.
        if (!(p.energy > 0.0f))
        {
            KillEmitterParticle(particles, i);
            // i stays, because the slot now holds another particle that still needs its step.
            continue;
        }
        if (doesAnimateColor)
        {
            // A new particle's energy can exceed startEnergy; the cap below 4 keeps k + 1 inside
            // the keys. Energy 1.125 of 3 gives t = 1.5, so k = 1 and w = 128, halfway between
            // keys 3 and 2.
            float t = std::min(4.0f * p.energy / p.startEnergy, 4.0f - 0.00001f);
            if (!(t >= 0.0f))
                t = 4.0f - 0.00001f;  // startEnergy 0 or NaN: the colour of a new particle
            const int k = int(t);
            const int w = int((t - float(k)) * 255.0f + 0.5f);
            p.color = LerpColor32(reversed[k], reversed[k + 1], UInt32(w));
        }
        p.velocity = p.velocity * d + f;
        p.velocity += RandomPointInsideCube(generator, r);
        p.velocity += Cross(a, p.velocity);
        p.position += p.velocity * dt;
        p.size *= g;
        info.aabb.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[kColorKeys]) const
{
    for (int i = 0; i < kColorKeys; ++i)
        out[i] = ColorRGBAf(colorAnimation[i].r / 255.0f, colorAnimation[i].g / 255.0f, colorAnimation[i].b / 255.0f,
                            colorAnimation[i].a / 255.0f);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBAf in[kColorKeys])
{
    for (int i = 0; i < kColorKeys; ++i)
        colorAnimation[i] = PackedColor32(in[i]);
}
