// MultiplyMatrices4x4 and TransformPoints3x4 over 1M points, against glm and Eigen in the
// same run. Compare the ratios of the *_Vorna rows to the *_Glm and *_Eigen rows.
#include <benchmark/benchmark.h>
#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <random>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// 1 << 20 is 1,048,576 points. At three floats each that is about 12.6 MB read and as much written
// per pass, so the point rows measure memory traffic as well as arithmetic.
const size_t kPointCount = 1 << 20;
// Each product takes matrix i and its neighbour i + 1, so 1024 matrices give 1023 products per
// iteration.
const size_t kMatrixCount = 1024;

// The generator is seeded by the caller, so equal seeds give equal values within a run. The matrix
// rows all pass 1 and the point rows all pass 2, which keeps their inputs identical across
// libraries.
std::vector<float> RandomFloats(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    std::vector<float> v(n);
    for (float& f : v)
        f = d(rng);
    return v;
}

Matrix4x4f TestTransform()
{
    Matrix4x4f m;
    // The squares of the quaternion's components add up to 0.082944 + 0.1296 + 0.147456 + 0.64 =
    // 1, so it is already of unit length. Keep that when changing the numbers, as nothing here
    // normalizes it.
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.288f, 0.36f, 0.384f, 0.8f), Vector3f(2, 3, 0.5f));
    return m;
}

// ---------------------------------------------------------------------------
// 4x4 products: a chain of kMatrixCount products per iteration.

void MultiplyMatrices4x4_Vorna(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kMatrixCount * 16, 1);
    std::vector<Matrix4x4f> m(kMatrixCount), out(kMatrixCount);
    // Matrix i takes the 16 floats from data[i * 16]; matrix 3, for example, takes floats 48 to
    // 63.
    for (size_t i = 0; i < kMatrixCount; ++i)
        m[i] = Matrix4x4f(&data[i * 16]);
    for (auto _ : state)
    {
        // The bound i + 1 < kMatrixCount keeps m[i + 1] inside the array: the last i is 1022 and
        // out[1023] stays unwritten. Results go to a separate array, so no product waits for an
        // earlier one and each iteration repeats the same work.
        for (size_t i = 0; i + 1 < kMatrixCount; ++i)
            MultiplyMatrices4x4(&m[i], &m[i + 1], &out[i]);
        // The pointer escapes here and the clobber below makes the compiler assume its memory is
        // read. Without the pair it could drop the products as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kMatrixCount - 1));
}
BENCHMARK(MultiplyMatrices4x4_Vorna);

#if VORNA_MATH_HAS_SSE
// Built only where the SSE version exists. Data and loop match the row above, so a difference in
// time comes from the function called.
void MultiplyMatrices4x4SSE_Vorna(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kMatrixCount * 16, 1);
    std::vector<Matrix4x4f> m(kMatrixCount), out(kMatrixCount);
    for (size_t i = 0; i < kMatrixCount; ++i)
        m[i] = Matrix4x4f(&data[i * 16]);
    for (auto _ : state)
    {
        for (size_t i = 0; i + 1 < kMatrixCount; ++i)
            MultiplyMatrices4x4SSE(&m[i], &m[i + 1], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kMatrixCount - 1));
}
BENCHMARK(MultiplyMatrices4x4SSE_Vorna);
#endif

void MultiplyMatrices4x4_Glm(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kMatrixCount * 16, 1);
    std::vector<glm::mat4> m(kMatrixCount), out(kMatrixCount);
    // glm indexes the column first, so float r + 4 * c lands in column c, row r: float 6 goes to
    // column 1, row 2. The Eigen row lays out the same floats the same way.
    for (size_t i = 0; i < kMatrixCount; ++i)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                m[i][c][r] = data[i * 16 + r + 4 * c];
    for (auto _ : state)
    {
        for (size_t i = 0; i + 1 < kMatrixCount; ++i)
            out[i] = m[i] * m[i + 1];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kMatrixCount - 1));
}
BENCHMARK(MultiplyMatrices4x4_Glm);

void MultiplyMatrices4x4_Eigen(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kMatrixCount * 16, 1);
    std::vector<Eigen::Matrix4f> m(kMatrixCount), out(kMatrixCount);
    // Eigen's fixed matrices are column-major by default, so the map reads the 16 floats as four
    // columns; the assignment then copies them into m[i].
    for (size_t i = 0; i < kMatrixCount; ++i)
        m[i] = Eigen::Map<const Eigen::Matrix4f>(&data[i * 16]);
    for (auto _ : state)
    {
        // noalias() lets Eigen write the product straight into out[i] without a temporary. That is
        // valid only because out and m are different arrays.
        for (size_t i = 0; i + 1 < kMatrixCount; ++i)
            out[i].noalias() = m[i] * m[i + 1];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kMatrixCount - 1));
}
BENCHMARK(MultiplyMatrices4x4_Eigen);

// ---------------------------------------------------------------------------
// Affine point transforms over 1M packed points.

void TransformPoints3x4_Vorna(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kPointCount * 3, 2);
    std::vector<Vector3f> in(kPointCount), out(kPointCount);
    for (size_t i = 0; i < kPointCount; ++i)
        in[i] = Vector3f(&data[i * 3]);
    Matrix4x4f m = TestTransform();
    for (auto _ : state)
    {
        // Both strides equal the size of one vector, so the points lie back to back, just as in
        // the packed row below.
        TransformPoints3x4(m, in.data(), sizeof(Vector3f), out.data(), sizeof(Vector3f), kPointCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(TransformPoints3x4_Vorna)->Unit(benchmark::kMillisecond);

// Same points and matrix as the strided row, but the call takes no strides, so both arrays must be
// contiguous.
void TransformPoints3x4Packed_Vorna(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kPointCount * 3, 2);
    std::vector<Vector3f> in(kPointCount), out(kPointCount);
    for (size_t i = 0; i < kPointCount; ++i)
        in[i] = Vector3f(&data[i * 3]);
    Matrix4x4f m = TestTransform();
    for (auto _ : state)
    {
        TransformPoints3x4Packed(m, in.data(), out.data(), kPointCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(TransformPoints3x4Packed_Vorna)->Unit(benchmark::kMillisecond);

void TransformPoints3x4_Glm(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kPointCount * 3, 2);
    std::vector<glm::vec3> in(kPointCount), out(kPointCount);
    for (size_t i = 0; i < kPointCount; ++i)
        in[i] = glm::vec3(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]);
    // The engine builds the matrix and it is copied by element, so both libraries apply the same
    // transform. Get takes the row first and glm the column first; mixing them up would transpose
    // the matrix and move the translation into the bottom row.
    Matrix4x4f source = TestTransform();
    glm::mat4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m[c][r] = source.Get(r, c);
    for (auto _ : state)
    {
        // The w of 1 is what adds the translation. The conversion back to vec3 drops the fourth
        // component without dividing by it, which suits an affine matrix.
        for (size_t i = 0; i < kPointCount; ++i)
            out[i] = glm::vec3(m * glm::vec4(in[i], 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(TransformPoints3x4_Glm)->Unit(benchmark::kMillisecond);

void TransformPoints3x4_Eigen(benchmark::State& state)
{
    std::vector<float> data = RandomFloats(kPointCount * 3, 2);
    // One column of three floats per point; column-major storage keeps the points packed as in the
    // other rows.
    Eigen::Matrix3Xf in = Eigen::Map<const Eigen::Matrix3Xf>(data.data(), 3, kPointCount);
    Eigen::Matrix3Xf out(3, kPointCount);
    Matrix4x4f source = TestTransform();
    // An Affine3f times a 3-by-N matrix applies the 3x3 part and adds the translation to each
    // column, so the points need no w. The map below reads the engine's floats as columns.
    Eigen::Affine3f m;
    m.matrix() = Eigen::Map<const Eigen::Matrix4f>(source.GetPtr());
    for (auto _ : state)
    {
        out.noalias() = m * in;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(TransformPoints3x4_Eigen)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
