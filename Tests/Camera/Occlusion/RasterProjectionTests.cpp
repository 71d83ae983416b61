// Raster projections of boxes and portals: the hand-worked cases in the scalar build, the
// SSE2 build within a pixel of them, and both builds on random boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionProcessor.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace RasterProjectionTests
{

namespace
{
struct BuildSwitch
{
    explicit BuildSwitch(bool scalar) { SetOcclusionForceScalar(scalar); }
    ~BuildSwitch() { SetOcclusionForceScalar(false); }
};

QueryCamera CameraWith(const float m[16])
{
    OcclusionView view;
    std::memcpy(view.worldToClip, m, sizeof(view.worldToClip));
    QueryCamera camera;
    camera.SetFromView(view);
    return camera;
}

// Clip = (x, y, z, 1): raster s = 63.5 x + 63.5, depth range z in [0, 1].
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Looking down -z: clip (x, y, -z - 1, -z): the near plane at z = -1, the eye plane at z = 0.
const float kPerspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The clip x that lands on raster coordinate s when w = 1 (the float nearest (s - 63.5) / 63.5,
// which gives s exactly for the values used here).
float ClipForRaster(double s)
{
    return float((s - 63.5) / 63.5);
}

struct BoxCase
{
    const char* what;
    const float* matrix;
    float mn[3], mx[3];
    bool inView;
    RasterRect rect;
    int depthResult;
    RasterRect depthRect;
};

void ExpectRect(const RasterRect& r, const RasterRect& e, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(r.x0 - e.x0), tolerance) << what << " x0 " << r.x0;
    EXPECT_LE(std::abs(r.y0 - e.y0), tolerance) << what << " y0 " << r.y0;
    EXPECT_LE(std::abs(r.x1 - e.x1), tolerance) << what << " x1 " << r.x1;
    EXPECT_LE(std::abs(r.y1 - e.y1), tolerance) << what << " y1 " << r.y1;
}
}

TEST(RasterProjection, HandWorkedBoxes)
{
    const float lo = ClipForRaster(41.5), hi = ClipForRaster(85.5);
    ASSERT_EQ((lo * 1.0f) * 63.5f + 63.5f, 41.5f);
    ASSERT_EQ((hi * 1.0f) * 63.5f + 63.5f, 85.5f);
    const BoxCase cases[] = {
        {"41.5 to 85.5", kIdentity, {lo, lo, 0.25f}, {hi, hi, 0.75f}, true, {41, 41, 85, 85}, 1, {41, 41, 87, 87}},
        // Every corner left of the view and in front of the eye: s_x at most -0.0635.
        {"left of the view", kIdentity, {-1.5f, -0.5f, 0.25f}, {-1.001f, 0.5f, 0.75f}, false, {0, 0, 0, 0}, 1,
         {-32, 31, 1, 96}},
        // From behind the eye (z = 1, w = -1) to the front (z = -5, w = 5): front corners at 50.8, 76.2.
        {"behind to front", kPerspective, {-1, -1, -5}, {1, 1, 1}, true, {0, 0, 127, 127}, 2, {0, 0, 128, 128}},
        // x = w lands on pixel 127.
        {"corner on the right side", kIdentity, {0.5f, -0.5f, 0.25f}, {1, 0.5f, 0.75f}, true, {95, 31, 127, 95}, 1,
         {94, 31, 128, 96}},
        // Clip z below 0 everywhere (between eye and near plane): outside for the box form;
        // s from 63.5 - 63.5 / 6 = 52.92 to 74.08.
        {"in front of the eye, before the near plane", kPerspective, {-0.1f, -0.1f, -0.8f}, {0.1f, 0.1f, -0.6f},
         false, {0, 0, 0, 0}, 1, {52, 52, 75, 75}},
        // Wholly behind the eye: outside, yet the depth form answers 2 and a rectangle.
        {"behind the eye", kPerspective, {-1, -1, 1}, {1, 1, 2}, false, {0, 0, 0, 0}, 2, {0, 0, 128, 128}},
        // One NaN coordinate: its corners fail every side and widen to the whole raster.
        {"one NaN", kIdentity, {kNaN, -0.5f, 0.25f}, {0.5f, 0.5f, 0.75f}, true, {0, 0, 127, 127}, 0, {0, 0, 0, 0}},
        {"all NaN", kIdentity, {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, false, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
    };
    for (bool scalar : {true, false})
    {
        BuildSwitch build(scalar);
        const int tolerance = scalar ? 0 : 1;
        for (const BoxCase& c : cases)
        {
            const QueryCamera camera = CameraWith(c.matrix);
            const float mn[4] = {c.mn[0], c.mn[1], c.mn[2], 1}, mx[4] = {c.mx[0], c.mx[1], c.mx[2], 1};
            RasterRect rect = {-7, -7, -7, -7};
            EXPECT_EQ(camera.ProjectBox(rect, mn, mx), c.inView) << c.what << " scalar " << scalar;
            if (c.inView)
                ExpectRect(rect, c.rect, tolerance, c.what);
            else
                EXPECT_EQ(rect.x0, -7) << c.what;
            if (c.depthResult != 0)
            {
                RasterRect depth;
                EXPECT_EQ(camera.ProjectBoxForDepthTest(depth, mn, mx), c.depthResult) << c.what;
                ExpectRect(depth, c.depthRect, tolerance, c.what);
            }
        }
    }
}

TEST(RasterProjection, ExtraPlanesAcceptADistanceOfZero)
{
    OcclusionView view;
    std::memcpy(view.worldToClip, kIdentity, sizeof(kIdentity));
    const float xAtLeastHalf[4] = {1, 0, 0, -0.5f};
    view.SetExtraPlanes(xAtLeastHalf, 1);
    QueryCamera camera;
    camera.SetFromView(view);
    for (bool scalar : {true, false})
    {
        BuildSwitch build(scalar);
        RasterRect rect;
        const float mn[4] = {0, 0, 0.25f, 1}, onPlane[4] = {0.5f, 0.5f, 0.75f, 1}, before[4] = {0.25f, 0.5f, 0.75f, 1};
        EXPECT_TRUE(camera.ProjectBox(rect, mn, onPlane));
        EXPECT_FALSE(camera.ProjectBox(rect, mn, before));
        // The box test culls the same touching box.
        EXPECT_FALSE(camera.IsBoxVisible(mn, onPlane));
    }
}

TEST(RasterProjection, Portals)
{
    // Frame over x, y in [-1, 1] and z in [-10, 0]: a fraction q is origin + step q.
    PortalDequantFrame frame;
    const float origin[3] = {-1, -1, -10}, range[3] = {2, 2, 10};
    float k;
    const uint32_t kBits = 0x37800080u;
    std::memcpy(&k, &kBits, 4);
    for (int axis = 0; axis < 3; ++axis)
        for (int lane = 0; lane < 4; ++lane)
        {
            frame.values[axis][lane] = origin[axis];
            frame.values[3 + axis][lane] = range[axis] * k;
        }
    const QueryCamera camera = CameraWith(kPerspective);
    for (bool scalar : {true, false})
    {
        BuildSwitch build(scalar);
        // Facing z at z = -5 (fraction 32768 of 10 from -10, about -5.0000763), covering
        // x, y from 16384 to 49151 of [-1, 1], about -0.5 ... 0.5: raster about 57.15 ... 69.85.
        uint32_t record[4] = {2u << 30, 32768, 16384u << 16 | 49151u, 16384u << 16 | 49151u};
        RasterRect rect;
        float key = -1;
        ASSERT_TRUE(camera.ProjectPortal(rect, key, record, frame));
        EXPECT_NEAR(key, 20.0f, 0.01f);
        ExpectRect(rect, {57, 57, 69, 69}, scalar ? 0 : 1, "portal");
        // The same portal between eye and near plane (z = -0.5, clip z < 0) still projects.
        uint32_t nearRecord[4] = {2u << 30, 62259, 16384u << 16 | 49151u, 16384u << 16 | 49151u};
        EXPECT_TRUE(camera.ProjectPortal(rect, key, nearRecord, frame));
        float boxMin[4] = {-0.5f, -0.5f, -0.51f, 1}, boxMax[4] = {0.5f, 0.5f, -0.49f, 1};
        EXPECT_FALSE(camera.ProjectBox(rect, boxMin, boxMax));
        // In the eye plane (fraction 65535: z about 0) every w is about 0: the sum is not above
        // 0 when exactly 0, and the key is 0.0.
        PortalDequantFrame eye = frame;
        for (int lane = 0; lane < 4; ++lane)
        {
            eye.values[2][lane] = 0;
            eye.values[5][lane] = 0;
        }
        uint32_t eyeRecord[4] = {2u << 30, 0, 0u << 16 | 65535u, 0u << 16 | 65535u};
        key = -1;
        ASSERT_TRUE(camera.ProjectPortal(rect, key, eyeRecord, eye));
        EXPECT_EQ(key, 0.0f);
        // A degenerate portal (u_lo = u_hi) in view still projects.
        uint32_t thin[4] = {2u << 30, 32768, 30000u << 16 | 30000u, 16384u << 16 | 49151u};
        EXPECT_TRUE(camera.ProjectPortal(rect, key, thin, frame));
        EXPECT_LE(rect.x0, rect.x1);
        // Wholly beside the view: outside.
        PortalDequantFrame beside = frame;
        for (int lane = 0; lane < 4; ++lane)
            beside.values[0][lane] = 20;
        EXPECT_FALSE(camera.ProjectPortal(rect, key, record, beside));
    }
}

TEST(RasterProjection, BuildsAgreeOnRandomBoxes)
{
    const float n = 0.5f, f = 100.0f;
    const float m[16] = {1.2f, 0, 0.1f, 0, 0, 1.6f, 0, 0.2f, 0, 0, -f / (f - n), -f * n / (f - n), 0, 0, -1, 0};
    const QueryCamera camera = CameraWith(m);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coord(-60, 60), size(0, 20);
    int inView = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const float mn[4] = {coord(random), coord(random), coord(random) - 40, 1};
        const float mx[4] = {mn[0] + size(random), mn[1] + size(random), mn[2] + size(random), 1};
        RasterRect a{0, 0, 0, 0}, b{0, 0, 0, 0}, da, db;
        SetOcclusionForceScalar(true);
        const bool sa = camera.ProjectBox(a, mn, mx);
        const int ra = camera.ProjectBoxForDepthTest(da, mn, mx);
        const bool va = camera.IsBoxVisible(mn, mx);
        SetOcclusionForceScalar(false);
        const bool sb = camera.ProjectBox(b, mn, mx);
        const int rb = camera.ProjectBoxForDepthTest(db, mn, mx);
        const bool vb = camera.IsBoxVisible(mn, mx);
        ASSERT_EQ(sa, sb) << i;
        ASSERT_EQ(ra, rb) << i;
        ASSERT_EQ(va, vb) << i;
        if (sa)
        {
            ++inView;
            ASSERT_LE(std::abs(a.x0 - b.x0), 1) << i;
            ASSERT_LE(std::abs(a.y0 - b.y0), 1) << i;
            ASSERT_LE(std::abs(a.x1 - b.x1), 1) << i;
            ASSERT_LE(std::abs(a.y1 - b.y1), 1) << i;
            ASSERT_LE(a.x0, a.x1);
            ASSERT_LE(a.y0, a.y1);
        }
        // The depth form's front case is not clamped; compare it where it stays on the raster.
        if (ra == 1 && da.x0 >= 0 && da.x1 <= 128 && da.y0 >= 0 && da.y1 <= 128)
        {
            ASSERT_LE(std::abs(da.x0 - db.x0), 1) << i;
            ASSERT_LE(std::abs(da.x1 - db.x1), 1) << i;
        }
    }
    SetOcclusionForceScalar(false);
    EXPECT_GT(inView, 1000);
}

// The view maps clip z to [0, w], so a box just beyond the near plane (where the scene's
// clip z is still below 0) projects; with the scene's own z it would be dropped.
TEST(RasterProjection, BoxJustBeyondTheNearPlaneProjects)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    OcclusionView view;
    view.SetCamera(projection, Vector3f(0, 0, 0));
    QueryCamera camera;
    camera.SetFromView(view);
    const float mn[4] = {-0.1f, -0.1f, -1.2f, 1}, mx[4] = {0.1f, 0.1f, -1.1f, 1};
    RasterRect rect;
    EXPECT_TRUE(camera.ProjectBox(rect, mn, mx));
    EXPECT_TRUE(camera.IsBoxVisible(mn, mx));
    // Between the eye and the near plane: outside in both.
    const float inside[4] = {-0.1f, -0.1f, -0.9f, 1}, insideMax[4] = {0.1f, 0.1f, -0.8f, 1};
    EXPECT_FALSE(camera.ProjectBox(rect, inside, insideMax));
    EXPECT_FALSE(camera.IsBoxVisible(inside, insideMax));
    // The same matrix without the mapping drops the first box.
    OcclusionView unmapped;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            unmapped.worldToClip[4 * r + c] = projection.Get(r, c);
    QueryCamera plain;
    plain.SetFromView(unmapped);
    EXPECT_FALSE(plain.ProjectBox(rect, mn, mx));
}
}  // namespace RasterProjectionTests
