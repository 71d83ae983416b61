#pragma once
// The engine's random state: the xorshift128 generator (four 32-bit words seeded by the
// rule word i+1 = 1812433253 * word i + 1, mod 2^32), with the uniform float and the
// shapes drawn from it. The scripts' random functions draw from the global one.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"

class Rand
{
public:
    explicit Rand(UInt32 seed = 0) { SetSeed(seed); }

    // Word 0 = seed, words 1 to 3 from the seeding rule.
    void SetSeed(UInt32 seed) { m_Generator.SetSeed(seed); }
    // Word 0 is the seed until the first draw, then the current word x.
    UInt32 GetWord(int index) const;
    void SetState(UInt32 x, UInt32 y, UInt32 z, UInt32 w) { m_Generator = RandomGenerator{ x, y, z, w }; }

    // The next raw value (one xorshift128 step).
    UInt32 Get() { return m_Generator.Get(); }
    // A uniform float in 0..1, both ends included: the raw value's low 23 bits / 8388607.
    float GetFloat() { return GetFloatFromInt(Get()); }
    // GetFloat's value for the raw value w (callers that use w's other bits as well).
    static float GetFloatFromInt(UInt32 w);

private:
    RandomGenerator m_Generator;
};

// (1 - u) * max + u * min: u = 0 gives max, u = 1 gives min; one value drawn, also for min = max.
float RangedRandom(Rand& r, float min, float max);
// min + raw mod (max - min) for min < max, min - raw mod (min - max) for min > max, the
// difference taken in unsigned 32 bits (the whole int range is defined); min = max draws nothing.
int RandomIntRange(Rand& r, int min, int max);
// A point on the unit sphere (two draws).
Vector3f RandomUnitVector(Rand& r);
// A point on the unit sphere scaled by u^(1/3) (three draws).
Vector3f RandomPointInsideUnitSphere(Rand& r);
// A point on the unit circle (one draw).
Vector2f RandomUnitCircle(Rand& r);
// A point on the unit circle scaled by (1 - u)^0.5 (two draws).
Vector2f RandomPointInsideUnitCircle(Rand& r);
// (u, v, 1 - u - v) from two draws, mirrored into the triangle when u + v > 1: the weights of
// a uniform point on a triangle.
Vector3f RandomBarycentricCoord(Rand& r);
// RandomBarycentricCoord, then RandomIntRange(0, 3) picks the weight k that becomes 0, its
// share split evenly over the other two: a uniform point on the edge opposite vertex k
// (three draws).
Vector3f RandomBarycentricCoordEdge(Rand& r);
// Uniform in [-extent, extent]: three draws (z, then y, then x), each extent·(1 - u) - extent·u.
Vector3f RandomPointInsideCube(Rand& r, const Vector3f& extent);
Vector3f RandomPointInsideCube(RandomGenerator& generator, const Vector3f& extent);
// Four components 1 - 2u normalised (identity below length 0.00001), w made non-negative.
Quaternionf RandomQuaternion(Rand& r);
// A rotation uniformly distributed over the rotations (three draws), w made non-negative.
Quaternionf RandomQuaternionUniform(Rand& r);

// The process-wide state, started before main from the current time in seconds (low 32
// bits): two processes started within the same second share it. Main thread.
Rand& GetGlobalRandom();
