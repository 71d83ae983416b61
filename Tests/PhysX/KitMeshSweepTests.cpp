// Sweeps, capsule checks and controllers against cooked triangle meshes, convex meshes and
// height fields: first-touch fractions, points, normals and face indices worked out by hand,
// holes and broken triangles passed, nearest-first lists, and controllers standing, climbing,
// walking slopes and stopping at walls made of triangles. The queries read only the kit's
// poses and cooked geometry, so both back ends answer alike.
#include <cmath>
#include <limits>
#include <vector>
#include "Platform/PhysX/NxHeightField.h"
#include "Tests/PhysX/KitControllerTestSupport.h"
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
const float kMeshTestPi = 3.14159265358979f;
const float kBadCoordinate = std::numeric_limits<float>::quiet_NaN();

// Points and 32-bit triangles cooked into a mesh of the SDK.
NxTriangleMesh* CookMesh(NxPhysicsSDK& sdk, const std::vector<NxVec3>& points, const std::vector<NxU32>& triangles)
{
    NxTriangleMeshDesc d;
    d.numVertices = NxU32(points.size());
    d.numTriangles = NxU32(triangles.size() / 3);
    d.pointStrideBytes = 12;
    d.triangleStrideBytes = 12;
    d.points = points.data();
    d.triangles = triangles.data();
    KitTestStream stream;
    if (!NxCookTriangleMesh(d, stream))
        return nullptr;
    return sdk.createTriangleMesh(stream);
}

// The quad a-b-c-d (counter-clockwise seen from the side its normal faces) as two triangles.
void AddQuad(std::vector<NxVec3>& points, std::vector<NxU32>& triangles, NxVec3 a, NxVec3 b, NxVec3 c, NxVec3 d)
{
    const NxU32 first = NxU32(points.size());
    points.insert(points.end(), {a, b, c, d});
    triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// A closed box of triangles between lo and hi, every face wound outwards.
void AddBox(std::vector<NxVec3>& points, std::vector<NxU32>& triangles, NxVec3 lo, NxVec3 hi)
{
    const NxVec3 centre = (lo + hi) * 0.5f;
    const NxU32 first = NxU32(points.size());
    for (int i = 0; i < 8; ++i)
        points.push_back(NxVec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        for (int half = 0; half < 2; ++half)
        {
            NxU32 a = first + NxU32(q[0]), b = first + NxU32(q[half + 1]), c = first + NxU32(q[half + 2]);
            const NxVec3 n = (points[b] - points[a]).cross(points[c] - points[a]);
            if (n.dot((points[a] + points[b] + points[c]) * (1.0f / 3.0f) - centre) < 0.0f)
                std::swap(b, c);
            triangles.insert(triangles.end(), {a, b, c});
        }
}

// The ground of two triangles at y 0 over x, z in -half..half: face 0 where z > x, face 1 where z < x.
std::vector<NxVec3> GroundPoints(float half)
{
    return {NxVec3(-half, 0, -half), NxVec3(-half, 0, half), NxVec3(half, 0, half), NxVec3(half, 0, -half)};
}
const std::vector<NxU32> kTwoTriangles = {0, 1, 2, 0, 2, 3};

NxCapsule MakeCapsule(NxVec3 p0, NxVec3 p1, NxReal radius)
{
    NxCapsule c;
    c.p0 = p0;
    c.p1 = p1;
    c.radius = radius;
    return c;
}

void ExpectVecNear(const NxVec3& actual, const NxVec3& expected, double tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " " << i;
}

// Samples of height(row, column), every cell cut from (i, j) to (i + 1, j + 1).
template<class Height>
std::vector<NxU32> RowSamples(NxU32 rows, NxU32 columns, Height height, NxU32 material = 0)
{
    std::vector<NxU32> samples;
    for (NxU32 i = 0; i < rows; ++i)
        for (NxU32 j = 0; j < columns; ++j)
            samples.push_back(NxHeightFieldSample::Pack(int16_t(height(i, j)), material, true, material));
    return samples;
}

NxHeightField* MakeField(NxPhysicsSDK& sdk, NxU32 rows, NxU32 columns, const std::vector<NxU32>& samples)
{
    NxHeightFieldDesc d;
    d.nbRows = rows;
    d.nbColumns = columns;
    d.samples = samples.data();
    return sdk.createHeightField(d);
}

class KitMeshSweepTest : public KitTest
{
protected:
    NxShape* StaticMesh(NxScene* s, NxTriangleMesh* mesh, NxVec3 position)
    {
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        NxActor* actor = MakeActor(s, position, shape, false, 0.0f);
        return actor != nullptr ? actor->getShapes()[0] : nullptr;
    }
    NxShape* StaticField(NxScene* s, NxHeightField* field, NxVec3 position, NxReal heightScale, NxMaterialIndex hole = 0xFFFF)
    {
        NxHeightFieldShapeDesc shape;
        shape.heightField = field;
        shape.heightScale = heightScale;
        shape.holeMaterial = hole;
        NxActor* actor = MakeActor(s, position, shape, false, 0.0f);
        return actor != nullptr ? actor->getShapes()[0] : nullptr;
    }
    NxShape* Ground(NxScene* s, NxVec3 position, float half = 5.0f)
    {
        return StaticMesh(s, CookMesh(*sdk, GroundPoints(half), kTwoTriangles), position);
    }
};

class KitMeshSweepBothTest : public KitMeshSweepTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        MakeSDK(GetParam() ? NxGetBulletKitFactory() : NxGetRecordingKitFactory());
        scene = MakeScene(NxVec3());
        ground = Ground(scene, NxVec3());
        // A cooked convex unit cube at (0, 0, 30) beside a box collider of the same size at (0, 0, 40).
        NxConvexMeshDesc cube;
        const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                     {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
        cube.numVertices = 8;
        cube.pointStrideBytes = 12;
        cube.points = corners;
        cube.flags = NX_CF_COMPUTE_CONVEX;
        KitTestStream stream;
        ASSERT_TRUE(NxCookConvexMesh(cube, stream));
        NxConvexShapeDesc hullShape;
        hullShape.meshData = cubeMesh = sdk->createConvexMesh(stream);
        hull = MakeActor(scene, NxVec3(0, 0, 30), hullShape, false, 0.0f)->getShapes()[0];
        box = MakeBox(scene, NxVec3(0, 0, 40), NxVec3(0.5f, 0.5f, 0.5f), false)->getShapes()[0];
        // A 45 degree ramp y = x - 30 over x 30..35, z 0..5 (height i x 100 x 0.01 at row i).
        const std::vector<NxU32> rampSamples = RowSamples(6, 6, [](NxU32 i, NxU32) { return int(i) * 100; });
        ramp = StaticField(scene, MakeField(*sdk, 6, 6, rampSamples), NxVec3(30, 0, 0), 0.01f);
        // A flat field at (60, 0, 0) of material 3 whose first cell's second face (z < x) is a hole.
        std::vector<NxU32> holeSamples = RowSamples(3, 3, [](NxU32, NxU32) { return 0; }, 3);
        holeSamples[0] = NxHeightFieldSample::Pack(0, 3, true, 1);
        holed = StaticField(scene, MakeField(*sdk, 3, 3, holeSamples), NxVec3(60, 0, 0), 0.01f, 1);
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(ramp, nullptr);
        ASSERT_NE(holed, nullptr);
    }
    NxU32 Sweep(const NxCapsule& c, NxVec3 motion, NxSweepQueryHit& hit)
    {
        return scene->linearCapsuleSweep(c, motion, NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit);
    }

    NxScene* scene = nullptr;
    NxShape *ground = nullptr, *hull = nullptr, *box = nullptr, *ramp = nullptr, *holed = nullptr;
    NxConvexMesh* cubeMesh = nullptr;
};
}  // namespace

TEST_P(KitMeshSweepBothTest, CapsulesMeetTrianglesAtTheAnalyticFractionNormalAndFace)
{
    const float r2 = std::sqrt(0.5f);
    // A sphere of radius 0.5 at (32.3, 10, 2.6) falling onto the ramp y = x - 30 touches it when
    // its centre is 0.5 sqrt 2 above the slope: at y 2.3 + 0.7071, 6.9929 of the 20 fallen, at a
    // point 0.3536 further along x: in cell (2, 2) below its diagonal, that cell's second face.
    const double rampT = (10.0 - (2.3 + 0.5 * std::sqrt(2.0))) / 20.0;
    const struct
    {
        const char* name;
        NxCapsule capsule;
        NxVec3 motion;
        NxShape* shape;
        double t;
        NxVec3 point, normal;
        NxU32 face;
    } cases[] = {
        // From (0, 2, 0)-(0, 3, 0) down: the lower cap's bottom reaches y 0 after 1.5.
        {"onto the ground's face 0", MakeCapsule(NxVec3(-2, 2, 2), NxVec3(-2, 3, 2), 0.5f), NxVec3(0, -10, 0), ground, 0.15,
         NxVec3(-2, 0, 2), NxVec3(0, 1, 0), 0},
        {"onto the ground's face 1", MakeCapsule(NxVec3(2, 2, -2), NxVec3(2, 3, -2), 0.5f), NxVec3(0, -10, 0), ground, 0.15,
         NxVec3(2, 0, -2), NxVec3(0, 1, 0), 1},
        {"sideways onto the convex cube", MakeCapsule(NxVec3(-5, 0, 30), NxVec3(-5, 0, 30), 0.5f), NxVec3(10, 0, 0), hull,
         0.4, NxVec3(-0.5f, 0, 30), NxVec3(-1, 0, 0), 0},
        {"onto the ramp", MakeCapsule(NxVec3(32.3f, 10, 2.6f), NxVec3(32.3f, 10, 2.6f), 0.5f), NxVec3(0, -20, 0), ramp, rampT,
         NxVec3(32.3f + 0.5f * r2, 2.3f + 0.5f * r2, 2.6f), NxVec3(-r2, r2, 0), 2 * (2 * 5 + 2) + 1},
        {"onto the field beside its hole", MakeCapsule(NxVec3(60.2f, 5, 0.7f), NxVec3(60.2f, 5, 0.7f), 0.05f),
         NxVec3(0, -10, 0), holed, (5.0 - 0.05) / 10.0, NxVec3(60.2f, 0, 0.7f), NxVec3(0, 1, 0), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxSweepQueryHit hit;
        ASSERT_EQ(Sweep(c.capsule, c.motion, hit), 1u);
        EXPECT_EQ(hit.hitShape, c.shape);
        EXPECT_NEAR(hit.t * c.motion.magnitude(), c.t * c.motion.magnitude(), 1e-4);
        ExpectVecNear(hit.point, c.point, 1e-3, "point");
        ExpectVecNear(hit.normal, c.normal, 1e-4, "normal");
        EXPECT_EQ(hit.faceID, c.face);
        EXPECT_EQ(hit.internalFaceID, c.face);
        EXPECT_EQ(hit.sweepShape, nullptr);
    }
    // The touch on the ramp lies on its slope.
    NxSweepQueryHit hit;
    ASSERT_EQ(Sweep(MakeCapsule(NxVec3(33.7f, 12, 4.1f), NxVec3(33.7f, 12.5f, 4.1f), 0.3f), NxVec3(0, -20, 0), hit), 1u);
    EXPECT_NEAR(hit.point.y, hit.point.x - 30.0f, 1e-3);
    // The cube as a cooked hull meets the capsule as the box collider of the same size does.
    NxSweepQueryHit onHull, onBox;
    const NxCapsule above = MakeCapsule(NxVec3(0.2f, 3, 30.1f), NxVec3(0.4f, 4, 29.9f), 0.4f);
    ASSERT_EQ(Sweep(above, NxVec3(0, -6, 0), onHull), 1u);
    ASSERT_EQ(Sweep(MakeCapsule(above.p0 + NxVec3(0, 0, 10), above.p1 + NxVec3(0, 0, 10), 0.4f), NxVec3(0, -6, 0), onBox), 1u);
    EXPECT_EQ(onHull.hitShape, hull);
    EXPECT_EQ(onBox.hitShape, box);
    EXPECT_NEAR(onHull.t, onBox.t, 1e-5);
    ExpectVecNear(onHull.point + NxVec3(0, 0, 10), onBox.point, 1e-4, "point");
    ExpectVecNear(onHull.normal, onBox.normal, 1e-4, "normal");
    // Through the hole the sweep finds nothing.
    EXPECT_EQ(Sweep(MakeCapsule(NxVec3(60.7f, 5, 0.2f), NxVec3(60.7f, 5, 0.2f), 0.05f), NxVec3(0, -10, 0), hit), 0u);
}

TEST_P(KitMeshSweepBothTest, OverlapsStartInsideAndCapsuleChecksTouchTheFaces)
{
    NxSweepQueryHit hit;
    // Across the ground at the start: met at once, the normal against the motion.
    ASSERT_EQ(Sweep(MakeCapsule(NxVec3(1, -0.2f, 3), NxVec3(1, 1, 3), 0.5f), NxVec3(4, 0, 0), hit), 1u);
    EXPECT_EQ(hit.hitShape, ground);
    EXPECT_EQ(hit.t, 0.0f);
    ExpectVecNear(hit.normal, NxVec3(-1, 0, 0), 1e-6, "normal");
    // Touching the face counts as an overlap; a thousandth above it does not.
    EXPECT_TRUE(scene->checkOverlapCapsule(MakeCapsule(NxVec3(1, 0.5f, 3), NxVec3(1, 1.5f, 3), 0.5f)));
    EXPECT_FALSE(scene->checkOverlapCapsule(MakeCapsule(NxVec3(1, 0.501f, 3), NxVec3(1, 1.5f, 3), 0.5f)));
    EXPECT_TRUE(scene->checkOverlapCapsule(MakeCapsule(NxVec3(33, 3.2f, 2), NxVec3(33, 4, 2), 0.5f)));  // into the ramp
    EXPECT_FALSE(scene->checkOverlapCapsule(MakeCapsule(NxVec3(60.7f, 0, 0.2f), NxVec3(60.7f, 0, 0.2f), 0.05f)));  // the hole
    EXPECT_TRUE(scene->checkOverlapCapsule(MakeCapsule(NxVec3(60.2f, 0, 0.7f), NxVec3(60.2f, 0, 0.7f), 0.05f)));
}

TEST_P(KitMeshSweepBothTest, ABodySweepStopsAtAMeshWallAndBrokenTrianglesAreNeverMet)
{
    // A wall of two triangles in the plane x 100; a cube of half extent 0.5 at x 90 reaches it after 9.5.
    std::vector<NxVec3> wallPoints;
    std::vector<NxU32> wallTriangles;
    AddQuad(wallPoints, wallTriangles, NxVec3(100, -5, -5), NxVec3(100, 5, -5), NxVec3(100, 5, 5), NxVec3(100, -5, 5));
    NxShape* wall = StaticMesh(scene, CookMesh(*sdk, wallPoints, wallTriangles), NxVec3());
    ASSERT_NE(wall, nullptr);
    NxActor* mover = MakeBox(scene, NxVec3(90, 0.3f, 0.2f), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxSweepQueryHit hit;
    ASSERT_EQ(mover->linearSweep(NxVec3(20, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit), 1u);
    EXPECT_EQ(hit.hitShape, wall);
    EXPECT_EQ(hit.sweepShape, mover->getShapes()[0]);
    EXPECT_NEAR(hit.t * 20.0f, 9.5f, 1e-4);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4);

    // Above a good face at y 0 (face 2): a face of three points on one line, one of one point
    // three times, and one with a non-finite corner. The cast passes all three.
    const std::vector<NxVec3> points = {NxVec3(-1, 3, 200), NxVec3(0, 3, 200), NxVec3(1, 3, 200),
                                        NxVec3(kBadCoordinate, 2, 199),  NxVec3(1, 2, 201), NxVec3(-1, 2, 201),
                                        NxVec3(-2, 0, 198),    NxVec3(-2, 0, 202), NxVec3(2, 0, 200)};
    const std::vector<NxU32> triangles = {0, 1, 2, 4, 4, 4, 3, 4, 5, 6, 7, 8};
    NxShape* broken = StaticMesh(scene, CookMesh(*sdk, points, triangles), NxVec3());
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(Sweep(MakeCapsule(NxVec3(0, 5, 200), NxVec3(0, 5, 200), 0.25f), NxVec3(0, -10, 0), hit), 1u);
    EXPECT_EQ(hit.hitShape, broken);
    EXPECT_EQ(hit.faceID, 3u);
    EXPECT_NEAR(hit.t * 10.0f, 4.75f, 1e-4);
}

TEST_P(KitMeshSweepBothTest, ABodysOwnConvexAndTriangleMeshesAreSwept)
{
    // Unit cubes turned 45 degrees about y, their vertical edges reaching 0.5 sqrt 2 along z, each
    // 10 before a wide box of half depth 0.5: the leading edge touches its face after
    // 9.5 - 0.5 sqrt 2, anywhere along the edge's height.
    const NxReal turn = kMeshTestPi / 8.0f;
    const NxQuat quarter(0.0f, std::sin(turn), 0.0f, std::cos(turn));
    const double expected = 9.5 - 0.5 * std::sqrt(2.0);
    NxConvexShapeDesc convex;
    convex.meshData = cubeMesh;
    NxActor* hullBody = MakeActor(scene, NxVec3(0, 10, 50), convex, true, 1.0f);
    std::vector<NxVec3> boxPoints;
    std::vector<NxU32> boxTriangles;
    AddBox(boxPoints, boxTriangles, NxVec3(-0.5f, -0.5f, -0.5f), NxVec3(0.5f, 0.5f, 0.5f));
    NxTriangleMeshShapeDesc triangles;
    triangles.meshData = CookMesh(*sdk, boxPoints, boxTriangles);
    NxActor* meshBody = MakeActor(scene, NxVec3(10, 10, 50), triangles, true, 1.0f);
    ASSERT_NE(hullBody, nullptr);
    ASSERT_NE(meshBody, nullptr);
    meshBody->raiseBodyFlag(NX_BF_KINEMATIC);
    output.errors.clear();  // a triangle mesh gives a body no mass, which the kit reports
    for (NxActor* body : {hullBody, meshBody})
    {
        SCOPED_TRACE(body == hullBody ? "the convex mesh" : "the triangle mesh");
        NxMat34 pose = body->getGlobalPose();
        pose.q = quarter;
        body->setGlobalPose(pose);
        NxShape* target = MakeBox(scene, pose.t + NxVec3(0, 0, 10), NxVec3(3, 3, 0.5f), false)->getShapes()[0];
        NxSweepQueryHit hits[4];
        ASSERT_EQ(body->linearSweep(NxVec3(0, 0, 20), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 4, hits), 1u);
        EXPECT_EQ(hits[0].hitShape, target);
        EXPECT_EQ(hits[0].sweepShape, body->getShapes()[0]);
        EXPECT_NEAR(hits[0].t * 20.0, expected, 1e-4);
        ExpectVecNear(hits[0].normal, NxVec3(0, 0, -1), 1e-3, "normal");
        EXPECT_NEAR(hits[0].point.x, pose.t.x, 1e-3);
        EXPECT_NEAR(hits[0].point.z, 59.5, 1e-3);
        EXPECT_LE(std::fabs(hits[0].point.y - 10.0f), 0.5f + 1e-3f);
    }
    EXPECT_TRUE(output.errors.empty());
}

TEST_P(KitMeshSweepBothTest, AllHitsOverManyMeshesComeNearestFirstCutToTheRoom)
{
    NxScene* row = MakeScene(NxVec3());
    NxTriangleMesh* tile = CookMesh(*sdk, GroundPoints(0.5f), kTwoTriangles);
    std::vector<NxShape*> tiles;
    // 130 tiles under the capsule's path, placed in a shuffled order, the i-th nearest at x 2 i + 2.
    for (int k = 0; k < 130; ++k)
    {
        const int i = (k * 47) % 130;
        tiles.push_back(StaticMesh(row, tile, NxVec3(2.0f * i + 2.0f, 0, 0)));
    }
    NxSweepQueryHit hits[128];
    // The capsule's cylinder crosses the tiles' plane, so each is met at its near edge.
    ASSERT_EQ(row->linearCapsuleSweep(MakeCapsule(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.3f), NxVec3(300, 0, 0),
                                      NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 128, hits),
              128u);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(hits[i].hitShape->getGlobalPose().t.x, 2.0f * i + 2.0f) << i;
        EXPECT_NEAR(hits[i].t * 300.0f, 2.0f * i + 2.0f - 0.5f - 0.3f, 1e-3) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, KitMeshSweepBothTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Bullet" : "Recording"; });

namespace
{
// Controllers on a floor made of triangles: a 40 x 40 ground mesh whose top is y 0.
class KitMeshControllerTest : public KitMeshSweepTest
{
protected:
    // Radius 0.3, cylinder 1, skin 0.08: resting on the floor the centre is at 0.88.
    static constexpr float kRadius = 0.3f, kHeight = 1.0f, kSkin = 0.08f, kRest = 0.88f;
    void SetUp() override
    {
        MakeSDK(NxGetBulletKitFactory());
        scene = MakeScene();
        manager = NxCreateControllerManager(&allocator);
        ASSERT_NE(manager, nullptr);
        floor = Ground(scene, NxVec3(), 20.0f);
        ASSERT_NE(floor, nullptr);
    }
    void TearDown() override
    {
        NxReleaseControllerManager(manager);
        KitTest::TearDown();
    }
    NxController* MakeController(NxVec3 centre)
    {
        NxCapsuleControllerDesc desc;
        desc.position = NxExtendedVec3(centre.x, centre.y, centre.z);
        desc.slopeLimit = std::cos(45.0f * kMeshTestPi / 180.0f);
        desc.skinWidth = kSkin;
        desc.stepOffset = 0.3f;
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.climbingMode = CLIMB_CONSTRAINED;
        desc.callback = &log;
        return manager->createController(scene, desc);
    }
    NxU32 Walk(NxController* controller, NxVec3 motion, int n)
    {
        NxU32 flags = 0;
        for (int i = 0; i < n; ++i)
        {
            controller->reportSceneChanged();
            controller->move(motion, 0xFFFFFFFFu, 0.0f, flags);
        }
        return flags;
    }
    NxShape* BoxMesh(NxVec3 lo, NxVec3 hi)
    {
        std::vector<NxVec3> points;
        std::vector<NxU32> triangles;
        AddBox(points, triangles, lo, hi);
        return StaticMesh(scene, CookMesh(*sdk, points, triangles), NxVec3());
    }
    static NxVec3 Centre(const NxController* controller)
    {
        const NxExtendedVec3& p = controller->getPosition();
        return NxVec3(float(p.x), float(p.y), float(p.z));
    }

    NxScene* scene = nullptr;
    NxControllerManager* manager = nullptr;
    NxShape* floor = nullptr;
    HitLog log;
};
}  // namespace

TEST_F(KitMeshControllerTest, StandsOnTheFloorClimbsLowStepsAndStopsAtWalls)
{
    // A hundred falls of a fixed step under gravity keep it on the floor.
    NxController* standing = MakeController(NxVec3(-10, kRest + 0.5f, -10));
    NxU32 flags = Walk(standing, NxVec3(0, -9.81f / 50.0f, 0), 100);
    EXPECT_NEAR(Centre(standing).y, kRest, 0.01f);
    EXPECT_EQ(flags, NxU32(NXCC_COLLISION_DOWN));
    manager->releaseController(*standing);

    const struct { float height; bool climbed; } cases[] = {{0.25f, true}, {0.35f, false}, {0.1f, true}, {0.6f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        NxShape* step = BoxMesh(NxVec3(1, 0, -2), NxVec3(5, c.height, 2));
        ASSERT_NE(step, nullptr);
        NxController* controller = MakeController(NxVec3(0, kRest, 0));
        Walk(controller, NxVec3(0.05f, -0.1f, 0), 60);
        const NxVec3 at = Centre(controller);
        if (c.climbed)
        {
            EXPECT_GT(at.x, 2.5f);
            EXPECT_NEAR(at.y, kRest + c.height, 0.01f);
        }
        else
        {
            EXPECT_GT(at.x, 1.0f - kRadius - kSkin - 0.05f);
            EXPECT_LT(at.x, 1.0f - kRadius);
            EXPECT_NEAR(at.y, kRest, 0.01f);
        }
        manager->releaseController(*controller);
        scene->releaseActor(step->getActor());
    }

    // A wall of triangles with its face at x 2 stops the walk the skin short and is reported.
    NxShape* wall = BoxMesh(NxVec3(2, 0, -2), NxVec3(3, 2, 2));
    NxController* controller = MakeController(NxVec3(0, kRest, 0));
    Walk(controller, NxVec3(0.05f, -0.1f, 0), 100);
    log.hits.clear();
    flags = Walk(controller, NxVec3(0.05f, -0.1f, 0), 1);
    EXPECT_NEAR(Centre(controller).x, 2.0f - kRadius - kSkin, 0.003f);
    EXPECT_EQ(flags, NxU32(NXCC_COLLISION_SIDES | NXCC_COLLISION_DOWN));
    ASSERT_EQ(log.hits.size(), 2u);
    EXPECT_EQ(log.hits[0].shape, wall);
    EXPECT_NEAR(log.hits[0].worldNormal.x, -1.0f, 1e-4f);
    EXPECT_EQ(log.hits[1].shape, floor);
    EXPECT_NEAR(log.hits[1].worldNormal.y, 1.0f, 1e-4f);
}

TEST_F(KitMeshControllerTest, WalksUpGentleTerrainAndStopsAtSteepTerrain)
{
    const struct { float degrees; bool climbed; } cases[] = {{30.0f, true}, {60.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        // Rows along x from x 1: row i is i tan(degrees) high.
        const float rise = std::tan(c.degrees * kMeshTestPi / 180.0f);
        NxHeightField* field = MakeField(*sdk, 11, 11, RowSamples(11, 11, [](NxU32 i, NxU32) { return int(i) * 100; }));
        NxShape* terrain = StaticField(scene, field, NxVec3(1, 0, -5), rise / 100.0f);
        ASSERT_NE(terrain, nullptr);
        NxController* controller = MakeController(NxVec3(0, kRest, 0));
        float highest = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            Walk(controller, NxVec3(0.05f, -0.1f, 0), 1);
            highest = std::max(highest, Centre(controller).y);
        }
        if (c.climbed)
            EXPECT_GT(Centre(controller).y, kRest + 1.0f);
        else
            EXPECT_LT(highest, kRest + 0.35f);
        manager->releaseController(*controller);
        scene->releaseActor(terrain->getActor());
    }
}
