/*
 * Multiplies the caller's sizes by a curve over age, with a per-particle random value from the
 * stored seed; factors from several size modules can therefore combine in one array.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"

void SizeModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t from, size_t to) const
{
    const MinMaxCurve* curves[] = { &curve };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 1);
    for (size_t i = from; i < to; ++i)
    {
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemSizeRandomOffset);
        const float s = EvaluateCurveInMode(curve, mode, ParticleNormalizedAge(ps, i), r);
        sizes[i] *= s > 0.0f ? s : 0.0f;
    }
}
