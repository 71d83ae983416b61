#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
enum ChannelSet { kPositions, kPositionsNormals, kPositionsNormalsTangents };

int PackedStride(ChannelSet set) { return set == kPositions ? 12 : set == kPositionsNormals ? 24 : 40; }

// Buffers of exactly the bytes the mesh needs, so that a read or write past the last vertex is an
// AddressSanitizer report.
struct Bytes
{
    explicit Bytes(size_t n) : size(n), data(new UInt8[n]) { std::memset(data.get(), 0xCD, n); }
    size_t size;
    std::unique_ptr<UInt8[]> data;
    float Float(size_t offset) const
    {
        float f;
        std::memcpy(&f, data.get() + offset, 4);
        return f;
    }
};

struct SkinMeshFixture
{
    int vertexCount;
    int bones;
    ChannelSet set;
    int stride;
    Bytes source;
    std::vector<int> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> matrices;

    SkinMeshFixture(int count, int bonesPerVertex, ChannelSet channels, unsigned seed, int boneCount = 5)
        : vertexCount(count), bones(bonesPerVertex), set(channels), stride(PackedStride(channels)),
          source(size_t(count) * size_t(PackedStride(channels)))
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, boneCount - 1);
        for (int i = 0; i < boneCount; ++i)
        {
            Quaternionf q(unit(random), unit(random), unit(random), 1.0f + unit(random) * 0.5f);
            const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q = Quaternionf(q.x / n, q.y / n, q.z / n, q.w / n);
            Matrix4x4f m;
            m.SetTRS(Vector3f(unit(random), unit(random), unit(random)), q,
                     Vector3f(1.0f + 0.5f * unit(random), 1.0f + 0.5f * unit(random), 1.0f + 0.5f * unit(random)));
            matrices.push_back(m);
        }
        for (int v = 0; v < count; ++v)
        {
            float f[10];
            for (float& x : f)
                x = unit(random);
            std::memcpy(source.data.get() + size_t(v) * size_t(stride), f, size_t(stride));
            BoneInfluence b;
            float w[4] = { 0.1f + std::fabs(unit(random)), 0.1f + std::fabs(unit(random)),
                           0.1f + std::fabs(unit(random)), 0.1f + std::fabs(unit(random)) };
            const float sum = w[0] + w[1] + w[2] + w[3];
            for (int i = 0; i < 4; ++i)
            {
                b.weight[i] = w[i] / sum;
                b.boneIndex[i] = bone(random);
            }
            four.push_back(b);
            const float sum2 = b.weight[0] + b.weight[1];
            two.push_back(BoneInfluence2{ { b.weight[0] / sum2, b.weight[1] / sum2 }, { b.boneIndex[0], b.boneIndex[1] } });
            one.push_back(b.boneIndex[0]);
        }
    }

    SkinningJobData Job(UInt8* destination) const
    {
        SkinningJobData job;
        job.bonesPerVertex = bones;
        job.influences = bones == 1 ? static_cast<const void*>(one.data())
                         : bones == 2 ? static_cast<const void*>(two.data()) : static_cast<const void*>(four.data());
        job.boneCount = int(matrices.size());
        job.source = source.data.get();
        job.destination = destination;
        job.sourceStride = job.destinationStride = stride;
        job.hasNormals = set != kPositions;
        job.hasTangents = set == kPositionsNormalsTangents;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.vertexCount = vertexCount;
        job.AllocateBones(job.boneCount);
        for (size_t i = 0; i < matrices.size(); ++i)
            job.boneMatrices[i] = matrices[i];
        return job;
    }

    // The blend of vertex v in double precision (rows 0-2 of the 4 columns).
    void Reference(int v, double m[12]) const
    {
        std::memset(m, 0, sizeof(double) * 12);
        for (int i = 0; i < bones; ++i)
        {
            const int index = bones == 1 ? one[size_t(v)] : bones == 2 ? two[size_t(v)].boneIndex[i] : four[size_t(v)].boneIndex[i];
            const double w = bones == 1 ? 1.0 : bones == 2 ? two[size_t(v)].weight[i] : four[size_t(v)].weight[i];
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 3; ++r)
                    m[c * 3 + r] += w * double(matrices[size_t(index)].Get(r, c));
        }
    }
    void ReferenceVertex(int v, double position[3], double normal[3], double tangent[3]) const
    {
        double m[12];
        Reference(v, m);
        const UInt8* s = source.data.get() + size_t(v) * size_t(stride);
        float p[10];
        std::memcpy(p, s, size_t(stride));
        for (int r = 0; r < 3; ++r)
            position[r] = m[r] * p[0] + m[3 + r] * p[1] + m[6 + r] * p[2] + m[9 + r];
        for (int k = 0; k < 2; ++k)
        {
            double* out = k == 0 ? normal : tangent;
            const float* in = p + 3 + 3 * k;
            double len = 0;
            for (int r = 0; r < 3; ++r)
            {
                out[r] = m[r] * in[0] + m[3 + r] * in[1] + m[6 + r] * in[2];
                len += out[r] * out[r];
            }
            len = std::sqrt(len);
            for (int r = 0; r < 3; ++r)
                out[r] /= len;
        }
    }
};

// A direction written by a kernel: its direction within 1e-5 of the reference, its length 1
// within lengthTolerance.
void ExpectUnitDirection(const Bytes& out, size_t offset, const double expected[3], double lengthTolerance)
{
    const double v[3] = { out.Float(offset), out.Float(offset + 4), out.Float(offset + 8) };
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(length, 1.0, lengthTolerance);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(v[r] / length, expected[r], 1e-5);
}

TEST(SkinningKernels, BothFamiliesMatchTheDoublePrecisionBlendForEveryBoneCountAndChannelSet)
{
    const int boneCounts[] = { 1, 2, 4 };
    const ChannelSet sets[] = { kPositions, kPositionsNormals, kPositionsNormalsTangents };
    for (int bones : boneCounts)
        for (ChannelSet set : sets)
        {
            SCOPED_TRACE(testing::Message() << bones << " bones, channel set " << int(set));
            const SkinMeshFixture mesh(37, bones, set, unsigned(bones * 10 + int(set)));
            Bytes scalar(mesh.source.size), vector(mesh.source.size);
            SkinningJobData a = mesh.Job(scalar.data.get());
            SkinningJobData b = mesh.Job(vector.data.get());
            SkinMesh(a);
            ASSERT_TRUE(SkinMeshOptimized(b));
            for (int v = 0; v < mesh.vertexCount; ++v)
            {
                double p[3], n[3], t[3];
                mesh.ReferenceVertex(v, p, n, t);
                const size_t base = size_t(v) * size_t(mesh.stride);
                for (int r = 0; r < 3; ++r)
                {
                    EXPECT_NEAR(scalar.Float(base + 4 * size_t(r)), p[r], 1e-5);
                    EXPECT_NEAR(vector.Float(base + 4 * size_t(r)), scalar.Float(base + 4 * size_t(r)), 1e-5);
                }
                if (set != kPositions)
                {
                    // One Newton step from the bit-pattern estimate leaves the length within 0.2%.
                    ExpectUnitDirection(scalar, base + 12, n, 2e-3);
                    ExpectUnitDirection(vector, base + 12, n, 1e-5);
                }
                if (set == kPositionsNormalsTangents)
                {
                    ExpectUnitDirection(scalar, base + 24, t, 2e-3);
                    ExpectUnitDirection(vector, base + 24, t, 1e-5);
                    EXPECT_EQ(scalar.Float(base + 36), mesh.source.Float(base + 36));
                    EXPECT_EQ(vector.Float(base + 36), mesh.source.Float(base + 36));
                }
            }
            a.Release();
            b.Release();
        }
}

TEST(SkinningKernels, NoBonesCopiesTheSourceBytes)
{
    const SkinMeshFixture mesh(9, 4, kPositionsNormalsTangents, 3);
    Bytes out(mesh.source.size);
    SkinningJobData job = mesh.Job(out.data.get());
    job.boneCount = 0;
    job.Release();
    job.influences = nullptr;
    DeformSkinnedMesh(job);
    EXPECT_EQ(0, std::memcmp(out.data.get(), mesh.source.data.get(), mesh.source.size));
}

TEST(SkinningKernels, TangentsWithoutNormalsWritePositionsOnly)
{
    // Stream: position then tangent (28 bytes); both families run the position kernel.
    SkinMeshFixture mesh(5, 2, kPositions, 4);
    Bytes source(5 * 28);
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 7; ++k)
        {
            const float f = float(v) + 0.1f * float(k);
            std::memcpy(source.data.get() + v * 28 + k * 4, &f, 4);
        }
    for (int family = 0; family < 2; ++family)
    {
        Bytes out(source.size);
        SkinningJobData job = mesh.Job(out.data.get());
        job.source = source.data.get();
        job.sourceStride = job.destinationStride = 28;
        job.hasTangents = true;
        job.tangentOffset = 12;
        if (family == 0)
            SkinMesh(job);
        else
            ASSERT_TRUE(SkinMeshOptimized(job));
        for (int v = 0; v < 5; ++v)
        {
            EXPECT_NE(out.Float(size_t(v) * 28), mesh.source.Float(0)) << v;
            for (int k = 12; k < 28; ++k)
                EXPECT_EQ(out.data[size_t(v) * 28 + size_t(k)], 0xCD) << "vertex " << v << " byte " << k;
        }
        job.Release();
    }
}

TEST(SkinningKernels, OneVertexGoesThroughTheScratchBuffersOfTheVectorFamily)
{
    const ChannelSet sets[] = { kPositions, kPositionsNormals, kPositionsNormalsTangents };
    for (ChannelSet set : sets)
    {
        const SkinMeshFixture mesh(1, 4, set, 7);
        Bytes out(mesh.source.size);
        SkinningJobData job = mesh.Job(out.data.get());
        ASSERT_TRUE(SkinMeshOptimized(job));
        double p[3], n[3], t[3];
        mesh.ReferenceVertex(0, p, n, t);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(out.Float(4 * size_t(r)), p[r], 1e-5);
        if (set != kPositions)
            ExpectUnitDirection(out, 12, n, 1e-5);
        job.Release();
    }
}

// A job over position-and-normal vertices (normal at 12) with identity bone matrices.
SkinningJobData NormalJob(int bonesPerVertex, const void* influences, int boneCount, const Bytes& source, Bytes& out,
                          int stride, int vertexCount)
{
    SkinningJobData job;
    job.bonesPerVertex = bonesPerVertex;
    job.influences = influences;
    job.boneCount = boneCount;
    job.source = source.data.get();
    job.destination = out.data.get();
    job.sourceStride = job.destinationStride = stride;
    job.hasNormals = true;
    job.normalOffset = 12;
    job.vertexCount = vertexCount;
    job.AllocateBones(boneCount);
    for (int i = 0; i < boneCount; ++i)
        job.boneMatrices[i] = Matrix4x4f();
    return job;
}

TEST(SkinningKernels, WeightsAreUsedAsStoredAndDirectionsComeOutUnitOrZero)
{
    // Two identity bones, weights (0.5, 0.3): the position is scaled by 0.8; normals (3, 0, 4),
    // (0, 0, 0): unit length, zero.
    const float vertices[12] = { 1, 2, 3, 3, 0, 4, -2, 4, 6, 0, 0, 0 };
    const BoneInfluence2 influences[2] = { { { 0.5f, 0.3f }, { 0, 1 } }, { { 0.5f, 0.3f }, { 1, 0 } } };
    for (int family = 0; family < 2; ++family)
    {
        SCOPED_TRACE(family == 0 ? "scalar" : "vector");
        Bytes source(sizeof(vertices)), out(sizeof(vertices));
        std::memcpy(source.data.get(), vertices, sizeof(vertices));
        SkinningJobData job = NormalJob(2, influences, 2, source, out, 24, 2);
        if (family == 0)
            SkinMesh(job);
        else
            ASSERT_TRUE(SkinMeshOptimized(job));
        const float expectedPositions[6] = { 0.8f, 1.6f, 2.4f, -1.6f, 3.2f, 4.8f };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(out.Float(4 * size_t(i)), expectedPositions[i], 1e-6);
            EXPECT_NEAR(out.Float(24 + 4 * size_t(i)), expectedPositions[3 + i], 1e-6);
            EXPECT_EQ(out.Float(36 + 4 * size_t(i)), 0.0f);
        }
        const double n[3] = { 0.6, 0, 0.8 };
        ExpectUnitDirection(out, 12, n, family == 0 ? 2e-3 : 1e-5);
        job.Release();
    }
}

TEST(SkinningKernels, AStreamWithOtherChannelsGoesToTheScalarKernelsAtItsOffsets)
{
    // Position, normal, then 8 bytes of texture coordinates the kernels must leave alone.
    const float vertex[8] = { 1, 0, 0, 0, 1, 0, 0.25f, 0.75f };
    Bytes source(sizeof(vertex)), out(sizeof(vertex));
    std::memcpy(source.data.get(), vertex, sizeof(vertex));
    const int index = 0;
    SkinningJobData job = NormalJob(1, &index, 1, source, out, 32, 1);
    job.boneMatrices[0].SetTranslate(Vector3f(0, 5, 0));
    EXPECT_FALSE(SkinMeshOptimized(job));
    DeformSkinnedMesh(job);
    EXPECT_EQ(out.Float(0), 1.0f);
    EXPECT_EQ(out.Float(4), 5.0f);
    EXPECT_NEAR(out.Float(16), 1.0f, 2e-3);
    EXPECT_EQ(out.data[24], 0xCD);
    job.Release();
}

TEST(SkinningKernels, ThreeMeshesGiveTheSameBytesWithNoAndThreeJobThreads)
{
    std::vector<std::vector<UInt8>> results[2];
    const int threads[2] = { 0, 3 };
    for (int run = 0; run < 2; ++run)
    {
        JobScheduler scheduler(threads[run], 1);
        std::vector<std::unique_ptr<SkinMeshFixture>> meshes;
        std::vector<std::unique_ptr<Bytes>> outputs;
        std::vector<SkinningJobData> jobs;
        for (int i = 0; i < 3; ++i)
        {
            meshes.emplace_back(new SkinMeshFixture(500 + 111 * i, 4, kPositionsNormalsTangents, unsigned(40 + i)));
            outputs.emplace_back(new Bytes(meshes.back()->source.size));
            jobs.push_back(meshes.back()->Job(outputs.back()->data.get()));
        }
        const int group = scheduler.BeginGroup(3);
        ASSERT_GE(group, 0);
        for (SkinningJobData& job : jobs)
            ASSERT_TRUE(scheduler.SubmitJob(group, DeformSkinnedMeshJob, &job, nullptr));
        scheduler.WaitForGroup(group);
        for (size_t i = 0; i < 3; ++i)
        {
            results[run].emplace_back(outputs[i]->data.get(), outputs[i]->data.get() + outputs[i]->size);
            jobs[i].Release();
        }
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(SkinningRecord, BoneMatricesAre64ByteAlignedAndReleasedOnce)
{
    SkinningJobData job;
    EXPECT_EQ(job.boneMatrices, nullptr);
    EXPECT_EQ(job.vertexCount, 0);
    for (int count : { 1, 3, 70 })
    {
        job.AllocateBones(count);
        ASSERT_NE(job.boneMatrices, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(job.boneMatrices) % 64, 0u);
    }
    job.Release();
    EXPECT_EQ(job.boneMatrices, nullptr);
    job.Release();
}

// Batching --------------------------------------------------------------------

TEST(TransformVerticesInterleaved, AppendsPresentChannelsAndScalesNormalsByTheFirstColumn)
{
    struct Case { Vector3f scale; float normalFactor; };
    // Scale 2 (first column length 2): normals by the 3x3 halved; a first column of length
    // 0.0000005: the unscaled 3x3.
    const Case cases[] = { { Vector3f(2, 2, 2), 1.0f }, { Vector3f(0.0000005f, 1, 1), 0.0f } };
    const float positions[6] = { 1, 2, 3, -1, 0, 1 };
    const float normals[6] = { 0, 1, 0, 0, 0, 1 };
    const UInt8 colors[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const float tangents[8] = { 1, 0, 0, -1, 0, 1, 0, 1 };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(10, 20, 30), Quaternionf(0, 0, 0, 1), c.scale);
        float out[2 * 11];
        TransformVerticesInterleaved(positions, 12, normals, 12, colors, 4, nullptr, 0, nullptr, 0, tangents, 16, out,
                                     m, 2);
        EXPECT_FLOAT_EQ(out[0], 10 + c.scale.x * 1);
        EXPECT_FLOAT_EQ(out[1], 20 + c.scale.y * 2);
        EXPECT_FLOAT_EQ(out[2], 30 + c.scale.z * 3);
        // Normal (0, 1, 0): y scaled by scale.y / first column length (or by scale.y alone).
        const float ny = c.normalFactor != 0 ? c.scale.y / c.scale.x : c.scale.y;
        EXPECT_FLOAT_EQ(out[4], ny);
        UInt8 color[4];
        std::memcpy(color, &out[6], 4);
        EXPECT_EQ(color[3], 4);
        const float tx = c.normalFactor != 0 ? 1.0f : c.scale.x;
        EXPECT_FLOAT_EQ(out[7], tx);
        EXPECT_EQ(out[10], -1.0f);
        std::memcpy(color, &out[11 + 6], 4);
        EXPECT_EQ(color[0], 5);
        EXPECT_EQ(out[11 + 10], 1.0f);
    }
}
}
