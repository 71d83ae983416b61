// Start values, seeds and the gravity pass of the initial module.
#include <gtest/gtest.h>
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

namespace InitialModuleTestsLocal
{
Vector3f TestGravity() { return Vector3f(0, -10, 0); }

// Gravity comes from a process-wide function pointer. The destructor clears it, so a test that
// returns early on a failed assertion still leaves no gravity behind for later tests.
struct GravityInstalled
{
    GravityInstalled() { SetParticleSystemGravityFunction(&TestGravity); }
    ~GravityInstalled() { SetParticleSystemGravityFunction(nullptr); }
};
}

using namespace InitialModuleTestsLocal;

TEST(InitialModule, SystemsWithoutASeedTakeTheNextGlobalSeeds)
{
    EXPECT_EQ(0x1338u, GetFirstGlobalRandomSeed(0));
    EXPECT_EQ(0x1339u, GetFirstGlobalRandomSeed(1));
    ParticleSystemReadOnlyState roState;
    InitialModule a, b;
    a.ResetSeed(roState);
    b.ResetSeed(roState);
    // The two modules are compared with each other and not with a fixed number, because any
    // earlier reset without a seed moves the shared counter on and shifts both values.
    EXPECT_EQ(a.GetRandom().GetWord(0) + 1, b.GetRandom().GetWord(0));
}

TEST(InitialModule, AFixedSeedRepeatsItsStartValuesAfterARestart)
{
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 7;
    ParticleSystemState state;
    InitialModule m;
    MinMaxCurve& size = m.GetSizeCurve();
    // In this mode the first key of each curve supplies a bound, so the sizes lie between 0.5 and
    // 2.0.
    size.SetMinMaxState(kMMCTwoConstants);
    const KeyframeFloat minKey(0, 0.5f), maxKey(0, 2.0f);
    size.minCurve.SetKeys(&minKey, 1);
    size.maxCurve.SetKeys(&maxKey, 1);
    m.GetColor().minMaxState = kMMGRandomBetweenTwoColors;
    m.GetColor().minColor = PackedColor32(0, 0, 0, 0);
    m.CheckConsistency();

    ParticleSystemParticles first, second;
    m.ResetSeed(roState);
    EmitInitialParticles(m, roState, state, first, 20);
    // Resetting again rewinds the generator. Without it the second batch would go on from draw 41
    // and match nothing in the first.
    m.ResetSeed(roState);
    EmitInitialParticles(m, roState, state, second, 20);
    // Guards the comparison above it: twenty equal sizes would also repeat perfectly, without any
    // random draw being used.
    bool sizesDiffer = false;
    for (size_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(first.size[i], second.size[i]);
        EXPECT_EQ(first.color[i], second.color[i]);
        EXPECT_EQ(first.randomSeed[i], second.randomSeed[i]);
        EXPECT_GE(first.size[i], 0.5f);
        EXPECT_LE(first.size[i], 2.0f);
        sizesDiffer = sizesDiffer || first.size[i] != first.size[0];
    }
    EXPECT_TRUE(sizesDiffer);

    // Particle 0 draws the first two values of Rand(7): one for its values, one for its seed.
    Rand r(7);
    // A single word drives both size and colour. The size takes it as a float, so u = 0.5 gives
    // 0.25 + 1.0 = 1.25, while the colour blend takes bits 15 to 22. An extra draw between them
    // would shift every later particle.
    const UInt32 w = r.Get();
    const float u = Rand::GetFloatFromInt(w);
    EXPECT_FLOAT_EQ(0.5f * (1 - u) + u * 2.0f, first.size[0]);
    EXPECT_EQ(LerpColor32(PackedColor32(0, 0, 0, 0), PackedColor32(255, 255, 255, 255), (w >> 15) & 0xFF), first.color[0]);
    EXPECT_EQ(r.Get(), first.randomSeed[0]);
}

TEST(InitialModule, StartPlacesParticlesOnTheEmissionMatrixWithTheirLifetime)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    InitialModule m;
    m.GetLifeTimeCurve().SetScalar(0.0f);
    m.CheckConsistency();
    // A stored lifetime of 0 loads as 0.05.
    EXPECT_EQ(0.05f, m.GetLifeTimeCurve().GetScalar());
    m.GetRotationCurve().SetScalar(0.25f);
    m.GetRotationCurve().Rebuild();
    ParticleSystemParticles ps;
    // The optional channels are switched on before emission, so that the new particles get start
    // values in them for the loop to read.
    ps.SetUsesAxisOfRotation();
    ps.SetUsesRotationalSpeed();
    ps.SetUsesEmitAccumulator(1);
    Matrix4x4f emission;
    emission.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0.70710678f, 0, 0.70710678f));  // +z turns to +x
    EmitInitialParticles(m, roState, state, ps, 3, emission);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Vector3f(1, 2, 3), ps.position[i]);
        // The start velocity of 1 along +z follows the matrix to +x. It needs a tolerance because
        // the quaternion is rounded, whereas the position is the plain translation and compares
        // exactly.
        EXPECT_NEAR(1.0f, ps.velocity[i].x, 1e-6f);
        EXPECT_NEAR(0.0f, ps.velocity[i].z, 1e-6f);
        EXPECT_EQ(0.05f, ps.lifetime[i]);
        EXPECT_EQ(0.05f, ps.startLifetime[i]);
        EXPECT_EQ(0.25f, ps.rotation[i]);
        EXPECT_EQ(1.0f, ps.size[i]);
        EXPECT_EQ(0.0f, ps.rotationalSpeed[i]);
        // The axis stays +z although the matrix would turn it to +x.
        EXPECT_EQ(Vector3f(0, 0, 1), ps.axisOfRotation[i]);
        EXPECT_EQ(0.0f, ps.emitAccumulator[0][i]);
        EXPECT_EQ(PackedColor32(255, 255, 255, 255), ps.color[i]);
    }
    // A stored negative size or particle cap is raised to 0.
    m.GetSizeCurve().SetScalar(-3.0f);
    m.SetMaxNumParticles(-1);
    m.CheckConsistency();
    EXPECT_EQ(0.0f, m.GetSizeCurve().GetScalar());
    EXPECT_EQ(0, m.GetMaxNumParticles());
}

TEST(InitialModule, GravityIsScaledTurnedIntoLocalSpaceAndTheStepChannelsCleared)
{
    GravityInstalled gravity;
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    state.localToWorld.SetTR(Vector3f(5, 0, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f));  // 90° about z
    state.worldToLocal.SetTRInverse(Vector3f(5, 0, 0), Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    InitialModule m;
    m.SetGravityModifier(0.5f);
    const Vector3f local = m.GetGravity(roState, state);
    // World gravity (0, -10, 0) times 0.5 is (0, -5, 0), and the inverse quarter turn makes it
    // (-5, 0, 0). The translation of 5 must not enter, since gravity is a direction; applied as to
    // a point, it would give y = 5.
    EXPECT_NEAR(-5.0f, local.x, 1e-5f);
    EXPECT_NEAR(0.0f, local.y, 1e-5f);
    // From here on the simulation is in world space, so the scaled gravity is returned unturned,
    // also for the update below.
    roState.moveWithTransform = false;
    EXPECT_EQ(Vector3f(0, -5, 0), m.GetGravity(roState, state));

    ParticleSystemParticles ps;
    ps.SetUsesRotationalSpeed();
    m.ResetSeed(roState);
    EmitInitialParticles(m, roState, state, ps, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        ps.animatedVelocity[i] = Vector3f(1, 1, 1);
        ps.rotationalSpeed[i] = 2.0f;
    }
    // The range is half open: particles 1 and 2 are updated, and particle 0 must keep its velocity
    // and its animated velocity.
    m.Update(roState, state, ps, 1, 3, 0.1f);
    EXPECT_EQ(Vector3f(0, 0, 1), ps.velocity[0]);
    EXPECT_EQ(Vector3f(1, 1, 1), ps.animatedVelocity[0]);
    for (size_t i = 1; i < 3; ++i)
    {
        // -10 · 0.5 · 0.1 s = -0.5.
        EXPECT_NEAR(-0.5f, ps.velocity[i].y, 1e-6f);
        EXPECT_EQ(Vector3f(0, 0, 0), ps.animatedVelocity[i]);
        EXPECT_EQ(0.0f, ps.rotationalSpeed[i]);
    }
    // Without physics gravity there is nothing to add.
    SetParticleSystemGravityFunction(nullptr);
    EXPECT_EQ(Vector3f(0, 0, 0), m.GetGravity(roState, state));
}

TEST(InitialModule, ReplayedEmissionsAgeTheirParticlesAndSkipTheDeadOnes)
{
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 3;
    ParticleSystemState state;
    InitialModule m;
    m.GetLifeTimeCurve().SetScalar(1.0f);
    m.CheckConsistency();
    m.ResetSeed(roState);
    // Four particles, three of them spaced 0.3 apart in age and one from a burst.
    ParticleSystemEmitReplay record = {0.0f, 0.5f, 0.0f, 0.3f, 4, 3};
    ParticleSystemParticles ps;
    m.StartFromRecord(roState, state, ps, record);
    // Ages 0.5, 0.8, 1.1 (dead), and the burst particle 0.5.
    ASSERT_EQ(3u, ps.array_size());
    EXPECT_FLOAT_EQ(0.5f, ps.lifetime[0]);
    EXPECT_FLOAT_EQ(0.2f, ps.lifetime[1]);
    // Survivors are packed together, so the burst particle, fourth to be emitted, sits at index 2.
    // Its remaining lifetime is 1 - 0.5, while its start lifetime keeps the full 1.
    EXPECT_FLOAT_EQ(0.5f, ps.lifetime[2]);
    EXPECT_EQ(1.0f, ps.startLifetime[2]);
    // The dead one drew its values but not its seed: five draws in all before the last seed.
    Rand r(3);
    // Six values are skipped: two for each of the first two particles, one for the dead one and
    // one for the burst particle's own values. The seventh is its seed.
    for (int i = 0; i < 6; ++i)
        r.Get();
    EXPECT_EQ(r.Get(), ps.randomSeed[2]);
}
