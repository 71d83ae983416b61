/*
 * Limits each particle's total velocity, the sum of velocity and animatedVelocity, and writes the
 * result back into velocity alone. Without separateAxis the length of the sum is limited and its
 * direction kept; otherwise the components along the module's axes are limited one by one. Both
 * paths look up their limits at the particle's normalized age, with random values seeded per
 * particle.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

namespace
{
float DampenTowardsLimit(float m, float limit, float dampen)
{
    // Only the excess shrinks: m = 10, limit = 4 and dampen = 0.25 give 7.5 + 1 = 8.5. A dampen of
    // 1 lands on the limit and 0 changes nothing.
    return m > limit ? m * (1.0f - dampen) + limit * dampen : m;
}
}  // namespace

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, size_t from, size_t to) const
{
    if (!separateAxis)
    {
        const MinMaxCurve* curves[] = { &magnitude };
        const ParticleSystemCurveEvalMode mode = GetCurveEvalMode(curves, 1);
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f w = ps.velocity[i] + ps.animatedVelocity[i];
            const float rx = RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemClampVelocityRandomOffset);
            const float limit = EvaluateCurveInMode(magnitude, mode, ParticleNormalizedAge(ps, i), rx);
            const float m = DampenTowardsLimit(Magnitude(w), limit, dampen);
            // animatedVelocity counted towards the limit, so it is taken off again here.
            ps.velocity[i] = NormalizeSafe(w) * m - ps.animatedVelocity[i];
        }
        return;
    }
    // The limits hold along the module's axes: the summed velocity goes into the module's space
    // (second), is limited there and comes back (first); animatedVelocity is taken off in the
    // simulation space, where both velocities live.
    Matrix4x4f toSimulation, toModule;
    const bool apply =
        SelectModuleSpaceMatrices(toSimulation, toModule, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    for (size_t i = from; i < to; ++i)
    {
        Vector3f w = ps.velocity[i] + ps.animatedVelocity[i];
        if (apply)
            w = toModule.MultiplyVector3(w);
        const float t = ParticleNormalizedAge(ps, i);
        const Vector3f r = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemClampVelocityRandomOffset);
        const float limits[3] = { x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z) };
        for (int a = 0; a < 3; ++a)
        {
            // The limit bounds the size of a component, so its sign is set aside: -6 with limit 2
            // and dampen 1 becomes -2.
            const float sign = w[a] < 0.0f ? -1.0f : 1.0f;
            w[a] = sign * DampenTowardsLimit(std::fabs(w[a]), limits[a], dampen);
        }
        if (apply)
            w = toSimulation.MultiplyVector3(w);
        ps.velocity[i] = w - ps.animatedVelocity[i];
    }
}
