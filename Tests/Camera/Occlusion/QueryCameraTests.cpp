// The query camera: planes carried from clip space, the branch-free box test in both builds,
// and the 4 x 4 matrix routines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"

namespace QueryCameraTests
{

namespace
{
// Restores the build choice whatever a test leaves behind.
struct BuildSwitch
{
    explicit BuildSwitch(bool scalar) { SetOcclusionForceScalar(scalar); }
    ~BuildSwitch() { SetOcclusionForceScalar(false); }
};

// Orthographic view of x, y in [-10, 10] and z from 1 (clip z 0) to 11 (clip z = w = 1).
OcclusionView OrthoView()
{
    OcclusionView view;
    const float m[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, -0.1f, 0, 0, 0, 1};
    std::memcpy(view.worldToClip, m, sizeof(m));
    return view;
}

bool Visible(const QueryCamera& camera, float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mn[4] = {x0, y0, z0, 1}, mx[4] = {x1, y1, z1, 1};
    return camera.IsBoxVisible(mn, mx);
}
}

TEST(QueryCamera, DefaultsAndPlanesFromTheView)
{
    QueryCamera empty;
    EXPECT_EQ(empty.clipMatrix[0], 1.0f);
    EXPECT_EQ(empty.clipMatrix[1], 0.0f);
    EXPECT_EQ(empty.planes[0][0], 0.0f);
    QueryCamera camera;
    OcclusionView view = OrthoView();
    view.position[0] = 4;
    camera.SetFromView(view);
    EXPECT_EQ(camera.planeCount, 6);
    EXPECT_EQ(camera.position[0], 4.0f);
    // Near: clip z >= 0 is 0.1 z - 0.1 >= 0; left: clip x + w = 0.1 x + 1.
    const float nearPlane[4] = {0, 0, 0.1f, -0.1f}, leftPlane[4] = {0.1f, 0, 0, 1}, farPlane[4] = {0, 0, -0.1f, 1.1f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(camera.planes[0][k], nearPlane[k]) << k;
        EXPECT_FLOAT_EQ(camera.planes[1][k], farPlane[k]) << k;
        EXPECT_FLOAT_EQ(camera.planes[2][k], leftPlane[k]) << k;
    }
    // Selectors: 1 for a positive lane, 0 for zero and negative lanes.
    EXPECT_EQ(camera.selectors[0][0], 0.0f);
    EXPECT_EQ(camera.selectors[0][2], 1.0f);
    EXPECT_EQ(camera.selectors[0][3], 0.0f);
    EXPECT_EQ(camera.transposedMatrix[3 * 4 + 2], view.worldToClip[2 * 4 + 3]);
}

TEST(QueryCamera, BoxTestCullsTouchingBoxesInBothBuilds)
{
    for (bool scalar : {false, true})
    {
        BuildSwitch build(scalar);
        QueryCamera camera;
        camera.SetFromView(OrthoView());
        // Nearest face exactly on the near plane (z = 1): the farthest corner has distance 0.
        EXPECT_FALSE(Visible(camera, -1, -1, 0, 1, 1, 1)) << scalar;
        EXPECT_TRUE(Visible(camera, -1, -1, 0, 1, 1, 1.5f)) << scalar;
        EXPECT_TRUE(Visible(camera, -1, -1, 2, 1, 1, 3)) << scalar;
        EXPECT_FALSE(Visible(camera, -12, -1, 2, -10, 1, 3)) << scalar;
        EXPECT_TRUE(Visible(camera, -12, -1, 2, -9.5f, 1, 3)) << scalar;
        EXPECT_FALSE(Visible(camera, -1, -1, 11, 1, 1, 12)) << scalar;
    }
}

TEST(QueryCamera, SixteenExtraPlanesAndTheMinimumCornerForZeroLanes)
{
    for (bool scalar : {false, true})
    {
        BuildSwitch build(scalar);
        OcclusionView view = OrthoView();
        // Fifteen planes that every box near the origin passes, then x <= 5 last.
        float planes[16][4];
        for (int i = 0; i < 15; ++i)
        {
            planes[i][0] = 0;
            planes[i][1] = 0;
            planes[i][2] = 0;
            planes[i][3] = 1;
        }
        planes[15][0] = -1;
        planes[15][1] = 0;
        planes[15][2] = 0;
        planes[15][3] = 5;
        view.SetExtraPlanes(&planes[0][0], 16);
        QueryCamera camera;
        camera.SetFromView(view);
        EXPECT_EQ(camera.planeCount, 22);
        EXPECT_FALSE(Visible(camera, 6, 0, 2, 7, 1, 3)) << scalar;
        EXPECT_TRUE(Visible(camera, 4, 0, 2, 7, 1, 3)) << scalar;
        view.SetExtraPlanes(&planes[0][0], 15);
        camera.SetFromView(view);
        EXPECT_EQ(camera.planeCount, 21);
        EXPECT_TRUE(Visible(camera, 6, 0, 2, 7, 1, 3)) << scalar;

        // A lane exactly 0 selects the minimum corner (selector 0), as a negative lane does.
        const float yAbove[4] = {0, 1, -2, -0.5f};
        view.SetExtraPlanes(yAbove, 1);
        camera.SetFromView(view);
        EXPECT_EQ(camera.selectors[6][0], 0.0f);
        EXPECT_EQ(camera.selectors[6][1], 1.0f);
        EXPECT_EQ(camera.selectors[6][2], 0.0f);
        EXPECT_FALSE(Visible(camera, 0, 0, 2, 1, 0.4f, 3)) << scalar;
        EXPECT_TRUE(Visible(camera, 0, 0.45f, -1, 1, 0.6f, 3)) << scalar;
    }
}

TEST(QueryCamera, BothBuildsAgreeOnRandomBoxes)
{
    OcclusionView view;
    // A perspective view looking down -z with near 0.5 and far 100, mapped to clip z in [0, w].
    const float n = 0.5f, f = 100.0f;
    const float m[16] = {1.2f, 0, 0.1f, 0, 0, 1.6f, 0, 0.2f, 0, 0, -f / (f - n), -f * n / (f - n), 0, 0, -1, 0};
    std::memcpy(view.worldToClip, m, sizeof(m));
    const float extra[4] = {0.3f, -0.2f, 0.1f, 4};
    view.SetExtraPlanes(extra, 1);
    QueryCamera camera;
    camera.SetFromView(view);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coord(-60, 60), size(0, 20);
    int visible = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const float mn[4] = {coord(random), coord(random), coord(random) - 40, 1};
        const float mx[4] = {mn[0] + size(random), mn[1] + size(random), mn[2] + size(random), 1};
        SetOcclusionForceScalar(true);
        const bool scalar = camera.IsBoxVisible(mn, mx);
        SetOcclusionForceScalar(false);
        const bool vector = camera.IsBoxVisible(mn, mx);
        ASSERT_EQ(scalar, vector) << i;
        visible += scalar ? 1 : 0;
    }
    SetOcclusionForceScalar(false);
    // Both outcomes occur.
    EXPECT_GT(visible, 1000);
    EXPECT_LT(visible, 99000);
}

TEST(QueryCameraMatrices, TransposeMultiplyInvert)
{
    float a[16], b[16];
    for (int i = 0; i < 16; ++i)
    {
        a[i] = float(i + 1);
        b[i] = float((i * 7) % 5) - 2.0f;
    }
    float t[16];
    std::memcpy(t, a, sizeof(a));
    Matrix4Transpose(t);
    EXPECT_EQ(t[1], a[4]);
    EXPECT_EQ(t[14], a[11]);
    // a = b x a: element (r, c) is the dot product of b's row r with a's column c.
    float product[16];
    std::memcpy(product, a, sizeof(a));
    Matrix4Multiply(product, b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(b[4 * r + k]) * double(a[4 * k + c]);
            EXPECT_EQ(product[4 * r + c], float(sum)) << r << c;
        }

    // Affine: rotation about z by 30 degrees, scale 2, translation (1, 2, 3).
    const float cs = std::cos(0.5235988f) * 2, sn = std::sin(0.5235988f) * 2;
    const float affine[16] = {cs, -sn, 0, 1, sn, cs, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1};
    float inv[16];
    std::memcpy(inv, affine, sizeof(inv));
    Matrix4Invert(inv);
    EXPECT_EQ(inv[12], 0.0f);
    EXPECT_EQ(inv[13], 0.0f);
    EXPECT_EQ(inv[14], 0.0f);
    EXPECT_EQ(inv[15], 1.0f);
    // The inverse of a rotation-scale is its transpose over the scale squared; translation follows.
    EXPECT_NEAR(inv[0], cs / 4, 1e-6);
    EXPECT_NEAR(inv[1], sn / 4, 1e-6);
    EXPECT_NEAR(inv[10], 0.5, 1e-6);
    EXPECT_NEAR(inv[11], -1.5, 1e-6);
    EXPECT_NEAR(inv[3], -(cs * 1 + sn * 2) / 4, 1e-6);

    // Full path: a perspective matrix times its inverse is the identity.
    const float persp[16] = {1.2f, 0, 0.1f, 0, 0, 1.6f, 0, 0.2f, 0, 0, -1.01f, -1.005f, 0, 0, -1, 0};
    std::memcpy(inv, persp, sizeof(inv));
    Matrix4Invert(inv);
    std::memcpy(product, inv, sizeof(inv));
    Matrix4Multiply(product, persp);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5) == 0 ? 1.0f : 0.0f, 1e-5) << i;
    // A determinant of exactly 1 skips the scaling and gives the same inverse.
    const float shear[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1.0f};
    std::memcpy(inv, shear, sizeof(inv));
    Matrix4Invert(inv);
    std::memcpy(product, inv, sizeof(inv));
    Matrix4Multiply(product, shear);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(product[i], (i % 5) == 0 ? 1.0f : 0.0f) << i;
}
}  // namespace QueryCameraTests
