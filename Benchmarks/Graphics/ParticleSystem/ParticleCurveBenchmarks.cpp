// Per-particle evaluation over 1,000,000 particles of random normalized ages: the optimized
// MinMaxCurve (two cubics and a blend) against the key curve it replaces (AnimationCurve,
// cached, the same three keys); the particle generator Rand against std::mt19937; the merged-key
// gradient table against GradientNEW::Evaluate of the same gradient.
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Random.h"

namespace
{
// Times six loops, each working through one million items per pass and folding the results into a
// single sum or xor that goes to DoNotOptimize, so the compiler can't drop the work. The two curve
// loops and the two gradient loops read one age array, built on first use and shared. Each pair
// also builds its evaluator from the same helper, so only the evaluation differs. Curves, tables
// and generators are set up before the timing loop.
const size_t kParticleBenchCount = 1000000;

const std::vector<float>& ParticleBenchAges()
{
    // The lambda runs once, on the first call, and later calls return the same vector. The fixed
    // seed gives every evaluator the same ages in the same order.
    static const std::vector<float> ages = [] {
        std::vector<float> a(kParticleBenchCount);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> age(0.0f, 1.0f);
        for (float& t : a)
            t = age(random);
        return a;
    }();
    return ages;
}

AnimationCurve ParticleBenchKeyCurve()
{
    // Three keys make two segments, 0 to 0.4 and 0.4 to 1. The end slopes are set on the array
    // before SetKeys is given it; the middle key keeps the slopes its constructor left.
    KeyframeFloat keys[3] = {KeyframeFloat(0, 0), KeyframeFloat(0.4f, 2), KeyframeFloat(1, 1)};
    keys[0].outSlope = 3;
    keys[2].inSlope = -1;
    AnimationCurve c;
    c.SetKeys(keys, 3);
    return c;
}

void ParticleCurveOptimized(benchmark::State& state)
{
    MinMaxCurve curve;
    curve.maxCurve = ParticleBenchKeyCurve();
    curve.SetMinMaxState(kMMCCurve);
    // Rebuild comes after the key curve and the state are in place and before the first Evaluate,
    // so its cost stays out of the timing.
    curve.Rebuild();
    const std::vector<float>& ages = ParticleBenchAges();
    for (auto _ : state)
    {
        float sum = 0;
        for (float t : ages)
            sum += curve.Evaluate(t, 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ages.size()));
}
BENCHMARK(ParticleCurveOptimized)->Unit(benchmark::kMillisecond);

void ParticleCurveAnimationCurve(benchmark::State& state)
{
    AnimationCurve curve = ParticleBenchKeyCurve();
    const std::vector<float>& ages = ParticleBenchAges();
    for (auto _ : state)
    {
        float sum = 0;
        for (float t : ages)
            sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ages.size()));
}
BENCHMARK(ParticleCurveAnimationCurve)->Unit(benchmark::kMillisecond);

void ParticleRand(benchmark::State& state)
{
    Rand r(1);
    for (auto _ : state)
    {
        UInt32 x = 0;
        // The generator lives outside the timing loop, so each pass continues its sequence instead
        // of repeating the first million numbers.
        for (size_t i = 0; i < kParticleBenchCount; ++i)
            x ^= r.Get();
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticleBenchCount));
}
BENCHMARK(ParticleRand)->Unit(benchmark::kMillisecond);

void ParticleMersenneTwister(benchmark::State& state)
{
    std::mt19937 r(1);
    for (auto _ : state)
    {
        UInt32 x = 0;
        // The result type of mt19937 may be wider than 32 bits, but its values fit in 32, so the
        // cast loses nothing.
        for (size_t i = 0; i < kParticleBenchCount; ++i)
            x ^= UInt32(r());
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticleBenchCount));
}
BENCHMARK(ParticleMersenneTwister)->Unit(benchmark::kMillisecond);

GradientNEW ParticleBenchGradient()
{
    // Colour and alpha keys sit at different times on purpose of the merge: together they give
    // five distinct times, 0, 0.3, 0.5, 0.7 and 1.
    const GradientColorKey colors[4] = {GradientColorKey(ColorRGBAf(1, 0, 0), 0), GradientColorKey(ColorRGBAf(0, 1, 0), 0.3f),
                                        GradientColorKey(ColorRGBAf(0, 0, 1), 0.7f), GradientColorKey(ColorRGBAf(1, 1, 1), 1)};
    const GradientAlphaKey alphas[3] = {GradientAlphaKey(0, 0), GradientAlphaKey(1, 0.5f), GradientAlphaKey(0, 1)};
    GradientNEW g;
    g.SetKeys(colors, 4, alphas, 3);
    return g;
}

void ParticleGradientMergedTable(benchmark::State& state)
{
    // Built once before the loop, so only lookups are timed, not the merging of keys.
    const OptimizedGradient table(ParticleBenchGradient());
    const std::vector<float>& ages = ParticleBenchAges();
    for (auto _ : state)
    {
        UInt32 x = 0;
        for (float t : ages)
            x ^= table.Evaluate(t).GetUInt32();
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ages.size()));
}
BENCHMARK(ParticleGradientMergedTable)->Unit(benchmark::kMillisecond);

void ParticleGradientEvaluate(benchmark::State& state)
{
    const GradientNEW gradient = ParticleBenchGradient();
    const std::vector<float>& ages = ParticleBenchAges();
    for (auto _ : state)
    {
        UInt32 x = 0;
        for (float t : ages)
            x ^= gradient.Evaluate(t).GetUInt32();
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ages.size()));
}
BENCHMARK(ParticleGradientEvaluate)->Unit(benchmark::kMillisecond);
}
BENCHMARK_MAIN();
