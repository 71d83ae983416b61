// The particle animator: damping and forces, growth, killing in place, the colour keys,
// stopSimulation, the stored damping and the autodestruct decision.
#include <cmath>
#include <limits>
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Filters/Particles/LegacyParticleTestSupport.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

namespace ParticleAnimatorTestsLocal
{
namespace
{
EmitterParticle Particle(float x, float energy, const Vector3f& velocity = Vector3f(1, 2, 3))
{
    // Fields not set here are zero. Start energy equals energy, so a particle counts as new unless
    // a test changes one of them.
    EmitterParticle p = {};
    p.position = Vector3f(x, 0, 0);
    p.velocity = velocity;
    p.size = 2.0f;
    p.energy = energy;
    p.startEnergy = energy;
    return p;
}

class ParticleAnimatorTest : public LegacyParticleTest
{
protected:
    // The object has no emitter, so nothing but the test itself advances the particles and fills
    // in info.
    ParticleAnimator& MakeAnimator() { return *MakeObject({"ParticleAnimator"}).QueryComponent<ParticleAnimator>(); }
    // The framework builds a new fixture for each test, so this starts fresh there, but within one
    // test it carries over from update to update.
    PrivateParticleInfo info;
};
}  // namespace

TEST_F(ParticleAnimatorTest, DampingForcesAndGrowth)
{
    // The step is 0.25. With damping 0 the old velocity vanishes and the force adds -8 * 0.25 =
    // -2. Growth multiplies the size by (1 + sizeGrow) to the power of the step: 0 for -1, and
    // about 1.41 for 3, which takes size 2 to about 2.83.
    const struct { float damping, sizeGrow; Vector3f force; Vector3f velocity; float size; } cases[] = {
        {1.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3), 2.0f},
        {0.0f, 0.0f, Vector3f(0, -8, 0), Vector3f(0, -2, 0), 2.0f},   // zeroed, then force x dt
        {1.0f, -1.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3), 0.0f},    // growth factor 0^dt
        {1.0f, 3.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3), 2.0f * std::pow(4.0f, 0.25f)},
    };
    for (const auto& c : cases)
    {
        ParticleAnimator& animator = MakeAnimator();
        animator.damping = c.damping;
        animator.sizeGrow = c.sizeGrow;
        animator.force = c.force;
        ParticleArray particles{Particle(0, 5)};
        info.maxEmitterParticleSize = 0.5f;
        info.maxEnergy = 2.0f;
        animator.UpdateAnimator(particles, info, 0.25f);
        ASSERT_EQ(1u, particles.size());
        EXPECT_EQ(c.velocity, particles[0].velocity) << c.damping << " " << c.sizeGrow;
        EXPECT_FLOAT_EQ(c.size, particles[0].size) << c.sizeGrow;
        // The move uses the velocity after damping and force: in the second case y goes to -2 *
        // 0.25 = -0.5.
        EXPECT_EQ(c.velocity * 0.25f, particles[0].position);
        // The bounds are built anew in each update. info is shared by the cases, so the -0.5 of
        // the second case would otherwise still be the minimum in the third.
        EXPECT_EQ(MinMaxBounds(particles[0].position, particles[0].position).GetMin(), info.aabb.GetMin());
        // The largest size is worked out for the longest life: growth 3 over an energy of 2 gives
        // 4 * 4 * 0.5 = 8. Shrinking particles are largest at birth, so they keep the emitter's
        // 0.5.
        EXPECT_FLOAT_EQ(c.sizeGrow < 0.0f ? 0.5f : std::pow(1.0f + c.sizeGrow, 2.0f) * 0.5f, info.maxParticleSize);
    }
}

TEST_F(ParticleAnimatorTest, SpentParticlesAreReplacedByTheLastAndAnimatedInTheSamePass)
{
    ParticleAnimator& animator = MakeAnimator();
    // Particle 0 reaches exactly 0; the last takes its slot and moves in the same pass.
    ParticleArray particles{Particle(0, 0.25f), Particle(1, 5), Particle(2, 5)};
    animator.UpdateAnimator(particles, info, 0.25f);
    ASSERT_EQ(2u, particles.size());
    // Particle 2 started at x = 2 and moved by 1 * 0.25, so the slot is visited again after the
    // replacement. Removal this way changes the order of the array.
    EXPECT_EQ(2.25f, particles[0].position.x);
    EXPECT_EQ(1.25f, particles[1].position.x);
    // A NaN energy dies too.
    particles[1].energy = std::numeric_limits<float>::quiet_NaN();
    // Ordered comparisons with NaN are false, so a check for energy at or below 0 would keep this
    // particle forever. It has to be removed because its energy isn't above 0.
    animator.UpdateAnimator(particles, info, 0.25f);
    EXPECT_EQ(1u, particles.size());
}

TEST_F(ParticleAnimatorTest, ColoursRunThroughTheFiveKeys)
{
    ParticleAnimator& animator = MakeAnimator();
    for (int i = 0; i < ParticleAnimator::kColorKeys; ++i)
        animator.colorAnimation[i] = PackedColor32(UInt8(10 * i), UInt8(200 - 30 * i), 7, UInt8(50 * i));
    // Remaining life after the step: 1 (new), 0.5, and startEnergy 0 (a new particle's colour).
    EmitterParticle fresh = Particle(0, 1.25f);
    fresh.startEnergy = 1.0f;
    EmitterParticle half = Particle(0, 0.75f);
    half.startEnergy = 1.0f;
    EmitterParticle zeroStart = Particle(0, 1.0f);
    zeroStart.startEnergy = 0.0f;
    ParticleArray particles{fresh, half, zeroStart};
    // The step takes 0.25 from each energy first: 1.25 leaves 1 of 1, the first key, and 0.75
    // leaves 0.5, which falls exactly on the middle key, number 2. A start energy of 0 must not
    // end in a division by zero.
    animator.UpdateAnimator(particles, info, 0.25f);
    // The expected colour goes through the same blend at weight 255 instead of naming key 0, so
    // any rounding in the blend is part of the expectation.
    const PackedColor32 newColour = LerpColor32(animator.colorAnimation[1], animator.colorAnimation[0], 255);
    EXPECT_EQ(newColour, particles[0].color);
    EXPECT_EQ(animator.colorAnimation[2], particles[1].color);
    EXPECT_EQ(newColour, particles[2].color);
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesEnergiesAndBounds)
{
    ParticleAnimator& animator = MakeAnimator();
    animator.stopSimulation = true;
    ParticleArray particles{Particle(3, 5)};
    // A point away from the particle: had the bounds been rebuilt, their minimum would be the
    // particle's own x of 3 and not -7.
    info.aabb.Encapsulate(Vector3f(-7, 0, 0));
    animator.UpdateAnimator(particles, info, 0.25f);
    EXPECT_EQ(5.0f, particles[0].energy);
    EXPECT_EQ(3.0f, particles[0].position.x);
    EXPECT_EQ(Vector3f(-7, 0, 0), info.aabb.GetMin());
}

TEST_F(ParticleAnimatorTest, StoredDampingIsClampedAndAutodestructKeepsItsState)
{
    ParticleAnimator& source = MakeAnimator();
    // The field itself takes 1.5 unchanged; the limit of 1 shows only after the value has been
    // written and read back.
    source.damping = 1.5f;
    source.SetAutodestruct(true);
    const ByteArray bytes = WriteValue<false>(source, kSceneTransferCopyObject);
    ParticleAnimator& target = MakeAnimator();
    ReadValue<false>(target, bytes, kSceneTransferCopyObject);
    EXPECT_EQ(1.0f, target.damping);
    EXPECT_EQ(1, target.GetAutodestructState());
}

TEST_F(ParticleAnimatorTest, AutodestructWaitsForAnEmitterThatEmittedAndStopped)
{
    ParticleAnimator& animator = MakeAnimator();
    SetWorldPlaying(true);
    animator.SetAutodestruct(true);
    // With no particle seen yet, state 1, both conditions are needed: something was emitted and
    // the emitter has stopped.
    const struct { bool hadEverEmitted, isEmitting, expected; } cases[] = {
        {false, false, false}, {true, true, false}, {false, true, false}, {true, false, true}};
    for (const auto& c : cases)
    {
        info.hadEverEmitted = c.hadEverEmitted;
        info.isEmitting = c.isEmitting;
        EXPECT_EQ(c.expected, animator.WillAutodestructNow(info)) << c.hadEverEmitted << c.isEmitting;
    }
    // Once particles were seen it fires whenever the array is empty.
    ParticleArray particles{Particle(0, 5)};
    // Updating with a living particle moves the state from 1 to 2. From then on an emitter that is
    // still emitting no longer holds the answer back.
    animator.UpdateAnimator(particles, info, 0.25f);
    EXPECT_EQ(2, animator.GetAutodestructState());
    info.hadEverEmitted = info.isEmitting = true;
    EXPECT_TRUE(animator.WillAutodestructNow(info));
    SetWorldPlaying(false);
    // A world that isn't playing blocks the request even in state 2.
    EXPECT_FALSE(animator.WillAutodestructNow(info));
}

TEST_F(ParticleAnimatorTest, AnArmedAnimatorDestroysItsGameObjectOnceItsEmitterEmittedNothingAndStopped)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    ASSERT_NE(nullptr, calls);
    // Puts the global state back when the test body ends, also when it leaves early. The previous
    // manager returns to the context before the temporary one is destroyed, so the context never
    // points at a dead object.
    struct Restore
    {
        Object* previous;
        DelayedCallManager* calls;
        bool wasPlaying;
        ~Restore()
        {
            SetWorldPlaying(wasPlaying);
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager, previous);
            DestroySingleObject(calls);
        }
    } restore{ GetManagerFromContext(ManagerContext::kDelayedCallManager), calls, IsWorldPlaying() };
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    SetWorldPlaying(true);

    EllipsoidParticleEmitter& emitter = MakeEmitter({"ParticleAnimator"});
    // Without any emission no particle is ever seen, so the animator stays in state 1 and only the
    // emitted-and-stopped rule can fire.
    emitter.minEmission = emitter.maxEmission = 0.0f;
    emitter.GetGameObject().QueryComponent<ParticleAnimator>()->SetAutodestruct(true);
    // The id is taken now because the emitter reference is no longer valid once the delayed call
    // has destroyed the object.
    const int id = emitter.GetGameObject().GetInstanceID();
    // Never emitted, then emitting (nothing): no request; stopped: one request, due at once.
    const struct { bool emit; size_t requests; } steps[] = { {false, 0}, {true, 0}, {false, 1} };
    for (const auto& step : steps)
    {
        emitter.SetEmit(step.emit);
        // Updating the emitter also runs the animator on the same object, and the request is
        // queued from there. Emitting at a rate of zero still counts as having emitted, which is
        // why the third step fires and the first doesn't.
        emitter.UpdateParticleSystem(0.1f);
        EXPECT_EQ(step.requests, calls->GetCallCount()) << step.emit;
    }
    // The request only queues the destruction; the object goes away when the manager runs its
    // calls. The lookup by id then gives null, which TearDown also checks for.
    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}
}  // namespace ParticleAnimatorTestsLocal
