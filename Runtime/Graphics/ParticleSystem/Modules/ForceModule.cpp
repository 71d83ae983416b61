/*
 * Applies a force curve per axis to particles, either step by step or in closed form. Update adds
 * one step's acceleration to the velocity, while UpdateProcedural computes the whole displacement
 * and velocity gained since birth from integrated curves, without a dt. Both bring the force into
 * simulation space through SelectModuleSpace and take their per-particle random values from the
 * same seed offset, except when Update draws fresh values from the module's own generator.
 * CalculateProceduralBounds gives the extent that belongs to the closed form.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Matrix4x4.h"

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, size_t from, size_t to, float dt)
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const MinMaxCurve* curves[] = { &x, &y, &z };
    // One mode is chosen for the three curves before the loop, so the curves must not change while
    // it runs.
    const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 3);
    for (size_t i = from; i < to; ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        Vector3f f;
        if (randomizePerFrame)
        {
            // Separate statements fix the order of the draws; as call arguments they could be
            // evaluated in any order. Drawing changes the generator, which is why this method is
            // not const.
            const float ux = random.GetFloat();
            const float uy = random.GetFloat();
            const float uz = random.GetFloat();
            f = Vector3f(x.Evaluate(t, ux), y.Evaluate(t, uy), z.Evaluate(t, uz));
        }
        else
        {
            // The seed stays with the particle, so it gets the same r every step and its force
            // follows one steady blend of the curves. The offset keeps these values apart from
            // those other modules derive from the same seed.
            const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemForceRandomOffset);
            f = Vector3f(EvaluateCurveInMode(x, mode, t, r.x), EvaluateCurveInMode(y, mode, t, r.y),
                         EvaluateCurveInMode(z, mode, t, r.z));
        }
        if (apply)
            f = m.MultiplyVector3(f);
        ps.velocity[i] += f * dt;
    }
}


// Adds to position and velocity, so both must hold their start values on entry; a second call on
// the same arrays would add the force twice. randomizePerFrame is not consulted here.
void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps) const
{
    Matrix4x4f m;
    const bool apply = SelectModuleSpace(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const IntegratedMinMaxCurve twice[3] = { IntegratedMinMaxCurve(x, true), IntegratedMinMaxCurve(y, true),
                                             IntegratedMinMaxCurve(z, true) };
    const IntegratedMinMaxCurve once[3] = { IntegratedMinMaxCurve(x, false), IntegratedMinMaxCurve(y, false),
                                            IntegratedMinMaxCurve(z, false) };
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        const float t = ParticleNormalizedAge(ps, i);
        const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemForceRandomOffset);
        const float life = ps.startLifetime[i];
        // The curves are integrated over normalized age, so each integration brings in one factor
        // of the lifetime. For a constant force of 2, lifetime 4 and age 0.5 (2 seconds), velocity
        // gains 4 * 1 = 4 and position 16 * 0.25 = 4, the same as a * t and a * t² / 2.
        const float life2 = life * life;
        Vector3f position(life2 * twice[0].Evaluate(t, r.x), life2 * twice[1].Evaluate(t, r.y),
                          life2 * twice[2].Evaluate(t, r.z));
        Vector3f velocity(life * once[0].Evaluate(t, r.x), life * once[1].Evaluate(t, r.y), life * once[2].Evaluate(t, r.z));
        if (apply)
        {
            // Both are offsets, not points, so they are transformed without the translation.
            position = m.MultiplyVector3(position);
            velocity = m.MultiplyVector3(velocity);
        }
        ps.position[i] += position;
        ps.velocity[i] += velocity;
    }
}

void ForceModule::CalculateProceduralBounds(MinMaxBounds& box, const Matrix4x4f& localToWorld, float timeScale) const
{
    const MinMaxCurve* curves[] = { &x, &y, &z };
    // Positions come from the double integral, so a time scale of 3 widens the range 9 times.
    ProceduralCurveBounds(curves, true, inWorldSpace, box, localToWorld, timeScale * timeScale);
}
