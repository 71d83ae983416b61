/*
 * Scales the caller's sizes by a curve over each particle's speed, leaving the particles
 * unchanged; sizes must already hold values, since the factor multiplies them.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t from, size_t to) const
{
    const MinMaxCurve* curves[] = { &curve };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 1);
    float scale, offset;
    SpeedRangeToScaleOffset(range, scale, offset);
    for (size_t i = from; i < to; ++i)
    {
        const float h = mode == kEMScalar ? 0.0f : ParticleSpeedFraction(ps, i, scale, offset);
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemSizeBySpeedRandomOffset);
        const float s = EvaluateCurveInMode(curve, mode, h, r);
        // A negative factor becomes 0, so the particle vanishes instead of getting a negative
        // size.
        sizes[i] *= s > 0.0f ? s : 0.0f;
    }
}
