// Scene queries of the physics manager, a body's sweeps and one collider's ray, over colliders
// made in code: hit records, shared result vectors, layer masks, triggers and exact overlaps.
#include <algorithm>
#include <limits>
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace SceneQueryTests
{

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// Geometry shared by the query tests. Unit boxes have their faces 0.5 from their centres, which
// gives most of the expected distances.
class SceneQueryTest : public RecordedBodyTest
{
protected:
    BoxCollider& Box(const char* name, const Vector3f& position, float size = 1.0f)
    {
        return Add<BoxCollider>(Make(name, position), [&](BoxCollider& b) { b.SetSize(Vector3f(size, size, size)); });
    }
    // Three unit boxes along +x at 2, 5 and 8.
    void ThreeBoxes()
    {
        boxes[0] = &Box("A", Vector3f(2, 0, 0));
        boxes[1] = &Box("B", Vector3f(5, 0, 0));
        boxes[2] = &Box("C", Vector3f(8, 0, 0));
    }
    // Queries that return all hits are compared as sorted distances, so the tests don't depend on
    // the order in which hits are reported.
    static std::vector<float> Distances(const RaycastHits& hits)
    {
        std::vector<float> d;
        for (const RaycastHit& h : hits)
            d.push_back(h.distance);
        std::sort(d.begin(), d.end());
        return d;
    }
    // Filled by ThreeBoxes; the entries stay null in a test that doesn't call it.
    BoxCollider* boxes[3] = {};
    const Ray alongX = Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
};

void ExpectDistances(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A wrong count ends this helper before the loop, which would otherwise index past the end of
    // the shorter vector.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-4f) << i;
}
}  // namespace

// Infinite lengths are replaced by finite ones before a query, with a different bound for rays and
// for sweeps. Finite lengths pass unchanged.
TEST(SceneQueryDistances, InfinityBecomesTheLargestFloatForRaysAndAMillionForSweeps)
{
    // Comparing the bits pins the result to exactly the largest finite float; infinity would be
    // 0x7F800000.
    EXPECT_EQ(0x7F7FFFFFu, BitsOf(FiniteRayDistance(kInf)));
    EXPECT_EQ(1000000.0f, FiniteSweepDistance(kInf));
    EXPECT_EQ(7.5f, FiniteRayDistance(7.5f));
    EXPECT_EQ(7.5f, FiniteSweepDistance(7.5f));
}

TEST_F(SceneQueryTest, RaysReportTheirHitsAndShareTheAllVector)
{
    ThreeBoxes();
    RaycastHit hit;
    ASSERT_TRUE(manager->Raycast(alongX, kInf, hit, -1));
    // The first box is centred at 2 with half size 0.5, so its near face is at 1.5.
    EXPECT_NEAR(1.5f, hit.distance, 1e-4f);
    ExpectNear(hit.point, Vector3f(1.5f, 0, 0), 1e-4f);
    ExpectNear(hit.normal, Vector3f(-1, 0, 0), 1e-4f);
    EXPECT_EQ(boxes[0], hit.collider);
    // A mask of -1 has all bits set and so takes every layer. A length of 2 passes the face at
    // 1.5, and 1.4 stops short of it.
    EXPECT_TRUE(manager->RaycastTest(alongX, 2.0f, -1));
    EXPECT_FALSE(manager->RaycastTest(alongX, 1.4f, -1));

    const RaycastHits& all = manager->RaycastAll(alongX, kInf, -1);
    ExpectDistances(Distances(all), { 1.5f, 4.5f, 7.5f });
    for (const RaycastHit& h : all)
        EXPECT_TRUE(h.collider == boxes[0] || h.collider == boxes[1] || h.collider == boxes[2]);
    // The next call refills the same vector.
    const RaycastHits& again = manager->RaycastAll(alongX, 3.0f, -1);
    // Both references name one vector, so a caller who wants to keep the hits of one call must
    // copy them before the next.
    EXPECT_EQ(&all, &again);
    // Read through the first reference, the three old hits are gone. A length of 3 reaches the
    // face at 1.5 but not the one at 4.5.
    ExpectDistances(Distances(all), { 1.5f });
}

TEST_F(SceneQueryTest, LayerMasksSelectLayersAndTriggersCanBeSkipped)
{
    ThreeBoxes();
    // Only the middle box moves to layer 9, so a mask with just that bit skips the nearer box, and
    // its complement finds the other two.
    boxes[1]->GetGameObject().SetLayer(9);
    RaycastHit hit;
    EXPECT_FALSE(manager->Raycast(alongX, kInf, hit, 0));
    EXPECT_TRUE(manager->RaycastAll(alongX, kInf, 0).empty());
    ASSERT_TRUE(manager->Raycast(alongX, kInf, hit, 1 << 9));
    EXPECT_EQ(boxes[1], hit.collider);
    EXPECT_EQ(2u, manager->RaycastAll(alongX, kInf, ~(1 << 9)).size());

    // A trigger made while triggers do not take rays lets the ray pass to what lies behind.
    manager->SetRaycastsHitTriggers(false);
    // The near face of this trigger is at 1 - 0.25 = 0.75, in front of the first box's face at
    // 1.5, so a trigger that took rays would be hit first.
    BoxCollider& volume = Add<BoxCollider>(Make("Volume", Vector3f(1, 0, 0)), [](BoxCollider& b) {
        b.SetSize(Vector3f(0.5f, 0.5f, 0.5f));
        b.SetIsTrigger(true);
    });
    // The shape must exist, or the ray would pass for the wrong reason.
    ASSERT_NE(nullptr, volume.GetShapeIfExists());
    ASSERT_TRUE(manager->Raycast(alongX, kInf, hit, -1));
    EXPECT_EQ(boxes[0], hit.collider);
    manager->SetRaycastsHitTriggers(true);
    // This one's near face is at 0.5 - 0.1 = 0.4, nearer than the first trigger's 0.75, so it is
    // the nearest hit whatever the first trigger does.
    BoxCollider& seen = Add<BoxCollider>(Make("Seen", Vector3f(0.5f, 0, 0)), [](BoxCollider& b) {
        b.SetSize(Vector3f(0.2f, 0.2f, 0.2f));
        b.SetIsTrigger(true);
    });
    ASSERT_TRUE(manager->Raycast(alongX, kInf, hit, -1));
    EXPECT_EQ(&seen, hit.collider);
}

// The radii are chosen on both sides of the exact distance to a shape, so a test of the bounds
// alone would give the wrong answer.
TEST_F(SceneQueryTest, OverlapsTestTheShapesExactly)
{
    BoxCollider& box = Box("Box", Vector3f(0, 0, 0), 2.0f);  // extent 1
    SphereCollider& ball = Add<SphereCollider>(Make("Ball", Vector3f(3, 0, 0)), [](SphereCollider& s) { s.SetRadius(0.5f); });
    // The sphere reaches into the box's bounds near its corner (1, 1, 1), 0.866 away, but not into the box.
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(1.5f, 1.5f, 1.5f), 0.8f, -1).empty());
    EXPECT_FALSE(manager->SphereTest(Vector3f(1.5f, 1.5f, 1.5f), 0.8f, -1));
    // From (1.5, 1.5, 1.5) to the corner is 0.5 on each axis, the root of 0.75, about 0.866. A
    // radius of 0.9 covers it and 0.8 doesn't.
    EXPECT_TRUE(manager->SphereTest(Vector3f(1.5f, 1.5f, 1.5f), 0.9f, -1));
    const PhysicsManager::ColliderList& found = manager->OverlapSphere(Vector3f(2.2f, 0, 0), 0.5f, -1);
    // The sphere spans x 1.7 to 2.7. The ball begins at 2.5 and the box ends at 1, so only the
    // ball is found.
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(&ball, found[0]);
    // Touching counts as an overlap: the ball's centre is 1.5 away, exactly the radii 1 + 0.5. The
    // box is reached well inside its face.
    EXPECT_EQ(2u, manager->OverlapSphere(Vector3f(1.5f, 0, 0), 1.0f, -1).size());
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(1.5f, 0, 0), 1.0f, 0).empty());
    // A small sphere wholly inside the box, touching none of its faces, still finds it.
    EXPECT_EQ(&box, manager->OverlapSphere(Vector3f(0, 0, 0), 0.1f, -1).at(0));

    // A capsule above the box: its lower cap centre is 2 above the box's top face.
    EXPECT_FALSE(manager->CapsuleTest(Vector3f(0, 3, 0), Vector3f(0, 5, 0), 1.9f, -1));
    EXPECT_TRUE(manager->CapsuleTest(Vector3f(0, 3, 0), Vector3f(0, 5, 0), 2.1f, -1));
    EXPECT_FALSE(manager->CapsuleTest(Vector3f(0, 3, 0), Vector3f(0, 5, 0), 2.1f, 0));
}

// Distances come back in units of the direction's length. With the direction (2, 0, 0) the face
// distances halve: 1.25 / 2 = 0.625 and 4.25 / 2 = 2.125, while 7.25 / 2 = 3.625 lies beyond the 3
// asked for.
TEST_F(SceneQueryTest, CapsuleSweepsScaleTheirDistances)
{
    ThreeBoxes();
    const Vector3f p0(0, -0.05f, 0), p1(0, 0.05f, 0);
    RaycastHit hit;
    ASSERT_TRUE(manager->CapsuleCast(p0, p1, 0.25f, Vector3f(1, 0, 0), kInf, hit, -1));
    EXPECT_NEAR(1.25f, hit.distance, 1e-3f);  // face at 1.5 less the radius
    // The hit point lies on the box's face, while the distance is how far the capsule itself
    // travels.
    EXPECT_NEAR(1.5f, hit.point.x, 1e-3f);
    ExpectNear(hit.normal, Vector3f(-1, 0, 0), 1e-3f);
    EXPECT_EQ(boxes[0], hit.collider);
    EXPECT_EQ(0.0f, hit.barycentricCoordinate.x);
    // The capsule would need to move 1.25 to touch, so a length of 1 finds nothing.
    EXPECT_FALSE(manager->CapsuleCast(p0, p1, 0.25f, Vector3f(1, 0, 0), 1.0f, hit, -1));

    // Each distance is the box's near face less the radius: 1.5, 4.5 and 7.5 less 0.25.
    ExpectDistances(Distances(manager->CapsuleCastAll(p0, p1, 0.25f, Vector3f(1, 0, 0), kInf, -1)), { 1.25f, 4.25f, 7.25f });
    // The direction is not normalised: (2, 0, 0) over 3 moves 6 units, and distances are fractions of 3.
    ExpectDistances(Distances(manager->CapsuleCastAll(p0, p1, 0.25f, Vector3f(2, 0, 0), 3.0f, -1)), { 0.625f, 2.125f });
    EXPECT_TRUE(manager->CapsuleCastAll(p0, p1, 0.25f, Vector3f(1, 0, 0), kInf, 0).empty());
}

TEST_F(SceneQueryTest, BodySweepsSkipTheirOwnShapesAndOneColliderRaysOnlyItself)
{
    BoxCollider& ground = Box("Ground", Vector3f(0, -3, 0));
    Vorna::GameObject& body = Make("Body");
    BoxCollider& own = Add<BoxCollider>(body);
    Rigidbody& rb = Add<Rigidbody>(body);
    ASSERT_NE(nullptr, rb.GetActor());
    RaycastHit hit;
    ASSERT_TRUE(rb.SweepTest(Vector3f(0, -1, 0), kInf, hit));
    // The body's underside is at -0.5 and the ground's top at -2.5, so the sweep travels 2. A hit
    // on the body's own box would come sooner.
    EXPECT_NEAR(2.0f, hit.distance, 1e-3f);
    EXPECT_EQ(&ground, hit.collider);
    const RaycastHits& all = rb.SweepTestAll(Vector3f(0, -1, 0), 10.0f);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(&ground, all[0].collider);
    // Nothing lies above, so a hit here could only be the body's own box.
    EXPECT_FALSE(rb.SweepTest(Vector3f(0, 1, 0), 10.0f, hit));

    // The ray from above meets the body first; the ground's own ray sees only the ground.
    const Ray down(Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    ASSERT_TRUE(manager->Raycast(down, kInf, hit, -1));
    EXPECT_EQ(&own, hit.collider);
    ASSERT_TRUE(ground.Raycast(down, kInf, hit));
    // From y 5 down to the ground's top at -2.5 is 7.5, straight through the body's box, which
    // this query doesn't consider.
    EXPECT_NEAR(7.5f, hit.distance, 1e-4f);
    EXPECT_EQ(&ground, hit.collider);
    EXPECT_FALSE(ground.Raycast(down, 7.0f, hit));
}
}  // namespace SceneQueryTests
