// VornaEngine.ParticleSystem reached from C#: the particle list both ways (counts, the caller's
// records, the lifetime rules), the paused state after a simulation, emits that do nothing, and
// every call waiting for the frame's particle update jobs before it reads.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// Runs the C# ParticleSystemCalls methods on systems built in code and compares the text they
// return with the native state. The fixture swaps its own time manager into the manager context
// and marks the world as playing. TearDown puts back what SetUp saved. A test usually gets a
// system from Make, passes its wrapper to a call, then reads the same system directly, so both
// sides of the binding are checked.
class ParticleSystemBindingsTest : public BindingCallTest
{
protected:
    ParticleSystemBindingsTest() : BindingCallTest("ParticleSystemCalls") {}
    void SetUp() override
    {
        BindingCallTest::SetUp();
        // Both old values are read before anything is replaced, because TearDown can only restore
        // what was saved here.
        m_PreviousTime = GetManagerFromContext(ManagerContext::kTimeManager);
        m_WasPlaying = IsWorldPlaying();
        m_Time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetWorldPlaying(true);
    }
    void TearDown() override
    {
        // Syncing comes first so that no particle update job is still in flight while the rest is
        // torn down.
        ParticleSystem::SyncJobs();
        BindingCallTest::TearDown();
        SetWorldPlaying(m_WasPlaying);
        // The slot gets its previous pointer back before m_Time is destroyed, so the context never
        // holds a destroyed manager.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
    }
    // A system of rate 10, lifetime 1, without a shape, holding count particles.
    ParticleSystem& Make(int count = 0)
    {
        Vorna::GameObject& go = CreateGameObjectWithHideFlags("PS", true, 0, { "Transform", "ParticleSystem" });
        // The object is made without the world's own helper, so its id is added to the world's
        // list by hand.
        world.objects.push_back(go.GetInstanceID());
        ParticleSystem& ps = *go.QueryComponentExactType<ParticleSystem>();
        ps.SetRandomSeed(1);
        // The module takes its seed from the system's state, so this has to follow SetRandomSeed.
        ps.GetInitialModule().ResetSeed(ps.GetReadOnlyState());
        ps.GetEmissionModule().GetRate().SetScalar(10.0f);
        ps.GetEmissionModule().GetRate().Rebuild();
        ps.GetShapeModule().SetEnabled(false);
        std::vector<ParticleSystemScriptParticle> records(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            records[size_t(i)] = ParticleSystemScriptParticle{};
            // The size doubles as the record's identity: particle 0 has size 1 and particle 24 has
            // size 25, the text that Sizes(1, 25) builds.
            records[size_t(i)].size = float(i + 1);
            records[size_t(i)].lifetime = records[size_t(i)].startLifetime = 2.0f;
        }
        // With count 0 the vector is empty and data() may be null; the count of 0 says that there
        // is nothing to read.
        ps.SetParticles(records.data(), count);
        return ps;
    }
    MonoObject* Text(const char* text) { return reinterpret_cast<MonoObject*>(CreateScriptingString(text)); }
    std::string GetParticles(ParticleSystem& ps, int length)
    {
        // An argument array holds object references as they are and value types by address, so the
        // wrapper goes in directly and the int as a pointer.
        void* arguments[] = { Wrap(&ps), &length };
        return Call("GetParticles", arguments);
    }
    std::string SetParticles(ParticleSystem& ps, const std::vector<float>& lifetimes, int size)
    {
        // The array's length comes from lifetimes while size travels separately, which lets a case
        // pass a size that disagrees with the length.
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), lifetimes.size());
        for (size_t i = 0; i < lifetimes.size(); ++i)
            GetScriptingArrayData<float>(array)[i] = lifetimes[i];
        void* arguments[] = { Wrap(&ps), array, &size };
        return Call("SetParticles", arguments);
    }

    TimeManager* m_Time = nullptr;

private:
    Object* m_PreviousTime = nullptr;
    bool m_WasPlaying = false;
};

// Each number gets a leading space, so Sizes(1, 3) is " 1 2 3" and can follow the colon of an
// answer directly.
std::string Sizes(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += " " + std::to_string(i);
    return text;
}
}  // namespace

TEST_F(ParticleSystemBindingsTest, GetParticlesFillsAtMostTheArrayAndLeavesTheRestAlone)
{
    ParticleSystem& ps = Make(25);
    EXPECT_EQ(GetParticles(ps, 10), "10:" + Sizes(1, 10));
    std::string rest;
    // An array of 40 has 15 entries beyond the 25 particles. Each must still read 77, so a write
    // past the returned count would show up here.
    for (int i = 25; i < 40; ++i)
        rest += " 77";
    EXPECT_EQ(GetParticles(ps, 40), "25:" + Sizes(1, 25) + rest);
    EXPECT_EQ(GetParticles(ps, 0), "0:");
}

TEST_F(ParticleSystemBindingsTest, SetParticlesTakesTheSizeOrTheWholeArrayAndAppliesTheLifetimeRules)
{
    // In answer, the number before the colon is the count that was taken and the rest is the
    // caller's array after the call. Size 2 over four lifetimes therefore gives "2:" followed by
    // all four values.
    struct Case { std::vector<float> lifetimes; int size; const char* answer; };
    const Case cases[] = {
        { { 1, 2, 1, 2 }, -1, "4: 1 2 1 2" },     // negative size: the whole array
        { { 1, 2, 1, 2 }, 9, "4: 1 2 1 2" },      // above the length: the whole array
        { { 1, 2, 1, 2 }, 2, "2: 1 2 1 2" },
        { { 1, -1, 2 }, -1, "2: 1 -1 2" },        // a negative lifetime is removed
        { { 5, 1 }, -1, "2: 3 1" },               // above the start lifetime: 3 in the caller's array too
    };
    for (const Case& c : cases)
    {
        ParticleSystem& ps = Make();
        EXPECT_EQ(SetParticles(ps, c.lifetimes, c.size), c.answer) << c.size;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            EXPECT_LE(ps.GetParticles().lifetime[i], 3.0f);
    }
    // The system starts with five particles, so an answer of 0 shows that they were removed.
    ParticleSystem& full = Make(5);
    EXPECT_EQ(Call1("SetNoParticles", Wrap(&full)), "0");
}

TEST_F(ParticleSystemBindingsTest, ASimulatedSystemIsPausedAndEmitsOfNothingChangeNothing)
{
    ParticleSystem& ps = Make();
    float t = 0.5f;
    bool restart = true;
    void* arguments[] = { Wrap(&ps), &t, &restart };
    const std::string simulated = Call("Simulate", arguments);
    // The count at the end is compared with the native one instead of a fixed number. Rate 10 over
    // 0.5 seconds suggests about five particles, but the test asks only for more than none.
    EXPECT_EQ(simulated, "False False True " + std::to_string(ps.GetParticleCount()));
    EXPECT_GT(ps.GetParticleCount(), 0u);
    EXPECT_FALSE(ps.IsPlaying());

    // Stopped and cleared, it stops playing; then three particles are put back.
    ParticleSystem& stopped = Make();
    stopped.Stop();
    stopped.Clear(true);
    ParticleSystemScriptParticle records[3] = {};
    for (ParticleSystemScriptParticle& r : records)
        r.lifetime = r.startLifetime = r.size = 1.0f;
    stopped.SetParticles(records, 3);
    ASSERT_TRUE(stopped.IsStopped());
    // The 3 at the end is the number of records put back above: the call has neither added a
    // particle nor removed one.
    EXPECT_EQ(Call1("EmitNone", Wrap(&stopped)), "False True False 3");

    // The value 0 leaves the count at 3 and the value 2 raises it to 4, so the unchanged count is
    // not just a stopped system refusing every emit.
    float zero = 0.0f, two = 2.0f;
    void* emitZero[] = { Wrap(&stopped), &zero };
    EXPECT_EQ(Call("EmitRecord", emitZero), "3");
    void* emitTwo[] = { Wrap(&stopped), &two };
    EXPECT_EQ(Call("EmitRecord", emitTwo), "4");
}

TEST_F(ParticleSystemBindingsTest, SettingsRoundTrip)
{
    ParticleSystem& ps = Make();
    // 4000000000 is above the largest signed 32-bit int, 2147483647, so it reads back intact only
    // if it stays unsigned all the way.
    EXPECT_EQ(Call1("Settings", Wrap(&ps)), "2.5 0.5019608 4000000000 False");
    EXPECT_FLOAT_EQ(ps.GetStartSpeed(), 2.5f);
}

// Each call runs after the frame's update jobs finished: the frame's time step is in what it reads
// and no job is left in flight.
TEST_F(ParticleSystemBindingsTest, EveryCallWaitsForTheFramesUpdateJobs)
{
    // A capture framerate of 10 fixes the step at 0.1 seconds whatever the real clock does, so the
    // expected times can be written as 0.1 * frames.
    m_Time->SetCaptureFramerate(10);
    m_Time->Update();
    ParticleSystem& ps = Make();
    ps.Play(true);
    const char* const reads[] = { "time", "particleCount", "GetParticles", "isPlaying", "emissionRate" };
    int frames = 0;
    for (const char* what : reads)
    {
        // The call below runs between BeginUpdateAll and EndUpdateAll, the span in which the
        // frame's jobs may still be running. The frames add up over the loop: the first read
        // expects a time of 0.1, the fifth 0.5.
        ParticleSystem::BeginUpdateAll();
        ++frames;
        void* arguments[] = { Wrap(&ps), Text(what) };
        const std::string answer = Call("Read", arguments);
        // After the call the system is finished: its time holds every frame's step.
        EXPECT_NEAR(ps.GetTime(), 0.1f * float(frames), 1e-4f) << what;
        if (std::string(what) == "time")
        {
            EXPECT_NEAR(std::stof(answer), 0.1f * float(frames), 1e-4f);
        }
        if (std::string(what) == "particleCount" || std::string(what) == "GetParticles")
        {
            EXPECT_EQ(answer, std::to_string(ps.GetParticleCount())) << what;
        }
        ParticleSystem::EndUpdateAll();
    }
}
