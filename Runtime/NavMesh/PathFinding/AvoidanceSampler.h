#pragma once
// Velocity sampling for one crowd agent at a time: candidate velocities are scored against the
// predicted motion of nearby circles (agents, obstacles) and wall segments, and the lowest
// score wins. Storage is sized once by Init; sampling allocates nothing.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

struct AvoidanceSamplerParams
{
    float m_VelocityBias;
    float m_DesiredVelocityWeight;
    float m_CurrentVelocityWeight;
    float m_SideWeight;
    float m_TimeOfImpactWeight;
    float m_TargetWeight;
    float m_HorizonTime;
    uint8_t m_GridSize;             // 0: adaptive sampler
    uint8_t m_AdaptiveDivisions;
    uint8_t m_AdaptiveRings;
    uint8_t m_AdaptiveDepth;
};

// The defaults the crowd gives every parameter slot.
AvoidanceSamplerParams DefaultAvoidanceSamplerParams();

// Optional record of every scored candidate of one sampling call.
class AvoidanceSampleLog
{
public:
    ~AvoidanceSampleLog() { Free(); }
    bool Init(int capacity);
    void Free();
    void Reset() { m_Count = 0; }
    // Rescales each penalty array to [0, 1] over its own minimum and maximum.
    void Normalize();
    void Add(const Vector3f& velocity, float cellSize, float penalty, float desired, float current, float side, float time);

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    const Vector3f& GetVelocity(int i) const { return m_Velocities[i]; }
    float GetCellSize(int i) const { return m_CellSizes[i]; }
    float GetPenalty(int i) const { return m_Penalties[i]; }
    float GetDesiredPenalty(int i) const { return m_DesiredPenalties[i]; }
    float GetCurrentPenalty(int i) const { return m_CurrentPenalties[i]; }
    float GetSidePenalty(int i) const { return m_SidePenalties[i]; }
    float GetTimePenalty(int i) const { return m_TimePenalties[i]; }

private:
    int m_Capacity = 0;
    int m_Count = 0;
    Vector3f* m_Velocities = nullptr;
    float* m_CellSizes = nullptr;
    float* m_Penalties = nullptr;
    float* m_DesiredPenalties = nullptr;
    float* m_CurrentPenalties = nullptr;
    float* m_SidePenalties = nullptr;
    float* m_TimePenalties = nullptr;
};

struct AvoidanceCircle
{
    Vector3f m_Position;
    Vector3f m_Velocity;
    float m_Radius;
    float m_Responsibility;     // share of the avoidance this agent takes on: 0, 0.5 or 1
    Vector3f m_DesiredVelocity;
    Vector3f m_Direction;       // set by Prepare: unit direction towards the circle
    Vector3f m_SideNormal;      // set by Prepare
};

struct AvoidanceSegment
{
    Vector3f m_P;
    Vector3f m_Q;
    uint8_t m_Wall;
    uint8_t m_Touching;         // set by Prepare
};

class AvoidanceSampler
{
public:
    // A sampler without storage; null when the allocation fails.
    static AvoidanceSampler* Create();
    static void Destroy(AvoidanceSampler* sampler);

    bool Init(int circleCapacity, int segmentCapacity);
    void Reset() { m_CircleCount = 0; m_SegmentCount = 0; }
    void AddCircle(const Vector3f& position, float radius, float responsibility, const Vector3f& velocity, const Vector3f& desiredVelocity);
    void AddSegment(const Vector3f& p, const Vector3f& q, uint8_t wall);

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }

    // Both return the number of candidates scored; without circles and segments the output is
    // the desired velocity.
    int SampleGrid(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity, const Vector3f& desiredVelocity,
                   const Vector3f& target, Vector3f* result, const AvoidanceSamplerParams& params, AvoidanceSampleLog* log);
    int SampleAdaptive(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity, const Vector3f& desiredVelocity,
                       const Vector3f& target, Vector3f* result, const AvoidanceSamplerParams& params, AvoidanceSampleLog* log);

private:
    AvoidanceSampler() {}
    void FreeStorage();
    void Prepare(const Vector3f& position, const Vector3f& desiredVelocity);
    float ScoreSample(const Vector3f& candidate, float cellSize, const Vector3f& position, float radius, const Vector3f& velocity,
                      const Vector3f& desiredVelocity, const Vector3f& target, AvoidanceSampleLog* log) const;
    // False when sampling ends before any candidate (the result is then already written).
    bool BeginSampling(const Vector3f& position, float maxSpeed, const Vector3f& desiredVelocity, const AvoidanceSamplerParams& params,
                       Vector3f* result);

    AvoidanceSamplerParams m_Params = {};
    float m_InvHorizonTime = 0;
    float m_InvMaxSpeed = 0;
    int m_CircleCapacity = 0;
    AvoidanceCircle* m_Circles = nullptr;
    int m_CircleCount = 0;
    int m_SegmentCapacity = 0;
    AvoidanceSegment* m_Segments = nullptr;
    int m_SegmentCount = 0;
};
