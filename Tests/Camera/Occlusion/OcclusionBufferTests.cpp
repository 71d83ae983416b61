// The box depth bounds and the two tests of the occlusion buffer: the depth raster and the
// visible-volume grid with its silhouette step.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Tests/Camera/Occlusion/OcclusionTestCamera.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

namespace
{
struct BuildSwitch
{
    explicit BuildSwitch(bool scalar) { SetOcclusionForceScalar(scalar); }
    ~BuildSwitch() { SetOcclusionForceScalar(false); }
};

QueryCamera CameraOf(const OcclusionView& view)
{
    QueryCamera camera;
    camera.SetFromView(view);
    return camera;
}

// Clip = (x, y, z, 1): the view is [-1, 1] x [-1, 1] x [0, 1].
QueryCamera IdentityCamera() { return CameraOf(OcclusionView()); }

struct Box
{
    float mn[3], mx[3];
};

bool Visible(const std::vector<uint8_t>& raw, const Box& b)
{
    return IsAABBVisibleInOcclusionBuffer(raw.data(), b.mn, b.mx);
}
}

TEST(BoxDepthBounds, NearestIsClampedAtZeroAndNeverAboveTheFarthest)
{
    const QueryCamera camera = IdentityCamera();
    const float across[2][4] = {{-0.5f, -0.5f, -1.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};
    const float below[2][4] = {{-0.5f, -0.5f, -3.0f, 1.0f}, {0.5f, 0.5f, -2.0f, 1.0f}};
    for (bool scalar : {false, true})
    {
        BuildSwitch build(scalar);
        EXPECT_EQ(0.0f, camera.BoxNearestDepth(across[0], across[1]));
        EXPECT_EQ(1.0f, camera.BoxFarthestDepth(across[0], across[1]));
        EXPECT_EQ(0.0f, camera.BoxNearestDepth(below[0], below[1]));
        EXPECT_EQ(0.0f, camera.BoxFarthestDepth(below[0], below[1]));
    }
    // A perspective view: the undivided clip z, the same in both builds.
    const QueryCamera perspective = CameraOf(AxisView(1, 2, 3, 2, false, 0.1f, 100.0f));
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    for (int i = 0; i < 500; ++i)
    {
        float a[4] = {coordinate(random), coordinate(random), coordinate(random), 1.0f};
        float b[4] = {coordinate(random), coordinate(random), coordinate(random), 1.0f};
        float mn[4], mx[4];
        for (int k = 0; k < 4; ++k)
        {
            mn[k] = std::min(a[k], b[k]);
            mx[k] = std::max(a[k], b[k]);
        }
        float nearest[2], farthest[2];
        for (int s = 0; s < 2; ++s)
        {
            BuildSwitch build(s == 1);
            nearest[s] = perspective.BoxNearestDepth(mn, mx);
            farthest[s] = perspective.BoxFarthestDepth(mn, mx);
        }
        EXPECT_LE(nearest[0], farthest[0]);
        EXPECT_GE(nearest[0], 0.0f);
        EXPECT_EQ(nearest[0], nearest[1]);
        EXPECT_EQ(farthest[0], farthest[1]);
    }
}

TEST(OcclusionBufferDepth, KeysBelowTheNearestDepthCullOnlyInsideTheDataAndTheView)
{
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    uint8_t* view = InitOcclusionBuffer(raw.data());
    const float world[6] = {-1, -1, 0, 1, 1, 1};
    PrepareDepthRaster(view, IdentityCamera(), world);
    const Box deep = {{-0.2f, -0.2f, 0.5f}, {0.2f, 0.2f, 0.6f}};
    const Box shallow = {{-0.2f, -0.2f, 0.1f}, {0.2f, 0.2f, 0.2f}};
    const Box outsideView = {{2, 2, 0.5f}, {3, 3, 0.6f}};
    const Box outsideData = {{0.5f, -0.2f, 0.5f}, {1.2f, 0.2f, 0.6f}};
    const Box huge = {{-0.2f, -0.2f, 0.5f}, {0.2f, 1e36f, 0.6f}};
    for (bool scalar : {false, true})
    {
        BuildSwitch build(scalar);
        PrepareDepthRaster(view, IdentityCamera(), world);
        // Freshly prepared (every key 0xFFFF): what the view holds passes.
        EXPECT_TRUE(Visible(raw, deep));
        EXPECT_TRUE(Visible(raw, shallow));
        EXPECT_FALSE(Visible(raw, outsideView));
        // The traversal could see to depth 0.3 everywhere.
        OcclusionDepthBody& body = DepthBody(view);
        std::fill(body.keys, body.keys + kOcclusionRasterPixels, OcclusionDepthKey(0.3f));
        EXPECT_FALSE(Visible(raw, deep));
        EXPECT_TRUE(Visible(raw, shallow));
        EXPECT_TRUE(Visible(raw, outsideData));
        EXPECT_TRUE(Visible(raw, huge));
        // One far-seeing pixel inside the box's rectangle (pixels 50 ... 77) is enough; one
        // outside it is not.
        body.keys[OcclusionRasterIndex(90, 64)] = 0xFFFF;
        EXPECT_FALSE(Visible(raw, deep));
        body.keys[OcclusionRasterIndex(70, 60)] = 0xFFFF;
        EXPECT_TRUE(Visible(raw, deep));
        body.valid = 0;
        EXPECT_TRUE(Visible(raw, outsideView));
    }
}

TEST(OcclusionBufferDepth, AWalkThatFoundNoCellPassesEveryBoxInTheViewAndTheData)
{
    auto q = LoadQuery(TwoTilesFourCellsFixture());
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    InitOcclusionBuffer(raw.data());
    q->query->SetOcclusionBuffer(raw.data());
    // Above the world: no tile holds the camera.
    const OcclusionView view = AxisView(5, 5, 12, 2, true);
    EXPECT_EQ(5u, q->query->QueryVisibility(2, nullptr, view));
    ASSERT_EQ(1, q->query->GetOcclusionBuffer()[kOcclusionBufferDepthFlag]);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> at(0.5f, 9.0f);
    int inView = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float x = at(random), y = at(random), z = at(random);
        const Box b = {{x, y, z}, {x + 0.5f, y + 0.5f, z + 0.5f}};
        alignas(16) const float mn[4] = {x, y, z, 1}, mx[4] = {x + 0.5f, y + 0.5f, z + 0.5f, 1};
        const bool inFrustum = CameraOf(view).IsBoxVisible(mn, mx);
        inView += inFrustum ? 1 : 0;
        EXPECT_EQ(inFrustum, Visible(raw, b));
    }
    EXPECT_GT(inView, 50);
}

TEST(OcclusionBufferGrid, CellsAndSilhouettesDecide)
{
    std::vector<uint8_t> raw(kOcclusionBufferSize);
    uint8_t* view = InitOcclusionBuffer(raw.data());
    const OcclusionView camera = AxisView(5, 5, -5, 2, false, 0.1f, 100.0f);
    PrepareGrid(view, CameraOf(camera));
    OcclusionGridBody& grid = GridBody(view);
    const Box inside = {{4.2f, 4.2f, 4.2f}, {4.8f, 4.8f, 4.8f}};
    const Box behindCamera = {{4, 4, -9}, {6, 6, -8}};
    // nx = 0: what the camera sees passes.
    EXPECT_TRUE(Visible(raw, inside));
    EXPECT_FALSE(Visible(raw, behindCamera));

    const float bounds[6] = {0, 0, 0, 10, 10, 10};
    std::memcpy(grid.bounds, bounds, sizeof(bounds));
    grid.nx = grid.ny = grid.nz = 10;
    auto setCell = [&](int x, int y, int z, bool on) {
        const uint32_t bit = uint32_t(x + 10 * (y + 10 * z));
        grid.bits[bit >> 5] = on ? grid.bits[bit >> 5] | (1u << (bit & 31)) : grid.bits[bit >> 5] & ~(1u << (bit & 31));
    };
    EXPECT_FALSE(Visible(raw, inside));
    setCell(4, 4, 4, true);
    EXPECT_TRUE(Visible(raw, inside));
    setCell(4, 4, 4, false);

    // Beyond the far face z = 10: the lines from the camera cross it around cell (5, 5, 9).
    const Box beyond = {{4.9f, 4.9f, 12}, {5.1f, 5.1f, 13}};
    EXPECT_FALSE(Visible(raw, beyond));
    setCell(5, 5, 9, true);
    EXPECT_TRUE(Visible(raw, beyond));
    setCell(5, 5, 9, false);
    // Straddling the face: its clipped part reaches cell (5, 5, 9) itself.
    const Box straddling = {{5.2f, 5.2f, 9.5f}, {5.4f, 5.4f, 11}};
    EXPECT_FALSE(Visible(raw, straddling));
    setCell(5, 5, 9, true);
    EXPECT_TRUE(Visible(raw, straddling));

    // A line from the camera parallel to the face it should cross: counted visible.
    PrepareGrid(view, CameraOf(AxisView(12, 5, -5, 2, false, 0.1f, 100.0f)));
    std::memcpy(grid.bounds, bounds, sizeof(bounds));
    grid.nx = grid.ny = grid.nz = 10;
    std::memset(grid.bits, 0, sizeof(grid.bits));
    const Box besideTheGrid = {{12, 4, 4}, {13, 6, 6}};
    EXPECT_TRUE(Visible(raw, besideTheGrid));
    const Box farBeside = {{12.5f, 4, 4}, {13, 6, 6}};
    EXPECT_FALSE(Visible(raw, farBeside));

    // More cells than the grid words hold: no grid, the camera alone decides.
    grid.nx = grid.ny = 255;
    grid.nz = 2;
    EXPECT_TRUE(Visible(raw, farBeside));
}
