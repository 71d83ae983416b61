/*
 * Turns the curve into spin in two ways: Update accumulates an angular speed for a stepped
 * simulation, while UpdateProcedural writes the angle directly from the curve's integral. Both use
 * the same seed offset, so a particle draws the same random value either way.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"

void RotationModule::Update(ParticleSystemParticles& ps, size_t from, size_t to) const
{
    if (!ps.usesRotationalSpeed)
        return;
    const MinMaxCurve* curves[] = { &curve };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 1);
    for (size_t i = from; i < to; ++i)
    {
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemRotationRandomOffset);
        ps.rotationalSpeed[i] += EvaluateCurveInMode(curve, mode, ParticleNormalizedAge(ps, i), r);
    }
}

void RotationModule::UpdateProcedural(ParticleSystemParticles& ps) const
{
    const IntegratedMinMaxCurve integral(curve, false);
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float r = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemRotationRandomOffset);
        // The integral runs over normalized age, so startLifetime converts it to seconds: a
        // constant 2 at half of a 4-second life adds 4 x 1 = 4.
        ps.rotation[i] += ps.startLifetime[i] * integral.Evaluate(ParticleNormalizedAge(ps, i), r);
    }
}
