#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, size_t from, size_t to) const
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const MinMaxCurve* curves[] = { &x, &y, &z };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 3);
    for (size_t i = from; i < to; ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemVelocityRandomOffset);
        Vector3f v(EvaluateCurveInMode(x, mode, t, r.x), EvaluateCurveInMode(y, mode, t, r.y),
                   EvaluateCurveInMode(z, mode, t, r.z));
        if (apply)
            v = m.MultiplyVector3(v);
        ps.animatedVelocity[i] += v;
    }
}
