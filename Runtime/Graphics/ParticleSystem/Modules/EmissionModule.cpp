/*
 * Turns a rate curve and a few timed bursts into whole particle counts per time window. Emit works
 * out the expected, usually fractional, count and passes it through TakeWholeEmittedParticles,
 * which keeps the remainder in the caller's emission state. The same state must therefore be
 * handed in step after step, or low rates would lose their fractions. Bursts are added afterwards
 * and never touch the remainder.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
const char* const kEmissionBurstCountNames[EmissionModule::kMaxNumBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
const char* const kEmissionBurstTimeNames[EmissionModule::kMaxNumBursts] = {"time0", "time1", "time2", "time3"};

float EmissionRateAt(const MinMaxCurve& rate, float normalizedTime)
{
    // The second argument is fixed at 1, so no random draw enters the rate.
    const float r = rate.Evaluate(normalizedTime, 1.0f);
    return r > 0.0f ? r : 0.0f;
}

// Gap and remainder from the window's expected count; returns the whole particles.
size_t TakeWholeEmittedParticles(ParticleSystemEmissionState& state, float expected)
{
    // The gap is a fraction of the window: 4 expected particles give 0.25. Tiny or zero counts use
    // 1, which avoids dividing by zero.
    state.m_ParticleSpacing = expected >= 0.0001f ? 1.0f / expected : 1.0f;
    state.m_ToEmitAccumulator += expected;
    // A remainder that is not a finite non-negative count emits nothing and starts afresh.
    if (!(state.m_ToEmitAccumulator >= 0.0f && state.m_ToEmitAccumulator < 4294967296.0f))
    {
        state.m_ToEmitAccumulator = 0.0f;
        return 0;
    }
    // A remainder of 0.6 plus 0.7 expected makes 1.3: one particle is emitted and 0.3 waits for
    // the next call.
    const size_t n = size_t(state.m_ToEmitAccumulator);
    state.m_ToEmitAccumulator -= float(n);
    return n;
}
}

EmissionModule::EmissionModule() : ParticleSystemModule(true), m_Type(kEmissionTypeTime), m_BurstCount(0)
{
    for (int i = 0; i < kMaxNumBursts; ++i)
    {
        m_BurstTime[i] = 0.0f;
        m_BurstParticleCount[i] = 30;
    }
}

void EmissionModule::CheckConsistency()
{
    const float r = rate.GetScalar();
    rate.SetScalar(r > 0.0f ? r : 0.0f);
    rate.Rebuild();
    if (m_BurstCount > kMaxNumBursts)
        m_BurstCount = kMaxNumBursts;
    for (int i = 0; i < m_BurstCount; ++i)
        m_BurstTime[i] = m_BurstTime[i] > 0.0f ? m_BurstTime[i] : 0.0f;
}

size_t EmissionModule::AccumulateBursts(float from, float to) const
{
    const int bursts = m_BurstCount < int(kMaxNumBursts) ? int(m_BurstCount) : int(kMaxNumBursts);
    size_t total = 0;
    // The end is excluded, so a burst on the border of two adjoining windows fires once, in the
    // later one.
    for (int i = 0; i < bursts; ++i)
        if (from <= m_BurstTime[i] && m_BurstTime[i] < to)
            total += m_BurstParticleCount[i];
    return total;
}

float EmissionModule::RateTimesSpan(float time, float length, float span) const
{
    return EmissionRateAt(rate, time / length) * span;
}

void EmissionModule::Emit(ParticleSystemEmissionState& emissionState, size_t& rateCount, size_t& totalCount,
                          const EmissionModule& module, const Vector3f& emitterVelocity, float fromTime, float toTime,
                          float dt, float length)
{
    if (module.m_Type == kEmissionTypeDistance)
    {
        // Speed times dt is the distance moved, so the rate counts per unit: speed 3, rate 2 and
        // dt 0.5 give 3 particles. This mode ignores bursts.
        const float r = EmissionRateAt(module.rate, toTime / length);
        rateCount = TakeWholeEmittedParticles(emissionState, Magnitude(emitterVelocity) * r * dt);
        totalCount = rateCount;
        return;
    }
    float a = fromTime > 0.0f ? fromTime : 0.0f;
    float b = toTime > 0.0f ? toTime : 0.0f;
    float extra = 0.0f;
    // For length 5, a window from 4.8 to 0.3 counts 0.3 seconds at the rate for 0.3 / 5 as extra,
    // then 0.2 seconds at the rate for the cycle's end.
    if (a > b)
    {
        // The window wrapped past the end of the cycle: the part from 0 is counted at its end.
        extra = module.RateTimesSpan(b, length, b);
        b = length;
    }
    const float expected = (b - a) * EmissionRateAt(module.rate, b / length) + extra;
    rateCount = TakeWholeEmittedParticles(emissionState, expected);

    // b may have been overwritten with length above, so both ends are derived again for the
    // bursts.
    a = fromTime > 0.0f ? fromTime : 0.0f;
    b = toTime > 0.0f ? toTime : 0.0f;
    // The small addition lets a burst placed exactly at length fire, which the excluded end would
    // otherwise skip.
    if (a > b)
        totalCount = rateCount + module.AccumulateBursts(0.0f, b) + module.AccumulateBursts(a, length + 0.0001f);
    else
        totalCount = rateCount + module.AccumulateBursts(a, b);
}

size_t EmissionModule::CalculateEmitCount(ParticleSystemEmissionState& emissionState, size_t& rateCount,
                                          const EmissionModule& module, const Vector3f& emitterVelocity, float fromTime,
                                          float toTime, float dt, float length)
{
    size_t total = 0;
    Emit(emissionState, rateCount, total, module, emitterVelocity, fromTime, toTime, dt, length);
    return total;
}

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    // All counts are stored before all times, and this order has to match existing data.
    for (int i = 0; i < kMaxNumBursts; ++i)
        transfer.Transfer(m_BurstParticleCount[i], kEmissionBurstCountNames[i]);
    for (int i = 0; i < kMaxNumBursts; ++i)
        transfer.Transfer(m_BurstTime[i], kEmissionBurstTimeNames[i]);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    transfer.Align();
    // Stored data may hold up to 255 over four slots: limited before anything indexes them.
    if (transfer.IsReading() && m_BurstCount > kMaxNumBursts)
        m_BurstCount = kMaxNumBursts;
}

INSTANTIATE_TEMPLATE_TRANSFER(EmissionModule)
