/*
 * Adds a speed-driven angular speed to particles [from, to): each one's speed is mapped to a curve
 * position, and its stored seed supplies the random value, so the same particle gets the same draw
 * on each step.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"

void RotationBySpeedModule::Update(ParticleSystemParticles& ps, size_t from, size_t to) const
{
    if (!ps.usesRotationalSpeed)
        return;
    const MinMaxCurve* curves[] = { &curve };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 1);
    float scale, offset;
    SpeedRangeToScaleOffset(range, scale, offset);
    for (size_t i = from; i < to; ++i)
    {
        const float h = mode == kEMScalar ? 0.0f : ParticleSpeedFraction(ps, i, scale, offset);
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemRotationBySpeedRandomOffset);
        ps.rotationalSpeed[i] += EvaluateCurveInMode(curve, mode, h, r);
    }
}
