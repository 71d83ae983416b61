// The heightmap alone: adjusted sizes, the sample conversion, refused blocks, delayed patch
// errors and their recomputation, and patch errors of a sine terrain against a direct
// computation in double precision.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

namespace HeightmapTests
{

namespace
{
// A delayed height write leaves this value in the error of a patch that still has to be
// recomputed, so the delayed-patch test compares against it exactly.
const float kInf = std::numeric_limits<float>::infinity();

// Raw samples are stored with y running fastest: in a 33 x 33 grid, sample (3, 7) is at 3 * 33 + 7
// = 106. The blocks given to SetHeights run the other way, with x fastest, so the two index
// formulas must not be swapped.
int Sample(const Heightmap& h, int x, int y) { return h.GetRawHeight(x * h.GetHeight() + y); }

// Largest |sample - bilinear of the patch's 17 x 17 grid| of a patch, in double, from the samples.
double DirectPatchError(const Heightmap& h, int px, int py, int level)
{
    // The patch grid takes every s-th sample: level 0 has step 1 and level 2 has step 4. A patch
    // spans 16 * s samples per side at its level.
    const int s = 1 << level;
    const double scale = h.GetScale().y / 32766.0;
    // Takes sample indices and returns a height in world units. For a patch inside the grid the
    // largest index is 16 * s * (p + 1), which is at most the last sample, so the clamp changes
    // nothing there.
    auto world = [&](int x, int y) {
        x = std::min(x, h.GetWidth() - 1);
        y = std::min(y, h.GetHeight() - 1);
        return Sample(h, x, y) * scale;
    };
    double largest = 0;
    // Both ends are included, so the border samples shared with the next patch count for this one
    // too.
    for (int i = 0; i <= 16 * s; ++i)
        for (int j = 0; j <= 16 * s; ++j)
        {
            // The grid point below and its neighbour along each axis (clamped to the patch).
            const int r = i / s, c = j / s, r1 = std::min(r + 1, 16), c1 = std::min(c + 1, 16);
            // The fractions say how far the sample lies between grid points. With s = 4 and i = 6,
            // r is 1 and a is 0.5. At i = 16 * s, r is already 16 and a is 0, so the clamped r1
            // adds nothing.
            const double a = double(i % s) / s, b = double(j % s) / s;
            auto grid = [&](int gr, int gc) { return world(s * (16 * px + gr), s * (16 * py + gc)); };
            // The factor a blends along x and b along y.
            const double interpolated =
                ((1 - a) * grid(r, c) + a * grid(r1, c)) * (1 - b) + b * ((1 - a) * grid(r, c1) + a * grid(r1, c1));
            // At level 0 both fractions are 0 and each sample is compared with itself, so the
            // result is exactly 0 whatever the heights are.
            largest = std::max(largest, std::fabs(world(16 * s * px + i, 16 * s * py + j) - interpolated));
        }
    return largest;
}

class HeightmapTest : public PhysicsTest
{
protected:
    // Empties the log so that WasLogged answers for the running test and not for messages left by
    // an earlier one.
    void SetUp() override { LoggedMessages().clear(); }
};
}  // namespace

TEST(HeightmapSize, AdjustedSizesAreTwoToTheLevelsTimesSixteenPlusOne)
{
    // Each pair is a requested size and the size expected for it. A request is raised to the next
    // 16 * 2^n + 1: 300 is above 257, so it becomes 513. Sizes that already fit stay as they are,
    // and small requests, 0 among them, give 33 rather than 17.
    const int cases[][2] = { { 513, 513 }, { 300, 513 }, { 20, 33 }, { 10, 33 }, { 0, 33 }, { 65, 65 }, { 1025, 1025 } };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], Heightmap::GetAdjustedSize(c[0])) << c[0];
}

TEST_F(HeightmapTest, ResolutionSizesTheArraysAndHeightsConvertToClampedSamples)
{
    Heightmap h(nullptr);
    h.SetResolution(513);
    EXPECT_EQ(513, h.GetWidth());
    EXPECT_EQ(5, h.GetLevels());
    // A side of 512 cells holds 32 patches of 16 cells at level 0, and each level halves that:
    // 1024 + 256 + 64 + 16 + 4 + 1 = 1365. The single root patch comes last, at 1364.
    EXPECT_EQ(1365, h.GetPatchCount());
    EXPECT_EQ(1364, h.GetPatchIndex(0, 0, 5));
    EXPECT_EQ(1365u, h.GetPrecomputedErrors().size());
    // Each patch has two entries here, its minimum followed by its maximum, so the table is twice
    // as long as the error table.
    EXPECT_EQ(2730u, h.GetMinMaxPatchHeights().size());

    // The same object shrinks from 513 to 33, so everything below also depends on the new height
    // being used as the stride of the raw samples.
    h.SetResolution(33);
    // Heights are clamped to 0..1 and scaled by 32766. The value 0.25 gives 8191.5 and must become
    // 8192, which tells rounding from truncation. NaN must end up as 0, although it fails every
    // ordered comparison a clamp could make.
    const struct { float value; int sample; } cases[] = {
        { 1.0f, 32766 }, { -0.1f, 0 }, { 0.5f, 16383 }, { 2.0f, 32766 }, { 0.25f, 8192 },
        { std::numeric_limits<float>::quiet_NaN(), 0 } };
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back(c.value);
    // One row of the block along x at y = 7.
    ASSERT_TRUE(h.SetHeights(3, 7, count, 1, values.data(), false));
    // The block runs along x, so neighbouring values land 33 raw entries apart, at 106, 139 and so
    // on. Mixed-up axes would show here.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].sample, Sample(h, 3 + i, 7)) << cases[i].value;
    std::vector<float> back(count);
    ASSERT_TRUE(h.GetHeights(3, 7, count, 1, back.data()));
    // A full-height sample must come back as exactly 1, without a rounding error from the division
    // by 32766.
    EXPECT_EQ(1.0f, back[0]);
    EXPECT_FLOAT_EQ(16383.0f / 32766.0f, back[2]);
}

TEST_F(HeightmapTest, BlocksOutsideTheGridAreRefusedAndChangeNothing)
{
    Heightmap h(nullptr);
    h.SetResolution(33);
    // The source is all ones so that even one sample written by a refused call would differ from
    // the zeros checked below.
    std::vector<float> ones(40, 1.0f);
    // The blocks run past the end in x (30 + 5 > 33), start before 0, run past the end in y (32 +
    // 2 > 33) or have a negative width. In the two with INT_MAX, start plus size does not fit an
    // int, so a bounds check that simply adds them could wrap to a negative number and accept the
    // block.
    const int blocks[][4] = { { 30, 0, 5, 1 }, { -1, 0, 1, 1 }, { 0, 32, 1, 2 }, { 1, 1, INT_MAX, 1 }, { 1, INT_MAX, 1, 1 },
                              { 0, 0, -1, 1 } };
    for (const auto& b : blocks)
    {
        EXPECT_FALSE(h.SetHeights(b[0], b[1], b[2], b[3], ones.data(), false)) << b[0] << ", " << b[1];
        EXPECT_FALSE(h.GetHeights(b[0], b[1], b[2], b[3], ones.data()));
    }
    EXPECT_TRUE(WasLogged("Trying to access out-of-bounds terrain height information."));
    // This relies on SetResolution leaving all samples at 0, and it also catches a block that was
    // written in part before being refused.
    for (int x = 0; x < 33; ++x)
        for (int y = 0; y < 33; ++y)
            ASSERT_EQ(0, Sample(h, x, y));
    // The last sample is inside.
    EXPECT_TRUE(h.SetHeights(32, 32, 1, 1, ones.data(), false));
    EXPECT_EQ(32766, Sample(h, 32, 32));
}

TEST_F(HeightmapTest, DelayedPatchesWaitAsInfinityUntilRecomputed)
{
    Heightmap h(nullptr);
    h.SetResolution(33);
    h.SetSize(Vector3f(32, 10, 32));
    // With x fastest, sample (20, 3) is 1, (21, 3) is 0.5, (20, 4) is 0.25 and (21, 4) is 1.
    const float block[4] = { 1, 0.5f, 0.25f, 1 };
    // x 20..21, y 3..4: only level-0 patch (1, 0) (index 1) and the root (index 4) reach it.
    ASSERT_TRUE(h.SetHeights(20, 3, 2, 2, block, true));
    // Held by reference, so the checks after RecomputeInvalidPatches read the updated errors
    // through the same variable.
    const dynamic_array<float>& errors = h.GetPrecomputedErrors();
    // Four level-0 patches come first and the root is fifth. The untouched patches must keep their
    // 0 instead of being marked as well.
    const float expected[5] = { 0, kInf, 0, 0, kInf };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], errors[i]) << i;
    // The min/max table is refreshed even while the error waits.
    EXPECT_EQ(0.0f, h.GetMinMaxPatchHeights()[2]);
    // The bounds of patch 1 are at 2 * 1 and 2 * 1 + 1. They are normalized heights, so the peak
    // reads 1 and not the 10 world units it stands for.
    EXPECT_FLOAT_EQ(1.0f, h.GetMinMaxPatchHeights()[3]);

    Heightmap::PatchIndices recomputed;
    h.RecomputeInvalidPatches(recomputed);
    // The list names the patches that were waiting, in index order.
    ASSERT_EQ(2u, recomputed.size());
    EXPECT_EQ(1, recomputed[0]);
    EXPECT_EQ(4, recomputed[1]);
    EXPECT_EQ(0.0f, errors[1]) << "level 0 has no error";
    // The root's grid has step 2 and misses sample (20, 3). It interpolates 0.125 there from 0 and
    // 0.25, while the sample is 1, so the error is about 0.875 * 10 = 8.75 world units.
    EXPECT_NEAR(DirectPatchError(h, 0, 0, 1), errors[4], 1e-5);
    EXPECT_GT(errors[4], 0.0f);
    // No error is infinite any more, so the second call finds nothing. It must also empty the list
    // it is given, which still holds two indices.
    h.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST_F(HeightmapTest, PatchErrorsOfASineTerrainMatchADirectComputation)
{
    Heightmap h(nullptr);
    h.SetResolution(65);
    h.SetSize(Vector3f(128, 20, 64));
    std::vector<float> values(65 * 65);
    // The heights stay within 0.1 and 0.9, so clamping does not flatten the waves.
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 65; ++x)
            values[size_t(y) * 65 + size_t(x)] = 0.5f + 0.4f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f);
    ASSERT_TRUE(h.SetHeights(0, 0, 65, 65, values.data(), false));
    for (int level = 0; level <= h.GetLevels(); ++level)
    {
        // With 65 samples there are two levels above level 0, and a side holds 4, 2 and then 1
        // patches. The level loop includes GetLevels() itself, which is the root.
        const int perSide = 1 << (h.GetLevels() - level);
        for (int py = 0; py < perSide; ++py)
            for (int px = 0; px < perSide; ++px)
                EXPECT_NEAR(DirectPatchError(h, px, py, level), h.GetPatchError(px, py, level), 1e-4)
                    << px << ", " << py << " at level " << level;
    }
    // The wave has an amplitude of 8 world units and a period of about 21 samples along x. A crest
    // midway between two grid points 4 samples apart is cut by about 8 * (1 - cos 0.6) = 1.4
    // units.
    EXPECT_GT(h.GetPatchError(0, 0, 2), 1.0f) << "the root smooths the waves away";
    // The root's normalized min and max are those of the 17 x 17 grid at step 4.
    double lo = 1e9, hi = -1e9;
    // Samples between the grid points are left out on purpose: the bounds describe the patch as
    // drawn at its own step, not all the heights below it.
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c)
        {
            const double v = Sample(h, 4 * r, 4 * c) / 32766.0;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // For 65 samples the root follows 16 + 4 finer patches, so its index is 20 and its bounds are
    // entries 40 and 41.
    const int root = h.GetPatchIndex(0, 0, 2);
    EXPECT_NEAR(lo, h.GetMinMaxPatchHeights()[2 * root], 1e-6);
    EXPECT_NEAR(hi, h.GetMinMaxPatchHeights()[2 * root + 1], 1e-6);
}
}  // namespace HeightmapTests

namespace HeightmapTests
{
namespace
{
// 33 x 33 samples over 64 x 10 x 32 world units, sample (x, z) = (x * 37 + z * 101) mod 32767.
struct ReadFixture
{
    Heightmap h{ nullptr };
    ReadFixture()
    {
        h.SetResolution(33);
        // Samples end up 2 units apart along x and 1 along z. The unequal spacing makes a swap of
        // the axes visible in the tests below.
        h.SetSize(Vector3f(64, 10, 32));
        std::vector<float> values(33 * 33);
        // The largest sample is 32 * 37 + 32 * 101 = 4416, far below 32766, so no height is
        // clamped.
        for (int z = 0; z < 33; ++z)
            for (int x = 0; x < 33; ++x)
                values[size_t(z) * 33 + size_t(x)] = float((x * 37 + z * 101) % 32767) / 32766.0f;
        h.SetHeights(0, 0, 33, 33, values.data(), false);
    }
    // The 10 repeats the height given to SetSize above; the two must change together.
    double World(int x, int z) const { return Sample(h, x, z) * 10.0 / 32766.0; }
};
}  // namespace

TEST(HeightmapRead, FiveLevelsOf513SamplesIndexFinestFirst)
{
    Heightmap h(nullptr);
    h.SetResolution(513);
    // Level 0 fills indices 0 to 1023 with its 32 x 32 patches, so level 1 starts at 1024.
    EXPECT_EQ(1024, h.GetPatchIndex(0, 0, 1));
    EXPECT_EQ(1023, h.GetPatchIndex(31, 31, 0));
    EXPECT_EQ(1024 + 256 + 64 + 16 + 4, h.GetPatchIndex(0, 0, 5));
}

TEST(HeightmapRead, InterpolatedHeightsFollowTheCellDiagonal)
{
    ReadFixture f;
    const Heightmap& h = f.h;
    EXPECT_FLOAT_EQ(float(f.World(0, 0)), h.GetInterpolatedHeight(0, 0));
    EXPECT_FLOAT_EQ(float(f.World(32, 32)), h.GetInterpolatedHeight(1, 1));
    struct Case
    {
        float u, v;
    };
    // Cells split along (ix, iz)-(ix + 1, iz + 1); on the diagonal both triangles agree.
    const Case cases[] = { { 0.1f, 0.3f }, { 0.7f, 0.2f }, { 5.5f / 32, 5.5f / 32 }, { 0.5f, 1.0f }, { 1.0f, 0.25f } };
    for (const Case& c : cases)
    {
        // For (0.1, 0.3) this gives 3.2 and 9.6: cell (3, 9) with fractions 0.2 and 0.6. As tz is
        // not below tx, the upper triangle applies.
        const double fx = 32.0 * c.u, fz = 32.0 * c.v;
        const int ix = int(fx), iz = int(fz);
        const double tx = fx - ix, tz = fz - iz;
        // A coordinate of 1 gives cell 32, whose far corner would be sample 33, so the index is
        // held at the last sample.
        auto H = [&](int x, int z) { return f.World(std::min(x, 32), std::min(z, 32)); };
        // The lower triangle is walked along x first and then along z, the upper one along z first
        // and then along x. Both paths start at (ix, iz) and use the corner (ix + 1, iz + 1).
        const double lower = H(ix, iz) + tx * (H(ix + 1, iz) - H(ix, iz)) + tz * (H(ix + 1, iz + 1) - H(ix + 1, iz));
        const double upper = H(ix, iz) + tz * (H(ix, iz + 1) - H(ix, iz)) + tx * (H(ix + 1, iz + 1) - H(ix, iz + 1));
        const double expected = tz < tx ? lower : upper;
        if (tx == tz)
        {
            EXPECT_NEAR(lower, upper, 1e-9) << c.u;
        }
        EXPECT_NEAR(expected, h.GetInterpolatedHeight(c.u, c.v), 1e-4) << c.u << "," << c.v;
    }
}

TEST(HeightmapRead, PatchBoundsSpanThePatchAndItsHeights)
{
    ReadFixture f;
    for (int level = 0; level <= 1; ++level)
    {
        // Level 0 checks patch (1, 0), whose x offset is not zero, and level 1 checks the root (0,
        // 0), the only patch there.
        const int x = 1 - level, y = 0, p = 1 << level;
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j)
            {
                // Only each p-th sample counts, as in the table of patch minima and maxima.
                lo = std::min(lo, f.World((16 * x + i) * p, (16 * y + j) * p));
                hi = std::max(hi, f.World((16 * x + i) * p, (16 * y + j) * p));
            }
        const AABB b = f.h.GetPatchBounds(x, y, level);
        const Vector3f mn = b.GetCenter() - b.GetExtent(), mx = b.GetCenter() + b.GetExtent();
        // Samples are 2 units apart along x and 1 along z: patch (1, 0) at level 0 spans x 32 to
        // 64 and z 0 to 16.
        EXPECT_NEAR(x * 16 * p * 2.0, mn.x, 1e-4) << level;
        EXPECT_NEAR((x + 1) * 16 * p * 2.0, mx.x, 1e-4) << level;
        EXPECT_NEAR(y * 16 * p * 1.0, mn.z, 1e-4) << level;
        EXPECT_NEAR((y + 1) * 16 * p * 1.0, mx.z, 1e-4) << level;
        EXPECT_NEAR(lo, mn.y, 1e-4) << level;
        EXPECT_NEAR(hi, mx.y, 1e-4) << level;
    }
}

namespace
{
struct OneNeighbor : HeightmapNeighbors
{
    // The pointers are borrowed, so the heightmaps must outlive this object. A null entry means
    // there is no neighbour on that side.
    const Heightmap* sides[4] = { nullptr, nullptr, nullptr, nullptr };
    const Heightmap* GetNeighborHeightmap(int side) const override { return sides[side]; }
};
}  // namespace

TEST(HeightmapRead, PatchMeshesHold289VerticesWithNormalsAcrossTheEdges)
{
    ReadFixture f;
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    f.h.UpdatePatchMesh(*mesh, 1, 0, 0, 15, nullptr);
    f.h.UpdatePatchIndices(*mesh, 1, 0, 0, 15);
    ASSERT_EQ(289u, mesh->GetVertexCount());
    std::vector<Vector3f> positions(289);
    mesh->ExtractVertexArray(positions.data());
    std::vector<Vector2f> uvs(289);
    mesh->ExtractUvArray(0, uvs.data());
    // Vertex 17 i + j is sample (16 + i, j).
    for (int i = 0; i < 17; i += 4)
        for (int j = 0; j < 17; j += 8)
        {
            // With i = 4 and j = 8 this is vertex 76, at x 40 and z 8, with texture coordinates
            // (0.625, 0.25).
            const size_t k = size_t(17 * i + j);
            EXPECT_NEAR((16 + i) * 2.0, positions[k].x, 1e-4);
            EXPECT_NEAR(f.World(16 + i, j), positions[k].y, 1e-4);
            EXPECT_NEAR(j * 1.0, positions[k].z, 1e-4);
            // Texture coordinates run over the whole terrain, so this patch starts at 0.5 along x
            // and not at 0.
            EXPECT_NEAR((16 + i) / 32.0, uvs[k].x, 1e-6);
            EXPECT_NEAR(j / 32.0, uvs[k].y, 1e-6);
        }
    EXPECT_EQ(mesh->GetBounds().GetCenter(), f.h.GetPatchBounds(1, 0, 0).GetCenter());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());

    // On the +x edge the normal reads the neighbour's second column; without one, the edge repeats.
    ReadFixture right;
    OneNeighbor neighbors;
    // The second terrain has the same heights, so its column 1 differs from the repeated edge
    // column of the first and the edge normals have to change.
    neighbors.sides[HeightmapNeighbors::kRight] = &right.h;
    std::vector<Vector3f> alone(289), linked(289);
    f.h.UpdatePatchMesh(*mesh, 1, 0, 0, 15, nullptr);
    mesh->ExtractVertexArray(positions.data());
    StrideIterator<Vector3f> n = mesh->GetNormalBegin();
    // The normals are copied out because the next UpdatePatchMesh writes into the same mesh.
    for (size_t k = 0; k < 289; ++k, ++n)
        alone[k] = *n;
    f.h.UpdatePatchMesh(*mesh, 1, 0, 0, 15, &neighbors);
    // The iterator has been advanced to the end by the loop above, so a new one is taken.
    n = mesh->GetNormalBegin();
    for (size_t k = 0; k < 289; ++k, ++n)
        linked[k] = *n;
    // Vertex 280 is sample (32, 8) on the shared edge. Vertex 144 is sample (24, 8), whose
    // surrounding samples all lie inside this terrain, so a neighbour must not change its normal.
    const size_t edge = 17 * 16 + 8, inner = 17 * 8 + 8;
    EXPECT_EQ(alone[inner], linked[inner]);
    EXPECT_NE(alone[edge], linked[edge]);
    // The sample past the edge is the neighbour's (1, 8); the formula by hand at (32, 8).
    auto H = [&](int x, int z) { return x > 32 ? right.World(x - 32, z) : f.World(x, z); };
    // The differences weigh three rows 1, 2, 1 and are divided by the sample spacing, 2 along x
    // and 1 along z. The vector (-dx, 5, -dz) is then normalized.
    const double dx = ((H(33, 7) + 2 * H(33, 8) + H(33, 9)) - (H(31, 7) + 2 * H(31, 8) + H(31, 9))) / 2.0;
    const double dz = ((H(31, 9) + 2 * H(32, 9) + H(33, 9)) - (H(31, 7) + 2 * H(32, 7) + H(33, 7))) / 1.0;
    const double length = std::sqrt(dx * dx + 25.0 + dz * dz);
    EXPECT_NEAR(-dx / length, linked[edge].x, 1e-5);
    EXPECT_NEAR(5.0 / length, linked[edge].y, 1e-5);
    EXPECT_NEAR(-dz / length, linked[edge].z, 1e-5);
    DestroySingleObject(mesh);
}
}  // namespace HeightmapTests
