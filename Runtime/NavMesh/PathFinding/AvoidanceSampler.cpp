/*
 * Picks a velocity for one agent by scoring candidate velocities against nearby circles and
 * segments and keeping the lowest score. The caller fills the sampler with AddCircle and
 * AddSegment, then calls SampleGrid or SampleAdaptive. Both go through BeginSampling, which runs
 * Prepare over the obstacles and stores the parameters and inverse scales that ScoreSample reads.
 * The obstacle lists stay filled after sampling, so Reset has to come before the next agent's
 * obstacles are added. An AvoidanceSampleLog passed along records scored candidates until it is
 * full and has no influence on the choice.
 */
#include "Runtime/NavMesh/PathFinding/AvoidanceSampler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

AvoidanceSamplerParams DefaultAvoidanceSamplerParams()
{
    AvoidanceSamplerParams p;
    p.m_VelocityBias = 0.7f;
    p.m_DesiredVelocityWeight = 0.2f;
    p.m_CurrentVelocityWeight = 0.1f;
    p.m_SideWeight = 0.8f;
    p.m_TimeOfImpactWeight = 1.0f;
    // A weight of 0 makes ScoreSample skip the target term altogether.
    p.m_TargetWeight = 0.0f;
    p.m_HorizonTime = 2.0f;
    p.m_GridSize = 0;
    // One pass tries 1 + 7 * 3 = 22 points, so three passes score at most 66 candidates; a log
    // needs that capacity to hold a whole call.
    p.m_AdaptiveDivisions = 7;
    p.m_AdaptiveRings = 3;
    p.m_AdaptiveDepth = 3;
    return p;
}

bool AvoidanceSampleLog::Init(int capacity)
{
    // Freeing first allows a second Init with another capacity; a refused capacity therefore still
    // drops the old arrays.
    Free();
    if (capacity <= 0)
        return false;
    m_Velocities = static_cast<Vector3f*>(NavMeshAllocate(sizeof(Vector3f) * size_t(capacity)));
    float** arrays[] = {&m_CellSizes, &m_Penalties, &m_DesiredPenalties, &m_CurrentPenalties, &m_SidePenalties, &m_TimePenalties};
    bool ok = m_Velocities != nullptr;
    for (float** a : arrays)
    {
        *a = static_cast<float*>(NavMeshAllocate(sizeof(float) * size_t(capacity)));
        ok = ok && *a != nullptr;
    }
    // One failed array discards them all, so the log is either complete or empty.
    if (!ok)
    {
        Free();
        return false;
    }
    m_Capacity = capacity;
    m_Count = 0;
    return true;
}

void AvoidanceSampleLog::Free()
{
    NavMeshFree(m_Velocities);
    float** arrays[] = {&m_CellSizes, &m_Penalties, &m_DesiredPenalties, &m_CurrentPenalties, &m_SidePenalties, &m_TimePenalties};
    for (float** a : arrays)
    {
        NavMeshFree(*a);
        *a = nullptr;
    }
    m_Velocities = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}

void AvoidanceSampleLog::Add(const Vector3f& velocity, float cellSize, float penalty, float desired, float current, float side, float time)
{
    // A full log, or one without storage (capacity 0), drops the entry silently and sampling goes
    // on.
    if (m_Count >= m_Capacity)
        return;
    m_Velocities[m_Count] = velocity;
    m_CellSizes[m_Count] = cellSize;
    m_Penalties[m_Count] = penalty;
    m_DesiredPenalties[m_Count] = desired;
    m_CurrentPenalties[m_Count] = current;
    m_SidePenalties[m_Count] = side;
    m_TimePenalties[m_Count] = time;
    ++m_Count;
}

// Maps the lowest value to 0 and the highest to 1: 2, 4, 6 become 0, 0.5, 1.
static void AvoidanceNormalizeArray(float* values, int n)
{
    // An empty log may hold null arrays, so values[0] must not be read.
    if (n <= 0)
        return;
    float lo = values[0], hi = values[0];
    for (int i = 1; i < n; ++i)
    {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    const float span = hi - lo;
    // A spread of 0.001 or less is not stretched: nearly equal penalties stay near 0 instead of
    // filling the whole range, and a zero span is never divided by.
    const float k = span > 0.001f ? 1.0f / span : 1.0f;
    for (int i = 0; i < n; ++i)
        values[i] = Clamp((values[i] - lo) * k, 0.0f, 1.0f);
}

// Each array is scaled on its own, so afterwards the terms no longer add up to the penalty and
// compare only within one array.
void AvoidanceSampleLog::Normalize()
{
    float* arrays[] = {m_Penalties, m_DesiredPenalties, m_CurrentPenalties, m_SidePenalties, m_TimePenalties};
    for (float* a : arrays)
        AvoidanceNormalizeArray(a, m_Count);
}

AvoidanceSampler* AvoidanceSampler::Create()
{
    void* mem = NavMeshAllocate(sizeof(AvoidanceSampler));
    return mem != nullptr ? new (mem) AvoidanceSampler() : nullptr;
}

void AvoidanceSampler::Destroy(AvoidanceSampler* sampler)
{
    if (sampler == nullptr)
        return;
    // The object was built by placement new in NavMeshAllocate memory, so it is taken down by
    // hand: arrays, destructor, then the block itself.
    sampler->FreeStorage();
    sampler->~AvoidanceSampler();
    NavMeshFree(sampler);
}

// Leaves counts and capacities at 0, so after a failed Init the Add calls do nothing and sampling
// sees no obstacles.
void AvoidanceSampler::FreeStorage()
{
    NavMeshFree(m_Circles);
    NavMeshFree(m_Segments);
    m_Circles = nullptr;
    m_Segments = nullptr;
    m_CircleCapacity = m_SegmentCapacity = 0;
    m_CircleCount = m_SegmentCount = 0;
}

bool AvoidanceSampler::Init(int circleCapacity, int segmentCapacity)
{
    FreeStorage();
    if (circleCapacity < 0 || segmentCapacity < 0)
        return false;
    // A capacity of 0 still allocates one element, so a null pointer here means failure; the
    // stored capacity remains 0.
    m_Circles = static_cast<AvoidanceCircle*>(NavMeshAllocate(sizeof(AvoidanceCircle) * size_t(circleCapacity ? circleCapacity : 1)));
    m_Segments = static_cast<AvoidanceSegment*>(NavMeshAllocate(sizeof(AvoidanceSegment) * size_t(segmentCapacity ? segmentCapacity : 1)));
    if (m_Circles == nullptr || m_Segments == nullptr)
    {
        FreeStorage();
        return false;
    }
    std::memset(static_cast<void*>(m_Circles), 0, sizeof(AvoidanceCircle) * size_t(circleCapacity ? circleCapacity : 1));
    std::memset(static_cast<void*>(m_Segments), 0, sizeof(AvoidanceSegment) * size_t(segmentCapacity ? segmentCapacity : 1));
    m_CircleCapacity = circleCapacity;
    m_SegmentCapacity = segmentCapacity;
    return true;
}

void AvoidanceSampler::AddCircle(const Vector3f& position, float radius, float responsibility, const Vector3f& velocity,
                                 const Vector3f& desiredVelocity)
{
    // Circles beyond the capacity are dropped, so when there may be too many the order of the
    // calls decides which ones count.
    if (m_CircleCount >= m_CircleCapacity)
        return;
    AvoidanceCircle& c = m_Circles[m_CircleCount++];
    c.m_Position = position;
    c.m_Velocity = velocity;
    c.m_Radius = radius;
    c.m_Responsibility = responsibility;
    c.m_DesiredVelocity = desiredVelocity;
    // Placeholders until Prepare derives both from the agent's position and desired velocity.
    c.m_Direction = Vector3f(0, 0, 0);
    c.m_SideNormal = Vector3f(0, 0, 0);
}

void AvoidanceSampler::AddSegment(const Vector3f& p, const Vector3f& q, uint8_t wall)
{
    if (m_SegmentCount >= m_SegmentCapacity)
        return;
    AvoidanceSegment& s = m_Segments[m_SegmentCount++];
    s.m_P = p;
    s.m_Q = q;
    s.m_Wall = wall;
    s.m_Touching = 0;
}

// Fills in the per-obstacle values that depend on the agent but not on the candidate, so they are
// computed once per sampling call.
void AvoidanceSampler::Prepare(const Vector3f& position, const Vector3f& desiredVelocity)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        AvoidanceCircle& c = m_Circles[i];
        Vector3f dir = c.m_Position - position;
        // Coinciding centers have no direction; a nudge along x gives NormalizeVector a usable
        // length.
        if (SqrDistance3D(Vector3f(0, 0, 0), dir) < 0.00001f)
            dir.x = 1.0f;
        NormalizeVector(dir);
        c.m_Direction = dir;
        const Vector3f dv = c.m_DesiredVelocity - desiredVelocity;
        // The sign tells on which side of dir the circle's desired velocity lies relative to the
        // agent's, and the normal is turned to that side. With dir (1,0,0), dv (0,0,-1) gives a =
        // 1 and the normal (0,0,-1). When a is about 0, as in a head-on meeting, the first form is
        // used: dir (1,0,0) gives (0,0,1) and dir (-1,0,0) gives (0,0,-1), so two facing agents
        // are penalized towards opposite sides.
        const float a = dir.z * dv.x - dir.x * dv.z;
        c.m_SideNormal = a < 0.01f ? Vector3f(-dir.z, 0, dir.x) : Vector3f(dir.z, 0, -dir.x);
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        AvoidanceSegment& s = m_Segments[i];
        float t;
        // The limit is squared: within 0.01 units in 2D the agent counts as standing on the
        // segment, and ScoreSample judges it by side instead of by ray.
        s.m_Touching = SqrDistanceToSegment2D(position, s.m_P, s.m_Q, t) < 0.0001f ? 1 : 0;
    }
}

// Time until a circle of radius r at the origin, moving with v, touches a circle of radius
// otherRadius at s; false when it never does.
static bool AvoidanceSweepCircle(const Vector3f& s, float radius, const Vector3f& v, float& tmin, float& tmax)
{
    // Squared relative speed. Below 0.01 units per time unit there is no useful contact time, and
    // dividing by a would blow up.
    const float a = Dot2D(v, v);
    if (a < 0.0001f)
        return false;
    const float b = Dot2D(v, s);
    // Contact times are the roots of a*t*t - 2*b*t + c = 0. With s = (4,0,0), radius 1 and v =
    // (2,0,0): a = 4, b = 8, c = 15, d = 4, so tmin = 1.5 and tmax = 2.5. A negative c means the
    // circles overlap already, which puts tmin below 0 and tmax above it.
    const float c = Dot2D(s, s) - radius * radius;
    const float d = b * b - a * c;
    if (d < 0.0f)
        return false;
    const float rd = Sqrt(d);
    tmin = (b - rd) / a;
    tmax = (b + rd) / a;
    return true;
}

// Parameter along the ray origin + v * t where it crosses segment p-q in 2D.
static bool AvoidanceRaySegment(const Vector3f& origin, const Vector3f& v, const Vector3f& p, const Vector3f& q, float& t)
{
    const Vector3f e = q - p;
    const Vector3f w = origin - p;
    // Zero when the ray and the segment are parallel, or when v or the segment has no length; such
    // pairs never cross here.
    float d = v.z * e.x - v.x * e.z;
    if (std::fabs(d) < 1e-6f)
        return false;
    d = 1.0f / d;
    t = (e.z * w.x - e.x * w.z) * d;
    // Only crossings within one time unit at velocity v count; farther walls are ignored.
    if (t < 0.0f || t > 1.0f)
        return false;
    const float s = (v.z * w.x - v.x * w.z) * d;
    return s >= 0.0f && s <= 1.0f;
}

// Returns the weighted sum of the penalties for candidate v; lower is better. BeginSampling must
// have run, since m_Params, the inverse scales and the prepared obstacle fields are read here.
// cellSize is only passed on to the log.
float AvoidanceSampler::ScoreSample(const Vector3f& v, float cellSize, const Vector3f& position, float radius, const Vector3f& velocity,
                                    const Vector3f& desiredVelocity, const Vector3f& target, AvoidanceSampleLog* log) const
{
    float side = 0.0f;
    // Starting at the horizon means later contacts change nothing.
    float minTime = m_Params.m_HorizonTime;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const AvoidanceCircle& c = m_Circles[i];
        // Candidate relative to a blend of both velocities: responsibility 1 subtracts the
        // circle's velocity, 0.5 the mean of the two, 0 the agent's own.
        const Vector3f vab = v - (velocity + (c.m_Velocity - velocity) * c.m_Responsibility);
        // The side normal is perpendicular to the direction, so moving straight at the circle
        // costs nothing here; drifting towards the normal costs up to 1.
        const float s = std::min(Dot2D(c.m_Direction, vab) * 0.5f + 0.5f, Dot2D(c.m_SideNormal, vab) * 2.0f);
        side += Clamp(s, 0.0f, 1.0f);
        float htmin, htmax;
        if (!AvoidanceSweepCircle(c.m_Position - position, radius + c.m_Radius, vab, htmin, htmax))
            continue;
        // Already overlapping: half the time since first contact is used, so tmin = -0.4 counts as
        // a hit at 0.2 and deep overlaps weigh less than fresh ones.
        if (htmin < 0.0f && htmax > 0.0f)
            htmin = -htmin * 0.5f;
        if (htmin >= 0.0f && htmin < minTime)
            minTime = htmin;
    }
    // The mean keeps this term within 0 to 1 however many circles there are.
    if (m_CircleCount > 0)
        side /= float(m_CircleCount);
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const AvoidanceSegment& s = m_Segments[i];
        float htmin;
        if (s.m_Touching)
        {
            const Vector3f e = s.m_Q - s.m_P;
            const Vector3f n(-e.z, 0, e.x);
            // The order of P and Q decides the blocked side. For an edge along +x the normal is
            // +z: candidates with negative z pass freely, the others get contact time 0.
            if (Dot2D(n, v) < 0.0f)
                continue;
            htmin = 0.0f;
        }
        else if (!AvoidanceRaySegment(position, v, s.m_P, s.m_Q, htmin))
            continue;
        // Doubling makes walls less urgent than circles: a crossing at 0.6 counts as 1.2, and the
        // latest one, at 1, reaches the default horizon of 2.
        htmin *= 2.0f;
        if (htmin < minTime)
            minTime = htmin;
    }

    const float desired = m_Params.m_DesiredVelocityWeight * Sqrt(SqrDistance2D(v, desiredVelocity)) * m_InvMaxSpeed;
    const float current = m_Params.m_CurrentVelocityWeight * Sqrt(SqrDistance2D(v, velocity)) * m_InvMaxSpeed;
    const float sidePenalty = m_Params.m_SideWeight * side;
    // The 0.1 bounds the term: no contact within the horizon gives 1 / 1.1, about 0.91, and
    // immediate contact gives 10, both times the weight.
    const float time = m_Params.m_TimeOfImpactWeight * (1.0f / (minTime * m_InvHorizonTime + 0.1f));
    float targetPenalty = 0.0f;
    if (m_Params.m_TargetWeight > 0.0f)
    {
        const float len = Magnitude(desiredVelocity);
        const float dist = Sqrt(SqrDistance2D(position, target));
        // Applies only while the target is out of reach within the horizon at the desired speed;
        // this also keeps both divisors above zero.
        if (len > 0.001f && len * m_Params.m_HorizonTime < dist)
        {
            const Vector3f reached = AddScaled(position, v, m_Params.m_HorizonTime);
            const float rest = Sqrt(SqrDistance2D(reached, target));
            const float speed2 = Dot2D(v, v);
            // Scaled so that heading straight for the target at the desired speed costs exactly
            // the weight. With speed 2, horizon 2 and distance 10, rest is 6 and the quotient is
            // (2 * 2 + 6) / 10 = 1.
            targetPenalty = m_Params.m_TargetWeight * (m_Params.m_HorizonTime * (1.0f + speed2 / (len * len)) + 2.0f * rest / len) /
                            (2.0f * dist / len);
        }
    }
    const float penalty = desired + current + sidePenalty + time + targetPenalty;
    // The target term has no array of its own, so with a target weight the logged penalty exceeds
    // the sum of the logged terms.
    if (log != nullptr)
        log->Add(v, cellSize, penalty, desired, current, sidePenalty, time);
    return penalty;
}

bool AvoidanceSampler::BeginSampling(const Vector3f& position, float maxSpeed, const Vector3f& desiredVelocity,
                                     const AvoidanceSamplerParams& params, Vector3f* result)
{
    if (m_CircleCount == 0 && m_SegmentCount == 0)
    {
        *result = desiredVelocity;
        return false;
    }
    *result = Vector3f(0, 0, 0);
    // Written as a negation so that a NaN speed also stops here, with the zero velocity as the
    // result.
    if (!(maxSpeed >= 0.00001f))
        return false;
    Prepare(position, desiredVelocity);
    m_Params = params;
    m_InvHorizonTime = 1.0f / params.m_HorizonTime;
    m_InvMaxSpeed = 1.0f / maxSpeed;
    return true;
}

int AvoidanceSampler::SampleGrid(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                                 const Vector3f& desiredVelocity, const Vector3f& target, Vector3f* result,
                                 const AvoidanceSamplerParams& params, AvoidanceSampleLog* log)
{
    if (!BeginSampling(position, maxSpeed, desiredVelocity, params, result))
        return 0;
    // A grid needs two cells per side for a cell size.
    const int gridSize = params.m_GridSize < 2 ? 2 : params.m_GridSize;
    // The grid is centered on the biased desired velocity. With maxSpeed 2, bias 0.5 and 5 cells
    // per side, cs is 0.5 and half is 1, so it reaches 1 unit to each side.
    const float cx = desiredVelocity.x * params.m_VelocityBias;
    const float cz = desiredVelocity.z * params.m_VelocityBias;
    const float cs = maxSpeed * 2.0f * (1.0f - params.m_VelocityBias) / float(gridSize - 1);
    const float half = float(gridSize - 1) * cs * 0.5f;
    // Half a cell of tolerance keeps candidates on the rim, so the result can be slightly faster
    // than maxSpeed.
    const float limit = (maxSpeed + cs * 0.5f) * (maxSpeed + cs * 0.5f);
    float best = FLT_MAX;
    int count = 0;
    for (int y = 0; y < gridSize; ++y)
    {
        for (int x = 0; x < gridSize; ++x)
        {
            const Vector3f v(cx + float(x) * cs - half, 0, cz + float(y) * cs - half);
            if (v.x * v.x + v.z * v.z > limit)
                continue;
            const float score = ScoreSample(v, cs, position, radius, velocity, desiredVelocity, target, log);
            ++count;
            // On a tie the earlier candidate stays.
            if (score < best)
            {
                best = score;
                *result = v;
            }
        }
    }
    return count;
}

int AvoidanceSampler::SampleAdaptive(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                                     const Vector3f& desiredVelocity, const Vector3f& target, Vector3f* result,
                                     const AvoidanceSamplerParams& params, AvoidanceSampleLog* log)
{
    if (!BeginSampling(position, maxSpeed, desiredVelocity, params, result))
        return 0;
    // The clamps match the size of pattern below; raising either limit requires a larger array.
    const int divisions = Clamp<int>(params.m_AdaptiveDivisions, 1, 32);
    const int rings = Clamp<int>(params.m_AdaptiveRings, 1, 4);
    const float da = (2.0f * 3.14159265f) / float(divisions);
    const float baseAngle = std::atan2(desiredVelocity.z, desiredVelocity.x);

    float pattern[(1 + 32 * 4) * 2];
    int points = 1;
    pattern[0] = 0.0f;
    pattern[1] = 0.0f;
    for (int j = 0; j < rings; ++j)
    {
        // Rings run from the outside in: three rings have radii 1, 2/3 and 1/3. Odd rings are
        // turned by half a step so their points fall between those of their neighbors.
        const float r = float(rings - j) / float(rings);
        const float start = baseAngle + ((j & 1) ? da * 0.5f : 0.0f);
        for (int i = 0; i < divisions; ++i)
        {
            const float a = start + float(i) * da;
            pattern[points * 2 + 0] = std::cos(a) * r;
            pattern[points * 2 + 1] = std::sin(a) * r;
            ++points;
        }
    }

    // Search radius of the first pass, halved after each one: maxSpeed 2 and bias 0.5 give 1, 0.5,
    // 0.25.
    float cr = maxSpeed * (1.0f - params.m_VelocityBias);
    Vector3f res(desiredVelocity.x * params.m_VelocityBias, 0, desiredVelocity.z * params.m_VelocityBias);
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int count = 0;
    // With a depth of 0 nothing is scored and the biased desired velocity is returned.
    for (int k = 0; k < params.m_AdaptiveDepth; ++k)
    {
        float best = FLT_MAX;
        Vector3f winner(0, 0, 0);
        for (int i = 0; i < points; ++i)
        {
            const Vector3f v(res.x + pattern[i * 2 + 0] * cr, 0, res.z + pattern[i * 2 + 1] * cr);
            if (v.x * v.x + v.z * v.z > limit)
                continue;
            const float score = ScoreSample(v, cr / 10.0f, position, radius, velocity, desiredVelocity, target, log);
            ++count;
            if (score < best)
            {
                best = score;
                winner = v;
            }
        }
        // The winner becomes the next center. Pattern point 0 is the center itself, so the next
        // pass scores this velocity again and cannot end with a worse one.
        res = winner;
        cr *= 0.5f;
    }
    *result = res;
    return count;
}
