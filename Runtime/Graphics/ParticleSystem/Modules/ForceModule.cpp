#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, size_t from, size_t to, float dt)
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const MinMaxCurve* curves[] = { &x, &y, &z };
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 3);
    for (size_t i = from; i < to; ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        Vector3f f;
        if (randomizePerFrame)
        {
            const float ux = random.GetFloat();
            const float uy = random.GetFloat();
            const float uz = random.GetFloat();
            f = Vector3f(x.Evaluate(t, ux), y.Evaluate(t, uy), z.Evaluate(t, uz));
        }
        else
        {
            const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemForceRandomOffset);
            f = Vector3f(EvaluateCurveInMode(x, mode, t, r.x), EvaluateCurveInMode(y, mode, t, r.y),
                         EvaluateCurveInMode(z, mode, t, r.z));
        }
        if (apply)
            f = m.MultiplyVector3(f);
        ps.velocity[i] += f * dt;
    }
}
