// The ribbon of a 10,000-point line (what LineRenderer::Render writes into its chunk) against a
// memcpy of the same 20,000 vertices.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Utilities/BaseTypes.h"

namespace
{
const int kPoints = 10000;

// A sine curve along x, from 0 to 99.99 in steps of 0.01, at a constant z of 5. Since x always
// grows, no two neighbouring points coincide and every segment has a length.
std::vector<Vector3f> Points()
{
    std::vector<Vector3f> p(kPoints);
    for (int i = 0; i < kPoints; ++i)
        p[size_t(i)] = Vector3f(float(i) * 0.01f, std::sin(float(i) * 0.1f), 5.0f);
    return p;
}

void BM_BuildLineStrip(benchmark::State& state)
{
    const std::vector<Vector3f> points = Points();
    // Every point yields two vertices, one for each side of the ribbon.
    std::vector<UInt8> out(size_t(kPoints) * 2 * kLineVertexStride);
    LineParameters parameters;
    parameters.m_StartColor = PackedColor32(255, 255, 255, 255);
    parameters.endWidth = 3.0f;
    MinMaxBounds bounds;
    for (auto _ : state)
    {
        // Set again on each pass, so every build starts at the front of the same buffer.
        parameters.output = out.data();
        parameters.bounds = &bounds;
        BuildLineStrip(parameters, points.data(), kPoints);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints * 2);
}

void BM_LineVerticesMemcpy(benchmark::State& state)
{
    // The same size as the ribbon's output. Both benchmarks report two items per point, so their
    // rates are in vertices and compare directly.
    std::vector<UInt8> in(size_t(kPoints) * 2 * kLineVertexStride, 1), out(in.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints * 2);
}
}  // namespace

BENCHMARK(BM_BuildLineStrip);
BENCHMARK(BM_LineVerticesMemcpy);
