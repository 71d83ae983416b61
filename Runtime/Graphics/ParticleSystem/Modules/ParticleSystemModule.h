#pragma once
// What every particle system module shares: the "enabled" flag, the per-particle random
// values drawn from a particle's seed, the choice of one evaluation form per particle range,
// the conversion of module values between world and simulation space, and the process-wide
// seed counter of systems whose randomSeed is 0.
#include <cmath>
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"

class MinMaxBounds;

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool onByDefault) : enabled(onByDefault) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // "enabled" (bool), aligned to 4: the first field of every module.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

protected:
    bool enabled;
};

// The next seed of the process-wide counter (0x1338 first: it starts at 0x1337 and is
// incremented before use). Main thread (load and restart).
UInt32 NextGlobalRandomSeed();

// The per-particle seed offsets of the modules (added modulo 2^32).
enum ParticleSystemRandomSeedOffsets : UInt32
{
    kParticleSystemStartSpeedRandomOffset = UInt32(0u - 0x6955B21Du),
    kParticleSystemClampVelocityRandomOffset = 0x13371337u,
    kParticleSystemColorRandomOffset = 0x591BC05Cu,
    kParticleSystemColorBySpeedRandomOffset = 0x40EB95E4u,
    kParticleSystemRotationRandomOffset = 0x6AED452Eu,
    kParticleSystemRotationBySpeedRandomOffset = UInt32(0u - 0x213B515Fu),
    kParticleSystemSizeRandomOffset = UInt32(0u - 0x72D37BCFu),
    kParticleSystemSizeBySpeedRandomOffset = UInt32(0u - 0x0C7A8091u),
    kParticleSystemVelocityRandomOffset = UInt32(0u - 0x1F0427CCu),
    kParticleSystemForceRandomOffset = 0x12460F3Bu,
    kParticleSystemUVFrameRandomOffset = 0x13740583u,
    kParticleSystemUVRowRandomOffset = UInt32(0u - 0x50AFDFBCu),
    kParticleSystemMeshRandomOffset = 0xBC524E5Fu,
};

// The first GetFloat of a fresh Rand seeded with seed: the same value every frame.
inline float RandomFloatFromSeed(UInt32 seed)
{
    Rand r(seed);
    return r.GetFloat();
}
// The first three GetFloat of a fresh Rand seeded with seed (x, y, z).
inline Vector3f RandomVector3FromSeed(UInt32 seed)
{
    Rand r(seed);
    const float x = r.GetFloat();
    const float y = r.GetFloat();
    const float z = r.GetFloat();
    return Vector3f(x, y, z);
}
// The 8-bit colour weight: bits 15 to 22 of the first raw value of a fresh Rand.
inline UInt32 RandomColorWeightFromSeed(UInt32 seed)
{
    Rand r(seed);
    return (r.Get() >> 15) & 0xFFu;
}

// The forms in which a module evaluates its curves over one particle range.
enum ParticleSystemCurveEvalMode
{
    kEMScalar = 0,        // every curve in mode 0: its scalar
    kEMSlow = 1,          // some curve not optimized: MinMaxCurve::EvaluateSlow
    kEMOptimizedMinMax,   // every curve in mode 2 or 3: r·polyCurves[0] + (1 − r)·polyCurves[1]
    kEMOptimized,         // otherwise: polyCurves[0] alone
};

// A particle's normalized age (startLifetime - lifetime) / startLifetime in [0, 1]; 0 for values
// from scripts that give no finite age (NaN, a zero start lifetime).
inline float ParticleNormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    const float t = (ps.startLifetime[i] - ps.lifetime[i]) / ps.startLifetime[i];
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

// The linear map of a speed range onto 0..1: h = speed x scale + offset.
inline void SpeedRangeToScaleOffset(const Vector2f& range, float& scale, float& offset)
{
    scale = 1.0f / (range.y - range.x);
    offset = scale * -range.x;
}
// |velocity + animatedVelocity| of particle i through the range, clamped to [0, 1] (NaN gives 0).
inline float ParticleSpeedFraction(const ParticleSystemParticles& ps, size_t i, float scale, float offset)
{
    const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
    const float h = std::sqrt(Dot(v, v)) * scale + offset;
    return h > 0.0f ? (h < 1.0f ? h : 1.0f) : 0.0f;
}

// The one form for all count curves of a module, tested together.
ParticleSystemCurveEvalMode GetCurveEvalMode(const MinMaxCurve* const* curves, int count);

// Evaluates one curve in the chosen form.
inline float EvaluateCurveInMode(const MinMaxCurve& curve, ParticleSystemCurveEvalMode mode, float t, float r)
{
    switch (mode)
    {
        case kEMScalar: return curve.scalar;
        case kEMSlow: return curve.EvaluateSlow(t, r);
        case kEMOptimizedMinMax: return r * curve.polyCurves[0].Evaluate(t) + (1.0f - r) * curve.polyCurves[1].Evaluate(t);
        default: return curve.polyCurves[0].Evaluate(t);
    }
}

// The matrix that takes a module's values into the simulation space (simulateInWorld is the
// negation of moveWithTransform): identity and false when the two spaces agree, else
// localToWorld (world simulation, local module) or its inverse, and true.
bool SelectModuleSpace(Matrix4x4f& out, bool simulateInWorld, bool moduleInWorldSpace, const Matrix4x4f& localToWorld);
// The same test; first = localToWorld and second = its inverse when simulateInWorld, else the
// other way round; both identity when the flags agree.
bool SelectModuleSpaceMatrices(Matrix4x4f& first, Matrix4x4f& second, bool simulateInWorld, bool moduleInWorldSpace,
                               const Matrix4x4f& localToWorld);
// Per axis the range of the three curves, integrated once (velocities) or twice (forces), times
// scale; a module in world space turns the box back into the simulation space through the
// inverse transform.
void ProceduralCurveBounds(const MinMaxCurve* const* curves, bool twice, bool inWorldSpace, MinMaxBounds& box,
                           const Matrix4x4f& localToWorld, float scale);
