/*
 * Adds the curves' velocity to the particles, step by step in Update or in closed form in
 * UpdateProcedural, which also moves the position. Both draw a particle's random vector from its
 * seed with the same offset, so they agree on its curve values. CalculateProceduralBounds gives
 * the matching bounds.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Matrix4x4.h"

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, size_t from, size_t to) const
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const MinMaxCurve* curves[] = { &x, &y, &z };
    // One mode is settled for the three curves before the loop, so it is not chosen again per
    // particle.
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 3);
    for (size_t i = from; i < to; ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemVelocityRandomOffset);
        Vector3f v(EvaluateCurveInMode(x, mode, t, r.x), EvaluateCurveInMode(y, mode, t, r.y),
                   EvaluateCurveInMode(z, mode, t, r.z));
        if (apply)
            v = m.MultiplyVector3(v);
        // Added rather than assigned, so what is already in animatedVelocity is kept.
        ps.animatedVelocity[i] += v;
    }
}


void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                      ParticleSystemParticles& ps) const
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const IntegratedMinMaxCurve integrals[3] = { IntegratedMinMaxCurve(x, false), IntegratedMinMaxCurve(y, false),
                                                 IntegratedMinMaxCurve(z, false) };
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemVelocityRandomOffset);
        const float life = ps.startLifetime[i];
        // The integrals run over normalized age, so startLifetime scales them to seconds: a
        // constant speed of 2, a lifetime of 4 and an age of 0.5 give 4 * (2 * 0.5) = 4 units.
        Vector3f offset(life * integrals[0].Evaluate(t, r.x), life * integrals[1].Evaluate(t, r.y),
                        life * integrals[2].Evaluate(t, r.z));
        Vector3f velocity(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z));
        if (apply)
        {
            offset = m.MultiplyVector3(offset);
            velocity = m.MultiplyVector3(velocity);
        }
        ps.position[i] += offset;
        ps.animatedVelocity[i] += velocity;
    }
}

void VelocityModule::CalculateProceduralBounds(MinMaxBounds& box, const Matrix4x4f& localToWorld, float timeScale) const
{
    const MinMaxCurve* curves[] = { &x, &y, &z };
    ProceduralCurveBounds(curves, false, inWorldSpace, box, localToWorld, timeScale);
}
