// Linear sweeps of capsules and of an actor's shapes: analytic first-touch fractions,
// points and normals on boxes, spheres and capsules, the flags and masks that choose the
// shapes, nearest-first lists cut to the caller's room, and refused input. Both back
// ends answer alike: the sweeps read only the kit's poses and sizes.
#include <cmath>
#include <limits>
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
const float kRoot2 = std::sqrt(2.0f);

class KitSweepTest : public KitTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        MakeSDK(GetParam() ? NxGetBulletKitFactory() : NxGetRecordingKitFactory());
        scene = MakeScene(NxVec3());
        // A static box spanning x 9..11, y -2..2, z -3..3.
        box = MakeBox(scene, NxVec3(10, 0, 0), NxVec3(1, 2, 3), false)->getShapes()[0];
        // A dynamic sphere of radius 2 at (0, 0, 10).
        sphere = MakeSphere(scene, NxVec3(0, 0, 10), 2.0f, true)->getShapes()[0];
        // A static capsule of radius 0.5 whose cap centres are (0, 9, 0) and (0, 11, 0), in group 4.
        NxCapsuleShapeDesc capsuleShape;
        capsuleShape.radius = 0.5f;
        capsuleShape.height = 2.0f;
        capsuleShape.group = 4;
        capsule = MakeActor(scene, NxVec3(0, 10, 0), capsuleShape, false, 1.0f)->getShapes()[0];
        // A static unit cube turned 45 deg about z at (0, -10, 0): its top edge is at y = -10 + sqrt(2).
        NxBoxShapeDesc turnedShape;
        turnedShape.dimensions = NxVec3(1, 1, 1);
        NxActorDesc turnedActor;
        turnedActor.globalPose = NxMat34(NxQuat(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)), NxVec3(0, -10, 0));
        turnedActor.shapes.push_back(&turnedShape);
        turned = scene->createActor(turnedActor)->getShapes()[0];
        // The dynamic cube of half extent 0.5 at (0, 0, -2) whose shapes the actor sweeps move.
        mover = MakeBox(scene, NxVec3(0, 0, -2), NxVec3(0.5f, 0.5f, 0.5f), true);
    }
    static NxCapsule Capsule(NxVec3 p0, NxVec3 p1, NxReal radius)
    {
        NxCapsule c;
        c.p0 = p0;
        c.p1 = p1;
        c.radius = radius;
        return c;
    }
    NxU32 Sweep(const NxCapsule& c, NxVec3 motion, NxSweepQueryHit& hit, NxU32 flags = NX_SF_STATICS | NX_SF_DYNAMICS,
                NxU32 groups = 0xFFFFFFFF)
    {
        return scene->linearCapsuleSweep(c, motion, flags, nullptr, 1, &hit, groups);
    }

    NxScene* scene = nullptr;
    NxShape* box = nullptr;
    NxShape* sphere = nullptr;
    NxShape* capsule = nullptr;
    NxShape* turned = nullptr;
    NxActor* mover = nullptr;
};

struct SweepCase
{
    const char* name;
    NxCapsule capsule;
    NxVec3 motion;
    int target;  // 0 box, 1 sphere, 2 capsule, 3 turned cube
    double t;
    NxVec3 point, normal;
};

void ExpectNear(const NxVec3& actual, const NxVec3& expected, double tolerance, const char* what, const char* name)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << name << ": " << what << " " << i;
}
}

TEST_P(KitSweepTest, CapsulesFirstTouchAtTheAnalyticFractionPointAndNormal)
{
    // Sphere beside the big sphere's axis: the centres are 3 apart when 10 - 20 t = sqrt(8).
    const float side = std::sqrt(8.0f);
    const NxVec3 sideNormal(1.0f / 3.0f, 0.0f, -side / 3.0f);
    const SweepCase cases[] = {
        {"upright capsule into the box face", Capsule(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.5f), NxVec3(20, 0, 0), 0,
         8.5 / 20, NxVec3(9, 0, 0), NxVec3(-1, 0, 0)},
        {"sphere head-on into the sphere", Capsule(NxVec3(), NxVec3(), 1.0f), NxVec3(0, 0, 20), 1, 7.0 / 20,
         NxVec3(0, 0, 8), NxVec3(0, 0, -1)},
        {"sphere beside the sphere's centre", Capsule(NxVec3(1, 0, 0), NxVec3(1, 0, 0), 1.0f), NxVec3(0, 0, 20), 1,
         (10.0 - std::sqrt(8.0)) / 20, NxVec3(0, 0, 10) + sideNormal * 2.0f, sideNormal},
        {"lying capsule onto the capsule's cap", Capsule(NxVec3(-1, 20, 0), NxVec3(1, 20, 0), 0.5f), NxVec3(0, -20, 0),
         2, 8.0 / 20, NxVec3(0, 11.5f, 0), NxVec3(0, 1, 0)},
        {"sphere onto the turned cube's edge", Capsule(NxVec3(0, -5, 0), NxVec3(0, -5, 0), 0.5f), NxVec3(0, -10, 0), 3,
         (4.5 - std::sqrt(2.0)) / 10, NxVec3(0, -10 + kRoot2, 0), NxVec3(0, 1, 0)},
    };
    NxShape* targets[] = {box, sphere, capsule, turned};
    for (const SweepCase& c : cases)
    {
        NxSweepQueryHit hit;
        ASSERT_EQ(Sweep(c.capsule, c.motion, hit), 1u) << c.name;
        EXPECT_EQ(hit.hitShape, targets[c.target]) << c.name;
        EXPECT_EQ(hit.sweepShape, nullptr) << c.name;
        EXPECT_NEAR(hit.t, c.t, 1e-5) << c.name;
        ExpectNear(hit.normal, c.normal, 1e-4, "normal", c.name);
        if (c.target != 0)  // a face contact's point lies anywhere on the touching side
            ExpectNear(hit.point, c.point, 1e-4, "point", c.name);
    }
    // The upright capsule meets the face x = 9 along its side: y within its segment, z = 0.
    NxSweepQueryHit hit;
    ASSERT_EQ(Sweep(cases[0].capsule, cases[0].motion, hit), 1u);
    EXPECT_NEAR(hit.point.x, 9.0, 1e-4);
    EXPECT_LE(std::fabs(hit.point.y), 0.5 + 1e-4);
    EXPECT_NEAR(hit.point.z, 0.0, 1e-4);
}

TEST_P(KitSweepTest, FlagsGroupsAndQueryFlagsChooseTheShapesMet)
{
    NxSweepQueryHit hit;
    const NxCapsule toBox = Capsule(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.5f);
    const NxCapsule toSphere = Capsule(NxVec3(), NxVec3(), 1.0f);
    const NxCapsule toCapsule = Capsule(NxVec3(-1, 20, 0), NxVec3(1, 20, 0), 0.5f);
    EXPECT_EQ(Sweep(toBox, NxVec3(20, 0, 0), hit, NX_SF_DYNAMICS), 0u);  // the box is static
    EXPECT_EQ(Sweep(toSphere, NxVec3(0, 0, 20), hit, NX_SF_STATICS), 0u);  // the sphere is dynamic
    EXPECT_EQ(Sweep(toSphere, NxVec3(0, 0, 20), hit, NX_SF_DYNAMICS), 1u);
    EXPECT_EQ(Sweep(toBox, NxVec3(20, 0, 0), hit, 0), 0u);
    EXPECT_EQ(Sweep(toCapsule, NxVec3(0, -20, 0), hit, NX_SF_STATICS, ~(1u << 4)), 0u);  // the capsule's group
    EXPECT_EQ(Sweep(toCapsule, NxVec3(0, -20, 0), hit, NX_SF_STATICS, 1u << 4), 1u);
    EXPECT_EQ(Sweep(toBox, NxVec3(8.4f, 0, 0), hit), 0u);  // stops 0.1 short of the face
    box->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    EXPECT_EQ(Sweep(toBox, NxVec3(20, 0, 0), hit), 0u);
    box->setFlag(NX_SF_DISABLE_RAYCASTING, false);
    box->setFlag(NX_SF_DISABLE_SCENE_QUERIES, true);
    EXPECT_EQ(Sweep(toBox, NxVec3(20, 0, 0), hit), 0u);
    EXPECT_TRUE(output.errors.empty());
}

TEST_P(KitSweepTest, StartingInsideMeetsAtZeroAndTouchingMeetsOnlyWhenClosing)
{
    NxSweepQueryHit hit;
    // Centre inside the box: met at once, the normal against the motion.
    ASSERT_EQ(Sweep(Capsule(NxVec3(10, 0, 0), NxVec3(10, 0, 0), 0.5f), NxVec3(0, 5, 0), hit), 1u);
    EXPECT_EQ(hit.hitShape, box);
    EXPECT_EQ(hit.t, 0.0f);
    ExpectNear(hit.normal, NxVec3(0, -1, 0), 1e-6, "normal", "inside");
    // A unit sphere resting against the face x = 9.
    const NxCapsule resting = Capsule(NxVec3(8, 0, 0), NxVec3(8, 0, 0), 1.0f);
    EXPECT_EQ(Sweep(resting, NxVec3(-5, 0, 0), hit), 0u);
    EXPECT_EQ(Sweep(resting, NxVec3(0, 0, 1), hit), 0u);  // sliding along the face: never closer
    ASSERT_EQ(Sweep(resting, NxVec3(5, 0, 0), hit), 1u);
    EXPECT_NEAR(hit.t, 0.0, 1e-5);
    ExpectNear(hit.normal, NxVec3(-1, 0, 0), 1e-4, "normal", "resting");
}

TEST_P(KitSweepTest, AllHitsComeNearestFirstAndAreCutToTheRoomGiven)
{
    NxShape* far = MakeBox(scene, NxVec3(30, 0, 0), NxVec3(1, 1, 1), false)->getShapes()[0];
    const NxCapsule c = Capsule(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.5f);
    int tag = 0;
    NxSweepQueryHit hits[4];
    ASSERT_EQ(scene->linearCapsuleSweep(c, NxVec3(40, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, &tag, 4,
                                        hits), 2u);
    EXPECT_EQ(hits[0].hitShape, box);
    EXPECT_NEAR(hits[0].t, 8.5 / 40, 1e-5);
    EXPECT_EQ(hits[1].hitShape, far);
    EXPECT_NEAR(hits[1].t, 28.5 / 40, 1e-5);
    EXPECT_EQ(hits[0].userData, &tag);
    // Without all hits, or with room for one, only the nearest.
    EXPECT_EQ(scene->linearCapsuleSweep(c, NxVec3(40, 0, 0), NX_SF_STATICS, nullptr, 4, hits), 1u);
    EXPECT_EQ(hits[0].hitShape, box);
    EXPECT_EQ(scene->linearCapsuleSweep(c, NxVec3(40, 0, 0), NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 1, hits), 1u);
    EXPECT_EQ(hits[0].hitShape, box);
    EXPECT_EQ(scene->linearCapsuleSweep(c, NxVec3(40, 0, 0), NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 0, nullptr), 0u);
    EXPECT_TRUE(output.errors.empty());
}

TEST_P(KitSweepTest, ABodySweepMovesItsShapesAndNeverMeetsItsOwn)
{
    NxSweepQueryHit hit;
    // The cube (x -0.5..0.5) meets the face x = 9 after 8.5 of 20.
    ASSERT_EQ(mover->linearSweep(NxVec3(20, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit), 1u);
    EXPECT_EQ(hit.hitShape, box);
    EXPECT_EQ(hit.sweepShape, mover->getShapes()[0]);
    EXPECT_NEAR(hit.t, 8.5 / 20, 1e-5);
    ExpectNear(hit.normal, NxVec3(-1, 0, 0), 1e-4, "normal", "cube");
    EXPECT_NEAR(hit.point.x, 9.0, 1e-4);
    // A second shape: a sphere of radius 0.5 whose centre is at world (0, 1, 0), under the capsule.
    NxSphereShapeDesc top;
    top.radius = 0.5f;
    top.localPose.t = NxVec3(0, 1, 2);
    NxShape* topShape = mover->createShape(top);
    ASSERT_NE(topShape, nullptr);
    NxSweepQueryHit hits[8];
    // Upward by 20 the sphere's top (y 1.5) meets the capsule's bottom (y 8.5) after 7 of 20;
    // the cube passes beside the capsule.
    ASSERT_EQ(mover->linearSweep(NxVec3(0, 20, 0), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 8, hits), 1u);
    EXPECT_EQ(hits[0].hitShape, capsule);
    EXPECT_EQ(hits[0].sweepShape, topShape);
    EXPECT_NEAR(hits[0].t, 7.0 / 20, 1e-5);
    ExpectNear(hits[0].point, NxVec3(0, 8.5f, 0), 1e-4, "point", "cap");
    EXPECT_TRUE(output.errors.empty());
}

TEST_P(KitSweepTest, BadInputAndReleasedObjectsAreRefusedWithAKitError)
{
    NxSweepQueryHit hit;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; NxCapsule capsule; NxVec3 motion; };
    const Case cases[] = {
        {"infinite point", Capsule(NxVec3(inf, 0, 0), NxVec3(), 1.0f), NxVec3(1, 0, 0)},
        {"NaN point", Capsule(NxVec3(), NxVec3(0, nan, 0), 1.0f), NxVec3(1, 0, 0)},
        {"zero radius", Capsule(NxVec3(), NxVec3(), 0.0f), NxVec3(1, 0, 0)},
        {"negative radius", Capsule(NxVec3(), NxVec3(), -1.0f), NxVec3(1, 0, 0)},
        {"NaN radius", Capsule(NxVec3(), NxVec3(), nan), NxVec3(1, 0, 0)},
        {"infinite motion", Capsule(NxVec3(), NxVec3(), 1.0f), NxVec3(0, 0, inf)},
    };
    for (const Case& c : cases)
    {
        output.errors.clear();
        output.codes.clear();
        EXPECT_EQ(Sweep(c.capsule, c.motion, hit), 0u) << c.name;
        ASSERT_EQ(output.codes.size(), 1u) << c.name;
        EXPECT_EQ(output.codes[0], NXE_INVALID_PARAMETER) << c.name;
    }
    output.codes.clear();
    EXPECT_EQ(scene->linearCapsuleSweep(Capsule(NxVec3(), NxVec3(), 1.0f), NxVec3(20, 0, 0), NX_SF_STATICS, nullptr, 1,
                                        nullptr), 0u);
    EXPECT_EQ(mover->linearSweep(NxVec3(nan, 0, 0), NX_SF_STATICS, nullptr, 1, &hit), 0u);
    EXPECT_EQ(mover->linearSweep(NxVec3(20, 0, 0), NX_SF_STATICS, nullptr, 1, nullptr), 0u);
    EXPECT_EQ(output.codes, (std::vector<int>{NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER}));
    output.codes.clear();
    scene->releaseActor(*mover);
    EXPECT_EQ(mover->linearSweep(NxVec3(20, 0, 0), NX_SF_STATICS, nullptr, 1, &hit), 0u);
    EXPECT_EQ(output.codes, std::vector<int>{NXE_INVALID_OPERATION});
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, KitSweepTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Bullet" : "Recording"; });

// 130 small boxes in a row: a sweep through all of them keeps the 128 nearest, in order.
TEST_F(KitTest, ASweepThroughMoreShapesThanRoomKeepsTheNearest)
{
    MakeSDK(NxGetRecordingKitFactory());
    NxScene* scene = MakeScene(NxVec3());
    std::vector<NxShape*> boxes;
    for (int i = 0; i < 130; ++i)
        boxes.push_back(MakeBox(scene, NxVec3(2.0f + float(i), 0, 0), NxVec3(0.25f, 0.25f, 0.25f), false)->getShapes()[0]);
    NxCapsule c;
    c.p0 = c.p1 = NxVec3();
    c.radius = 0.5f;
    std::vector<NxSweepQueryHit> hits(128);
    ASSERT_EQ(scene->linearCapsuleSweep(c, NxVec3(200, 0, 0), NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 128, hits.data()),
              128u);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(hits[size_t(i)].hitShape, boxes[size_t(i)]) << i;
        // The sphere's front (x 0.5) meets box i's face (x 1.75 + i).
        EXPECT_NEAR(hits[size_t(i)].t, (1.25 + i) / 200.0, 1e-5) << i;
    }
}
