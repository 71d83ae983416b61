// Emission by time, by distance and by bursts, with the window that wraps past the end of a cycle.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"

namespace EmissionModuleTestsLocal
{
EmissionModule RateModule(float rate)
{
    EmissionModule m;
    m.GetRate().SetScalar(rate);
    m.CheckConsistency();
    return m;
}
}

using namespace EmissionModuleTestsLocal;

TEST(EmissionModule, TheRateAccumulatesFractionsAcrossWindows)
{
    const EmissionModule m = RateModule(10.0f);
    ParticleSystemEmissionState state;
    std::vector<int> emittingWindows;
    float t = 0.0f;
    for (int window = 1; window <= 14; ++window)
    {
        size_t rateCount = 0;
        const size_t total = EmissionModule::CalculateEmitCount(state, rateCount, m, Vector3f(0, 0, 0), t, t + 0.016f,
                                                                0.016f, 5.0f);
        t += 0.016f;
        EXPECT_EQ(total, rateCount);
        if (rateCount != 0)
        {
            EXPECT_EQ(1u, rateCount);
            emittingWindows.push_back(window);
            if (window == 7)
            {
                EXPECT_NEAR(0.12f, state.m_ToEmitAccumulator, 1e-5f);
            }
        }
        EXPECT_FLOAT_EQ(1.0f / 0.16f, state.m_ParticleSpacing);
    }
    EXPECT_EQ((std::vector<int>{7, 13}), emittingWindows);
}

TEST(EmissionModule, AWrappedWindowCountsBothEndsAndTheirBursts)
{
    EmissionModule m = RateModule(100.0f);
    // The rate over the cycle falls linearly from 300 at its start to 100 at its end.
    MinMaxCurve& rate = m.GetRate();
    rate.SetMinMaxState(kMMCCurve);
    KeyframeFloat keys[2] = {KeyframeFloat(0, 3), KeyframeFloat(1, 1)};
    for (KeyframeFloat& k : keys)
        k.inSlope = k.outSlope = -2.0f;
    rate.maxCurve.SetKeys(keys, 2);
    rate.Rebuild();
    m.SetBurstCount(4);
    m.SetBurst(0, 0.0f, 30);
    m.SetBurst(1, 0.005f, 2);
    m.SetBurst(2, 4.995f, 4);
    m.SetBurst(3, 5.0f, 8);
    ParticleSystemEmissionState state;
    size_t rateCount = 0, total = 0;
    EmissionModule::Emit(state, rateCount, total, m, Vector3f(0, 0, 0), 4.99f, 0.01f, 0.02f, 5.0f);
    // (5 − 4.99)·rate(1) + 0.01·rate(0.002), with the rate at the end of each part.
    const double expected = (5.0 - 4.99) * 100.0 + 0.01 * 100.0 * (3.0 - 2.0 * 0.002);
    EXPECT_EQ(size_t(expected), rateCount);
    EXPECT_NEAR(expected - double(size_t(expected)), state.m_ToEmitAccumulator, 1e-3);
    // [0, 0.01) holds 0 and 0.005, [4.99, 5.0001) holds 4.995 and 5.
    EXPECT_EQ(rateCount + 30 + 2 + 4 + 8, total);
}

TEST(EmissionModule, BurstsFireOncePerLoopAndOnlyWhenCounted)
{
    EmissionModule m = RateModule(0.0f);
    m.SetBurst(0, 0.0f, 30);
    const float dt = 0.25f, length = 1.0f;
    for (int bursts : {0, 1})
    {
        m.SetBurstCount(bursts);
        ParticleSystemEmissionState state;
        size_t emitted = 0;
        float t = 0.0f;
        for (int step = 0; step < 12; ++step)  // three loops of four windows
        {
            const float from = t;
            t += dt;
            if (t > length)
                t -= length;
            size_t rateCount = 0;
            emitted += EmissionModule::CalculateEmitCount(state, rateCount, m, Vector3f(0, 0, 0), from, t, dt, length);
            EXPECT_EQ(0u, rateCount);
        }
        EXPECT_EQ(bursts == 0 ? 0u : 90u, emitted) << bursts;
    }
}

TEST(EmissionModule, ADistanceEmitterAtRestEmitsNothing)
{
    EmissionModule m = RateModule(1000.0f);
    m.SetEmissionDataType(EmissionModule::kEmissionTypeDistance);
    m.SetBurstCount(1);
    ParticleSystemEmissionState state;
    size_t rateCount = 7;
    EXPECT_EQ(0u, EmissionModule::CalculateEmitCount(state, rateCount, m, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f));
    EXPECT_EQ(0u, rateCount);
    // Moving 2 m/s for 0.1 s at 10 per metre: 2 particles.
    m.GetRate().SetScalar(10.0f);
    m.CheckConsistency();
    EXPECT_EQ(2u, EmissionModule::CalculateEmitCount(state, rateCount, m, Vector3f(0, 2, 0), 0.1f, 0.2f, 0.1f, 5.0f));
    // An infinite stored rate gives no count past what can be emitted: nothing, and the
    // remainder starts afresh.
    m.SetEmissionDataType(EmissionModule::kEmissionTypeTime);
    m.GetRate().SetScalar(std::numeric_limits<float>::infinity());
    m.CheckConsistency();
    EXPECT_EQ(30u, EmissionModule::CalculateEmitCount(state, rateCount, m, Vector3f(0, 0, 0), 0.0f, 0.1f, 0.1f, 5.0f));
    EXPECT_EQ(0u, rateCount);
    EXPECT_EQ(0.0f, state.m_ToEmitAccumulator);
    // A negative stored rate emits nothing.
    m.GetRate().SetScalar(-5.0f);
    m.CheckConsistency();
    EXPECT_EQ(0.0f, m.GetRate().GetScalar());
}
