#pragma once
// EmissionModule: how many particles a time step (by time) or a movement (by distance)
// produces, from a rate curve over the cycle and up to four bursts.
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

class EmissionModule : public ParticleSystemModule
{
public:
    enum { kEmissionTypeTime = 0, kEmissionTypeDistance = 1 };
    enum { kMaxNumBursts = 4 };

    EmissionModule();

    // rate.scalar at least 0 (rebuilt); the burst count into 0..4 (stored data may hold up to
    // 255 over four slots) and the burst times in use at least 0.
    void CheckConsistency();

    // The particles to emit for the window fromTime..toTime of a cycle of length seconds: the
    // rate's share (through the emission state's remainder) plus the bursts in the window.
    // rateCount receives the rate's share alone.
    static void Emit(ParticleSystemEmissionState& emissionState, size_t& rateCount, size_t& totalCount,
                     const EmissionModule& module, const Vector3f& emitterVelocity, float fromTime, float toTime,
                     float dt, float length);
    // Emit's total.
    static size_t CalculateEmitCount(ParticleSystemEmissionState& emissionState, size_t& rateCount,
                                     const EmissionModule& module, const Vector3f& emitterVelocity, float fromTime,
                                     float toTime, float dt, float length);

    // The sum of the counts of the bursts in use whose time lies in [from, to).
    size_t AccumulateBursts(float from, float to) const;
    // max(rate at time / length, 0) · span.
    float RateTimesSpan(float time, float length, float span) const;

    // The module base, "m_Type", "rate", "cnt0".."cnt3", "time0".."time3", "m_BurstCount",
    // aligned to 4.
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetEmissionDataType() const { return m_Type; }
    void SetEmissionDataType(int type) { m_Type = type; }
    MinMaxCurve& GetRate() { return rate; }
    const MinMaxCurve& GetRate() const { return rate; }
    int GetBurstCount() const { return m_BurstCount; }
    void SetBurstCount(int count) { m_BurstCount = UInt8(count < 0 ? 0 : (count > kMaxNumBursts ? kMaxNumBursts : count)); }
    void SetBurst(int i, float time, UInt16 count)
    {
        m_BurstTime[i] = time;
        m_BurstParticleCount[i] = count;
    }
    float GetBurstTime(int i) const { return m_BurstTime[i]; }
    UInt16 GetBurstParticleCount(int i) const { return m_BurstParticleCount[i]; }

private:
    int m_Type;
    MinMaxCurve rate;
    float m_BurstTime[kMaxNumBursts];
    UInt16 m_BurstParticleCount[kMaxNumBursts];
    UInt8 m_BurstCount;
};
