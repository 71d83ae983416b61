// The over-lifetime, by-speed, velocity, force and limit modules on small particle buffers: what
// each writes, their clamps on load, and their spaces.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Quaternion.h"

namespace ParticleModuleSimulationTestsLocal
{
// Particles of ages 0, 0.25, ... (lifetime 1 each), at rest, with seeds 1, 2, ...
ParticleSystemParticles Aged(std::initializer_list<float> ages, const Vector3f& velocity = Vector3f(0, 0, 0))
{
    ParticleSystemParticles ps;
    UInt32 seed = 1;
    for (float age : ages)
    {
        ParticleSystemScriptParticle r = {};
        r.velocity = velocity;
        r.size = 1.0f;
        r.color = PackedColor32(200, 100, 50, 255);
        r.startLifetime = 1.0f;
        // lifetime holds the time still left, so age is startLifetime - lifetime: an age of 0.25
        // is stored as 0.75 left of 1.
        r.lifetime = 1.0f - age;
        // Seeds differ between the particles, so what a module draws from a seed differs too, yet
        // repeats from run to run.
        r.randomSeed = seed++;
        ps.AddParticle(r);
    }
    return ps;
}

// 90 degrees about z: (x, y) -> (-y, x).
Quaternionf QuarterTurnAboutZ()
{
    // The quaternion holds the sine and cosine of half the angle: for 90 degrees both are sin 45 =
    // cos 45 = sqrt(0.5), with the sine on the z axis.
    return Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
}

// Makes the curve a constant. Rebuild comes last so that it works from the state and scalar just
// set.
void SetScalar(MinMaxCurve& c, float value)
{
    c.SetMinMaxState(kMMCScalar);
    c.SetScalar(value);
    c.Rebuild();
}

// A curve through (0, a) and (1, b), linear.
void SetLine(MinMaxCurve& c, float a, float b)
{
    KeyframeFloat keys[2] = { KeyframeFloat(0.0f, a), KeyframeFloat(1.0f, b) };
    // Over a time span of 1 the slope b - a equals the chord, which turns the cubic between the
    // two keys into a straight line: a = 1, b = -1 gives slope -2 and the value 0 at time 0.5.
    keys[0].outSlope = keys[1].inSlope = b - a;
    // These two tangents face away from the segment between the keys and do not shape it; they get
    // the same slope so the ends have no kink.
    keys[0].inSlope = keys[1].outSlope = b - a;
    c.maxCurve.SetKeys(keys, 2);
    // The scalar multiplies the curve, so 1 leaves a and b as the values that Evaluate gives.
    c.SetScalar(1.0f);
    c.SetMinMaxState(kMMCCurve);
    c.Rebuild();
}
}  // namespace ParticleModuleSimulationTestsLocal

using namespace ParticleModuleSimulationTestsLocal;

TEST(OverLifetimeModules, SizeNeverGoesNegativeAndFollowsItsCurve)
{
    // Birth, middle and death, so that both ends of a line and its midpoint are read.
    const ParticleSystemParticles ps = Aged({ 0.0f, 0.5f, 1.0f });
    SizeModule size;
    const struct { bool line; float a, b; float expected[3]; } cases[] = {
        { false, -1.0f, 0.0f, { 0, 0, 0 } },
        { false, 2.0f, 0.0f, { 2, 2, 2 } },
        // 1 at birth down to -1 at death: 0 from the middle on.
        { true, 1.0f, -1.0f, { 1, 0, 0 } },
        { true, 0.0f, 4.0f, { 0, 2, 4 } },
    };
    // One module serves all four cases. That works because SetScalar and SetLine each set both the
    // state and the scalar, leaving nothing of the previous case in effect.
    for (const auto& c : cases)
    {
        if (c.line)
            SetLine(size.GetCurve(), c.a, c.b);
        else
            SetScalar(size.GetCurve(), c.a);
        // Sizes start at 1, so the expected numbers are the curve's own values with negative ones
        // cut to 0: the line from 1 to -1 gives 1, 0 and -1 at the three ages, and the last comes
        // out as 0.
        std::vector<float> sizes(3, 1.0f);
        size.Update(ps, sizes.data(), 0, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], sizes[i], 1e-4f) << c.a << " " << c.b << " particle " << i;
    }
}

TEST(OverLifetimeModules, ColourTintsByTheGradientAndWhiteLeavesColoursUnchanged)
{
    const ParticleSystemParticles ps = Aged({ 0.3f });
    ColorModule color;
    const PackedColor32 start(200, 100, 50, 255);
    // White has m + 1 = 256, and (c x 256) >> 8 is c exactly, so no channel loses a step. In the
    // second case red is (200 x 128) >> 8 = 100, green (100 x 1) >> 8 = 0, blue (50 x 256) >> 8 =
    // 50 and alpha (255 x 64) >> 8 = 63, rounded down from 63.75.
    const struct { PackedColor32 tint; PackedColor32 expected; } cases[] = {
        { PackedColor32(255, 255, 255, 255), start },
        // (c x (m + 1)) >> 8 per channel.
        { PackedColor32(127, 0, 255, 63), PackedColor32(100, 0, 50, 63) },
    };
    for (const auto& c : cases)
    {
        // With kMMGColor the tint is this one colour, whatever the particle's age or seed.
        color.GetGradient().maxColor = c.tint;
        color.GetGradient().minMaxState = kMMGColor;
        PackedColor32 colors[1] = { start };
        color.Update(ps, colors, 0, 1);
        EXPECT_EQ(c.expected, colors[0]);
    }
}

TEST(OverLifetimeModules, TextureSheetClampsOnLoadAndRunsThroughItsRow)
{
    UVModule uv;
    uv.SetTiles(2, 4);
    // Row 9 lies beyond a sheet of 4 rows, 2.7 is no whole number of cycles and the frame value
    // 1.5 set next is above 1. CheckConsistency brings them to the last row 3, to 2 cycles and to
    // 1.
    uv.SetAnimation(1, 9, 2.7f, false);
    SetScalar(uv.GetFrameOverTime(), 1.5f);
    uv.CheckConsistency();
    EXPECT_EQ(2.0f, uv.GetCycles());
    EXPECT_EQ(3, uv.GetRowIndex());
    EXPECT_EQ(1.0f, uv.GetFrameOverTime().GetScalar());

    const ParticleSystemParticles ps = Aged({ 0.5f });
    // One row: the output runs from 0.75 (u = 0) to 1 (u -> 1) over each cycle.
    uv.SetAnimation(1, 3, 1.0f, false);
    // Row 3 of 4 begins at 3 / 4 and is 1 / 4 long, so s = 0.5 gives 0.75 + 0.125 = 0.875. The
    // sheet is still the 2 by 4 one set at the top.
    for (float s : { 0.0f, 0.25f, 0.5f, 0.99f })
    {
        SetScalar(uv.GetFrameOverTime(), s);
        // -1 lies outside the 0 to 1 that the module produces, so a particle that Update left
        // unwritten would fail the check.
        float frame = -1.0f;
        uv.Update(ps, &frame, 0, 1);
        EXPECT_NEAR(0.75f + 0.25f * s, frame, 1e-6f) << s;
    }
    // The whole sheet: frac(cycles x frameOverTime).
    uv.SetAnimation(0, 0, 2.0f, false);
    // 2 cycles x 0.75 = 1.5, whose fraction is 0.5: the second cycle is half done.
    SetScalar(uv.GetFrameOverTime(), 0.75f);
    float frame = -1.0f;
    uv.Update(ps, &frame, 0, 1);
    EXPECT_NEAR(0.5f, frame, 1e-6f);
    // A random row picks a whole row.
    uv.SetAnimation(1, 0, 1.0f, true);
    SetScalar(uv.GetFrameOverTime(), 0.0f);
    uv.Update(ps, &frame, 0, 1);
    // With the frame value at 0 the result is the start of a row: 0, 0.25, 0.5 or 0.75. Times 4
    // that is a whole number, so the remainder is 0 whichever row the seed picked.
    EXPECT_NEAR(0.0f, std::fmod(frame * 4.0f, 1.0f), 1e-6f);
}

TEST(OverLifetimeModules, RotationAddsAngularSpeedOnlyWithTheChannel)
{
    ParticleSystemParticles ps = Aged({ 0.0f, 1.0f });
    RotationModule rotation;
    SetLine(rotation.GetCurve(), 1.0f, 3.0f);
    // Runs before SetUsesRotationalSpeed on purpose: without the channel the module must leave the
    // particles as they are and not write to rotationalSpeed.
    rotation.Update(ps, 0, 2);  // no channel: nothing to write
    ps.SetUsesRotationalSpeed();
    rotation.Update(ps, 0, 2);
    // Ages 0 and 1 read the two ends of the line, 1 and 3.
    EXPECT_NEAR(1.0f, ps.rotationalSpeed[0], 1e-5f);
    EXPECT_NEAR(3.0f, ps.rotationalSpeed[1], 1e-5f);
}

TEST(BySpeedModules, ZeroRangesLoadWithoutADivisionByZeroAndSpeedsClampToTheRange)
{
    SizeBySpeedModule size;
    RotationBySpeedModule rotation;
    ColorBySpeedModule color;
    size.SetRange(Vector2f(0, 0));
    rotation.SetRange(Vector2f(0, 0));
    color.SetRange(Vector2f(0, 0));
    size.CheckConsistency();
    rotation.CheckConsistency();
    color.CheckConsistency();
    // An empty range is widened by 0.001 so that dividing by its width stays finite. Size and
    // colour lower x while rotation raises y, and this decides which end of the curve a particle
    // at rest reads: speed 0 is the top of (-0.001, 0) but the bottom of (0, 0.001).
    EXPECT_EQ(Vector2f(-0.001f, 0.0f), size.GetRange());
    EXPECT_EQ(Vector2f(-0.001f, 0.0f), color.GetRange());
    EXPECT_EQ(Vector2f(0.0f, 0.001f), rotation.GetRange());

    // Size from 1 at range.x to 3 at range.y over speeds 2..4: below, inside, above; a particle
    // moving only through animatedVelocity counts the same.
    size.SetRange(Vector2f(2, 4));
    // A speed maps to (speed - 2) / (4 - 2), limited to 0..1: speed 1 gives 0 and size 1, speed 3
    // gives 0.5 and size 2, speed 9 gives 1 and size 3.
    SetLine(size.GetCurve(), 1.0f, 3.0f);
    const struct { Vector3f velocity, animated; float expected; } cases[] = {
        { Vector3f(1, 0, 0), Vector3f(0, 0, 0), 1.0f },
        { Vector3f(0, 3, 0), Vector3f(0, 0, 0), 2.0f },
        { Vector3f(0, 0, 0), Vector3f(0, 0, -3), 2.0f },
        { Vector3f(9, 0, 0), Vector3f(0, 0, 0), 3.0f },
    };
    for (const auto& c : cases)
    {
        ParticleSystemParticles ps = Aged({ 0.5f }, c.velocity);
        // The speed is the length of velocity and animatedVelocity together, so (0, 0, -3) counts
        // as 3 and its sign plays no part.
        ps.animatedVelocity[0] = c.animated;
        float s = 1.0f;
        size.Update(ps, &s, 0, 1);
        EXPECT_NEAR(c.expected, s, 1e-4f) << c.velocity.x << " " << c.velocity.y;
    }
    // The zero range after its clamp still gives finite values at rest.
    SizeBySpeedModule clamped;
    clamped.SetRange(Vector2f(0, 0));
    clamped.CheckConsistency();
    SetLine(clamped.GetCurve(), 1.0f, 3.0f);
    const ParticleSystemParticles still = Aged({ 0.5f });
    float s = 1.0f;
    clamped.Update(still, &s, 0, 1);
    // At rest the position in the widened range is (0 + 0.001) / 0.001 = 1, the end of the line,
    // hence 3 and not 1.
    EXPECT_NEAR(3.0f, s, 1e-4f);
}

TEST(VelocityModules, LocalVelocityOnAWorldSystemTurnsWithTheTransform)
{
    ParticleSystemReadOnlyState roState;
    // With moveWithTransform off the particles live in world space, so a velocity given in the
    // system's local space has to be turned by localToWorld before it is added.
    roState.moveWithTransform = false;
    ParticleSystemState state;
    // The offset of 5 must not reach the result, since a velocity is a direction: local (0, 1, 0)
    // becomes (-1, 0, 0). Were it transformed as a point, x would come out as 4.
    state.localToWorld.SetTRS(Vector3f(5, 0, 0), QuarterTurnAboutZ(),
                              Vector3f(1, 1, 1));
    VelocityModule velocity;
    SetScalar(velocity.GetCurve(0), 0.0f);
    SetScalar(velocity.GetCurve(1), 1.0f);
    SetScalar(velocity.GetCurve(2), 0.0f);
    ParticleSystemParticles ps = Aged({ 0.2f });
    velocity.Update(roState, state, ps, 0, 1);
    EXPECT_NEAR(-1.0f, ps.animatedVelocity[0].x, 1e-6f);
    EXPECT_NEAR(0.0f, ps.animatedVelocity[0].y, 1e-6f);
    // In world space it is added as given; a local system turns nothing either.
    velocity.SetInWorldSpace(true);
    // Update adds to animatedVelocity, so the first result has to be cleared; otherwise its -1
    // would still show in x.
    ps.animatedVelocity[0] = Vector3f(0, 0, 0);
    velocity.Update(roState, state, ps, 0, 1);
    EXPECT_EQ(Vector3f(0, 1, 0), ps.animatedVelocity[0]);
}

TEST(VelocityModules, ForceAcceleratesByDtAndRandomizedForcesChangeEveryStep)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ForceModule force;
    SetScalar(force.GetCurve(0), 2.0f);
    SetScalar(force.GetCurve(1), 0.0f);
    SetScalar(force.GetCurve(2), -4.0f);
    ParticleSystemParticles ps = Aged({ 0.1f });
    // Force times the step is added to the velocity at rest: (2, 0, -4) x 0.5 = (1, 0, -2).
    force.Update(roState, state, ps, 0, 1, 0.5f);
    EXPECT_EQ(Vector3f(1, 0, -2), ps.velocity[0]);

    // Between 0 and 10 at random: new values every step from the module's own generator.
    for (int axis = 0; axis < 3; ++axis)
    {
        MinMaxCurve& c = force.GetCurve(axis);
        c.minCurve = AnimationCurve();
        // Two constants give a random value between a lower and an upper bound. The scalar 10 is
        // the upper one, and the default lower curve stands for 0.
        c.SetMinMaxState(kMMCTwoConstants);
        c.SetScalar(10.0f);
        c.Rebuild();
    }
    force.SetRandomizePerFrame(true);
    std::vector<float> seen;
    for (int step = 0; step < 3; ++step)
    {
        // Clearing the velocity leaves only this step's push in it, and with a step of 1 the push
        // equals the drawn force, so it can be compared with 0 and 10 directly.
        ps.velocity[0] = Vector3f(0, 0, 0);
        force.Update(roState, state, ps, 0, 1, 1.0f);
        seen.push_back(ps.velocity[0].x);
        EXPECT_GE(ps.velocity[0].x, 0.0f);
        EXPECT_LE(ps.velocity[0].x, 10.0f);
    }
    // The particle keeps its seed and age through the three steps, so a force drawn from the seed
    // would repeat. Differing values show that the draw comes from a generator that moves on.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

TEST(VelocityModules, TheLimitDampensTowardsTheMagnitudeOrPerAxis)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ClampVelocityModule limit;
    // The speed moves from its own value towards the limit by the dampen fraction, and the
    // direction is kept. (0, 3, 4) has length 5: dampen 1 takes it to 1, a factor of 0.2; dampen
    // 0.5 takes it halfway to 3, a factor of 0.6, which gives (0, 1.8, 2.4).
    SetScalar(limit.GetMagnitude(), 1.0f);
    const struct { float dampen; Vector3f velocity; Vector3f expected; } magnitudeCases[] = {
        { 1.0f, Vector3f(0, 3, 4), Vector3f(0, 0.6f, 0.8f) },
        { 0.0f, Vector3f(0, 3, 4), Vector3f(0, 3, 4) },
        { 0.5f, Vector3f(0, 3, 4), Vector3f(0, 1.8f, 2.4f) },
        // Zero stays zero; below the limit nothing changes.
        { 1.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
        { 1.0f, Vector3f(0.5f, 0, 0), Vector3f(0.5f, 0, 0) },
    };
    for (const auto& c : magnitudeCases)
    {
        limit.SetDampen(c.dampen);
        ParticleSystemParticles ps = Aged({ 0.5f }, c.velocity);
        limit.Update(roState, state, ps, 0, 1);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(c.expected[a], ps.velocity[0][a], 1e-5f) << c.dampen << " axis " << a;
    }
    // The animated part is kept: only velocity absorbs the cut.
    limit.SetDampen(1.0f);
    // The limit applies to the sum of both parts, here (0, 0, 2), which is cut to (0, 0, 1).
    // Taking away the animated (0, 0, 1) leaves 0 for velocity.
    ParticleSystemParticles animated = Aged({ 0.5f }, Vector3f(0, 0, 1));
    animated.animatedVelocity[0] = Vector3f(0, 0, 1);
    limit.Update(roState, state, animated, 0, 1);
    EXPECT_NEAR(0.0f, animated.velocity[0].z, 1e-6f);

    // Per axis: signs kept, each axis limited to 1.
    limit.SetSeparateAxis(true);
    for (int axis = 0; axis < 3; ++axis)
        SetScalar(limit.GetCurve(axis), 1.0f);
    // Dampen is still 1 from above, so an axis beyond its limit lands right on it: -5 becomes -1,
    // 2 becomes 1, and 0 stays.
    ParticleSystemParticles ps = Aged({ 0.5f }, Vector3f(-5, 2, 0));
    limit.Update(roState, state, ps, 0, 1);
    EXPECT_EQ(Vector3f(-1, 1, 0), ps.velocity[0]);
    // Negative stored limits load as 0: every speed then damps to 0.
    SetScalar(limit.GetCurve(0), -3.0f);
    // The curve is limited here and not in SetScalar, so changed values need this call before the
    // module is used.
    limit.CheckConsistency();
    EXPECT_EQ(0.0f, limit.GetCurve(0).GetScalar());
    // In a world-space module on a local system turned 90 degrees about z, the x limit holds
    // along world x: a local velocity (0, -5, 0) is world (5, 0, 0) and comes back as (0, -1, 0).
    roState.moveWithTransform = true;
    state.localToWorld.SetTRS(Vector3f(0, 0, 0), QuarterTurnAboutZ(),
                              Vector3f(1, 1, 1));
    // Replaces the 0 that the check above left on x, which would stop the particle altogether.
    SetScalar(limit.GetCurve(0), 1.0f);
    // A wide y limit tells the two spaces apart: if the module worked along local axes, the local
    // y speed of -5 would pass uncut and the result would stay at -5.
    SetScalar(limit.GetCurve(1), 100.0f);
    limit.SetInWorldSpace(true);
    ParticleSystemParticles turned = Aged({ 0.5f }, Vector3f(0, -5, 0));
    limit.Update(roState, state, turned, 0, 1);
    EXPECT_NEAR(0.0f, turned.velocity[0].x, 1e-5f);
    EXPECT_NEAR(-1.0f, turned.velocity[0].y, 1e-5f);
}

TEST(OverLifetimeModules, AgesFromScriptsWithoutAFiniteValueReadAsBirth)
{
    ParticleSystemParticles ps = Aged({ 0.5f, 0.5f });
    // A start lifetime of 0 makes the normalized age a division by zero, and the NaN set next
    // spreads through any arithmetic, so neither particle has an age that a curve could be read
    // at.
    ps.startLifetime[0] = 0.0f;
    ps.lifetime[1] = std::nanf("");
    SizeModule size;
    SetLine(size.GetCurve(), 1.0f, 3.0f);
    float sizes[2] = { 1.0f, 1.0f };
    size.Update(ps, sizes, 0, 2);
    // Birth reads 1 from the line, death would read 3. Each particle is checked because the two
    // reach a non-finite age in different ways.
    EXPECT_NEAR(1.0f, sizes[0], 1e-5f);
    EXPECT_NEAR(1.0f, sizes[1], 1e-5f);
}

namespace ParticleModuleSimulationTestsLocal
{
// The function handed to the wind zone seam captures nothing, so it reaches the zones through this
// shared list.
std::vector<ParticleSystemWindZone>& InstalledWindZones()
{
    static std::vector<ParticleSystemWindZone> s_Zones;
    return s_Zones;
}

// Installs the zones for the test's lifetime (the seam answers none afterwards).
struct ScopedWindZones
{
    // The list is filled before the function is installed, so a call never sees a previous test's
    // zones. As the list and the function are global, two of these must not be alive together: the
    // second would replace the first one's zones, and its end would remove them for both.
    explicit ScopedWindZones(std::initializer_list<ParticleSystemWindZone> zones)
    {
        InstalledWindZones().assign(zones.begin(), zones.end());
        SetParticleSystemWindZoneFunction([](dynamic_array<ParticleSystemWindZone>& out) {
            for (const ParticleSystemWindZone& z : InstalledWindZones())
                out.push_back(z);
        });
    }
    ~ScopedWindZones()
    {
        // Undone in reverse: the function goes first, so that nothing asks for zones while the
        // list is being emptied.
        SetParticleSystemWindZoneFunction(nullptr);
        InstalledWindZones().clear();
    }
};

// Mode 0 pushes along the fixed direction +z and mode 1 acts as a sphere around position. The
// braces follow the struct's field order, so the arguments have to keep it.
ParticleSystemWindZone Zone(int mode, const Vector3f& position, float radius, float main, float pulseMagnitude)
{
    return ParticleSystemWindZone{ position, Vector3f(0, 0, 1), mode, radius, main, pulseMagnitude, 1.0f };
}
}  // namespace ParticleModuleSimulationTestsLocal

TEST(ExternalForces, WindZonesPulseAndPushDirectionallyOrTowardsASphereCentre)
{
    ParticleSystemReadOnlyState roState;
    roState.moveWithTransform = false;
    ParticleSystemState state;
    // The particles' bounds. The sphere at x = 50 with radius 2 begins at x = 48, far outside
    // them.
    state.minMaxAABB = MinMaxBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    ExternalForcesModule wind;
    {
        // Without installed zones (the default) there is nothing to push with.
        ExternalForcesModule::PrepareWindZones(state, 0.0);
        EXPECT_TRUE(state.windZones.empty());
    }
    ScopedWindZones zones({ Zone(0, Vector3f(0, 0, 0), 0, 2.0f, 1.0f), Zone(1, Vector3f(0, 0, 0), 2.0f, 1.0f, 0.0f),
                            Zone(1, Vector3f(50, 0, 0), 2.0f, 100.0f, 0.0f) });
    ExternalForcesModule::PrepareWindZones(state, 0.0);
    // Preparing keeps all three zones, the distant sphere included; it drops out only when Update
    // applies them.
    ASSERT_EQ(3u, state.windZones.size());
    // At time 0 the pulse is (1 + 1 + 1) x 0.333 = 0.999.
    EXPECT_FLOAT_EQ(2.0f * (1.0f + 0.999f), state.windZones[0].strength);
    // The strength is main x (1 + pulseMagnitude x pulse), so without a pulse magnitude it is main
    // itself, 1; the first zone reaches 2 x 1.999 = 3.998.
    EXPECT_FLOAT_EQ(1.0f, state.windZones[1].strength);

    // A particle at the sphere's centre gets only the directional push; one at half the radius
    // also 1 x (1 - 0.25) towards the centre. The far sphere misses the bounds: no effect.
    ParticleSystemParticles ps = Aged({ 0.5f, 0.5f });
    ps.position[1] = Vector3f(1, 0, 0);
    wind.Update(roState, state, ps, 0, 2, 0.5f);
    // This particle sits exactly on the sphere's centre, where the direction to the centre has no
    // length; x must come out as 0 and not as NaN.
    EXPECT_NEAR(0.0f, ps.velocity[0].x, 1e-6f);
    EXPECT_NEAR(0.5f * 2.0f * 1.999f, ps.velocity[0].z, 1e-5f);
    // The push fades with the square of distance over radius: 1 - (1 / 2)² = 0.75, times the step
    // of 0.5 gives 0.375, towards the centre and so along -x.
    EXPECT_NEAR(-0.5f * 0.75f, ps.velocity[1].x, 1e-5f);

    // multiplier 0 switches the push off.
    wind.SetMultiplier(0.0f);
    ParticleSystemParticles still = Aged({ 0.5f });
    wind.Update(roState, state, still, 0, 1, 0.5f);
    EXPECT_EQ(Vector3f(0, 0, 0), still.velocity[0]);
    // The prepared zones stay in the state through any number of updates until this call empties
    // them.
    ExternalForcesModule::FreeWindZones(state);
    EXPECT_TRUE(state.windZones.empty());
}

namespace ParticleModuleSimulationTestsLocal
{
// A random blend of two cubic curves of three keys (the optimized form) or, with four keys, of two
// curves only the eight-segment form holds.
void SetBlend(MinMaxCurve& c, float scale, bool fourKeys)
{
    // The inner keys stand at different times, 0.5 above and 0.4 below, so a mix-up between the
    // two curves' segment borders would show in the integrals.
    std::vector<KeyframeFloat> upper = { KeyframeFloat(0.0f, 1.0f), KeyframeFloat(0.5f, -0.5f), KeyframeFloat(1.0f, 2.0f) };
    std::vector<KeyframeFloat> lower = { KeyframeFloat(0.0f, -1.0f), KeyframeFloat(0.4f, 0.5f), KeyframeFloat(1.0f, 0.0f) };
    if (fourKeys)
    {
        // Inserting at index 2 puts the new key before the one at time 1 and keeps the keys sorted
        // by time: 0, 0.5, 0.7, 1 and 0, 0.4, 0.8, 1.
        upper.insert(upper.begin() + 2, KeyframeFloat(0.7f, 1.5f));
        lower.insert(lower.begin() + 2, KeyframeFloat(0.8f, -0.3f));
    }
    // Key k gets the slope k - 1 on both its sides: -1, 0, 1 and, with four keys, 2. The segments
    // are thus truly curved and join without a kink.
    for (std::vector<KeyframeFloat>* keys : { &upper, &lower })
        for (size_t k = 0; k < keys->size(); ++k)
            (*keys)[k].inSlope = (*keys)[k].outSlope = float(k) - 1.0f;
    c.maxCurve.SetKeys(upper.data(), int(upper.size()));
    c.minCurve.SetKeys(lower.data(), int(lower.size()));
    c.SetScalar(scale);
    c.SetMinMaxState(kMMCTwoCurves);
    c.Rebuild();
}

// The integral and the double integral from 0 to age of curve(τ / life, r) dτ, by the midpoint
// rule in double precision.
void Integrate(const MinMaxCurve& curve, float r, float life, float age, double& once, double& twice)
{
    // For an age of 1.8 a step is 0.00009, which keeps the midpoint rule's error well below the
    // 1e-4 that the comparisons allow.
    const int steps = 20000;
    const double dt = double(age) / steps;
    once = twice = 0.0;
    for (int k = 0; k < steps; ++k)
    {
        // The curve is read at normalized time, while the steps run in seconds, hence the division
        // by life.
        const double value = curve.Evaluate(float((k + 0.5) * dt / life), r);
        // Has to come before once is advanced: it needs the integral at the start of the step and
        // adds half of the step's own gain. A constant value of 2 over an age of 1 gives once = 2
        // and twice = 1.
        twice += (once + 0.5 * value * dt) * dt;
        once += value * dt;
    }
}
}  // namespace ParticleModuleSimulationTestsLocal

TEST(VelocityModules, ClosedFormsAgreeWithSmallStepIntegration)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    // A life other than 1 makes seconds and normalized time differ, so a missing factor of life in
    // a closed form cannot go unnoticed.
    const float life = 2.0f;
    for (const bool fourKeys : { false, true })
    {
        VelocityModule velocity;
        ForceModule force;
        RotationModule rotation;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Scales of 1, 2 and 3 for velocity against 2, 1 and 0 for force tell the axes apart,
            // and on z the velocity acts alone.
            SetBlend(velocity.GetCurve(axis), 1.0f + float(axis), fourKeys);
            SetBlend(force.GetCurve(axis), 2.0f - float(axis), fourKeys);
        }
        SetBlend(rotation.GetCurve(), 3.0f, fourKeys);
        // Makes sure that both closed forms are really tested: three keys must take the optimized
        // one, four keys must not.
        ASSERT_EQ(!fourKeys, velocity.GetCurve(0).IsOptimized());
        ParticleSystemParticles ps = Aged({ 0.1f, 0.45f, 0.9f });
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            // Scaling both times keeps the normalized ages at 0.1, 0.45 and 0.9, now 0.2, 0.9 and
            // 1.8 seconds. They fall before the inner keys, between the lower curve's 0.4 and the
            // upper one's 0.5, and after the last inner key.
            ps.startLifetime[i] *= life;
            ps.lifetime[i] *= life;
        }
        // The particles begin at the origin and at rest, so what the modules leave in position,
        // velocity and rotation is the integrals alone.
        velocity.UpdateProcedural(roState, state, ps);
        force.UpdateProcedural(roState, state, ps);
        rotation.UpdateProcedural(ps);
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            const float age = ps.startLifetime[i] - ps.lifetime[i];
            // Repeats the modules' own draw: the particle's seed plus an offset per module, one
            // value per axis. With other offsets the reference would follow a different blend of
            // the two curves.
            const Vector3f rv = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemVelocityRandomOffset);
            const Vector3f rf = RandomVector3FromSeed(ps.randomSeed[i] + kParticleSystemForceRandomOffset);
            for (int axis = 0; axis < 3; ++axis)
            {
                double vOnce, vTwice, fOnce, fTwice;
                Integrate(velocity.GetCurve(axis), rv[axis], life, age, vOnce, vTwice);
                Integrate(force.GetCurve(axis), rf[axis], life, age, fOnce, fTwice);
                // A velocity integrated once and an acceleration integrated twice both give a
                // distance, and position holds their sum.
                EXPECT_NEAR(vOnce + fTwice, ps.position[i][axis], 1e-4) << fourKeys << " particle " << i << " axis " << axis;
                EXPECT_NEAR(fOnce, ps.velocity[i][axis], 1e-4) << fourKeys << " particle " << i << " axis " << axis;
                // animatedVelocity carries the velocity curve's present value, not an integral, so
                // it is compared with a plain evaluation and a tighter tolerance.
                EXPECT_NEAR(velocity.GetCurve(axis).Evaluate(age / life, rv[axis]), ps.animatedVelocity[i][axis], 1e-6);
            }
            double rOnce, rTwice;
            Integrate(rotation.GetCurve(), RandomFloatFromSeed(ps.randomSeed[i] + kParticleSystemRotationRandomOffset), life,
                      age, rOnce, rTwice);
            EXPECT_NEAR(rOnce, ps.rotation[i], 1e-4) << fourKeys << " particle " << i;
        }
    }
}

TEST(VelocityModules, ProceduralBoundsSpanTheIntegratedRangesOverTheLongestLife)
{
    VelocityModule velocity;
    ForceModule force;
    SetScalar(velocity.GetCurve(0), 1.0f);
    SetScalar(velocity.GetCurve(1), -2.0f);
    SetScalar(velocity.GetCurve(2), 0.0f);
    SetScalar(force.GetCurve(0), 2.0f);
    SetScalar(force.GetCurve(1), 0.0f);
    SetScalar(force.GetCurve(2), -4.0f);
    const Matrix4x4f identity;
    MinMaxBounds box;
    // Over 3 s: a velocity of 1 reaches 3, of -2 reaches -6.
    velocity.CalculateProceduralBounds(box, identity, 3.0f);
    // The box covers the whole way from birth, so it includes 0 on each axis, even where the
    // particle moves in one direction only.
    EXPECT_EQ(Vector3f(0, -6, 0), box.m_Min);
    EXPECT_EQ(Vector3f(3, 0, 0), box.m_Max);
    // An acceleration a over normalized time reaches a / 2 x 3².
    force.CalculateProceduralBounds(box, identity, 3.0f);
    EXPECT_NEAR(0.0f, box.m_Min.x, 1e-5f);
    // 2 / 2 x 3² = 9 on x, and on z -4 / 2 x 9 = -18.
    EXPECT_NEAR(9.0f, box.m_Max.x, 1e-4f);
    EXPECT_NEAR(-18.0f, box.m_Min.z, 1e-4f);
    // A module in world space on a system turned 90 degrees about z: world x is the system's -y.
    velocity.SetInWorldSpace(true);
    Matrix4x4f turned;
    turned.SetTRS(Vector3f(0, 0, 0), QuarterTurnAboutZ(), Vector3f(1, 1, 1));
    velocity.CalculateProceduralBounds(box, turned, 3.0f);
    // The world velocity (1, -2, 0) goes back through the inverse turn (x, y) -> (y, -x) and
    // becomes (-2, -1, 0) in the system's space; over 3 s it reaches (-6, -3, 0).
    EXPECT_NEAR(-6.0f, box.m_Min.x, 1e-5f);
    EXPECT_NEAR(0.0f, box.m_Max.x, 1e-5f);
    EXPECT_NEAR(-3.0f, box.m_Min.y, 1e-5f);
    EXPECT_NEAR(0.0f, box.m_Max.y, 1e-5f);
}
