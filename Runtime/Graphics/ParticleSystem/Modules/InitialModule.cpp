/*
 * Gives new particles their first values and opens each simulation step with gravity and cleared
 * per-step channels. Start fills slots the caller has already appended, while StartFromRecord
 * rebuilds particles from an emission record and appends just those still alive. Both go through
 * DrawStartValues and StoreInitialParticle and advance the same generator, so the order and number
 * of draws decide what a fixed seed produces. ResetSeed restarts that sequence. Gravity comes from
 * an installed callback and counts as zero without one.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
ParticleSystemGravityFunction s_ParticleSystemGravity = nullptr;

// The curve is rebuilt after its scalar changes so that its derived form matches the new value.
void SetInitialModuleScalar(MinMaxCurve& curve, float value)
{
    curve.SetScalar(value);
    curve.Rebuild();
}

// New particles' seeds, colours and channels beside the start values.
void StoreInitialParticle(ParticleSystemParticles& ps, size_t i, const Vector3f& position, const Vector3f& direction,
                          float lifetime, float startLifetime, float size, float rotation, const PackedColor32& color,
                          UInt32 seed)
{
    ps.position[i] = position;
    ps.velocity[i] = direction;
    ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.lifetime[i] = lifetime;
    ps.startLifetime[i] = startLifetime;
    ps.size[i] = size;
    ps.rotation[i] = rotation;
    if (ps.usesRotationalSpeed)
        ps.rotationalSpeed[i] = 0.0f;
    ps.color[i] = color;
    ps.randomSeed[i] = seed;
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
        ps.emitAccumulator[k][i] = 0.0f;
}
}

void SetParticleSystemGravityFunction(ParticleSystemGravityFunction function)
{
    s_ParticleSystemGravity = function;
}

struct InitialModule::StartValues
{
    PackedColor32 color;
    float size;
    float lifetime;
    float rotation;
};

InitialModule::InitialModule()
    : ParticleSystemModule(true), gravityModifier(0.0f), inheritVelocity(0.0f), maxNumParticles(1000), random(0)
{
}

void InitialModule::CheckConsistency()
{
    float lifetime = startLifetime.GetScalar();
    // The comparisons are written so that NaN fails them and falls back to the lower limit, 0.05;
    // the size test below turns NaN into 0 in the same way.
    lifetime = lifetime > 0.05f ? lifetime : 0.05f;
    lifetime = lifetime < 1e8f ? lifetime : 1e8f;
    SetInitialModuleScalar(startLifetime, lifetime);
    const float size = startSize.GetScalar();
    SetInitialModuleScalar(startSize, size > 0.0f ? size : 0.0f);
    maxNumParticles = maxNumParticles > 0 ? maxNumParticles : 0;
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& roState)
{
    random.SetSeed(roState.randomSeed != 0 ? roState.randomSeed : NextGlobalRandomSeed());
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    const Vector3f gravity = (s_ParticleSystemGravity != nullptr ? s_ParticleSystemGravity() : Vector3f(0.0f, 0.0f, 0.0f)) *
                             gravityModifier;
    // Gravity is a world direction, so a system simulated in local space needs it turned by
    // worldToLocal, without translation.
    return roState.moveWithTransform ? state.worldToLocal.MultiplyVector3(gravity) : gravity;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
    const Vector3f g = GetGravity(roState, state) * dt;
    // A change shorter than 0.0001 for the step skips the loop, which covers a missing callback, a
    // zero modifier and a zero dt.
    if (Magnitude(g) >= 0.0001f)
        for (size_t i = fromIndex; i < toIndex; ++i)
            ps.velocity[i] += g;
    // Modules that add to these channels during a step must run after this one, or their
    // contribution is wiped.
    for (size_t i = fromIndex; i < toIndex; ++i)
        ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (ps.usesRotationalSpeed)
        for (size_t i = fromIndex; i < toIndex; ++i)
            ps.rotationalSpeed[i] = 0.0f;
}

InitialModule::StartValues InitialModule::DrawStartValues(float t)
{
    // A single raw value feeds everything: r drives size, lifetime and rotation together, so they
    // vary in step with each other, and bits 15 to 22 give the colour weight. For w = 0x00018000
    // the weight is 3. A further draw here would shift every later particle of a fixed seed.
    const UInt32 w = random.Get();
    const float r = Rand::GetFloatFromInt(w);
    StartValues v;
    v.color = startColor.Evaluate(t, (w >> 15) & 0xFFu);
    const float size = startSize.Evaluate(t, r);
    // Curves may go below zero, so size and lifetime are floored at 0; NaN also becomes 0.
    v.size = size > 0.0f ? size : 0.0f;
    const float lifetime = startLifetime.Evaluate(t, r);
    v.lifetime = lifetime > 0.0f ? lifetime : 0.0f;
    v.rotation = startRotation.Evaluate(t, r);
    return v;
}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState&,
                          ParticleSystemParticles& ps, const Matrix4x4f& matrix, size_t fromIndex, float t)
{
    const float normalizedT = t / roState.lengthInSec;
    // The velocity slot receives the emission direction; startSpeed is not applied here.
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f position = matrix.GetPosition();
    const size_t count = ps.array_size();
    for (size_t i = fromIndex; i < count; ++i)
    {
        const StartValues v = DrawStartValues(normalizedT);
        // The particle's own seed is drawn after its start values, so each particle takes two
        // draws from the generator.
        StoreInitialParticle(ps, i, position, direction, v.lifetime, v.lifetime, v.size, v.rotation, v.color, random.Get());
    }
}

void InitialModule::StartFromRecord(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                    ParticleSystemParticles& ps, const ParticleSystemEmitReplay& record)
{
    const float normalizedT = record.m_Time / roState.lengthInSec;
    // In a local simulation particles start in the system's own space, so its transform is not
    // applied.
    const Matrix4x4f matrix = roState.moveWithTransform ? Matrix4x4f() : state.localToWorld;
    const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f position = matrix.GetPosition();
    for (UInt32 k = 0; k < record.m_ParticlesToEmit; ++k)
    {
        const StartValues v = DrawStartValues(normalizedT);
        // The first m_NumContinuous particles were emitted one gap apart, so a higher k means an
        // older particle; the rest share one age. With alive time 0.5, offset 0.25 and gap 0.1, k
        // = 2 gives 0.5 + 2.25 * 0.1 = 0.725.
        const float age = k < record.m_NumContinuous
                              ? record.m_AliveTime + (float(k) + record.m_EmissionOffset) * record.m_EmissionGap
                              : record.m_AliveTime;
        // Skips particles that have already died. One with exactly 0 left is kept, and the negated
        // test also rejects NaN.
        if (!(v.lifetime - age >= 0.0f))
            continue;
        const size_t i = ps.array_size();
        ps.ArrayResize(i + 1);
        // If the array did not grow to the requested size, slot i cannot be written, so the rest
        // of the record is dropped.
        if (ps.array_size() != i + 1)
            return;
        // Storing the remaining and the full lifetime keeps the normalized age right: lifetime 5
        // at age 2 stores 3 and 5, which gives 0.4.
        StoreInitialParticle(ps, i, position, direction, v.lifetime - age, v.lifetime, v.size, v.rotation, v.color,
                             random.Get());
    }
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // Has to come before the base transfer, because that is the call that writes the flag.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}

// The template body lives in this source file, so its instantiations have to be made here for
// other files to link against.
INSTANTIATE_TEMPLATE_TRANSFER(InitialModule)
