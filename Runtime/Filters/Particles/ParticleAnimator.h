#pragma once
// ParticleAnimator (class 12): ages, colours, damps, pushes, turns, moves, grows and rotates the
// particles of the legacy emitter on its GameObject, which calls UpdateAnimator once per emitter
// update; it can destroy its GameObject once the particles are gone. The random force of every
// animator draws from engine generator 2. Main thread only.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/EmitterParticle.h"
#include "Runtime/Math/ColorRGBAf.h"

class ParticleAnimator : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Vorna::Component)
public:
    enum { kColorKeys = 5 };

    ParticleAnimator(MemLabelId label, ObjectCreationMode mode);

    // The Component fields, then the animator's; damping is clamped to [0, 1] after every pass.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // One step of dt over particles: kills spent particles (the last moves into the slot), then
    // animates the rest and rebuilds info's bounds. With no particles, requests the autodestruct.
    void UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float dt);
    // True when an armed autodestruct would fire now (the emitter skips a one-shot emission then).
    bool WillAutodestructNow(const PrivateParticleInfo& info) const;

    // Script colours (0..1).
    void GetColorAnimation(ColorRGBAf out[kColorKeys]) const;
    void SetColorAnimation(const ColorRGBAf in[kColorKeys]);

    int GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestruct(bool on) { m_AutodestructState = on ? (m_AutodestructState == 0 ? 1 : m_AutodestructState) : 0; }

    Vector3f worldRotationAxis = Vector3f::zero;
    Vector3f localRotationAxis = Vector3f::zero;
    Vector3f rndForce = Vector3f::zero;
    Vector3f force = Vector3f::zero;
    float damping = 1.0f;  // velocity kept per second, [0, 1]
    float sizeGrow = 0.0f;
    PackedColor32 colorAnimation[kColorKeys];
    bool doesAnimateColor = true;
    bool stopSimulation = false;

private:
    void AnimateParticles(ParticleArray& particles, PrivateParticleInfo& info, float dt);
    bool AutodestructDue(const PrivateParticleInfo& info) const;

    int m_AutodestructState = 0;  // 0 off, 1 armed, 2 armed and particles seen
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(colorAnimation[0], "colorAnimation[0]");
    transfer.Transfer(colorAnimation[1], "colorAnimation[1]");
    transfer.Transfer(colorAnimation[2], "colorAnimation[2]");
    transfer.Transfer(colorAnimation[3], "colorAnimation[3]");
    transfer.Transfer(colorAnimation[4], "colorAnimation[4]");
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow");
    transfer.Transfer(rndForce, "rndForce");
    transfer.Transfer(force, "force");
    transfer.Transfer(damping, "damping");
    transfer.Transfer(stopSimulation, "stopSimulation");
    bool autodestruct = m_AutodestructState != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
    damping = damping >= 0.0f ? (damping <= 1.0f ? damping : 1.0f) : 0.0f;
}
