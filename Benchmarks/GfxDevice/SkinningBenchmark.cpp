// Vertices per second of the skinning kernels on a 65,000-vertex four-bone mesh with positions,
// normals and tangents: the SSE2 family, the scalar family, the same blend written with Eigen, and
// boneCount 0 (a memcpy of the stream) as the floor.
#include <benchmark/benchmark.h>
#include <Eigen/Dense>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const int kVertices = 65000;
const int kBones = 32;
// Ten floats per vertex: position in 0-2, normal in 3-5, tangent in 6-9 with its fourth component
// at 9. The vectors' factor of 10 and the offsets 12 and 24 below must agree with this.
const int kStride = 40;

struct SkinMeshData
{
    std::vector<float> source, destination;
    std::vector<BoneInfluence> influences;
    SkinningJobData job;

    SkinMeshData() : source(size_t(kVertices) * 10), destination(size_t(kVertices) * 10), influences(kVertices)
    {
        // The fixed seed gives the same vertices, bone indices and translations in every run.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (float& f : source)
            f = unit(random);
        for (BoneInfluence& b : influences)
            for (int i = 0; i < 4; ++i)
            {
                // Four weights of 0.25 sum to 1, so the blended matrix keeps an affine bottom row.
                // The same bone may be drawn more than once for a vertex.
                b.weight[i] = 0.25f;
                b.boneIndex[i] = bone(random);
            }
        job.bonesPerVertex = 4;
        job.influences = influences.data();
        job.boneCount = kBones;
        job.source = reinterpret_cast<const UInt8*>(source.data());
        job.destination = reinterpret_cast<UInt8*>(destination.data());
        job.sourceStride = job.destinationStride = kStride;
        job.hasNormals = job.hasTangents = true;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.vertexCount = kVertices;
        // Must come before the loop that fills boneMatrices. The destructor's Release is the
        // matching call.
        job.AllocateBones(kBones);
        for (int i = 0; i < kBones; ++i)
            job.boneMatrices[i].SetTRS(Vector3f(unit(random), unit(random), unit(random)),
                                       Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 1, 1));
    }
    ~SkinMeshData() { job.Release(); }
};

// Built on the first call and shared by the benchmarks, which read the same source and overwrite
// the same destination.
SkinMeshData& Data()
{
    static SkinMeshData data;
    return data;
}

void Finish(benchmark::State& state)
{
    // One iteration skins the whole mesh, so 10 iterations count as 650,000 items and the rate is
    // in vertices.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    benchmark::DoNotOptimize(Data().destination.data());
}

void BM_SkinSSE2(benchmark::State& state)
{
    for (auto _ : state)
        SkinMeshOptimized(Data().job);
    Finish(state);
}

void BM_SkinScalar(benchmark::State& state)
{
    for (auto _ : state)
        SkinMesh(Data().job);
    Finish(state);
}

void BM_SkinEigen(benchmark::State& state)
{
    SkinMeshData& d = Data();
    std::vector<Eigen::Matrix<float, 3, 4>> bones(kBones);
    // Reads the engine matrix as column-major and drops its bottom row, which is 0, 0, 0, 1 for a
    // translation, rotation and scale. The conversion stays outside the timed loop.
    for (int i = 0; i < kBones; ++i)
        bones[size_t(i)] = Eigen::Map<const Eigen::Matrix4f>(d.job.boneMatrices[i].GetPtr()).topRows<3>();
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const BoneInfluence& b = d.influences[size_t(v)];
            // The explicit matrix type makes Eigen evaluate the blend once here; with auto, m
            // would be an unevaluated expression, computed again at each use below.
            const Eigen::Matrix<float, 3, 4> m = b.weight[0] * bones[size_t(b.boneIndex[0])] +
                                                 b.weight[1] * bones[size_t(b.boneIndex[1])] +
                                                 b.weight[2] * bones[size_t(b.boneIndex[2])] +
                                                 b.weight[3] * bones[size_t(b.boneIndex[3])];
            const float* in = d.source.data() + size_t(v) * 10;
            float* out = d.destination.data() + size_t(v) * 10;
            Eigen::Map<Eigen::Vector3f> position(out), normal(out + 3), tangent(out + 6);
            position = m.leftCols<3>() * Eigen::Map<const Eigen::Vector3f>(in) + m.col(3);
            // Directions use only the 3 x 3 part, without the translation in column 3 that the
            // position adds. The random input is not of unit length, so the result is normalized.
            normal = (m.leftCols<3>() * Eigen::Map<const Eigen::Vector3f>(in + 3)).normalized();
            tangent = (m.leftCols<3>() * Eigen::Map<const Eigen::Vector3f>(in + 6)).normalized();
            // The tangent's fourth component is not a direction and passes through unchanged.
            out[9] = in[9];
        }
    }
    Finish(state);
}

void BM_SkinNoBonesMemcpy(benchmark::State& state)
{
    SkinMeshData& d = Data();
    SkinningJobData copy = d.job;
    // Zeroed on a copy, so the shared job keeps its 32 bones for the other benchmarks.
    copy.boneCount = 0;
    for (auto _ : state)
        DeformSkinnedMesh(copy);
    Finish(state);
}
}  // namespace

BENCHMARK(BM_SkinSSE2);
BENCHMARK(BM_SkinScalar);
BENCHMARK(BM_SkinEigen);
BENCHMARK(BM_SkinNoBonesMemcpy);
