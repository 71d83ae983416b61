/*
 * Checks joining of index lists, static and dynamic batching, and mesh skinning against recording
 * buffers and independently computed numbers. Each kind of work is bracketed: a Begin call sets
 * the limits, mesh calls add to the batch or are refused, and the End call draws or finishes it.
 * Strip batches are joined with degenerate triangles, whose extra indices count against the limits
 * and in the primitive total. Skinning jobs point into memory owned by the fixtures, which must
 * stay alive until EndSkinning, and must give the same bytes with or without worker threads.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
TEST(BatchIndices, StripsJoinWithDegenerateIndicesAndKeepWinding)
{
    // The join repeats the last index 3 and the new first index 4. That makes 4 + 2 + 3 = 9
    // indices, so the final 6 is repeated to reach an even count; a following strip then starts at
    // an even position and keeps its winding.
    UInt16 buffer[16];
    const UInt16 a[] = { 0, 1, 2, 3 };
    const UInt16 b[] = { 4, 5, 6 };
    UInt32 n = AppendIndices(buffer, 0, a, 4, true);
    n = AppendIndices(buffer, n, b, 3, true);
    const std::vector<UInt16> expected = { 0, 1, 2, 3, 3, 4, 4, 5, 6, 6 };
    EXPECT_EQ(std::vector<UInt16>(buffer, buffer + n), expected);
}

TEST(BatchIndices, OffsetAddsToEveryIndexAndWritesNothingPastItsOwn)
{
    struct Case { UInt32 n; bool strip; UInt32 destinationFirst; std::vector<UInt16> expected; };
    const UInt16 source[] = { 10, 11, 12, 13, 14 };
    // Indices are rebased as index - 10 + destinationFirst, so 10 becomes 7 in the second row. A
    // nonzero destinationFirst also tells a strip that something precedes it: the third row then
    // writes 2 join indices, 5 of its own and 1 for even length.
    const Case cases[] = {
        { 5, false, 0, { 0, 1, 2, 3, 4 } },
        { 4, false, 7, { 7, 8, 9, 10 } },
        { 5, true, 7, { 99, 99, 7, 7, 8, 9, 10, 11, 11 } },   // previous index 99, then the join repeats it
        { 4, true, 0, { 0, 1, 2, 3 } },
    };
    for (const Case& c : cases)
    {
        UInt16 buffer[16];
        for (UInt16& v : buffer)
            v = 0xBEEF;
        // The join reads the index just before the destination, so that slot needs a known value
        // and the destination starts one further on.
        buffer[0] = 99;
        UInt16* destination = buffer + 1;
        const UInt32 written = AppendIndicesWithOffset(destination, source, c.n, 10, c.destinationFirst, c.strip);
        std::vector<UInt16> got(buffer, buffer + 1 + written);
        std::vector<UInt16> want = c.expected;
        // Only the joined row spells out the leading 99; it is added to the others so that the
        // whole front of the buffer can be compared.
        if (want.front() != 99)
            want.insert(want.begin(), 99);
        EXPECT_EQ(got, want) << "n " << c.n << " strip " << c.strip;
        // The count worked out in advance must equal what is written, or a room check based on it
        // would be wrong.
        EXPECT_EQ(written, CountAppendedIndices(c.n, c.strip, c.destinationFirst != 0));
        for (UInt32 i = 1 + written; i < 16; ++i)
            EXPECT_EQ(buffer[i], 0xBEEF) << "written past the indices at " << i;
    }
}

class BatchingTest : public testing::Test
{
protected:
    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    ShaderChannelBindings channels;
};

TEST_F(BatchingTest, StaticBatchCountsPrimitivesAndDrawsTheVertexRange)
{
    device.GetFrameStats().active = true;
    std::vector<UInt16> indices(300);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = UInt16(i % 50);
    RecordingVBO vbo;
    device.BeginStaticBatching(channels, kPrimitiveTriangles);
    EXPECT_TRUE(device.StaticBatchMesh(20, 30, indices.data(), 0, 150));
    // The index start is a byte offset: 150 indices of 2 bytes each.
    EXPECT_TRUE(device.StaticBatchMesh(5, 10, indices.data(), 150 * 2, 150));
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    const GfxBatchResult result = device.EndStaticBatching(vbo, identity, 0, 1);
    EXPECT_EQ(result.primitives, 100);
    // This is the sum 30 + 10 of the two meshes' vertices. The draw below also names the covered
    // range, from the lower start 5 to the higher end 20 + 30 = 50.
    EXPECT_EQ(result.vertices, 40);
    ASSERT_EQ(vbo.calls.size(), 1u);
    EXPECT_EQ(vbo.calls[0], "DrawCustomIndexed(300, 0, 5, 50, 40)");
    EXPECT_EQ(device.GetFrameStats().batches, 1);
    EXPECT_EQ(device.GetFrameStats().batchedCalls, 2);
    EXPECT_EQ(device.GetFrameStats().batchedTris, 100);
    EXPECT_EQ(device.GetFrameStats().batchedVerts, 40);

    // A 10-index strip counts 8; with statistics off nothing is added.
    device.GetFrameStats().active = false;
    device.BeginStaticBatching(channels, kPrimitiveTriangleStripDeprecated);
    device.StaticBatchMesh(0, 10, indices.data(), 0, 10);
    EXPECT_EQ(device.EndStaticBatching(vbo, identity, 0, 1).primitives, 8);
    EXPECT_EQ(device.GetFrameStats().batches, 1);
}

TEST_F(BatchingTest, StaticBatchRefusesAMeshThatDoesNotFit)
{
    std::vector<UInt16> indices(32001, 0);
    device.BeginStaticBatching(channels, kPrimitiveTriangleStripDeprecated);
    // A refusal must not spoil the batch: the next mesh is still accepted and fills it to 31998.
    EXPECT_FALSE(device.StaticBatchMesh(0, 1, indices.data(), 0, 32001));       // alone too big
    EXPECT_TRUE(device.StaticBatchMesh(0, 1, indices.data(), 0, 31998));
    // 2 more indices plus 2 join indices exceed 32000 although the caller counts only 2.
    EXPECT_FALSE(device.StaticBatchMesh(0, 1, indices.data(), 0, 2));
    RecordingVBO vbo;
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    device.EndStaticBatching(vbo, identity, 0, 1);
    // Only the accepted mesh was drawn, so neither refused mesh left indices or join indices
    // behind.
    EXPECT_EQ(vbo.lastIndices.size(), 31998u);
}

// Two meshes of position, normal, colour and tangent in one interleaved stream.
struct SourceMesh
{
    std::vector<UInt8> bytes;
    VertexBufferData desc{};
    // 44 bytes, or 11 floats: position at 0, normal at 3, the colour bytes in the place of float
    // 6, and tangent from 7 to 10.
    enum { kStride = 12 + 12 + 4 + 16 };
    explicit SourceMesh(int vertices)
    {
        bytes.resize(size_t(vertices) * kStride);
        for (int v = 0; v < vertices; ++v)
        {
            float* f = reinterpret_cast<float*>(&bytes[size_t(v) * kStride]);
            f[0] = 1.0f + v; f[1] = 2.0f - v; f[2] = 0.5f * v;        // position
            f[3] = 0.0f; f[4] = 1.0f; f[5] = 0.0f;                      // normal
            // The colour is four raw bytes, copied instead of assigned so that no float conversion
            // can change them.
            std::memcpy(&f[6], "\x11\x22\x33\x44", 4);                  // colour
            f[7] = 1.0f; f[8] = 0.0f; f[9] = 0.0f; f[10] = -1.0f;      // tangent
        }
        // The byte offsets 0, 12, 24 and 28 have to match the float positions written above.
        desc.channels[kShaderChannelVertex] = ChannelInfo{ 0, 0, 0, 3 };
        desc.channels[kShaderChannelNormal] = ChannelInfo{ 0, 12, 0, 3 };
        desc.channels[kShaderChannelColor] = ChannelInfo{ 0, 24, 2, 1 };
        desc.channels[kShaderChannelTangent] = ChannelInfo{ 0, 28, 0, 4 };
        // 0x27 has bits 0, 1, 2 and 5 set, one for each of the four channels in this stream.
        desc.streams[0] = StreamInfo{ 0x27, 0, 0, UInt8(kStride), 0 };
        // Points into this object's own vector, so bytes must not be resized later and the object
        // must outlive the batch that reads it.
        desc.buffer = bytes.data();
        desc.bufferSize = UInt32(bytes.size());
        desc.vertexCount = UInt32(vertices);
    }
};

TEST_F(BatchingTest, DynamicBatchTransformsAgainstADoublePrecisionReference)
{
    RecordingDynamicVBO dynamicVBO(&device);
    device.dynamicVBOOverride = &dynamicVBO;
    SourceMesh mesh(4);
    const UInt16 indices[] = { 0, 1, 2, 3 };
    Matrix4x4f m;
    m.SetTRS(Vector3f(3, -2, 5), Quaternionf(0.2f, 0.4f, 0.1f, 0.8854f), Vector3f(1, 1, 1));
    const UInt32 mask = 0x27;
    // Room for 8 vertices and 12 indices: two strips of 4 fit with one join of 2 between them,
    // which makes 10.
    device.BeginDynamicBatching(channels, mask, 8, 12, kPrimitiveTriangleStripDeprecated);
    EXPECT_TRUE(device.DynamicBatchMesh(m.GetPtr(), mesh.desc, 0, 4, indices, 0, 4));
    EXPECT_TRUE(device.DynamicBatchMesh(m.GetPtr(), mesh.desc, 0, 4, indices, 0, 4));
    // 4 + 2 + 4 indices used: a third mesh needs 6 of the 2 left.
    EXPECT_FALSE(device.DynamicBatchMesh(m.GetPtr(), mesh.desc, 0, 0, indices, 0, 4));
    // Sets a world matrix other than identity on purpose. The batched vertices are already
    // transformed, so the draw has to happen under identity or they would be moved twice.
    device.SetWorldMatrix(m.GetPtr());
    const GfxBatchResult result = device.EndDynamicBatching(0);
    // A strip of 10 indices counts as 10 - 2 = 8 primitives, including the degenerate ones of the
    // join.
    EXPECT_EQ(result.primitives, 8);
    ASSERT_EQ(dynamicVBO.calls.size(), 3u);
    EXPECT_EQ(dynamicVBO.calls[0], "GetChunk(39, 8, 12, 3)");
    // Reports what was really used, 8 vertices and 10 of the 12 indices requested.
    EXPECT_EQ(dynamicVBO.calls[1], "ReleaseChunk(8, 10)");
    const std::vector<UInt16> expectedIndices = { 0, 1, 2, 3, 3, 4, 4, 5, 6, 7 };
    EXPECT_EQ(std::vector<UInt16>(dynamicVBO.indices.begin(), dynamicVBO.indices.begin() + 10), expectedIndices);
    const std::vector<float> identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    EXPECT_EQ(dynamicVBO.worldAtDraw, identity);

    // Reference: column-major matrix applied in double precision; normals and tangents by the 3x3
    // divided by the length of its first column (the quaternion is not exactly unit).
    const float* mm = m.GetPtr();
    const double column = std::sqrt(double(mm[0]) * mm[0] + double(mm[1]) * mm[1] + double(mm[2]) * mm[2]);
    const double s = 1.0 / column;
    for (int v = 0; v < 8; ++v)
    {
        // Both meshes came from the same four vertices and matrix, so output vertices 4 to 7
        // repeat 0 to 3.
        const float* in = reinterpret_cast<const float*>(&mesh.bytes[size_t(v % 4) * SourceMesh::kStride]);
        const float* out = reinterpret_cast<const float*>(&dynamicVBO.vertices[size_t(v) * SourceMesh::kStride]);
        for (int r = 0; r < 3; ++r)
        {
            // The translation is in elements 12 to 14 and enters only the position; normals and
            // tangents are directions and start from zero.
            double p = mm[12 + r], n = 0, t = 0;
            for (int c = 0; c < 3; ++c)
            {
                p += double(mm[c * 4 + r]) * in[c];
                n += s * double(mm[c * 4 + r]) * in[3 + c];
                t += s * double(mm[c * 4 + r]) * in[7 + c];
            }
            EXPECT_NEAR(out[r], p, 1e-5);
            EXPECT_NEAR(out[3 + r], n, 1e-6);
            EXPECT_NEAR(out[7 + r], t, 1e-6);
        }
        EXPECT_EQ(std::memcmp(&out[6], "\x11\x22\x33\x44", 4), 0);
        // The fourth tangent component is a sign, not part of the direction, so it must pass
        // through unchanged.
        EXPECT_EQ(out[10], -1.0f);
    }

    device.BeginDynamicBatching(channels, 1, 4, 6, kPrimitiveTriangles);
    // The chunk is requested by the Begin call itself, before any mesh is added; this batch is
    // then ended empty.
    EXPECT_EQ(dynamicVBO.calls.back(), "GetChunk(1, 4, 6, 0)");
    device.EndDynamicBatching(0);
    // dynamicVBO is a local of this test, so the device must not keep pointing at it.
    device.dynamicVBOOverride = nullptr;
}

// Skinning ------------------------------------------------------------------

struct SkinFixture
{
    std::vector<float> source;          // position + normal per vertex
    std::vector<BoneInfluence> bones;
    std::vector<float> output;
    // Fills the vectors and returns a job holding raw pointers into them. The fixture must
    // therefore outlive the skinning, and a second Make call on it would pull the memory from
    // under the first job.
    SkinningJobData Make(int vertices, float seed)
    {
        source.resize(size_t(vertices) * 6);
        bones.resize(size_t(vertices));
        output.assign(size_t(vertices) * 6, 0.0f);
        for (int v = 0; v < vertices; ++v)
        {
            for (int k = 0; k < 6; ++k)
                source[size_t(v) * 6 + k] = seed + 0.25f * float(v) - 0.5f * float(k);
            // Even vertices follow bone 0 with weight 0.75 and bone 1 with 0.25; odd ones swap the
            // bones. The two unused influences have weight 0 and still name a valid bone.
            bones[size_t(v)] = BoneInfluence{ { 0.75f, 0.25f, 0, 0 }, { v % 2, 1 - v % 2, 0, 0 } };
        }
        SkinningJobData job;
        job.source = reinterpret_cast<const UInt8*>(source.data());
        job.sourceStride = 24;
        job.destination = reinterpret_cast<UInt8*>(output.data());
        job.destinationStride = 24;
        job.vertexCount = vertices;
        job.bonesPerVertex = 4;
        job.influences = bones.data();
        job.boneCount = 2;
        // The matrices below are written into the storage this call provides, so it has to come
        // first.
        job.AllocateBones(2);
        job.boneMatrices[0] = Matrix4x4f();
        job.boneMatrices[0].SetTRS(Vector3f(seed, 1, 2), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(1, 1, 1));
        job.boneMatrices[1] = Matrix4x4f();
        job.boneMatrices[1].SetTranslate(Vector3f(-1, seed, 0));
        job.hasNormals = true;
        job.normalOffset = 12;
        return job;
    }
};

std::vector<std::vector<UInt8>> SkinThreeMeshes(RecordingGfxDevice& device, std::deque<RecordingVBO>& vbos)
{
    // Declared here so that the source data lives past EndSkinning; the jobs only point into it.
    SkinFixture fixtures[3];
    device.BeginSkinning(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(device.SkinMesh(fixtures[i].Make(200 + i * 50, float(i)), &vbos[size_t(i)]));
    // The buffers must stay mapped while jobs may still be writing, so no unmap is allowed before
    // EndSkinning.
    for (const RecordingVBO& vbo : vbos)
        EXPECT_EQ(vbo.unmapCount, 0);
    // The output may be read only after this, when the work is finished and the buffers have been
    // unmapped.
    device.EndSkinning();
    std::vector<std::vector<UInt8>> result;
    for (const RecordingVBO& vbo : vbos)
        result.push_back(vbo.mapped);
    return result;
}

TEST_F(BatchingTest, SkinningGivesTheSameBytesInlineAndOnTheWorkerPool)
{
    std::vector<std::vector<UInt8>> results[2];
    const int workerCounts[2] = { 0, 1 };  // no scheduler, then the process pool
    for (int run = 0; run < 2; ++run)
    {
        // Clears away any scheduler left by earlier code, so that the first run really works
        // without one.
        DestroyJobScheduler();
        JobScheduler* scheduler = nullptr;
        if (workerCounts[run] > 0)
        {
            CreateJobScheduler();
            scheduler = GetJobScheduler();
            ASSERT_NE(scheduler, nullptr);
        }
        // A deque does not move its elements when it grows at the end, so the buffer addresses
        // handed to the device stay valid.
        std::deque<RecordingVBO> vbos;
        for (int i = 0; i < 3; ++i)
            vbos.emplace_back((200 + i * 50) * 24);
        results[run] = SkinThreeMeshes(device, vbos);
        for (const RecordingVBO& vbo : vbos)
        {
            EXPECT_EQ(vbo.mapCount, 1);
            EXPECT_EQ(vbo.unmapCount, 1);
        }
        DestroyJobScheduler();
    }
    // Compared byte for byte, without a tolerance: spreading the work over threads must not change
    // the arithmetic.
    EXPECT_EQ(results[0], results[1]);
    // Vertex 0 of mesh 0: 0.75 * bone 0 (rotation about y, translation (0, 1, 2)) + 0.25 * bone 1.
    const float* out = reinterpret_cast<const float*>(results[0][0].data());
    // bone 0: rotation y by angle with cos 0.28, sin 0.96 (q = (0, 0.6, 0, 0.8)); p = (0, -0.5, -1).
    const double c = 1 - 2 * 0.36, s = 2 * 0.6 * 0.8;
    // Bone 0 gives (-0.96, 0.5, 1.72) and bone 1 gives (-1, -0.5, -1). Weighted by 0.75 and 0.25,
    // the expected vertex is (-0.97, 0.25, 1.04).
    const double b0x = c * 0 + s * -1.0 + 0, b0y = -0.5 + 1, b0z = -s * 0 + c * -1.0 + 2;
    const double b1x = 0 - 1, b1y = -0.5 + 0, b1z = -1.0;
    EXPECT_NEAR(out[0], 0.75 * b0x + 0.25 * b1x, 1e-5);
    EXPECT_NEAR(out[1], 0.75 * b0y + 0.25 * b1y, 1e-5);
    EXPECT_NEAR(out[2], 0.75 * b0z + 0.25 * b1z, 1e-5);
}

TEST_F(BatchingTest, AnUnmappableBufferRefusesTheMeshAndKeepsNoRecord)
{
    // Two fixtures, since the destinations are compared separately at the end.
    SkinFixture fixture, plain;
    // Built so that mapping fails, which is the reason for the refusal below.
    RecordingVBO broken(0, false);
    device.BeginSkinning(2);
    SkinningJobData job = fixture.Make(4, 1.0f);
    // Had the refused mesh been recorded, EndSkinning would unmap a buffer that was never mapped
    // or write to the job's own destination; the unmap count and fixture.output check both.
    EXPECT_FALSE(device.SkinMesh(job, &broken));
    // Without a buffer the caller's destination is written.
    EXPECT_TRUE(device.SkinMesh(plain.Make(4, 2.0f), nullptr));
    device.EndSkinning();
    EXPECT_EQ(broken.unmapCount, 0);
    EXPECT_NE(plain.output[0], 0.0f);
    EXPECT_EQ(fixture.output[0], 0.0f);
}
}
