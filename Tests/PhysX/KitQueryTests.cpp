// Scene queries: analytic ray hits on boxes, spheres and capsules, masks and flags,
// overlap tests (bounds and exact), and concurrent readers between steps.
#include <cmath>
#include <thread>
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
// The three targets lie apart along +x, +z and +y, so a ray from the origin along one axis can
// meet only one of them. Every test gets a fresh scene from SetUp, so a flag or pose changed in
// one test doesn't reach the next.
class KitQueryTest : public KitTest
{
protected:
    void SetUp() override
    {
        MakeSDK(NxGetRecordingKitFactory());
        scene = MakeScene();
        // A box (half extents 1, 2, 3) at (10, 0, 0) turned 90 deg about y, so its x extent is 3.
        NxBoxShapeDesc boxShape;
        boxShape.dimensions = NxVec3(1, 2, 3);
        boxShape.name = "box";
        NxActorDesc boxActor;
        const float h = std::sqrt(0.5f);
        // A turn of 90 degrees takes the sine and cosine of 45, both sqrt(0.5). The half extents
        // (1, 2, 3) become (3, 2, 1) in the world, so the box spans x 7..13, y -2..2 and z -1..1,
        // the numbers the tests below rely on.
        boxActor.globalPose = NxMat34(NxQuat(0, h, 0, h), NxVec3(10, 0, 0));
        boxActor.shapes.push_back(&boxShape);
        box = scene->createActor(boxActor)->getShapes()[0];
        // Dynamic, which the static-only cast relies on; no test here steps the scene, so it stays
        // at z 10.
        sphere = MakeSphere(scene, NxVec3(0, 0, 10), 2.0f, true)->getShapes()[0];
        // A capsule of radius 0.5 and height 2 along y at (0, 10, 0), in group 4.
        NxCapsuleShapeDesc capsuleShape;
        capsuleShape.radius = 0.5f;
        // The height is that of the cylinder alone: it runs y 9..11, and the caps extend the shape
        // to 8.5..11.5.
        capsuleShape.height = 2.0f;
        capsuleShape.group = 4;
        NxActorDesc capsuleActor;
        capsuleActor.globalPose.t = NxVec3(0, 10, 0);
        capsuleActor.shapes.push_back(&capsuleShape);
        capsule = scene->createActor(capsuleActor)->getShapes()[0];
    }
    NxShape* Cast(NxVec3 origin, NxVec3 direction, NxRaycastHit& hit, NxU32 groups = 0xFFFFFFFF,
                  NxShapesType type = NX_ALL_SHAPES, float maxDist = 100.0f)
    {
        NxRay ray;
        ray.orig = origin;
        // Scaled to unit length so that hit distances come out in world units; a zero direction
        // would divide by zero.
        ray.dir = direction * (1.0f / direction.magnitude());
        return scene->raycastClosestShape(ray, type, hit, groups, maxDist);
    }
    NxScene* scene = nullptr;
    NxShape* box = nullptr;
    NxShape* sphere = nullptr;
    NxShape* capsule = nullptr;
};

struct RayCase
{
    const char* name;
    NxVec3 origin, direction;
    int target;  // 0 box, 1 sphere, 2 capsule
    // Measured from the origin along the normalised direction, not as a fraction of it.
    double distance;
    NxVec3 normal;
};
}

TEST_F(KitQueryTest, RaysHitAtTheAnalyticDistanceAndNormal)
{
    const double s = std::sqrt(0.5);
    // Each distance is the gap to the target's near surface. The 45 degree ray aims at the upper
    // cap's centre (0, 11, 0) from 5 away and stops a radius short, at 4.5. The off-centre ray
    // meets the sphere at (1, 0, 10 - sqrt 3), so the normal is (1, 0, -sqrt 3) / 2.
    const RayCase cases[] = {
        {"box face along x", NxVec3(0, 0, 0), NxVec3(1, 0, 0), 0, 7.0, NxVec3(-1, 0, 0)},
        {"box top", NxVec3(10, 10, 0.5f), NxVec3(0, -1, 0), 0, 8.0, NxVec3(0, 1, 0)},
        {"box turned face along z", NxVec3(10, 0, -10), NxVec3(0, 0, 1), 0, 9.0, NxVec3(0, 0, -1)},
        {"sphere head-on", NxVec3(0, 0, 0), NxVec3(0, 0, 1), 1, 8.0, NxVec3(0, 0, -1)},
        // Off centre by 1 at radius 2: the chord starts sqrt(4 - 1) before the centre.
        {"sphere off centre", NxVec3(1, 0, 0), NxVec3(0, 0, 1), 1, 10.0 - std::sqrt(3.0), NxVec3(0.5f, 0, -float(std::sqrt(3.0) / 2))},
        {"capsule side", NxVec3(-5, 10.5f, 0), NxVec3(1, 0, 0), 2, 4.5, NxVec3(-1, 0, 0)},
        {"capsule cap", NxVec3(0, 20, 0), NxVec3(0, -1, 0), 2, 8.5, NxVec3(0, 1, 0)},
        {"capsule cap at 45 deg", NxVec3(0, 11 + 5 * float(s), -5 * float(s)), NxVec3(0, -float(s), float(s)), 2, 4.5,
         NxVec3(0, float(s), -float(s))},
    };
    NxShape* targets[] = {box, sphere, capsule};
    for (const RayCase& c : cases)
    {
        NxRaycastHit hit;
        NxShape* shape = Cast(c.origin, c.direction, hit);
        // A wrong or missing shape ends the test here, before the hit's fields are read.
        ASSERT_EQ(shape, targets[c.target]) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(hit.worldNormal[i], c.normal[i], 1e-4) << c.name;
        // The impact point must agree with the distance too, so it is rebuilt by walking that far
        // from the origin.
        const NxVec3 expected = c.origin + c.direction * (1.0f / c.direction.magnitude()) * float(c.distance);
        EXPECT_NEAR((hit.worldImpact - expected).magnitude(), 0.0, 1e-4) << c.name;
    }
}

TEST_F(KitQueryTest, MasksFlagsTypesAndDistanceLimitWhatRaysSee)
{
    NxRaycastHit hit;
    EXPECT_EQ(Cast(NxVec3(), NxVec3(1, 0, 0), hit, 0), nullptr);
    EXPECT_EQ(Cast(NxVec3(0, 0, 0), NxVec3(0, 1, 0), hit, ~(1u << 4)), nullptr);  // the capsule's group is masked out
    EXPECT_EQ(Cast(NxVec3(0, 0, 0), NxVec3(0, 1, 0), hit, 1u << 4), capsule);
    EXPECT_EQ(Cast(NxVec3(), NxVec3(0, 0, 1), hit, 0xFFFFFFFF, NX_STATIC_SHAPES), nullptr);  // the sphere is dynamic
    // The box's near face is at x 7, just beyond the 6.9 limit.
    EXPECT_EQ(Cast(NxVec3(), NxVec3(1, 0, 0), hit, 0xFFFFFFFF, NX_ALL_SHAPES, 6.9f), nullptr);
    // Stays set for the rest of this test, so the box must not be expected in later casts.
    box->setFlag(NX_SF_DISABLE_RAYCASTING, true);
    EXPECT_EQ(Cast(NxVec3(), NxVec3(1, 0, 0), hit), nullptr);
    struct Counter : NxUserRaycastReport
    {
        int hits = 0;
        // Returning true asks for further hits, so the limit of ten never cuts the single hit
        // expected below.
        bool onHit(const NxRaycastHit&) override { return ++hits < 10; }
    } counter;
    NxRay down;
    down.orig = NxVec3(0, 0, 10);
    down.dir = NxVec3(0, 0, -1);
    EXPECT_EQ(scene->raycastAllShapes(down, counter, NX_ALL_SHAPES), 1u);  // the sphere, from inside
}

TEST_F(KitQueryTest, SphereTouchingABoxsBoundsButNotItsVolumeFailsTheExactTest)
{
    // The box at (10, 0, 0) spans x 7..13, y -2..2, z -1..1. A sphere of radius 0.3 centred
    // 0.2 beyond its corner on every axis meets the bounds but lies sqrt(0.12) = 0.35 away.
    NxSphere probe;
    probe.center = NxVec3(13.2f, 2.2f, 1.2f);
    // The radius 0.3 falls short of the corner's 0.35, while 0.4 further down reaches it; only the
    // exact answer changes between the two.
    probe.radius = 0.3f;
    NxShape* found[4];
    EXPECT_EQ(scene->overlapSphereShapes(probe, NX_ALL_SHAPES, 4, found, nullptr, 0xFFFFFFFF, false), 1u);
    EXPECT_EQ(found[0], box);
    EXPECT_EQ(scene->overlapSphereShapes(probe, NX_ALL_SHAPES, 4, found, nullptr, 0xFFFFFFFF, true), 0u);
    EXPECT_FALSE(box->checkOverlapSphere(probe));
    probe.radius = 0.4f;
    EXPECT_TRUE(box->checkOverlapSphere(probe));
    // The query's top, y 8.5, is exactly the lowest point of the capsule, so mere touching counts
    // as an overlap.
    NxBounds3 query = {NxVec3(-1, 8, -1), NxVec3(1, 8.5f, 1)};
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_ALL_SHAPES, 4, found, nullptr), 1u);
    EXPECT_EQ(found[0], capsule);
    EXPECT_EQ(scene->overlapAABBShapes(query, NX_ALL_SHAPES, 4, found, nullptr, ~(1u << 4)), 0u);
}

TEST_F(KitQueryTest, ConcurrentReadersGetTheSerialAnswers)
{
    // Pushes four floats a round into the caller's own vector, so threads share only the scene and
    // the box, which they merely read.
    auto work = [&](int seed, std::vector<float>& out) {
        for (int i = 0; i < 2000; ++i)
        {
            // 37 has no common factor with 360, so 2000 rounds visit every whole degree; the seed
            // only shifts where the sequence starts.
            const float a = float((i * 37 + seed) % 360) * 3.14159265f / 180.0f;
            NxRay ray;
            ray.orig = NxVec3(0, 1, 0);
            ray.dir = NxVec3(std::cos(a), 0.0f, std::sin(a));
            NxRaycastHit hit;
            // A miss is stored as -1, which no real distance can equal, so hits and misses stay
            // distinct in the comparison.
            out.push_back(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit) ? hit.distance : -1.0f);
            NxBounds3 bounds;
            box->getWorldBounds(bounds);
            out.push_back(bounds.max.x);
            NxSphere probe;
            // Nine out from the origin, the probe lies inside the box at 0 degrees and inside the
            // sphere at 90, while other angles find nothing.
            probe.center = ray.dir * 9.0f;
            probe.radius = 1.0f;
            out.push_back(float(scene->overlapSphereShapes(probe, NX_ALL_SHAPES, 0, nullptr, nullptr, 0xFFFFFFFF, true)));
            out.push_back(box->raycast(ray, 100.0f, 0xFFFFFFFF, hit, false) ? hit.distance : -1.0f);
        }
    };
    // The serial lists are filled first, on this thread, as the reference.
    std::vector<float> serial[4], parallel[4];
    for (int t = 0; t < 4; ++t)
        work(t, serial[t]);
    // A pose set again changes no answer but leaves the rays' tree for the readers to rebuild at once.
    box->getActor().setGlobalPose(box->getActor().getGlobalPose());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t, std::ref(parallel[t]));
    // Joining must come before the comparison: until then the threads may still be writing their
    // lists, and destroying an unjoined thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    // Exact float equality, with no tolerance: each reader must repeat the same results in the
    // same order.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(serial[t], parallel[t]);
}
