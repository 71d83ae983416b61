// Colliders: where their shapes live, their world sizes and CCD skeletons, trigger and layer
// state on the shape, and the refusals the documents name.
#include <cmath>
#include <limits>
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
// Dereferences the shape without a check, so callers first assert that GetShapeIfExists() is not
// null.
NxActor& ActorOf(Collider& collider) { return collider.GetShapeIfExists()->getActor(); }

// Walks one collider through three owners: its parent's body, no body, then a body that is
// destroyed. The collider has no Rigidbody of its own, so the link has to be found by going up the
// hierarchy.
TEST_F(BulletBodyTest, ColliderPlacementFollowsTheNearestActiveBody)
{
    Vorna::GameObject& parent = Make("Parent", Vector3f(0, 5, 0));
    Rigidbody& body = Add<Rigidbody>(parent);
    // Positions given to Make are in world space: the child at (1, 5, 0) under a parent at (0, 5,
    // 0) ends up with the offset (1, 0, 0) expected of its shape below.
    Vorna::GameObject& child = Make("Child", Vector3f(1, 5, 0), &parent);
    BoxCollider& box = Add<BoxCollider>(child);
    ASSERT_NE(box.GetShapeIfExists(), nullptr);
    EXPECT_EQ(&ActorOf(box), body.GetActor());
    EXPECT_EQ(box.GetRigidbody(), &body);
    // The shape sits one unit along x of the body's frame.
    ExpectNear(FromNx(box.GetShapeIfExists()->getLocalPose().t), Vector3f(1, 0, 0), 1e-6f);

    // Reparented under a game object without a body: the shape becomes static.
    Vorna::GameObject& plain = Make("Plain", Vector3f(3, 0, 0));
    ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(plain)));
    // The shape is fetched again after each change of owner rather than kept in a local, because
    // the change may replace it.
    ASSERT_NE(box.GetShapeIfExists(), nullptr);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    // The actor of a collider without a body carries no userData, so code that goes from an actor
    // back to a component must allow for null.
    EXPECT_EQ(ActorOf(box).userData, nullptr);

    // Back under the body, then the body is destroyed: the collider is made again without it.
    ASSERT_TRUE(TransformOf(child).SetParent(&TransformOf(parent)));
    EXPECT_EQ(box.GetRigidbody(), &body);
    // The reference body dangles from here on, so the remaining checks compare with null and never
    // with &body.
    DestroyObjectImmediate(&body);
    ASSERT_NE(box.GetShapeIfExists(), nullptr);
    EXPECT_EQ(box.GetRigidbody(), nullptr);
    // Counts over the whole scene, which also shows that no copy of the shape stayed behind on a
    // dynamic actor.
    EXPECT_EQ(GetDynamicsScene()->getNbDynamicShapes(), 0u);
}

TEST_F(BulletBodyTest, ColliderOnAnInactiveGameObjectHasNoShapeUntilActivated)
{
    Vorna::GameObject& go = Make("Sleeper", Vector3f(), nullptr, false);
    SphereCollider& sphere = Add<SphereCollider>(go);
    EXPECT_EQ(sphere.GetShapeIfExists(), nullptr);
    // Neither accessor yields a shape here, so asking through GetShape() does not force one into
    // being on an inactive game object.
    EXPECT_EQ(sphere.GetShape(), nullptr);
    go.Activate();
    EXPECT_NE(sphere.GetShapeIfExists(), nullptr);
    go.Deactivate();
    // Deactivating drops the shape at once, so a shape pointer must not be held across it.
    EXPECT_EQ(sphere.GetShapeIfExists(), nullptr);
    // Disabling and enabling gives a new shape.
    go.Activate();
    // The game object stays active here: a shape needs both an active game object and an enabled
    // collider.
    sphere.SetEnabled(false);
    EXPECT_EQ(sphere.GetShapeIfExists(), nullptr);
    sphere.SetEnabled(true);
    EXPECT_NE(sphere.GetShapeIfExists(), nullptr);
}

// World sizes, worked by hand from the scale rules (box: |s x size| / 2; sphere: radius x
// the largest |s|; capsule: radius x max(|sx|, |sz|), height x |sy| minus both caps).
struct SizeCase
{
    // Picks the branch in the loop and also names the game object and the trace; whatever is
    // neither "box" nor "sphere" is built as a capsule.
    const char* kind;
    Vector3f scale;
    // Left at 0 where the kind has no use for them: both for a box, the height for a sphere.
    float radius, height;  // sphere and capsule
    Vector3f size;         // box
    Vector3f expected;     // box half extents, or (radius, cylinder height, 0)
};

TEST_F(BulletBodyTest, WorldSizesFollowTheScale)
{
    // Box: |1 x 2| / 2 = 1, |-1 x 4| / 2 = 2, |0.5 x 6| / 2 = 1.5, so a mirrored axis still gives
    // a positive extent. Sphere: 0.5 x 3 = 1.5. First capsule: 1 - 2 x 0.5 leaves no cylinder, and
    // the height becomes a tiny positive value instead of 0. Second capsule: radius 0.5 x 2 = 1,
    // cylinder 3 - 2 = 1.
    const SizeCase cases[] = {
        {"box", Vector3f(1, -1, 0.5f), 0, 0, Vector3f(2, 4, 6), Vector3f(1, 2, 1.5f)},
        {"sphere", Vector3f(1, 3, 2), 0.5f, 0, Vector3f(), Vector3f(1.5f, 0, 0)},
        {"capsule", Vector3f(1, 1, 1), 0.5f, 1.0f, Vector3f(), Vector3f(0.5f, 0.00001f, 0)},
        {"capsule", Vector3f(2, 1, 1), 0.5f, 3.0f, Vector3f(), Vector3f(1, 1, 0)},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Vorna::GameObject& go = Make(c.kind);
        // Scaled before the collider is added, so the shape is built at this scale and not resized
        // afterwards.
        TransformOf(go).SetLocalScale(c.scale);
        if (std::string(c.kind) == "box")
        {
            BoxCollider& box = Add<BoxCollider>(go, [&](BoxCollider& b) { b.SetSize(c.size); });
            // The first check covers the component's own arithmetic, the second what the kit's
            // shape really received.
            ExpectNear(box.GetGlobalExtents(), c.expected, 1e-6f);
            ExpectNear(FromNx(box.GetShapeIfExists()->isBox()->getDimensions()), c.expected, 1e-6f);
        }
        else if (std::string(c.kind) == "sphere")
        {
            SphereCollider& sphere = Add<SphereCollider>(go, [&](SphereCollider& s) { s.SetRadius(c.radius); });
            EXPECT_FLOAT_EQ(sphere.GetShapeIfExists()->isSphere()->getRadius(), c.expected.x);
        }
        else
        {
            CapsuleCollider& capsule = Add<CapsuleCollider>(go, [&](CapsuleCollider& k) {
                k.SetRadius(c.radius);
                k.SetHeight(c.height);
            });
            EXPECT_FLOAT_EQ(capsule.GetShapeIfExists()->isCapsule()->getRadius(), c.expected.x);
            // The kit's height is the cylinder alone, while SetHeight takes the total with both
            // caps.
            EXPECT_FLOAT_EQ(capsule.GetShapeIfExists()->isCapsule()->getHeight(), c.expected.y);
        }
    }
}

// The scale differs only along x, the axis the capsule lies on, which tells the two possible rules
// apart: were the height scaled along the capsule's own axis, it would be 6 x 2 = 12 and the
// cylinder 10.
TEST_F(BulletBodyTest, CapsuleTakesItsHeightFromTheYScaleWhateverItsDirection)
{
    Vorna::GameObject& go = Make("Capsule");
    TransformOf(go).SetLocalScale(Vector3f(2, 1, 1));
    CapsuleCollider& capsule = Add<CapsuleCollider>(go, [](CapsuleCollider& k) {
        k.SetDirection(0);
        k.SetHeight(6.0f);
    });
    // radius 0.5 x 2 = 1; height 6 x 1 = 6; cylinder 6 - 2 = 4.
    EXPECT_FLOAT_EQ(capsule.GetShapeIfExists()->isCapsule()->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(capsule.GetShapeIfExists()->isCapsule()->getHeight(), 4.0f);
    // Lying along X: the bounds reach 2 + 1 along x and the radius across.
    const AABB bounds = capsule.GetBounds();
    EXPECT_NEAR(bounds.GetExtent().x, 3.0f, 1e-5f);
    EXPECT_NEAR(bounds.GetExtent().y, 1.0f, 1e-5f);
    // A larger radius on the live shape keeps the total height: 6 - 2 x 1.5 = 3.
    capsule.SetRadius(0.75f);
    // The new world radius is 0.75 x 2 = 1.5. Setting the radius therefore has to update the
    // cylinder as well; keeping the old 4 would stretch the total to 7.
    EXPECT_FLOAT_EQ(capsule.GetShapeIfExists()->isCapsule()->getHeight(), 3.0f);
}

// Compares points and triangles in their exact order, so an equivalent mesh listed differently
// fails. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSkeleton(const NxCCDSkeleton* skeleton, const std::vector<NxVec3>& points, const std::vector<NxU32>& triangles)
{
    ASSERT_NE(skeleton, nullptr);
    // The counts must match before the loop, which indexes the kit's array by the expected size.
    ASSERT_EQ(skeleton->getNbPoints(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_FLOAT_EQ(skeleton->getPoints()[i].x, points[i].x) << i;
        EXPECT_FLOAT_EQ(skeleton->getPoints()[i].y, points[i].y) << i;
        EXPECT_FLOAT_EQ(skeleton->getPoints()[i].z, points[i].z) << i;
    }
    // The expected triangles are a flat list with three indices each, such as 36 for the box's 12
    // triangles. Checked first because the next line reads that many indices from a raw pointer.
    ASSERT_EQ(skeleton->getNbTriangles() * 3, triangles.size());
    EXPECT_EQ(std::vector<NxU32>(skeleton->getTriangles(), skeleton->getTriangles() + triangles.size()), triangles);
}

// Covers modes 1 and 2 on the three primitive shapes, then values outside the range. Each body is
// added with its mode before its collider, so the shape is built for a body that is already
// continuous.
TEST_F(BulletBodyTest, ContinuousBodiesGiveTheirShapesTheDocumentedSkeletons)
{
    Vorna::GameObject& go = Make("Fast");
    Add<Rigidbody>(go, [](Rigidbody& b) { b.SetCollisionDetectionMode(2); });
    BoxCollider& box = Add<BoxCollider>(go, [](BoxCollider& b) { b.SetSize(Vector3f(2, 4, 6)); });
    // Half extents (1, 2, 3) x 0.5.
    const float x = 0.5f, y = 1.0f, z = 1.5f;
    // A corner's index follows from its signs: 4 for negative x, plus 2 for positive y, plus 1 for
    // positive z. Corner 6 is thus (-x, y, -z).
    ExpectSkeleton(box.GetShapeIfExists()->getCCDSkeleton(),
                   {NxVec3(x, -y, -z), NxVec3(x, -y, z), NxVec3(x, y, -z), NxVec3(x, y, z), NxVec3(-x, -y, -z),
                    NxVec3(-x, -y, z), NxVec3(-x, y, -z), NxVec3(-x, y, z)},
                   {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3, 4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6});
    EXPECT_NE(box.GetShapeIfExists()->getFlags() & NX_SF_DYNAMIC_DYNAMIC_CCD, 0u);

    Vorna::GameObject& ball = Make("Ball", Vector3f(10, 0, 0));
    Add<Rigidbody>(ball, [](Rigidbody& b) { b.SetCollisionDetectionMode(1); });
    SphereCollider& sphere = Add<SphereCollider>(ball, [](SphereCollider& s) { s.SetRadius(2.0f); });
    const float r = 1.0f;
    // An octahedron: point 0 is the bottom, 1 to 4 the ring around the middle and 5 the top, with
    // four triangles to each tip.
    ExpectSkeleton(sphere.GetShapeIfExists()->getCCDSkeleton(),
                   {NxVec3(0, -r, 0), NxVec3(-r, 0, 0), NxVec3(0, 0, -r), NxVec3(r, 0, 0), NxVec3(0, 0, r), NxVec3(0, r, 0)},
                   {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4});
    // Mode 1 gives the shape a skeleton but not the flag that mode 2 set on the box.
    EXPECT_EQ(sphere.GetShapeIfExists()->getFlags() & NX_SF_DYNAMIC_DYNAMIC_CCD, 0u);

    Vorna::GameObject& pill = Make("Pill", Vector3f(20, 0, 0));
    Add<Rigidbody>(pill, [](Rigidbody& b) { b.SetCollisionDetectionMode(1); });
    CapsuleCollider& capsule = Add<CapsuleCollider>(pill, [](CapsuleCollider& k) {
        k.SetRadius(1.0f);
        k.SetHeight(6.0f);
    });
    // a = 1 x 0.5, b = (6 - 2) x 0.5.
    const float a = 0.5f, b = 2.0f;
    // Bottom tip, lower ring 1 to 4, upper ring 5 to 8, top tip. Only the radius is halved; the
    // rings stay at the cylinder's ends, so the tips lie at 2.5, inside the capsule's own 3.
    ExpectSkeleton(capsule.GetShapeIfExists()->getCCDSkeleton(),
                   {NxVec3(0, -(a + b), 0), NxVec3(-a, -b, 0), NxVec3(0, -b, -a), NxVec3(a, -b, 0), NxVec3(0, -b, a),
                    NxVec3(-a, b, 0), NxVec3(0, b, -a), NxVec3(a, b, 0), NxVec3(0, b, a), NxVec3(0, a + b, 0)},
                   {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                    3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8});

    // The skeletons go with their shapes.
    EXPECT_EQ(GetDynamicsSDK()->getNbCCDSkeletons(), 3u);
    // The count belongs to the whole SDK, so a skeleton that outlived its shape would show up
    // here.
    box.SetEnabled(false);
    EXPECT_EQ(GetDynamicsSDK()->getNbCCDSkeletons(), 2u);

    // A mode outside 0-2 keeps its value but builds as discrete.
    for (int mode : { 3, 7, -1 })
    {
        // Places the bodies at x = 45, 65 and 25, clear of one another and of the three above.
        Vorna::GameObject& odd = Make("Odd", Vector3f(30.0f + float(mode) * 5.0f, 0, 0));
        Rigidbody& body = Add<Rigidbody>(odd, [mode](Rigidbody& b) { b.SetCollisionDetectionMode(mode); });
        BoxCollider& plain = Add<BoxCollider>(odd);
        EXPECT_EQ(mode, body.GetCollisionDetectionMode());
        EXPECT_EQ(nullptr, plain.GetShapeIfExists()->getCCDSkeleton()) << mode;
        EXPECT_EQ(plain.GetShapeIfExists()->getFlags() & NX_SF_DYNAMIC_DYNAMIC_CCD, 0u) << mode;
    }
    // Still the sphere's and the capsule's: the odd modes created none.
    EXPECT_EQ(GetDynamicsSDK()->getNbCCDSkeletons(), 2u);
}

TEST_F(BulletBodyTest, TriggerAndLayerStateReachTheShape)
{
    // Has to precede SetIsTrigger, since the setting is read when the trigger state is applied to
    // the shape.
    manager->SetRaycastsHitTriggers(false);
    Vorna::GameObject& go = Make("Volume");
    BoxCollider& box = Add<BoxCollider>(go, [](BoxCollider& b) { b.SetIsTrigger(true); });
    // Comparing with the full mask demands every one of its bits; a test for non-zero would pass
    // with a single one.
    EXPECT_EQ(box.GetShapeIfExists()->getFlags() & 0x47u, 0x47u);
    // Changing the setting afterwards leaves the shape as it is.
    manager->SetRaycastsHitTriggers(true);
    EXPECT_NE(box.GetShapeIfExists()->getFlags() & NX_SF_DISABLE_RAYCASTING, 0u);
    box.SetIsTrigger(false);
    EXPECT_EQ(box.GetShapeIfExists()->getFlags() & 0x47u, 0u);

    // The layer changes while the shape is live and must still arrive there as its group.
    go.SetLayer(9);
    EXPECT_EQ(box.GetShapeIfExists()->getGroup(), 9u);
}

// The log is cleared before each step, so a message left by an earlier refusal cannot satisfy a
// later check.
TEST_F(BulletBodyTest, BadPlacementsAndSizesAreRefusedWithTheirMessages)
{
    Vorna::GameObject& parent = Make("Parent");
    // With a body above it, the child's offset becomes the shape's local pose, which is where the
    // infinite position matters.
    Add<Rigidbody>(parent);
    Vorna::GameObject& child = Make("Far", Vector3f(), &parent);
    TransformOf(child).SetLocalPosition(Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    LoggedMessages().clear();
    BoxCollider& far = Add<BoxCollider>(child);
    EXPECT_EQ(far.GetShapeIfExists(), nullptr);
    EXPECT_TRUE(WasLogged("Invalid parameter because it was infinity or nan.", kError));

    Vorna::GameObject& flat = Make("Flat");
    // A zero scale on one axis is enough: the half extent along y becomes |0 x size| / 2 = 0.
    TransformOf(flat).SetLocalScale(Vector3f(1, 0, 1));
    LoggedMessages().clear();
    BoxCollider& box = Add<BoxCollider>(flat);
    EXPECT_EQ(box.GetShapeIfExists(), nullptr);
    ASSERT_FALSE(LoggedMessages().empty());
    EXPECT_TRUE(WasLogged("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.",
                          kError));

    // A body whose actor the kit refuses (non-finite damping): the collider cannot attach.
    Vorna::GameObject& broken = Make("Broken");
    // The component survives without an actor, so code using a Rigidbody has to expect GetActor()
    // to be null.
    Rigidbody& body = Add<Rigidbody>(broken, [](Rigidbody& b) { b.SetDrag(std::nanf("")); });
    EXPECT_EQ(body.GetActor(), nullptr);
    LoggedMessages().clear();
    SphereCollider& sphere = Add<SphereCollider>(broken);
    // The collider does not fall back to a static shape when its body has no actor.
    EXPECT_EQ(sphere.GetShapeIfExists(), nullptr);
    EXPECT_TRUE(WasLogged("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          kError));

    LoggedMessages().clear();
    // Neither collider has a shape at this point, so there is no pair to ignore; the call reports
    // that and returns.
    manager->IgnoreCollision(sphere, box, true);
    EXPECT_TRUE(WasLogged("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision",
                          kError));
}

TEST_F(BulletBodyTest, IllegalParameterMessageNamesTheCollider)
{
    Vorna::GameObject& flat = Make("Flat");
    TransformOf(flat).SetLocalScale(Vector3f(0, 1, 1));
    LoggedMessages().clear();
    BoxCollider& box = Add<BoxCollider>(flat);
    // Looks up the instance ID logged with the message, which must be the collider's and not that
    // of its game object.
    EXPECT_EQ(LoggedInstanceID("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                               "fix it."),
              box.GetInstanceID());
    // Fixed and enabled again, the collider gets its shape.
    TransformOf(flat).SetLocalScale(Vector3f(1, 1, 1));
    // Switching the collider off and on makes it try to create its shape again, now with a usable
    // scale.
    box.SetEnabled(false);
    box.SetEnabled(true);
    EXPECT_NE(box.GetShapeIfExists(), nullptr);
}
}

namespace
{
// Stands in for the renderer bounds: center (0, 1, 0) and half extents (0.5, 2, 1.5) for "Statue".
// For other names it returns false and leaves bounds untouched.
bool StubBounds(Vorna::GameObject& go, AABB& bounds)
{
    if (std::string(go.GetName()) != "Statue")
        return false;
    bounds = AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 2, 1.5f));
    return true;
}

TEST_F(RecordedBodyTest, SmartResetFitsTheLocalBounds)
{
    RendererBoundsServices services;
    services.calculateLocalAABB = &StubBounds;
    SetRendererBoundsServices(services);
    Vorna::GameObject& statue = Make("Statue");
    Vorna::GameObject& plain = Make("Plain");
    BoxCollider& box = Add<BoxCollider>(statue);
    SphereCollider& sphere = Add<SphereCollider>(statue);
    CapsuleCollider& capsule = Add<CapsuleCollider>(statue);
    // Starts from a radius of 3 so that the 0.5 expected below can only come from the reset.
    CapsuleCollider& fallback = Add<CapsuleCollider>(plain, [](CapsuleCollider& k) { k.SetRadius(3); });
    box.SmartReset();
    sphere.SmartReset();
    capsule.SmartReset();
    fallback.SmartReset();
    // The services are global, so the stub is taken out before the checks and cannot leak into
    // later tests.
    SetRendererBoundsServices(RendererBoundsServices());
    // Twice the half extents: 2 x (0.5, 2, 1.5) = (1, 4, 3).
    ExpectNear(box.GetSize(), Vector3f(1, 4, 3), 0.0f);
    ExpectNear(box.GetCenter(), Vector3f(0, 1, 0), 0.0f);
    // The largest half extent, here the one along y.
    EXPECT_EQ(sphere.GetRadius(), 2.0f);
    ExpectNear(sphere.GetCenter(), Vector3f(0, 1, 0), 0.0f);
    // The radius takes the larger of the x and z half extents, max(0.5, 1.5), and the height is
    // the full y size, 2 x 2 = 4.
    EXPECT_EQ(capsule.GetRadius(), 1.5f);
    EXPECT_EQ(capsule.GetHeight(), 4.0f);
    // Without bounds the capsule returns to fixed defaults instead of keeping its old size.
    EXPECT_EQ(fallback.GetRadius(), 0.5f);
    EXPECT_EQ(fallback.GetHeight(), 1.0f);
}
}
