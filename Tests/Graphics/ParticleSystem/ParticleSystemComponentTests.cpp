/*
 * Checks the particle system component from outside: playback states, emission, bounds,
 * collisions, sub-emitters, culling, stored settings and the threaded update. A shared fixture
 * installs a time manager, builds small predictable systems and destroys them after the test.
 * Tests drive a system in one of three ways: a single step with a chosen dt, a lower-level
 * prepare, update and finish sequence, or the full frame loop of BeginUpdateAll and EndUpdateAll,
 * whose dt comes from the time manager's capture frame rate. The update list, the raycast
 * interface, the renderer wait function and the job scheduler are global, so a test that changes
 * one has to put it back before it ends.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace ParticleSystemComponentTestsLocal
{
class ParticleSystemComponentTest : public testing::Test
{
protected:
    // The time manager is made and registered before a test builds its first system, and TearDown
    // undoes this in reverse: systems first, then the context pointer, then the manager itself.
    void SetUp() override
    {
        m_TimeManager = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_TimeManager);
        SetWorldPlaying(true);
    }
    void TearDown() override
    {
        // Jobs still out may be working on the systems' particles, so they are waited for before
        // the game objects go.
        ParticleSystem::SyncJobs();
        // Destroys what is still listed in m_Objects. A test that destroys one of these objects
        // itself must take it out of the vector, or it would be destroyed a second time here.
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        SetWorldPlaying(false);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_TimeManager);
    }
    // A system with randomSeed 1, rate 10, lifetime 1 and no shape (the defaults otherwise).
    ParticleSystem& Make(bool activate = true)
    {
        // With activate false the game object stays inactive, which is how the playback test gets
        // a system that Play must leave alone. The object is recorded for TearDown, so callers
        // keep only a reference and never own the system.
        Vorna::GameObject& go = CreateGameObjectWithHideFlags("PS", activate, 0, {"Transform", "ParticleSystem"});
        m_Objects.push_back(&go);
        ParticleSystem& ps = *go.QueryComponentExactType<ParticleSystem>();
        // Two systems from Make start from the same seed. The culling tests build on this when
        // they compare a system with its twin particle by particle.
        ps.SetRandomSeed(1);
        ps.GetInitialModule().ResetSeed(ps.GetReadOnlyState());
        ps.GetEmissionModule().GetRate().SetScalar(10.0f);
        ps.GetEmissionModule().GetRate().Rebuild();
        ps.GetShapeModule().SetEnabled(false);
        return ps;
    }
    // One frame of dt through the step (no Transform sampling).
    static void Step(ParticleSystem& ps, float dt)
    {
        // Goes straight to the step, so the time manager's frame time plays no part. List upkeep
        // is separate: a system that has run empty under Step leaves the update list when the test
        // calls EndUpdateAll.
        ParticleSystem::Update(ps, ps.GetParticles(), dt, false, false, 0);
    }
    TimeManager* m_TimeManager = nullptr;
    std::vector<Vorna::GameObject*> m_Objects;
};

// Builds a white record of size 1 with everything else zeroed, velocity included. lifetime is the
// time left and startLifetime the whole span, so the age is their difference: (5, 5) is newborn,
// while (0.01, 1) is 0.99 s old and dies within a 0.02 s step.
ParticleSystemScriptParticle ScriptParticle(float lifetime, float startLifetime, const Vector3f& p = Vector3f(0, 0, 0))
{
    ParticleSystemScriptParticle r = {};
    r.position = p;
    r.size = 1.0f;
    r.lifetime = lifetime;
    r.startLifetime = startLifetime;
    r.color = PackedColor32(255, 255, 255, 255);
    return r;
}
}  // namespace ParticleSystemComponentTestsLocal

using namespace ParticleSystemComponentTestsLocal;

// The scaled time is cut into equal steps, as few as keep each at 0.03 s or less. For 0.07 two
// steps would be 0.035 each, too long, so three of about 0.0233 are taken. A frame of 0.05 at half
// speed is 0.025 and stays whole, as does exactly 0.03. A negative speed is raised to 0 before the
// call.
TEST(ParticleSystemStep, StepsAreAtMostThirtyMillisecondsScaledBySpeed)
{
    struct Case { float dt; float speed; float step; };
    const Case cases[] = {{0.07f, 1.0f, 0.07f / 3.0f}, {0.03f, 1.0f, 0.03f}, {0.05f, 0.5f, 0.025f}, {0.001f, 1.0f, 0.001f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.step, ParticleSystem::CalculateStepSize(c.dt * std::max(c.speed, 0.0f), false)) << c.dt;
}

// Four frames of 0.25 use up the delay of 1 exactly, since these values have no rounding error in
// binary, so neither time nor emission has started after the fourth. The fifth frame is the first
// with time to spend: 0.25 s at 10 a second is 2.5, which gives two whole particles.
TEST_F(ParticleSystemComponentTest, AStartDelayHoldsTheFirstFourQuarterSecondFrames)
{
    ParticleSystem& ps = Make();
    ps.SetStartDelay(1.0f);
    ps.Play(true);
    for (int frame = 1; frame <= 4; ++frame)
    {
        Step(ps, 0.25f);
        EXPECT_EQ(0.0f, ps.GetTime()) << frame;
        EXPECT_EQ(0u, ps.GetParticleCount()) << frame;
    }
    Step(ps, 0.25f);
    EXPECT_NEAR(0.25f, ps.GetTime(), 1e-5f);
    EXPECT_EQ(2u, ps.GetParticleCount());
}

TEST_F(ParticleSystemComponentTest, BurstsAreNotAgedAndTheCapHoldsEmission)
{
    ParticleSystem& ps = Make();
    EmissionModule& emission = ps.GetEmissionModule();
    // With the rate at zero, whatever appears in the first step comes from the burst alone.
    emission.GetRate().SetScalar(0.0f);
    emission.GetRate().Rebuild();
    emission.SetBurstCount(1);
    emission.SetBurst(0, 0.0f, 4);
    ps.Play(true);
    Step(ps, 0.02f);
    ASSERT_EQ(4u, ps.GetParticleCount());
    // f = 0: no ageing and, with a still emitter, no offset.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ps.GetParticles().startLifetime[i], ps.GetParticles().lifetime[i]);
        EXPECT_EQ(Vector3f(0, 0, 0), ps.GetParticles().position[i]);
    }
    // The second half starts again from an empty buffer. 1000 a second for 0.03 s asks for 30
    // particles, but the cap allows 10. The next step can add none either, because with a lifetime
    // of 1 s none of the ten has died to make room.
    ps.Clear(true);
    ps.GetInitialModule().SetMaxNumParticles(10);
    emission.SetBurstCount(0);
    emission.GetRate().SetScalar(1000.0f);
    emission.GetRate().Rebuild();
    ps.Play(true);
    Step(ps, 0.03f);
    EXPECT_EQ(10u, ps.GetParticleCount());
    Step(ps, 0.03f);
    EXPECT_EQ(10u, ps.GetParticleCount());
}

// Ending the cycle and leaving the update list are two separate events. Emission stops when time
// reaches the length, but the system has to stay listed until its last particle has died,
// otherwise the remaining particles would freeze.
TEST_F(ParticleSystemComponentTest, ANonLoopingSystemStopsAtTheEndOfItsCycleAndLeavesTheListWhenEmpty)
{
    ParticleSystem& ps = Make();
    ps.SetLoop(false);
    ps.GetReadOnlyState().lengthInSec = 0.1f;
    ps.SetStartLifetime(0.2f);
    ps.Play(true);
    Step(ps, 0.09f);
    EXPECT_FALSE(ps.GetState().stopEmitting);
    // 0.09 + 0.03 passes the cycle's end at 0.1, so time is held at 0.1 and does not wrap to 0.02
    // as it would in a loop.
    Step(ps, 0.03f);
    EXPECT_FLOAT_EQ(0.1f, ps.GetTime());
    EXPECT_TRUE(ps.GetState().stopped);
    EXPECT_TRUE(ps.GetState().stopEmitting);
    // The stopped flag alone does not end playback: IsPlaying is still true here. IsStopped is
    // expected at the end of the test, after the particles are gone and EndUpdateAll has dropped
    // the system.
    EXPECT_TRUE(ps.IsPlaying());
    // Setting the same value again on a system that is running out must not take it off the list.
    ps.SetLoop(false);
    EXPECT_GE(ps.GetUpdateListIndex(), 0);
    // A lifetime of 0.2 s is used up by about seven steps of 0.03 s. EndUpdateAll runs before each
    // of them to show that it keeps a system that still has particles; the call after the loop is
    // the one that removes it.
    while (ps.GetParticleCount() > 0)
    {
        ParticleSystem::EndUpdateAll();
        EXPECT_GE(ps.GetUpdateListIndex(), 0);
        Step(ps, 0.03f);
    }
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(-1, ps.GetUpdateListIndex());
    EXPECT_TRUE(ps.IsStopped());
}

TEST_F(ParticleSystemComponentTest, ExactBoundsGrowByTheSizeMargin)
{
    ParticleSystem& ps = Make();
    // Clearing the flag makes the bounds come from the particles themselves. With no particles the
    // box must collapse to zero rather than keep the inverted extremes a min/max search starts
    // with.
    ps.GetState().supportsProcedural = false;
    ParticleSystem::UpdateBounds(ps, ps.GetParticles(), ps.GetState());
    EXPECT_EQ(Vector3f(0, 0, 0), ps.GetState().minMaxAABB.m_Min);
    EXPECT_EQ(Vector3f(0, 0, 0), ps.GetState().minMaxAABB.m_Max);
    const Vector3f p(1, 2, 3);
    ps.GetParticles().AddParticle(ScriptParticle(1, 1, p));
    ParticleSystem::UpdateBounds(ps, ps.GetParticles(), ps.GetState());
    for (int axis = 0; axis < 3; ++axis)
    {
        // The margin for a particle of size 1 is 0.71 on both sides of each axis. For x = 1 the
        // box runs from 0.29 to 1.71, and for z = 3 from 2.29 to 3.71.
        EXPECT_FLOAT_EQ(p[axis] - 0.71f, ps.GetState().minMaxAABB.m_Min[axis]);
        EXPECT_FLOAT_EQ(p[axis] + 0.71f, ps.GetState().minMaxAABB.m_Max[axis]);
    }
}

// Walks through the playback calls one scenario at a time, each on a system of its own so that no
// state carries over. IsPlaying, IsPaused and IsStopped are checked together with the update list
// index, where -1 means not listed.
TEST_F(ParticleSystemComponentTest, PlaybackStates)
{
    // Play on an inactive game object changes nothing.
    ParticleSystem& inactive = Make(false);
    inactive.Play(true);
    EXPECT_TRUE(inactive.IsStopped());
    EXPECT_EQ(-1, inactive.GetUpdateListIndex());

    // Play twice restarts the cycle and keeps the particles.
    ParticleSystem& ps = Make();
    ps.Play(true);
    // 0.3 s at 10 a second gives about three particles, and none of them reaches its lifetime of 1
    // s, so the count may not change across the second Play.
    Step(ps, 0.3f);
    const size_t alive = ps.GetParticleCount();
    ASSERT_GT(alive, 0u);
    ps.Play(true);
    EXPECT_EQ(0.0f, ps.GetTime());
    EXPECT_EQ(alive, ps.GetParticleCount());

    // Pause then Play resumes without the start delay.
    ps.SetStartDelay(1.0f);
    // The delay is set while the system is already running. Play from pause keeps the time and
    // leaves delayT at 0, whereas Play on a running system, as above, sends the time back to 0.
    Step(ps, 0.1f);
    ps.Pause();
    EXPECT_TRUE(ps.IsPaused());
    EXPECT_EQ(-1, ps.GetUpdateListIndex());
    const float t = ps.GetTime();
    ps.Play(true);
    EXPECT_EQ(t, ps.GetTime());
    EXPECT_EQ(0.0f, ps.GetState().delayT);

    // Prewarm skips the start delay.
    ParticleSystem& warm = Make();
    // prewarm has to be set before Play, because Play does the prewarming: particles are expected
    // right after it, with no step in between.
    warm.GetReadOnlyState().prewarm = true;
    warm.SetStartDelay(2.0f);
    warm.Play(true);
    EXPECT_EQ(0.0f, warm.GetState().delayT);
    EXPECT_GT(warm.GetParticleCount(), 0u);

    // Simulate leaves the system paused, or stopped and empty when nothing can be alive.
    ParticleSystem& sim = Make();
    sim.Simulate(1.0f, true);
    EXPECT_TRUE(sim.IsPaused());
    EXPECT_GT(sim.GetParticleCount(), 0u);
    sim.SetLoop(false);
    // The cycle is 5 s and particles live 1 s, so without looping the last one is dead by 6 s. The
    // 11 s simulated here lie well past that, which is why the result is stopped and empty rather
    // than paused.
    sim.Simulate(5.0f + 5.0f + 1.0f, true);
    EXPECT_TRUE(sim.IsStopped());
    EXPECT_TRUE(sim.GetState().stopEmitting);
    EXPECT_EQ(0u, sim.GetParticleCount());

    // Emit: nothing for counts below 1; Emit(5) on a stopped system plays without emitting more.
    ParticleSystem& emit = Make();
    emit.Stop();
    emit.Clear(true);
    ASSERT_TRUE(emit.IsStopped());
    emit.Emit(0);
    emit.Emit(-3);
    EXPECT_EQ(0u, emit.GetParticleCount());
    EXPECT_TRUE(emit.IsStopped());
    emit.SetStartLifetime(0.1f);
    // Five steps of 0.03 s make 0.15 s, longer than the 0.1 s lifetime, so all five particles die.
    // At a rate of 10 the same time could have produced another one; stopEmitting keeps that from
    // happening and lets the system leave the list.
    emit.Emit(5);
    EXPECT_EQ(5u, emit.GetParticleCount());
    EXPECT_TRUE(emit.IsPlaying());
    EXPECT_TRUE(emit.GetState().stopEmitting);
    for (int frame = 0; frame < 5; ++frame)
        Step(emit, 0.03f);
    EXPECT_EQ(0u, emit.GetParticleCount());
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(-1, emit.GetUpdateListIndex());

    // EmitParticle caps the lifetime; SetParticles drops negative lifetimes.
    ParticleSystem& records = Make();
    records.EmitParticle(ScriptParticle(2.0f, 1.0f));
    ASSERT_EQ(1u, records.GetParticleCount());
    EXPECT_EQ(1.0f, records.GetParticles().lifetime[0]);
    ParticleSystemScriptParticle set[3] = {ScriptParticle(1, 1), ScriptParticle(-1, 1), ScriptParticle(0.5f, 1)};
    // SetParticles replaces the buffer: the particle emitted above is gone, and of the three
    // records the one with lifetime -1 is dropped, leaving two. Reading back returns the number of
    // records written, 2, and not the room offered, 4.
    records.SetParticles(set, 3);
    EXPECT_EQ(2u, records.GetParticleCount());
    ParticleSystemScriptParticle out[4];
    EXPECT_EQ(2, records.GetParticles(out, 4));

    // startSize keeps a system procedural, startSpeed does not.
    ParticleSystem& procedural = Make();
    ASSERT_TRUE(procedural.IsProcedural());
    procedural.SetStartSize(2.0f);
    EXPECT_TRUE(procedural.IsProcedural());
    procedural.SetStartSpeed(2.0f);
    EXPECT_FALSE(procedural.IsProcedural());
}

// The call has to return at all, which is part of the check: 1e9 s walked in steps of 0.03 s would
// take over 30 billion steps. Infinity, NaN and a negative time must also leave a finite clock
// behind. The limit of 51 is loose, since 10 a second with a lifetime of 1 s keeps only about 10
// alive.
TEST_F(ParticleSystemComponentTest, SimulateTakesHugeAndNonFiniteTimes)
{
    const float times[] = {1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1e9f};
    for (float t : times)
    {
        ParticleSystem& ps = Make();
        ps.Simulate(t, true);
        EXPECT_TRUE(ps.IsPaused() || ps.IsStopped()) << t;
        EXPECT_TRUE(std::isfinite(ps.GetTime())) << t;
        EXPECT_LE(ps.GetParticleCount(), 50u + 1u) << t;
    }
}

// A culled procedural system leaves the update list and is not stepped. When its renderer becomes
// visible again it has to make up the missed time at once, and the outcome must match a twin that
// really walked through those seconds.
TEST_F(ParticleSystemComponentTest, ARevealedCulledSystemMatchesAnUncutTwin)
{
    ParticleSystem& culled = Make();
    ParticleSystem& twin = Make();
    // Without the procedural flag the twin has to be advanced in steps, which makes it an
    // independent reference. Left procedural, both systems could share the same mistake.
    twin.GetState().supportsProcedural = false;
    ASSERT_TRUE(culled.IsProcedural());
    culled.Play(true);
    twin.Play(true);
    culled.RendererBecameInvisible();
    ASSERT_TRUE(culled.GetState().culled);
    EXPECT_EQ(-1, culled.GetUpdateListIndex());
    // A capture rate of 1 makes each Update advance the game clock by a whole second, so three of
    // them put 3 s between hiding and showing. The twin is simulated for the same 3 s.
    m_TimeManager->SetCaptureFramerate(1);
    for (int frame = 0; frame < 3; ++frame)
        m_TimeManager->Update();
    culled.RendererBecameVisible();
    twin.Simulate(3.0f, true);
    // Particle order differs (removal moves the last particle); a particle within 0.001 of its
    // death may be on either side of it.
    auto lifetimes = [](const ParticleSystem& ps) {
        std::vector<float> out;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            if (ps.GetParticles().lifetime[i] >= 0.001f)
                out.push_back(ps.GetParticles().lifetime[i]);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<float> expected = lifetimes(twin);
    const std::vector<float> revealed = lifetimes(culled);
    // The sizes must agree before the loop indexes both vectors. The check for more than five
    // keeps two nearly empty results from passing as a match; about ten particles should be alive.
    ASSERT_EQ(expected.size(), revealed.size());
    ASSERT_GT(revealed.size(), 5u);
    for (size_t i = 0; i < revealed.size(); ++i)
        EXPECT_NEAR(expected[i], revealed[i], 0.001f) << i;
}

TEST_F(ParticleSystemComponentTest, ARevealedSystemWithAVelocityOverLifetimeMovesItsParticlesInClosedForm)
{
    ParticleSystem& culled = Make();
    ParticleSystem& twin = Make();
    for (ParticleSystem* ps : { &culled, &twin })
    {
        VelocityModule& velocity = ps->GetVelocityModule();
        velocity.SetEnabled(true);
        for (int axis = 0; axis < 3; ++axis)
        {
            velocity.GetCurve(axis).SetScalar(axis == 1 ? 2.0f : 0.0f);
            velocity.GetCurve(axis).Rebuild();
        }
    }
    // The flag is a stored result, and the velocity module was changed directly through its
    // accessor, so it is worked out again here. A constant velocity still counts as procedural,
    // which the assertion below confirms.
    culled.GetState().supportsProcedural = culled.CheckSupportsProcedural();
    twin.GetState().supportsProcedural = false;
    ASSERT_TRUE(culled.IsProcedural());
    culled.Play(true);
    twin.Play(true);
    culled.RendererBecameInvisible();
    m_TimeManager->SetCaptureFramerate(1);
    for (int frame = 0; frame < 3; ++frame)
        m_TimeManager->Update();
    culled.RendererBecameVisible();
    twin.Simulate(3.0f, true);
    // Each particle rose 2 units a second of its age, in both.
    auto heights = [](const ParticleSystem& ps) {
        std::vector<std::pair<float, float>> out;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            if (ps.GetParticles().lifetime[i] >= 0.001f)
                out.emplace_back(ps.GetParticles().lifetime[i], ps.GetParticles().position[i].y);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::pair<float, float>> expected = heights(twin);
    const std::vector<std::pair<float, float>> revealed = heights(culled);
    ASSERT_EQ(expected.size(), revealed.size());
    ASSERT_GT(revealed.size(), 5u);
    for (size_t i = 0; i < revealed.size(); ++i)
    {
        EXPECT_NEAR(expected[i].second, revealed[i].second, 0.002f) << i;
        // Checks against the formula as well as the twin. The start lifetime is 1, so the age is 1
        // minus the time left: a particle with 0.25 s to go is 0.75 s old and must be at height
        // 1.5.
        EXPECT_NEAR(2.0f * (1.0f - revealed[i].first), revealed[i].second, 0.002f) << i;
    }
}

// Removing a system from the update list moves another into its slot and changes that system's
// index. Here the second goes from slot 1 to slot 0. A time of 0.1 afterwards shows that it was
// updated exactly once in that frame, neither skipped by the move nor visited twice.
TEST_F(ParticleSystemComponentTest, ADeactivatedSystemLeavesTheListAndTheMovedOneIsUpdated)
{
    m_TimeManager->SetCaptureFramerate(10);
    m_TimeManager->Update();
    ASSERT_NEAR(0.1f, m_TimeManager->GetDeltaTime(), 1e-6f);
    ParticleSystem& first = Make();
    ParticleSystem& second = Make();
    first.Play(true);
    second.Play(true);
    ASSERT_EQ(0, first.GetUpdateListIndex());
    first.GetGameObject().Deactivate();
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(-1, first.GetUpdateListIndex());
    EXPECT_EQ(0, second.GetUpdateListIndex());
    EXPECT_NEAR(0.1f, second.GetTime(), 1e-5f);
}

TEST_F(ParticleSystemComponentTest, WorkersGiveTheSameParticlesAsTheMainThread)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    // Builds 200 systems with seeds 1 to 200, runs ten frames and appends the z position and
    // lifetime of each particle to out. Systems are read in creation order, so two runs can be
    // compared element by element whatever order the workers finished in.
    auto run = [this](std::vector<float>& out) {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 200; ++i)
        {
            ParticleSystem& ps = Make();
            ps.SetRandomSeed(UInt32(i + 1));
            ps.Simulate(0.0f, true);
            // Simulate does not leave a system playing, so Play has to follow it for the frame
            // loop to update the system.
            ps.Play(true);
            systems.push_back(&ps);
        }
        for (int frame = 0; frame < 10; ++frame)
        {
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
        }
        for (ParticleSystem* ps : systems)
            for (size_t i = 0; i < ps->GetParticleCount(); ++i)
            {
                out.push_back(ps->GetParticles().position[i].z);
                out.push_back(ps->GetParticles().lifetime[i]);
            }
        // The systems are destroyed at the end of the run so that the next one starts with an
        // empty update list. Clearing the vector keeps TearDown from destroying them again.
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        m_Objects.clear();
    };
    std::vector<float> inlineRun;
    // Without a scheduler the updates run on the main thread, and that run is the reference. The
    // later runs differ from it in nothing but the worker count.
    ASSERT_EQ(nullptr, GetJobScheduler());
    run(inlineRun);
    ASSERT_FALSE(inlineRun.empty());
    for (int workers : { 1, 8 })
    {
        std::vector<float> workerRun;
        CreateJobScheduler(workers);
        ASSERT_EQ(workers, GetJobScheduler()->GetWorkerCount());
        run(workerRun);
        DestroyJobScheduler();
        ASSERT_EQ(inlineRun.size(), workerRun.size()) << workers;
        // Compares bits, not values within a tolerance: results may not depend on the number of
        // threads even in the last digit. memcmp reads the reference's length from both buffers,
        // so the size assertion above has to come first.
        EXPECT_EQ(0, memcmp(inlineRun.data(), workerRun.data(), inlineRun.size() * sizeof(float))) << workers;
    }
}

TEST_F(ParticleSystemComponentTest, RaycastBudgetsAreSharedAndLowQualityCollidesEveryFifthFrame)
{
    const size_t counts[] = {10, 50, 200};
    std::vector<ParticleSystem*> systems;
    for (size_t n : counts)
    {
        ParticleSystem& ps = Make();
        ps.GetCollisionModule().SetEnabled(true);
        ps.GetCollisionModule().SetType(CollisionModule::kWorldCollision);
        ps.GetCollisionModule().SetQuality(1);
        for (size_t i = 0; i < n; ++i)
            ps.GetParticles().AddParticle(ScriptParticle(1, 1));
        systems.push_back(&ps);
    }
    // The budget of 100 goes round the systems, none getting more rays than it has particles. The
    // first takes 10 and leaves 90, the second takes 50 and leaves 40, and the third, which could
    // use 200, gets the remaining 40.
    ParticleSystem::AssignRaycastBudgets(100);
    EXPECT_EQ(10, systems[0]->GetRayBudget());
    EXPECT_EQ(50, systems[1]->GetRayBudget());
    EXPECT_EQ(40, systems[2]->GetRayBudget());

    systems[1]->Pause();
    systems[2]->Pause();
    systems[0]->GetCollisionModule().SetQuality(2);
    // Each call counts as one frame. With 10 particles and 100 rays on offer there is no shortage,
    // so a grant of 0 means it is not the system's turn. The grants fall on calls 5 and 10 of the
    // loop.
    std::vector<int> granted;
    for (int frame = 1; frame <= 11; ++frame)
    {
        ParticleSystem::AssignRaycastBudgets(100);
        granted.push_back(systems[0]->GetRayBudget());
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0}), granted);
}

TEST_F(ParticleSystemComponentTest, SubEmitterReferences)
{
    ParticleSystem& a = Make();
    ParticleSystem& b = Make();
    // A SubModule without sub-emitters gets no room for deferred events.
    a.GetSubModule().SetEnabled(true);
    // Deferring is switched on before PrepareUpdate, which sizes the queue. With no sub-emitter
    // set the size is 0, and a push must be refused rather than grow the queue.
    a.GetState().deferSubEmits = true;
    ParticleSystem::PrepareUpdate(a, 0.1f, false);
    EXPECT_EQ(0u, a.GetDeferredSubEmitCapacity());
    EXPECT_FALSE(a.PushDeferredSubEmit(SubEmitterEmitCommand()));

    // A cycle (a in b's SubModule and b in a's) counts once.
    a.SetStartLifetime(2.0f);
    b.SetStartLifetime(3.0f);
    a.GetSubModule().SetSubEmitter(SubModule::kSubEmitterDeath, 0, PPtr<ParticleSystem>(&b));
    b.GetSubModule().SetEnabled(true);
    b.GetSubModule().SetSubEmitter(SubModule::kSubEmitterBirth, 0, PPtr<ParticleSystem>(&a));
    // The walk starts from the 1 s passed in and adds b's 3 s. From b it reaches a again, which
    // must not count: adding a's 2 s would give 6, and following the cycle without a check would
    // never end.
    EXPECT_FLOAT_EQ(1.0f + 3.0f, a.GetMaxSubEmitterLifetime(1.0f));

    // Caching marks the sub-emitter, which Play then ignores; the queue is limited to 1024.
    b.GetState().deferSubEmits = true;
    ParticleSystem::PrepareUpdate(b, 10.0f, false);
    EXPECT_TRUE(a.GetState().isSubEmitter);
    EXPECT_TRUE(a.GetState().stopEmitting);
    ASSERT_EQ(1u, b.GetSubEmitterData(SubModule::kSubEmitterBirth).size());
    EXPECT_EQ(&a, b.GetSubEmitterData(SubModule::kSubEmitterBirth)[0].system);
    EXPECT_EQ(1024u, b.GetDeferredSubEmitCapacity());
    // All 1024 places can be used, and the next push returns false and leaves the size as it was.
    // Worker updates rely on this fixed limit, since the queue may not grow under them.
    // FinishUpdate then empties it.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(b.PushDeferredSubEmit(SubEmitterEmitCommand()));
    EXPECT_FALSE(b.PushDeferredSubEmit(SubEmitterEmitCommand()));
    EXPECT_EQ(1024u, b.GetState().deferredSubEmits.size());
    ParticleSystem::FinishUpdate(b);
    EXPECT_EQ(0u, b.GetState().deferredSubEmits.size());
}

// CalculatePrewarmWindow finds where to start simulating and how much fractional emission has
// built up by then, without walking there. The test repeats the slow walk in fixed steps and
// compares both results.
TEST_F(ParticleSystemComponentTest, ThePrewarmWindowMatchesThePlainWalkForOrdinaryTimes)
{
    struct Case { float t; bool prewarm; };
    const Case cases[] = {{0.0f, true}, {0.5f, false}, {1.0f, true}, {3.0f, false}, {7.3f, false}, {12.7f, true}};
    for (const Case& c : cases)
    {
        ParticleSystem& ps = Make();
        ps.GetReadOnlyState().prewarm = c.prewarm;
        ps.SetStartLifetime(4.5f);
        ps.GetEmissionModule().GetRate().SetScalar(7.3f);
        ps.GetEmissionModule().GetRate().Rebuild();
        float duration = 0.0f;
        ASSERT_TRUE(ps.CalculatePrewarmWindow(c.t, duration));
        // The walk as written: lengthInSec added until the start is not negative, then fixed steps.
        const float length = 5.0f, fixed = 0.02f, life = 4.5f;
        // Cuts off the part of t that does not fill a fixed step, so that the walk covers a whole
        // number of steps apart from rounding.
        const float r = std::fmod(c.t, fixed);
        float start = c.t - life - r;
        if (!c.prewarm)
            start = std::max(start, 0.0f);
        float sign = 1.0f, span = start;
        // For t = 0 with prewarm the start is -4.5 and the span 4.5; adding the 5 s length once
        // moves the start to 0.5. Without prewarm a negative start was raised to 0 above, so t = 3
        // gives an empty span and no walk at all.
        if (start < 0.0f)
        {
            sign = -1.0f;
            span = -start;
            while (start < 0.0f)
                start += length;
        }
        ParticleSystemEmissionState scratch;
        size_t rateCount = 0, total = 0;
        // The small offset stops rounding in the cursor from adding one step too many. Both ends
        // are wrapped by the length because a walk can cross the end of a cycle: t = 7.3 starts
        // near 2.8 and runs to about 5.6.
        for (float cursor = start; cursor + 0.0001f < start + span; cursor += fixed)
            EmissionModule::Emit(scratch, rateCount, total, ps.GetEmissionModule(), Vector3f(0, 0, 0),
                                 std::fmod(cursor, length), std::fmod(cursor + fixed, length), fixed, length);
        // A start before zero takes the complement of the fraction. For t = 0 with prewarm, 4.5 s
        // at 7.3 a second is 32.85 particles, so the walk leaves about 0.85 and about 0.1501 is
        // expected.
        const float expected = 0.0001f + (sign > 0 ? scratch.m_ToEmitAccumulator : 1.0f - scratch.m_ToEmitAccumulator);
        EXPECT_NEAR(expected, ps.GetState().emissionState.m_ToEmitAccumulator, 1e-4f) << c.t;
        EXPECT_NEAR(std::fmod(start, length), ps.GetTime(), 1e-5f) << c.t;
    }
}

TEST_F(ParticleSystemComponentTest, ALoopingSystemKeepsRateTimesLifetimeParticlesThroughTheFrameLoop)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    ParticleSystem& ps = Make();
    ps.SetEmissionRate(20.0f);
    ps.SetStartLifetime(2.0f);
    ps.Play(true);
    // At 30 frames a second the first lifetime of 2 s is over after 60 frames, and the check
    // begins ten frames later. 20 a second for 2 s is 40 particles. The 300 frames make 10 s, so
    // the count is also watched where the 5 s cycle wraps around.
    for (int frame = 1; frame <= 300; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        // After the first lifetime the count stays at rate × lifetime, give or take one.
        if (frame > 70)
        {
            ASSERT_GE(ps.GetParticleCount(), 39u) << frame;
            ASSERT_LE(ps.GetParticleCount(), 41u) << frame;
        }
    }
    EXPECT_GE(ps.GetUpdateListIndex(), 0);
}

// Shows the same renderer update twice while a particle update is pending: without a wait function
// it reads last frame's bounds, with SyncJobs installed it reads this frame's. No scheduler exists
// here, so the pending work runs when something waits for it and the outcome does not depend on
// timing.
TEST_F(ParticleSystemComponentTest, TheRendererUpdateWaitsForTheParticleJobsAndSeesTheirBounds)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    ParticleSystem& ps = Make();
    ps.GetState().supportsProcedural = false;  // exact bounds, which follow the particles
    ps.Play(true);
    ParticleSystemRenderer* renderer = ps.GetRenderer();
    ASSERT_NE(nullptr, renderer);
    // Ten frames are a third of a second, well below the 1 s lifetime. No particle dies in the
    // frame that follows, so the furthest one keeps moving and the bounds can only grow in z.
    for (int frame = 0; frame < 10; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    // The oldest particles move on at the start speed: each frame's bounds reach further.
    const Vector3f before = renderer->GetLocalAABB().GetMax();
    ASSERT_GT(before.z, 0.0f);
    ParticleSystem::BeginUpdateAll();
    // Nothing to wait for: the renderers are updated while the frame's particle update is out,
    // and see last frame's bounds.
    SetRendererUpdateWaitFunction(nullptr);
    UpdateAllRenderers();
    EXPECT_EQ(before, renderer->GetLocalAABB().GetMax());
    // The player's wait: the renderer update finishes the particle jobs first.
    SetRendererUpdateWaitFunction(&ParticleSystem::SyncJobs);
    UpdateAllRenderers();
    // The wait function is global, so it is removed again before later tests update renderers.
    SetRendererUpdateWaitFunction(nullptr);
    EXPECT_GT(renderer->GetLocalAABB().GetMax().z, before.z);
    const Vector3f after = renderer->GetLocalAABB().GetMax();
    ParticleSystem::EndUpdateAll();
    // SyncJobs has already finished this frame. EndUpdateAll must notice that and not apply the
    // update again, which would push the bounds out further.
    EXPECT_EQ(after, renderer->GetLocalAABB().GetMax()) << "the frame was finished once";
}

namespace ParticleSystemComponentTestsLocal
{
// count parents that die in the first step, their death sub-emitter's bursts and rate.
void MakeDyingParents(ParticleSystem& parent, ParticleSystem& child, int count, UInt16 burst, float rate)
{
    parent.GetEmissionModule().SetEnabled(false);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().SetSubEmitter(SubModule::kSubEmitterDeath, 0, PPtr<ParticleSystem>(&child));
    child.GetEmissionModule().GetRate().SetScalar(rate);
    child.GetEmissionModule().GetRate().Rebuild();
    child.GetEmissionModule().SetBurstCount(burst > 0 ? 1 : 0);
    child.GetEmissionModule().SetBurst(0, 0.0f, burst);
    parent.Play(false);
    std::vector<ParticleSystemScriptParticle> records;
    for (int i = 0; i < count; ++i)
        records.push_back(ScriptParticle(0.01f, 1.0f, Vector3f(float(i), 0, 0)));
    parent.SetParticles(records.data(), count);
}
}  // namespace ParticleSystemComponentTestsLocal

TEST_F(ParticleSystemComponentTest, DeathSubEmittersSpawnTheirBurstsPerDyingParent)
{
    const struct { bool deferred; UInt16 burst; float rate; size_t expected; } cases[] = {
        { false, 10, 0.0f, 30 }, { true, 10, 0.0f, 30 },
        // The death window is 0.0001 s: a rate below 10000 a second gives nothing.
        { false, 0, 9000.0f, 0 }, { true, 0, 9000.0f, 0 },
    };
    for (const auto& c : cases)
    {
        ParticleSystem& parent = Make();
        ParticleSystem& child = Make();
        MakeDyingParents(parent, child, 3, c.burst, c.rate);
        if (c.deferred)
        {
            // A job update queues the events; the finishing step plays them out into the live buffer.
            parent.GetState().deferSubEmits = true;
            ParticleSystem::PrepareUpdate(parent, 0.02f, false);
            ParticleSystem::Update(parent, parent.GetParticles(), 0.02f, false, false, 0);
            // A death whose window yields no particle must not take up a place in the queue: three
            // events with the burst, none with the rate alone.
            EXPECT_EQ(c.expected > 0 ? 3u : 0u, parent.GetState().deferredSubEmits.size());
            ParticleSystem::FinishUpdate(parent);
            EXPECT_EQ(c.expected, child.GetParticleCount()) << c.burst;
        }
        else
        {
            // On the main thread the particles go straight into the sub-emitter's staging buffer.
            ParticleSystem::UpdateImmediate(parent, 0.02f, false, false);
            EXPECT_EQ(c.expected, child.GetStagingParticles().array_size()) << c.burst;
        }
        EXPECT_EQ(0u, parent.GetParticleCount());
        // The new particles start where their parents died.
        if (c.expected > 0)
        {
            const ParticleSystemParticles& born = c.deferred ? child.GetParticles() : child.GetStagingParticles();
            MinMaxBounds box;
            // Boxes in the newborn particles. With parents at x = 0, 1 and 2 the box must reach
            // from about 0 to about 2; children all spawned at one parent or at the child system's
            // origin would fail at one end.
            for (size_t i = 0; i < born.array_size(); ++i)
                box.Encapsulate(born.position[i]);
            EXPECT_NEAR(0.0f, box.GetMin().x, 0.1f);
            EXPECT_NEAR(2.0f, box.GetMax().x, 0.1f);
        }
    }
}

TEST_F(ParticleSystemComponentTest, ABirthSubEmitterWaitsForItsDelayAndAFullQueueDropsSilently)
{
    ParticleSystem& parent = Make();
    ParticleSystem& child = Make();
    parent.GetEmissionModule().SetEnabled(false);
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().SetSubEmitter(SubModule::kSubEmitterBirth, 0, PPtr<ParticleSystem>(&child));
    child.SetStartDelay(0.5f);
    child.GetEmissionModule().GetRate().SetScalar(10.0f);
    child.GetEmissionModule().GetRate().Rebuild();
    parent.Play(false);
    // The parent lives 5 s, longer than the 2 s of updates in this test, so its death never mixes
    // with the birth emission.
    ParticleSystemScriptParticle record = ScriptParticle(5.0f, 5.0f);
    parent.SetParticles(&record, 1);
    // Two updates of 0.25 s use up the sub-emitter's delay of 0.5 s and may emit nothing. The next
    // two give 0.5 s at 10 a second, which is five particles, or four if rounding leaves the last
    // one just short.
    for (int frame = 0; frame < 2; ++frame)
        ParticleSystem::UpdateImmediate(parent, 0.25f, false, false);
    EXPECT_EQ(0u, child.GetStagingParticles().array_size());
    for (int frame = 0; frame < 2; ++frame)
        ParticleSystem::UpdateImmediate(parent, 0.25f, false, false);
    // Half a second past the delay at 10 a second.
    EXPECT_GE(child.GetStagingParticles().array_size(), 4u);
    EXPECT_LE(child.GetStagingParticles().array_size(), 5u);

    // Deferred with no room left: the events of the update are dropped, nothing breaks.
    parent.GetState().deferSubEmits = true;
    ParticleSystem::PrepareUpdate(parent, 1.0f, false);
    // Fills the queue until a push is refused. The loop ends because PrepareUpdate has fixed the
    // capacity. The update that follows then finds no room, and the size must stay what it was.
    while (parent.PushDeferredSubEmit(SubEmitterEmitCommand()))
        ;
    const size_t full = parent.GetState().deferredSubEmits.size();
    ParticleSystem::Update(parent, parent.GetParticles(), 1.0f, false, false, 0);
    EXPECT_EQ(full, parent.GetState().deferredSubEmits.size());
    ParticleSystem::FinishUpdate(parent);
    EXPECT_EQ(0u, parent.GetState().deferredSubEmits.size());
}

namespace ParticleSystemComponentTestsLocal
{
// Records the segments of every batch and hits none.
class RecordingRaycast : public IRaycast
{
public:
    // Keeps the index each segment carries, in the order given, so a test can tell which particles
    // were cast in which call. It adds no hits and returns 0, so particles pass through
    // unhindered.
    size_t Intersect(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>&, UInt32,
                     bool) override
    {
        std::vector<int> batch;
        for (const RaycastSegment& s : segments)
            batch.push_back(s.index);
        batches.push_back(batch);
        return 0;
    }
    std::vector<std::vector<int> > batches;
};

// Installs a raycast interface for the length of a scope without owning it. Declare it after the
// raycast object: locals are destroyed in reverse order, so the global pointer is cleared before
// the object goes. It resets to null and not to the previous interface, so scopes must not be
// nested.
struct ScopedRaycast
{
    explicit ScopedRaycast(IRaycast* raycast) { SetRaycastInterface(raycast); }
    ~ScopedRaycast() { SetRaycastInterface(nullptr); }
};
}  // namespace ParticleSystemComponentTestsLocal

namespace ParticleSystemComponentTestsLocal
{
// Counts the batches cast, and those cast while the frame says the physics scene is stepping.
class SceneStepRaycast : public IRaycast
{
public:
    // Can be called from several workers at once, hence the atomic counters. A cast made while
    // sceneStepping is set counts as an overlap, and that count must stay 0.
    size_t Intersect(const dynamic_array<RaycastSegment>&, dynamic_array<RaycastSegmentHit>&, UInt32, bool) override
    {
        if (sceneStepping.load())
            overlaps.fetch_add(1);
        casts.fetch_add(1);
        return 0;
    }
    std::atomic<bool> sceneStepping{ false };
    std::atomic<int> casts{ 0 };
    std::atomic<int> overlaps{ 0 };
};
}  // namespace ParticleSystemComponentTestsLocal

// Rays may not be cast while physics moves its scene, so world collisions have to be complete when
// BeginUpdateAll returns. The flag raised between the two frame calls stands in for the physics
// step and catches any cast that comes late.
TEST_F(ParticleSystemComponentTest, WorldCollisionsAreCastBeforeTheFrameGoesOnToThePhysicsStep)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    SceneStepRaycast raycast;
    ScopedRaycast installed(&raycast);
    // 0: no job scheduler, every update on the main thread.
    for (int workers : { 0, 1, 8 })
    {
        if (workers > 0)
            CreateJobScheduler(workers);
        for (int i = 0; i < 8; ++i)
        {
            ParticleSystem& ps = Make();
            // Every second system collides, which makes four of the eight; the others check that
            // plain systems cast nothing. The particles live 100 s, so they last through all 20
            // frames and each collision step has rays to cast.
            if (i % 2 == 0)
            {
                ps.GetCollisionModule().SetEnabled(true);
                ps.GetCollisionModule().SetType(CollisionModule::kWorldCollision);
                std::vector<ParticleSystemScriptParticle> falling(50, ScriptParticle(100.0f, 100.0f));
                for (ParticleSystemScriptParticle& p : falling)
                    p.velocity = Vector3f(0, -1, 0);
                ps.SetParticles(falling.data(), int(falling.size()));
            }
            ps.Play(true);
        }
        // Read after the setup, because the counter runs on across the worker counts. Each frame
        // must add 4 systems times 2 steps, 8 casts, and EndUpdateAll must add none.
        int before = raycast.casts.load();
        for (int frame = 0; frame < 20; ++frame)
        {
            ParticleSystem::BeginUpdateAll();
            // What the player runs between the two calls may step the physics scene.
            raycast.sceneStepping = true;
            // Every colliding system cast its rays inside BeginUpdateAll (two steps of 1/60 s each).
            const int cast = raycast.casts.load();
            EXPECT_EQ(before + 4 * 2, cast) << workers << " workers, frame " << frame;
            raycast.sceneStepping = false;
            ParticleSystem::EndUpdateAll();
            EXPECT_EQ(cast, raycast.casts.load()) << workers << " workers, frame " << frame;
            before = raycast.casts.load();
        }
        EXPECT_EQ(0, raycast.overlaps.load());
        // The jobs are waited for before the systems are destroyed, and the scheduler goes last.
        ParticleSystem::SyncJobs();
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        m_Objects.clear();
        if (workers > 0)
            DestroyJobScheduler();
    }
}

TEST_F(ParticleSystemComponentTest, PlaneCollisionsBounceDampenAndKill)
{
    Vorna::GameObject& floor = CreateGameObjectWithHideFlags("Floor", true, 0, {"Transform"});
    m_Objects.push_back(&floor);
    Vorna::GameObject& wall = CreateGameObjectWithHideFlags("Wall", true, 0, {"Transform"});
    m_Objects.push_back(&wall);
    wall.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
    const struct
    {
        float bounce, dampen, energyLoss, killSpeed;
        Vector3f velocity;
        bool alive;
        Vector3f leaving;
    } cases[] = {
        // Head-on with bounce 1: out at the same speed.
        { 1.0f, 0.0f, 0.0f, 0.0f, Vector3f(0, -2, 0), true, Vector3f(0, 2, 0) },
        // bounce 0: the normal part is gone, the particle slides.
        { 0.0f, 0.0f, 0.0f, 0.0f, Vector3f(1, -2, 0), true, Vector3f(1, 0, 0) },
        // dampen 0.5 halves the reflected speed.
        { 1.0f, 0.5f, 0.0f, 0.0f, Vector3f(0, -2, 0), true, Vector3f(0, 1, 0) },
        // Energy loss 1 takes the whole start lifetime at the first hit.
        { 1.0f, 0.0f, 1.0f, 0.0f, Vector3f(0, -2, 0), false, Vector3f() },
        // Leaving at 1.5 below minKillSpeed 2.
        { 1.0f, 0.0f, 0.0f, 2.0f, Vector3f(0, -1.5f, 0), false, Vector3f() },
    };
    for (const auto& c : cases)
    {
        ParticleSystem& ps = Make();
        CollisionModule& collision = ps.GetCollisionModule();
        collision.SetEnabled(true);
        collision.SetType(CollisionModule::kPlaneCollision);
        // Slot 0 empty (skipped); the floor in slot 1 comes before the wall in slot 2.
        collision.SetPlane(1, PPtr<Transform>(floor.QueryComponent<Transform>()));
        collision.SetPlane(2, PPtr<Transform>(wall.QueryComponent<Transform>()));
        // The arguments are in a different order from the case table: dampen comes before bounce.
        collision.SetResponse(c.dampen, c.bounce, c.energyLoss, c.killSpeed);
        // collision.Update is called directly, with no movement before it, so the record is placed
        // where the particle ends its step. At -2 a second over 0.1 s it came from y = 0.15 to
        // -0.05 and so crossed the plane at 0.
        ParticleSystemScriptParticle record = ScriptParticle(0.5f, 1.0f, Vector3f(0, -0.05f, 0));
        record.velocity = c.velocity;
        ps.SetParticles(&record, 1);
        // Collects the plane Transforms for this update. The empty slot 0 is left out, so two
        // planes are expected from three slots.
        ParticleSystem::PrepareUpdate(ps, 0.1f, false);
        ASSERT_EQ(2u, ps.GetState().collisionPlanes.size());
        collision.Update(ps.GetReadOnlyState(), ps.GetState(), ps.GetParticles(), 0, 0.1f, ps);
        // In the energy loss case a loss of 1 takes the full start lifetime of 1 s, more than the
        // 0.5 s the particle has left, so it dies at the first hit.
        ASSERT_EQ(c.alive ? 1u : 0u, ps.GetParticleCount()) << c.bounce << " " << c.energyLoss;
        if (!c.alive)
            continue;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(c.leaving[a], ps.GetParticles().velocity[0][a], 1e-5f) << c.bounce << " axis " << a;
        EXPECT_GT(ps.GetParticles().position[0].y, 0.0f);
        ParticleSystem::FinishUpdate(ps);
    }
    // A destroyed plane Transform is left out.
    ParticleSystem& ps = Make();
    ps.GetCollisionModule().SetEnabled(true);
    ps.GetCollisionModule().SetPlane(0, PPtr<Transform>(wall.QueryComponent<Transform>()));
    DestroyObjectImmediate(&wall);
    // The wall is already destroyed, so TearDown must not see it. The search compares pointers and
    // does not touch the object.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &wall));
    ParticleSystem::PrepareUpdate(ps, 0.1f, false);
    EXPECT_EQ(0u, ps.GetState().collisionPlanes.size());
}

// With 250 particles and 100 rays a frame the system casts for one window of particles after
// another: 0 to 99, 100 to 199, then 200 to 249. The third window stops at the end of the buffer
// and does not wrap within the frame, so the fourth starts again at 0.
TEST_F(ParticleSystemComponentTest, CachedWorldCollisionRaycastsSuccessiveWindowsOfTheBudget)
{
    ParticleSystem& ps = Make();
    CollisionModule& collision = ps.GetCollisionModule();
    collision.SetEnabled(true);
    collision.SetType(CollisionModule::kWorldCollision);
    collision.SetQuality(1);
    std::vector<ParticleSystemScriptParticle> records(250, ScriptParticle(5.0f, 5.0f));
    for (size_t i = 0; i < records.size(); ++i)
        records[i].velocity = Vector3f(0, -1, 0);
    ps.SetParticles(records.data(), int(records.size()));
    // No raycast interface: nothing is cast and nothing collides.
    ps.GetState().rayBudget = 100;
    collision.Update(ps.GetReadOnlyState(), ps.GetState(), ps.GetParticles(), 0, 0.02f, ps);
    EXPECT_EQ(250u, ps.GetParticleCount());

    RecordingRaycast raycast;
    ScopedRaycast installed(&raycast);
    // Puts the window back to the first particle, whatever the call without an interface left
    // behind.
    ps.GetState().nextRaycastIndex = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        // Collision uses up the budget, so it is granted anew each frame, as AssignRaycastBudgets
        // would do in the frame loop.
        ps.GetState().rayBudget = 100;
        collision.Update(ps.GetReadOnlyState(), ps.GetState(), ps.GetParticles(), 0, 0.02f, ps);
    }
    ASSERT_EQ(4u, raycast.batches.size());
    const size_t firsts[4] = { 0, 100, 200, 0 };
    const size_t sizes[4] = { 100, 100, 50, 100 };
    for (int f = 0; f < 4; ++f)
    {
        ASSERT_EQ(sizes[f], raycast.batches[f].size()) << f;
        EXPECT_EQ(int(firsts[f]), raycast.batches[f].front()) << f;
        EXPECT_EQ(int(firsts[f] + sizes[f] - 1), raycast.batches[f].back()) << f;
    }
    // The rays cast come off the budget.
    EXPECT_EQ(0, ps.GetState().rayBudget);
}

namespace ParticleSystemComponentTestsLocal
{
// A floor at y = 0: segments that cross it hit it with normal +y.
class FloorRaycast : public IRaycast
{
public:
    // Only a segment that starts above 0 and ends at or below it hits, so the divisor for u is
    // always greater than zero. From y = 0.1 to -0.1 gives u = 0.5, the midpoint. The hit carries
    // the segment's position in this batch, i, and not the particle index stored in the segment.
    size_t Intersect(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits, UInt32,
                     bool) override
    {
        size_t n = 0;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const RaycastSegment& s = segments[i];
            if (!(s.from.y > 0.0f && s.to.y <= 0.0f))
                continue;
            const float u = s.from.y / (s.from.y - s.to.y);
            hits.push_back(RaycastSegmentHit{ SInt32(i), s.from + (s.to - s.from) * u, Vector3f(0, 1, 0) });
            ++n;
        }
        return n;
    }
};
}  // namespace ParticleSystemComponentTestsLocal

TEST_F(ParticleSystemComponentTest, WorldCollisionBouncesOffTheHitPlane)
{
    FloorRaycast floor;
    ScopedRaycast installed(&floor);
    // Runs in world and in local space. The Transform sits at the origin, so both must give the
    // same numbers, and a mistake in converting between the spaces shows up as a difference.
    for (bool localSpace : { false, true })
    {
        ParticleSystem& ps = Make();
        ps.GetReadOnlyState().moveWithTransform = localSpace;
        ps.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
        CollisionModule& collision = ps.GetCollisionModule();
        collision.SetEnabled(true);
        collision.SetType(CollisionModule::kWorldCollision);
        // At (1, -2, 0) for 0.1 s the particle came from (-0.1, 0.1, 0) and crossed the floor
        // halfway. The bounce turns its velocity to (1, 2, 0), and the 0.05 s left of the step
        // carry it back up to y = 0.1.
        ParticleSystemScriptParticle record = ScriptParticle(5.0f, 5.0f, Vector3f(0, -0.1f, 0));
        record.velocity = Vector3f(1, -2, 0);
        ps.SetParticles(&record, 1);
        ParticleSystem::PrepareUpdate(ps, 0.1f, false);
        collision.Update(ps.GetReadOnlyState(), ps.GetState(), ps.GetParticles(), 0, 0.1f, ps);
        ASSERT_EQ(1u, ps.GetParticleCount());
        // Reflected with bounce 1: up at the same speed, back above the floor.
        EXPECT_NEAR(1.0f, ps.GetParticles().velocity[0].x, 1e-5f) << localSpace;
        EXPECT_NEAR(2.0f, ps.GetParticles().velocity[0].y, 1e-5f) << localSpace;
        EXPECT_NEAR(0.1f, ps.GetParticles().position[0].y, 1e-4f) << localSpace;
        ParticleSystem::FinishUpdate(ps);
    }
}

namespace ParticleSystemComponentTestsLocal
{
// Stored systems with absurd settings: each is read back as the player reads it, plays its
// first frame through the scheduled update, and ends it; the read names the damage once.
TEST_F(ParticleSystemComponentTest, AbsurdStoredSettingsEndTheFirstFrameAndAreReportedOnce)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    struct Case
    {
        const char* what;
        float speed;
        int cap;
        float rate;
        bool prewarm;
        const char* reported;
        float scriptSpeed;  // set after the read, as a script would (not clamped); 0 = none
    };
    // The rows with no reported text are settings that must pass in silence: a cap of exactly
    // kMaxParticleCount, and a speed that a script sets after the read. The frame still has to end
    // in those rows.
    const Case cases[] = {
        {"speed 1e30", 1e30f, 1000, 10.0f, false, "speed", 0.0f},
        {"huge cap, huge rate", 1.0f, 1000000000, 1e9f, false, "maxNumParticles", 0.0f},
        {"prewarm, high rate", 1.0f, 100000000, 1e7f, true, "maxNumParticles", 0.0f},
        {"prewarm, high rate, cap within the hold", 1.0f, ParticleSystem::kMaxParticleCount, 1e7f, true, nullptr, 0.0f},
        {"cap 2^31-1", 1.0f, 2147483647, 1e6f, false, "maxNumParticles", 0.0f},
        {"infinite rate", 1.0f, 1000, std::numeric_limits<float>::infinity(), false, "rate", 0.0f},
        {"script speed 1e30", 1.0f, 1000, 1e5f, false, nullptr, 1e30f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem& stored = Make();
        stored.GetGameObject().SetName("Sparks");
        stored.SetPlaybackSpeed(c.speed);
        stored.GetInitialModule().SetMaxNumParticles(c.cap);
        stored.GetEmissionModule().GetRate().SetScalar(c.rate);
        stored.GetReadOnlyState().prewarm = c.prewarm;
        // The damaged settings travel through the serialized form into a second, fresh system,
        // because it is the read that checks and reports them.
        const ByteArray data = WriteValue<false>(stored);

        LogCapture log;
        ParticleSystem& ps = Make();
        // The report contains the game object's name, so the target is named before the read.
        ps.GetGameObject().SetName("Sparks");
        ReadValue<false>(ps, data);
        if (c.scriptSpeed != 0.0f)
            ps.SetPlaybackSpeed(c.scriptSpeed);
        ps.Play(true);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        EXPECT_LE(ps.GetParticleCount(), size_t(ParticleSystem::kMaxParticleCount));
        if (c.reported != nullptr)
        {
            // Exactly one line is expected although the system has also played a frame since the
            // read, so the update must not repeat the report.
            EXPECT_EQ(1, log.CountLines("Particle System Sparks has a damaged")) << log.Text();
            EXPECT_TRUE(log.Contains(c.reported)) << log.Text();
        }
        else
            EXPECT_EQ(0, log.CountLines("has a damaged")) << log.Text();
        EXPECT_FALSE(log.Contains("out of memory")) << log.Text();
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        m_Objects.clear();
    }
}
}  // namespace ParticleSystemComponentTestsLocal

namespace ParticleSystemComponentTestsLocal
{
// A script that edits and then destroys a shape's mesh while the frame's updates are pending
// (as LateUpdate would): the updates finish on the mesh they started with before its vertices
// change or go. Without workers the updates run when the frame waits for them, which makes the
// order visible; with workers the same holds (and the thread sanitizer sees no race).
TEST_F(ParticleSystemComponentTest, EditingOrDestroyingTheShapeMeshWaitsForTheUpdateJobs)
{
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    // The x coordinate tells the meshes apart: 5 before the edit, 7 after it. Particles spawn on
    // vertices and have no speed, so x keeps the exact vertex value and can be compared with ==.
    const Vector3f first[3] = {Vector3f(5, 0, 0), Vector3f(5, 1, 0), Vector3f(5, 0, 1)};
    const Vector3f edited[6] = {Vector3f(7, 0, 0), Vector3f(7, 1, 0), Vector3f(7, 0, 1),
                                Vector3f(7, 2, 0), Vector3f(7, 0, 2), Vector3f(7, 2, 2)};
    const UInt32 indices[6] = {0, 1, 2, 3, 4, 5};
    for (int workers : {0, 4})
    {
        SCOPED_TRACE(workers);
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        mesh->SetVertices(first, 3);
        mesh->SetIndices(indices, 3, 0, kTopologyTriangles);
        if (workers > 0)
            CreateJobScheduler(workers);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 16; ++i)
        {
            ParticleSystem& ps = Make();
            // 3000 a second at 30 frames a second is about 100 particles per system and frame, far
            // below the cap set next. Each frame thus leaves many particles as evidence of the
            // mesh it used.
            ps.GetEmissionModule().GetRate().SetScalar(3000.0f);
            ps.GetEmissionModule().GetRate().Rebuild();
            ps.GetInitialModule().SetMaxNumParticles(100000);
            ps.GetInitialModule().GetSpeedCurve().SetScalar(0.0f);
            ps.GetInitialModule().GetSpeedCurve().Rebuild();
            ShapeModule& shape = ps.GetShapeModule();
            shape.SetEnabled(true);
            shape.SetType(kShapeMesh);
            shape.SetPlacementMode(kPlacementVertex);
            shape.SetMesh(PPtr<Mesh>(mesh));
            shape.CheckConsistency();
            shape.AwakeFromLoad(&ps, ps.GetReadOnlyState());
            ps.Play(true);
            systems.push_back(&ps);
        }
        // Counts particles of all systems at exactly this x. Their lifetime of 1 s outlasts the
        // six frames, so earlier particles stay in the count.
        auto countAt = [&](float x) {
            size_t n = 0;
            for (ParticleSystem* ps : systems)
                for (size_t i = 0; i < ps->GetParticleCount(); ++i)
                    n += ps->GetParticles().position[i].x == x ? 1 : 0;
            return n;
        };
        for (int frame = 0; frame < 6; ++frame)
        {
            ParticleSystem::BeginUpdateAll();
            if (frame == 2)
            {
                // The edit falls between the two frame calls, while the updates are pending. They
                // must finish on the old vertices first: after this frame no particle may be at 7,
                // and after the next one some must be.
                mesh->SetVertices(edited, 6);
                mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
            }
            if (frame == 4)
            {
                // Destroying the mesh has to wait for the pending updates in the same way, or they
                // would read freed vertices. Frame 5 then runs with no mesh at all. The mesh is
                // not in m_Objects, so this is also its cleanup for each pass.
                DestroySingleObject(mesh);
                mesh = nullptr;
            }
            ParticleSystem::EndUpdateAll();
            if (frame == 2)
            {
                EXPECT_GT(countAt(5.0f), 0u);
                EXPECT_EQ(0u, countAt(7.0f)) << "this frame's emission ran on the mesh before the edit";
            }
            if (frame == 3)
            {
                EXPECT_GT(countAt(7.0f), 0u);
            }
        }
        if (workers > 0)
            DestroyJobScheduler();
        // Each shape must have dropped its cached pointer when the mesh was destroyed; one left
        // behind would be used by the next update.
        for (ParticleSystem* ps : systems)
            EXPECT_EQ(nullptr, ps->GetShapeModule().GetCachedMesh());
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        m_Objects.clear();
    }
}
}  // namespace ParticleSystemComponentTestsLocal
