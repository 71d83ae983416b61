// Sections: class set-up; the global list and the frame update; emission; script particles;
// registration and the frame-loop seam.
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter)
INSTANTIATE_TEMPLATE_TRANSFER(ParticleEmitter)

namespace
{
// Holds only the nodes embedded in emitters; the cast in UpdateAllParticleSystems relies on that.
List s_ActiveEmitters;

const float kMaxEnergy = 1e20f;
const float kPi = 3.1415927f;

float DegreesToRadians(float degrees) { return degrees / 360.0f * 2.0f * kPi; }
float RadiansToDegrees(float radians) { return radians * 0.5f / kPi * 360.0f; }

// NaN compares false everywhere: it becomes lo.
float ClampEnergy(float e) { return e > 0.0f ? std::min(e, kMaxEnergy) : 0.0f; }

// Null without a GameObject or a Transform; the callers then place the emitter at the origin and
// leave directions unturned.
Transform* GetTransformOf(const Vorna::Component& c)
{
    Vorna::GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

// 1/dt when dt > 0.00001, else 1.
float CalcInvDeltaTime(float dt) { return dt > 0.00001f ? 1.0f / dt : 1.0f; }

// A script's particle natively: angles to radians, the colour to bytes, the start energy at least
// the energy.
EmitterParticle ParticleFromScript(const EmitterScriptParticle& s)
{
    EmitterParticle p;
    p.position = s.position;
    p.velocity = s.velocity;
    p.size = s.size;
    p.rotation = DegreesToRadians(s.rotation);
    p.angularVelocity = DegreesToRadians(s.angularVelocity);
    p.energy = s.energy;
    // Keeps energy / startEnergy at 1 or below for the colour lookup. A fresh particle read with
    // energy 3.021 and start energy 3 is written back with 3.021 for both.
    p.startEnergy = std::max(s.startEnergy, s.energy);
    for (int c = 0; c < 4; ++c)
        p.color[c] = NormalizedToByte(s.color[c]);
    return p;
}
}  // namespace

float GetFloat(RandomGenerator& generator) { return Rand::GetFloatFromInt(generator.Get()); }

float LegacyEmitterDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

RandomGenerator& GetEmissionGenerator() { return GetEngineRandomGenerator(5); }

EngineRand::EngineRand(RandomGenerator& generator) : m_Generator(generator)
{
    m_Rand.SetState(generator.x, generator.y, generator.z, generator.w);
}

// Overwrites the generator's whole state, so numbers drawn from it directly while this object
// lives would be drawn again afterwards.
EngineRand::~EngineRand()
{
    m_Generator = RandomGenerator{ m_Rand.GetWord(0), m_Rand.GetWord(1), m_Rand.GetWord(2), m_Rand.GetWord(3) };
}

// ---------------------------------------------------------------- class set-up

ParticleEmitter::ParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : Vorna::Component(label, mode), m_ListNode(this)
{
}

// The node is part of the emitter, so one left in the list would dangle after destruction.
ParticleEmitter::~ParticleEmitter() { m_ListNode.RemoveFromList(); }

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Sets both positions to the Transform's, so that the way from the old position does not count
    // as motion at the next emission.
    if (IsActive())
        ResetEmitterPos();
    // A one-shot emitter emits only into an empty array, so leftover particles would hold back its
    // burst.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(IsActive());
}

void ParticleEmitter::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // After a reactivation an armed autodestruct must wait for a new emission instead of relying
    // on the earlier one.
    m_PrivateInfo.hadEverEmitted = false;
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    // Makes repeated calls harmless: a node already in the list is not pushed a second time.
    if (active == m_ListNode.IsInList())
        return;
    if (active)
        s_ActiveEmitters.push_front(m_ListNode);
    else
        m_ListNode.RemoveFromList();
}

size_t ParticleEmitter::GetActiveEmitterCount()
{
    size_t n = 0;
    for (const ::ListNode* node = s_ActiveEmitters.front(); node != s_ActiveEmitters.end(); node = node->GetNext())
        ++n;
    return n;
}

// ---------------------------------------------------------------- the global list and the frame update

void ParticleEmitter::UpdateAllParticleSystems(float deltaTime)
{
    // The negated test turns away a NaN step too.
    if (!(deltaTime >= 0.0001f))
        return;
    // Oldest first (members join at the front); the next member is read before the call.
    ::ListNode* node = s_ActiveEmitters.back();
    while (node != s_ActiveEmitters.end())
    {
        ::ListNode* next = node->GetPrev();
        static_cast<ListNode*>(node)->GetOwner()->UpdateParticleSystem(deltaTime);
        node = next;
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    PROFILER_AUTO(gParticleUpdate, this);
    if (!IsActive() || !m_Enabled)
        return;
    // Refreshed on every update because the source fields can change between frames. The animator
    // reads these values and afterwards replaces maxParticleSize with one that includes growth.
    m_PrivateInfo.maxEmitterParticleSize = m_PrivateInfo.maxParticleSize = maxSize;
    m_PrivateInfo.maxEnergy = ClampEnergy(maxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitted = true;
    // Must be set before WillAutodestructNow below, which reads it.
    m_PrivateInfo.isEmitting = m_Emit;

    // The other components are looked up again before each call: a script reached from the
    // collider's messages may have destroyed them, or this emitter.
    const int selfID = GetInstanceID();
    Vorna::GameObject& go = GetGameObject();
    ParticleAnimator* animator = go.QueryComponent<ParticleAnimator>();
    // A one-shot emitter about to autodestruct must not refill its empty array, or the animator
    // would find particles again and not request the destruction. Emission otherwise comes first,
    // so new particles take part in this update's animation.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutodestructNow(m_PrivateInfo)))
        TimedEmit(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = go.QueryComponent<WorldParticleCollider>())
    {
        collider->UpdateParticleCollider(m_Particles, m_PrivateInfo, deltaTime);
        // The lookup uses the local ID, so no member is read before this emitter is known to exist
        // still.
        if (Object::IDToPointer(selfID) != this || GetGameObjectPtr() == nullptr)
            return;
    }
    if (ParticleRenderer* renderer = GetGameObject().QueryComponent<ParticleRenderer>())
        renderer->UpdateParticleRenderer();
}

// ---------------------------------------------------------------- emission

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Negative or NaN fields give no capacity instead of a huge one.
    int cap;
    // A one-shot needs room for one burst. Continuous emission needs room for the particles that
    // can be alive together, rounded up: maxEnergy 3 and maxEmission 50 give 150, while 0.5 and 5
    // give 2.5 and so 3.
    if (m_OneShot)
        cap = int(std::min(maxEmission, float(kMaxNumParticles)) + 0.5f);
    else
        cap = int(std::min(double(maxEnergy) * double(maxEmission), double(kMaxNumParticles)) + 0.99999994);
    if (!(maxEmission >= 0.0f) || (!m_OneShot && !(maxEnergy * maxEmission >= 0.0f)))
        cap = 0;
    cap = std::max(cap, 0);
    // Capacity only grows here; lowering the emission fields later leaves the larger room in
    // place.
    if (m_Particles.capacity() < size_t(cap))
        m_Particles.reserve(size_t(cap));

    // One draw blends the two limits, with r = 0 giving maxEmission: r = 0.25 with limits 10 and
    // 50 gives 0.75 * 50 + 0.25 * 10 = 40.
    const float r = GetFloat(GetEmissionGenerator());
    float rate = (1.0f - r) * maxEmission + r * minEmission;
    // The capacity limits the continuous rate as well: maxEnergy 0.5 and maxEmission 50 give cap
    // 25, hence at most 25 particles per second.
    rate = std::min(rate, float(cap));
    if (!(rate >= 0.0f))
        rate = 0.0f;

    int n;
    if (!m_OneShot)
    {
        // A script's step may be negative, NaN or huge: such a step emits nothing or at most a
        // full array, and leaves no debt or surplus for the next frame.
        const float acc = rate * deltaTime + m_EmissionFraction;
        if (!(acc >= 0.0f))
        {
            n = 0;
            m_EmissionFraction = 0.0f;
        }
        else if (acc >= float(kMaxNumParticles))
        {
            n = kMaxNumParticles;
            m_EmissionFraction = 0.0f;
        }
        else
        {
            // The fraction carries over, so low rates still emit at short steps. Rate 50 with a
            // step of 0.03125 gives 1.5625: one particle now and 0.5625 kept, then 2.125 in the
            // next frame: two particles and 0.125 kept.
            n = int(acc);
            m_EmissionFraction = acc - float(n);
        }
    }
    else
        n = m_Particles.empty() ? int(rate + 0.5f) : 0;
    // Limits the count to the free room, so this emission does not make the array grow. Particles
    // cut off here are dropped, not owed, since the fraction is already settled.
    n = std::min<long long>(n, (long long)m_Particles.capacity() - (long long)m_Particles.size());

    // The positions move on even when n is 0. Otherwise a later emission would divide the way of
    // several frames by the time of one and throw its particles too fast.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPos = m_EmitterPos;
        Transform* transform = GetTransformOf(*this);
        m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
        m_PrevEmitterPos = m_EmitterPos = Vector3f::zero;

    if (n >= 1)
        Emit(n, CalcInvDeltaTime(deltaTime));
}

void ParticleEmitter::Emit(int n, float invDeltaTime)
{
    if (n <= 0)
        return;
    // Before the first emission the stored position may not be the emitter's real one, and the
    // difference would show up as a burst of speed.
    if (m_FirstFrame)
    {
        ResetEmitterPos();
        m_FirstFrame = false;
    }
    const size_t oldCount = m_Particles.size();
    // Counts from scripts arrive here without TimedEmit's limit, so the hard maximum is applied
    // again.
    const size_t newCount = std::min<size_t>(oldCount + size_t(n), kMaxNumParticles);
    if (newCount == oldCount)
        return;
    // The array grows first because InitParticles fills existing slots, from oldCount to the end.
    // All new particles share one emission velocity and rotation.
    m_Particles.resize(newCount, EmitterParticle());
    Vector3f velocity;
    Matrix3x3f rotation;
    CalcEmitterVelocityAndRotation(velocity, rotation, invDeltaTime);
    InitParticles(m_Particles, velocity, rotation, int(oldCount));
}

void ParticleEmitter::EmitResetEmitterPos(int count)
{
    // Nothing to emit leaves the emitter and its particles as they are.
    if (count <= 0)
        return;
    ResetEmitterPos();
    // With a factor of 0 the motion term vanishes whatever the two positions are.
    Emit(count, 0.0f);
}

void ParticleEmitter::EmitSingle(const EmitterScriptEmitArguments& arguments)
{
    if (m_Particles.size() >= size_t(kMaxNumParticles))
        return;
    // Goes through the script form so that angles and colours are converted in the same way as in
    // WriteParticles.
    EmitterScriptParticle s;
    s.position = arguments.position;
    s.velocity = arguments.velocity;
    s.size = arguments.size;
    s.rotation = arguments.rotation;
    s.angularVelocity = arguments.angularVelocity;
    s.energy = s.startEnergy = arguments.energy;
    std::copy(arguments.color, arguments.color + 4, s.color);
    m_Particles.push_back(ParticleFromScript(s));
    // Widens the bounds at once, as the animator rebuilds them only during an update.
    m_PrivateInfo.aabb.Encapsulate(arguments.position);
    UpdateManagerState(IsActive());
}

void ParticleEmitter::CalcEmitterVelocityAndRotation(Vector3f& velocity, Matrix3x3f& rotation, float invDeltaTime)
{
    Transform* transform = GetTransformOf(*this);
    if (m_UseWorldSpace && transform != nullptr)
    {
        m_EmitterPos = transform->GetPosition();
        QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        // The emitter's own motion is turned into units per second and scaled: 0.5 units in a step
        // of 0.02 is 25 per second, of which a scale of 0.05 passes on 1.25.
        velocity = rotation * localVelocity + worldVelocity +
                   (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * emitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        // Without world simulation the emitter's motion adds nothing, and worldVelocity is turned
        // into the Transform's space to match localVelocity.
        velocity = localVelocity + (transform != nullptr ? transform->InverseTransformDirection(worldVelocity) : worldVelocity);
    }
}

void ParticleEmitter::ResetEmitterPos()
{
    Transform* transform = m_UseWorldSpace ? GetTransformOf(*this) : nullptr;
    m_EmitterPos = m_PrevEmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void ParticleEmitter::InitParticleEnergy(EmitterParticle& p, RandomGenerator& generator, float deltaTime) const
{
    const float r = GetFloat(generator);
    p.startEnergy = ClampEnergy((1.0f - r) * maxEnergy + r * minEnergy);
    // The animator takes its step off in the same update, so the extra keeps even a particle with
    // startEnergy 0 alive through it when both steps are equal. With startEnergy 3 and a step of
    // 0.02, 3.021 becomes 3.001.
    p.energy = p.startEnergy + deltaTime + 0.001f;
}

void ParticleEmitter::InitParticleRotation(EmitterParticle& p, RandomGenerator& generator) const
{
    // Draws happen only for the settings in use, so switching one on or off shifts the numbers
    // that later particles get from this generator.
    if (rndRotation)
    {
        const float r = GetFloat(generator);
        p.rotation = float((1.0 - r) * 6.2831854820251465);
    }
    else
        p.rotation = 0.0f;
    float a = angularVelocity;
    if (rndAngularVelocity > 0.00001f)
    {
        const float r = GetFloat(generator);
        // Spreads evenly to both sides: r = 0.25 with a spread of 30 adds 22.5 - 7.5 = 15, so a
        // base of 90 becomes 105 degrees per second.
        a += (1.0f - r) * rndAngularVelocity + r * -rndAngularVelocity;
    }
    p.angularVelocity = a / 360.0f * 2.0f * kPi;
}

// ---------------------------------------------------------------- script particles

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value again must not reach the reset below, which would wipe out the motion
    // of a running emitter.
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActive());
    // The positions stand still while emission is off, so the way covered in the meantime must not
    // count as speed.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const PackedColor32& color, float rotation, float angularVelocityDegrees)
{
    if (m_Particles.size() >= size_t(kMaxNumParticles))
        return;
    EmitterParticle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = DegreesToRadians(rotation);
    p.angularVelocity = DegreesToRadians(angularVelocityDegrees);
    // The energy is stored as given, without the clamp that InitParticleEnergy applies.
    p.energy = p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateManagerState(IsActive());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(IsActive());
}

void ParticleEmitter::ReadParticles(EmitterScriptParticle* out, int first, int count) const
{
    // The sum is formed in 64 bits, so a large first plus count cannot overflow and pass the test.
    // A count of 0 right at the end is a valid range.
    if (first < 0 || count < 0 || (long long)first + count > (long long)m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const EmitterParticle& p = m_Particles[size_t(first + i)];
        EmitterScriptParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        // Scripts see degrees and colours from 0 to 1, the inverse of ParticleFromScript, so
        // particles can be read, changed and written back.
        s.rotation = RadiansToDegrees(p.rotation);
        s.angularVelocity = RadiansToDegrees(p.angularVelocity);
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        for (int c = 0; c < 4; ++c)
            s.color[c] = float(p.color[c]) / 255.0f;
    }
}

void ParticleEmitter::WriteParticles(const EmitterScriptParticle* in, int count)
{
    if (count > kMaxNumParticles)
    {
        ErrorString(Format("You are assigning more than %d particles", int(kMaxNumParticles)));
        count = kMaxNumParticles;
    }
    // A negative count acts like 0 and empties the emitter.
    count = std::max(count, 0);
    m_PrivateInfo.aabb.Init();
    m_Particles.resize(size_t(count));
    size_t written = 0;
    for (int i = 0; i < count; ++i)
    {
        const EmitterScriptParticle& s = in[i];
        m_PrivateInfo.aabb.Encapsulate(s.position);
        // Also skips NaN energies. The kept particles close up in their order: energies 1, 0 and 2
        // fill slots 0 and 1, and the last resize cuts the array to 2.
        if (!(s.energy > 0.0f))
            continue;
        m_Particles[written++] = ParticleFromScript(s);
    }
    m_Particles.resize(written);
}

// ---------------------------------------------------------------- registration and the frame-loop seam

void InstallLegacyParticleServices()
{
    // Starts from a copy of the installed services, so that setting one entry keeps the others.
    PlayerLoopParticleServices loop = GetPlayerLoopServices().particles;
    loop.updateAllLegacyEmitters = &ParticleEmitter::UpdateAllParticleSystems;
    SetPlayerLoopServices(loop);
    InstallMeshParticleEmitterServices();
}

void RegisterLegacyParticleClasses()
{
    SetClassRegistrationWithTransferSlots<ParticleEmitter>();
    SetClassRegistrationWithTransferSlots<EllipsoidParticleEmitter>();
    SetClassRegistrationWithTransferSlots<MeshParticleEmitter>();
    SetClassRegistrationWithTransferSlots<ParticleAnimator>();
    SetClassRegistrationWithTransferSlots<WorldParticleCollider>();
    SetClassRegistrationWithTransferSlots<ParticleRenderer>();
}
