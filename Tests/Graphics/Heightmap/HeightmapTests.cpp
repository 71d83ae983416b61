// The heightmap alone: adjusted sizes, the sample conversion, refused blocks, delayed patch
// errors and their recomputation, and patch errors of a sine terrain against a direct
// computation in double precision.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

namespace HeightmapTests
{

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

int Sample(const Heightmap& h, int x, int y) { return h.GetRawHeight(x * h.GetHeight() + y); }

// Largest |sample - bilinear of the patch's 17 x 17 grid| of a patch, in double, from the samples.
double DirectPatchError(const Heightmap& h, int px, int py, int level)
{
    const int s = 1 << level;
    const double scale = h.GetScale().y / 32766.0;
    auto world = [&](int x, int y) {
        x = std::min(x, h.GetWidth() - 1);
        y = std::min(y, h.GetHeight() - 1);
        return Sample(h, x, y) * scale;
    };
    double largest = 0;
    for (int i = 0; i <= 16 * s; ++i)
        for (int j = 0; j <= 16 * s; ++j)
        {
            // The grid point below and its neighbour along each axis (clamped to the patch).
            const int r = i / s, c = j / s, r1 = std::min(r + 1, 16), c1 = std::min(c + 1, 16);
            const double a = double(i % s) / s, b = double(j % s) / s;
            auto grid = [&](int gr, int gc) { return world(s * (16 * px + gr), s * (16 * py + gc)); };
            const double interpolated =
                ((1 - a) * grid(r, c) + a * grid(r1, c)) * (1 - b) + b * ((1 - a) * grid(r, c1) + a * grid(r1, c1));
            largest = std::max(largest, std::fabs(world(16 * s * px + i, 16 * s * py + j) - interpolated));
        }
    return largest;
}

class HeightmapTest : public PhysicsTest
{
protected:
    void SetUp() override { LoggedMessages().clear(); }
};
}  // namespace

TEST(HeightmapSize, AdjustedSizesAreTwoToTheLevelsTimesSixteenPlusOne)
{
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
    EXPECT_EQ(1365, h.GetPatchCount());
    EXPECT_EQ(1364, h.GetPatchIndex(0, 0, 5));
    EXPECT_EQ(1365u, h.GetPrecomputedErrors().size());
    EXPECT_EQ(2730u, h.GetMinMaxPatchHeights().size());

    h.SetResolution(33);
    const struct { float value; int sample; } cases[] = {
        { 1.0f, 32766 }, { -0.1f, 0 }, { 0.5f, 16383 }, { 2.0f, 32766 }, { 0.25f, 8192 },
        { std::numeric_limits<float>::quiet_NaN(), 0 } };
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back(c.value);
    // One row of the block along x at y = 7.
    ASSERT_TRUE(h.SetHeights(3, 7, count, 1, values.data(), false));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].sample, Sample(h, 3 + i, 7)) << cases[i].value;
    std::vector<float> back(count);
    ASSERT_TRUE(h.GetHeights(3, 7, count, 1, back.data()));
    EXPECT_EQ(1.0f, back[0]);
    EXPECT_FLOAT_EQ(16383.0f / 32766.0f, back[2]);
}

TEST_F(HeightmapTest, BlocksOutsideTheGridAreRefusedAndChangeNothing)
{
    Heightmap h(nullptr);
    h.SetResolution(33);
    std::vector<float> ones(40, 1.0f);
    const int blocks[][4] = { { 30, 0, 5, 1 }, { -1, 0, 1, 1 }, { 0, 32, 1, 2 }, { 1, 1, INT_MAX, 1 }, { 1, INT_MAX, 1, 1 },
                              { 0, 0, -1, 1 } };
    for (const auto& b : blocks)
    {
        EXPECT_FALSE(h.SetHeights(b[0], b[1], b[2], b[3], ones.data(), false)) << b[0] << ", " << b[1];
        EXPECT_FALSE(h.GetHeights(b[0], b[1], b[2], b[3], ones.data()));
    }
    EXPECT_TRUE(WasLogged("Trying to access out-of-bounds terrain height information."));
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
    const float block[4] = { 1, 0.5f, 0.25f, 1 };
    // x 20..21, y 3..4: only level-0 patch (1, 0) (index 1) and the root (index 4) reach it.
    ASSERT_TRUE(h.SetHeights(20, 3, 2, 2, block, true));
    const dynamic_array<float>& errors = h.GetPrecomputedErrors();
    const float expected[5] = { 0, kInf, 0, 0, kInf };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], errors[i]) << i;
    // The min/max table is refreshed even while the error waits.
    EXPECT_EQ(0.0f, h.GetMinMaxPatchHeights()[2]);
    EXPECT_FLOAT_EQ(1.0f, h.GetMinMaxPatchHeights()[3]);

    Heightmap::PatchIndices recomputed;
    h.RecomputeInvalidPatches(recomputed);
    ASSERT_EQ(2u, recomputed.size());
    EXPECT_EQ(1, recomputed[0]);
    EXPECT_EQ(4, recomputed[1]);
    EXPECT_EQ(0.0f, errors[1]) << "level 0 has no error";
    EXPECT_NEAR(DirectPatchError(h, 0, 0, 1), errors[4], 1e-5);
    EXPECT_GT(errors[4], 0.0f);
    h.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST_F(HeightmapTest, PatchErrorsOfASineTerrainMatchADirectComputation)
{
    Heightmap h(nullptr);
    h.SetResolution(65);
    h.SetSize(Vector3f(128, 20, 64));
    std::vector<float> values(65 * 65);
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 65; ++x)
            values[size_t(y) * 65 + size_t(x)] = 0.5f + 0.4f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f);
    ASSERT_TRUE(h.SetHeights(0, 0, 65, 65, values.data(), false));
    for (int level = 0; level <= h.GetLevels(); ++level)
    {
        const int perSide = 1 << (h.GetLevels() - level);
        for (int py = 0; py < perSide; ++py)
            for (int px = 0; px < perSide; ++px)
                EXPECT_NEAR(DirectPatchError(h, px, py, level), h.GetPatchError(px, py, level), 1e-4)
                    << px << ", " << py << " at level " << level;
    }
    EXPECT_GT(h.GetPatchError(0, 0, 2), 1.0f) << "the root smooths the waves away";
    // The root's normalized min and max are those of the 17 x 17 grid at step 4.
    double lo = 1e9, hi = -1e9;
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c)
        {
            const double v = Sample(h, 4 * r, 4 * c) / 32766.0;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const int root = h.GetPatchIndex(0, 0, 2);
    EXPECT_NEAR(lo, h.GetMinMaxPatchHeights()[2 * root], 1e-6);
    EXPECT_NEAR(hi, h.GetMinMaxPatchHeights()[2 * root + 1], 1e-6);
}
}  // namespace HeightmapTests
