// Keyframe curve evaluation over one 64-key curve and the same time sequences: monotone times
// (a frame loop, mostly cache hits) and random times (mostly misses). Peers in the same run:
// a plain std::upper_bound over the keys followed by the Hermite segment, and, for rotation
// curves, glm's quaternion mix of the two bracketing keys after the same search.
#include <algorithm>
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include "Runtime/Animation/AnimationCurve.h"

namespace
{
// Keys lie 0.1 apart from time 0, so 64 of them end at 6.3.
const int kCurveBenchKeys = 64;
// Must stay a power of two: the loops below wrap their index with a mask, so 4095 + 1 = 4096, and
// 4096 & 4095 = 0.
const int kCurveBenchTimes = 4096;

std::vector<float> CurveBenchTimes(bool monotone, float end)
{
    std::vector<float> times(kCurveBenchTimes);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(0.0f, end);
    for (int i = 0; i < kCurveBenchTimes; ++i)
        times[size_t(i)] = monotone ? end * float(i) / float(kCurveBenchTimes) : anywhere(random);
    return times;
}

// Built on the first call and then shared, so the cached, uncached and baseline benchmarks read
// identical keys. The reference is mutable because Evaluate is called through it; state the curve
// keeps between calls carries over from one benchmark to the next.
AnimationCurve& CurveBenchFloatCurve()
{
    static AnimationCurve curve = [] {
        AnimationCurve c;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (int i = 0; i < kCurveBenchKeys; ++i)
        {
            KeyframeFloat key(float(i) * 0.1f, value(random));
            // One slope on both sides of a key keeps the tangent continuous there.
            key.inSlope = key.outSlope = value(random);
            c.AddKey(key);
        }
        return c;
    }();
    return curve;
}

KeyframeCurveQuat& CurveBenchQuatCurve()
{
    static KeyframeCurveQuat curve = [] {
        KeyframeCurveQuat c;
        std::mt19937 random(4);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (int i = 0; i < kCurveBenchKeys; ++i)
        {
            // The four random components do not form a unit quaternion, so they are normalized
            // before being used as a rotation.
            KeyframeTpl<Quaternionf> key(float(i) * 0.1f, NormalizeSafe(Quaternionf(value(random), value(random), value(random), value(random))));
            key.inSlope = key.outSlope = Quaternionf(0.1f, -0.1f, 0.05f, 0.0f);
            c.AddKey(key);
        }
        return c;
    }();
    return curve;
}

// Uses the same expression as the key times, so it equals the last key's time exactly: 63 * 0.1.
float CurveBenchEnd() { return float(kCurveBenchKeys - 1) * 0.1f; }

void BM_AnimationCurveEvaluate(benchmark::State& state)
{
    AnimationCurve& curve = CurveBenchFloatCurve();
    // Built ahead of the loop, so generating the times is not measured.
    const std::vector<float> times = CurveBenchTimes(state.range(0) != 0, CurveBenchEnd());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(times[i]));
        i = (i + 1) & (kCurveBenchTimes - 1);
    }
}

void BM_AnimationCurveEvaluateWithoutCache(benchmark::State& state)
{
    const AnimationCurve& curve = CurveBenchFloatCurve();
    const std::vector<float> times = CurveBenchTimes(state.range(0) != 0, CurveBenchEnd());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateWithoutCache(times[i]));
        i = (i + 1) & (kCurveBenchTimes - 1);
    }
}

// The baseline: search the keys for the first later time, then the Hermite cubic of the segment.
void BM_UpperBoundHermite(benchmark::State& state)
{
    const dynamic_array<KeyframeFloat>& keys = CurveBenchFloatCurve().GetKeys();
    // Copied so that the search runs over a plain std::vector rather than the engine's container.
    const std::vector<KeyframeFloat> plain(keys.begin(), keys.end());
    const std::vector<float> times = CurveBenchTimes(state.range(0) != 0, CurveBenchEnd());
    size_t i = 0;
    for (auto _ : state)
    {
        const float t = times[i];
        // Finds the first key strictly later than t, so a time equal to a key's starts the segment
        // to its right. For t = 0.25, r is 3, l is 2 and s is about 0.5.
        auto it = std::upper_bound(plain.begin(), plain.end(), t, [](float v, const KeyframeFloat& k) { return v < k.time; });
        // At or past the last key the search returns end, index 64, which is clamped to 63 so that
        // b stays a valid key.
        const size_t r = std::min(size_t(it - plain.begin()), plain.size() - 1);
        const size_t l = r == 0 ? 0 : r - 1;
        const KeyframeFloat& a = plain[l];
        const KeyframeFloat& b = plain[r];
        const float dx = b.time - a.time;
        // When r is 0 both ends are the same key and dx is 0; the test avoids dividing by it.
        const float s = dx != 0.0f ? (t - a.time) / dx : 0.0f;
        // Slopes are per unit of time while s runs from 0 to 1, so each is scaled by the segment
        // length: a slope of 0.5 over 0.1 becomes 0.05.
        benchmark::DoNotOptimize(HermiteInterpolate(s, a.value, a.outSlope * dx, b.inSlope * dx, b.value));
        i = (i + 1) & (kCurveBenchTimes - 1);
    }
}

void BM_KeyframeCurveQuatEvaluateClamp(benchmark::State& state)
{
    KeyframeCurveQuat& curve = CurveBenchQuatCurve();
    const std::vector<float> times = CurveBenchTimes(state.range(0) != 0, CurveBenchEnd());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateClamp(times[i]));
        i = (i + 1) & (kCurveBenchTimes - 1);
    }
}

void BM_GlmQuatMix(benchmark::State& state)
{
    const dynamic_array<KeyframeTpl<Quaternionf> >& keys = CurveBenchQuatCurve().GetKeys();
    // Times are split from the values, so this search walks packed floats instead of whole keys.
    std::vector<float> keyTimes;
    std::vector<glm::quat> values;
    for (const KeyframeTpl<Quaternionf>& k : keys)
    {
        keyTimes.push_back(k.time);
        // glm's constructor takes w first.
        values.push_back(glm::quat(k.value.w, k.value.x, k.value.y, k.value.z));
    }
    const std::vector<float> times = CurveBenchTimes(state.range(0) != 0, CurveBenchEnd());
    size_t i = 0;
    for (auto _ : state)
    {
        const float t = times[i];
        const size_t r = std::min(size_t(std::upper_bound(keyTimes.begin(), keyTimes.end(), t) - keyTimes.begin()), keyTimes.size() - 1);
        const size_t l = r == 0 ? 0 : r - 1;
        const float dx = keyTimes[r] - keyTimes[l];
        const float s = dx != 0.0f ? (t - keyTimes[l]) / dx : 0.0f;
        // Interpolates the two rotations only; the keys' slopes play no part, unlike in the
        // Hermite baseline.
        benchmark::DoNotOptimize(glm::mix(values[l], values[r], s));
        i = (i + 1) & (kCurveBenchTimes - 1);
    }
}
}  // namespace

// Argument 1: monotone times; 0: random times.
BENCHMARK(BM_AnimationCurveEvaluate)->Arg(1)->Arg(0);
BENCHMARK(BM_AnimationCurveEvaluateWithoutCache)->Arg(1)->Arg(0);
BENCHMARK(BM_UpperBoundHermite)->Arg(1)->Arg(0);
BENCHMARK(BM_KeyframeCurveQuatEvaluateClamp)->Arg(1)->Arg(0);
BENCHMARK(BM_GlmQuatMix)->Arg(1)->Arg(0);
BENCHMARK_MAIN();
