// The raycast collider: the swept capsule it hands the kit (recording back end), its radius
// by trigger flag, its scaled length and its half-turned pose below the centre.
#include <cmath>
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
// The alias gives these cases a suite name of their own while they use the shared fixture
// unchanged.
typedef RecordedBodyTest RecordedRaycastColliderTest;

TEST_F(RecordedRaycastColliderTest, RadiusByTriggerFlagAndHeightFromTheScaledLength)
{
    struct Case { const char* what; bool trigger; float length; Vector3f scale; float radius; float height; };
    // Height is the length times the absolute Y scale: 2 * |-3| = 6. A length of 0 is raised to
    // 0.00001, so the capsule never has zero height.
    const Case cases[] = {
        {"solid", false, 1.0f, Vector3f(1, 1, 1), 0.00001f, 1.0f},
        {"trigger", true, 1.0f, Vector3f(1, 1, 1), 0.05f, 1.0f},
        {"mirrored scale", false, 2.0f, Vector3f(1, -3, 1), 0.00001f, 6.0f},
        {"length 0", false, 0.0f, Vector3f(1, 1, 1), 0.00001f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        Vorna::GameObject& go = Make(c.what);
        TransformOf(go).SetLocalScale(c.scale);
        RaycastCollider& ray = Add<RaycastCollider>(go, [&](RaycastCollider& r) {
            r.SetIsTrigger(c.trigger);
            r.SetLength(c.length);
        });
        ASSERT_NE(ray.GetShapeIfExists(), nullptr) << c.what;
        NxCapsuleShape* capsule = ray.GetShapeIfExists()->isCapsule();
        ASSERT_NE(capsule, nullptr) << c.what;
        EXPECT_EQ(capsule->getRadius(), c.radius) << c.what;
        EXPECT_EQ(capsule->getHeight(), c.height) << c.what;
        // An exact match: the trigger case also carries the swept flag alone, and differs from the
        // solid one just in its radius.
        EXPECT_EQ(capsule->getFlags(), NxU32(NX_SWEPT_SHAPE)) << c.what;
        EXPECT_EQ(ray.GetScaledLength(), c.height) << c.what;
    }
}

TEST_F(RecordedRaycastColliderTest, PoseHangsHalfALengthBelowTheCentreTurnedHalfAboutX)
{
    Vorna::GameObject& go = Make("Probe", Vector3f(3, 4, 5));
    RaycastCollider& ray = Add<RaycastCollider>(go, [](RaycastCollider& r) {
        r.SetCenter(Vector3f(0, 1, 0));
        r.SetLength(2.0f);
    });
    ASSERT_NE(ray.GetShapeIfExists(), nullptr);
    // A static collider: the actor carries the pose.
    const NxMat34 pose = ray.GetShapeIfExists()->getGlobalPose();
    // Object plus centre is (3, 5, 5); half the length of 2 below that is (3, 4, 5), which happens
    // to be the object's own position.
    ExpectNear(FromNx(pose.t), Vector3f(3, 4, 5), 1e-6f);
    EXPECT_EQ(pose.q.x, 1.0f);
    // The cosine of a float's half pi is tiny but not zero. The bits are compared to pin that
    // residue, which a rotation written as exactly (1, 0, 0, 0) would lack.
    EXPECT_EQ(BitsOf(pose.q.w), BitsOf(float(std::cos(double(1.5707963705062866f)))));
    EXPECT_NE(pose.q.w, 0.0f);
    // The centre and the length move the pose; a longer ray hangs lower.
    ray.SetLength(4.0f);
    // 4 + 1 - 4 / 2 = 3.
    ExpectNear(FromNx(ray.GetShapeIfExists()->getGlobalPose().t), Vector3f(3, 3, 5), 1e-6f);
    EXPECT_EQ(ray.GetShapeIfExists()->isCapsule()->getHeight(), 4.0f);
    ray.SetCenter(Vector3f(1, 0, 0));
    // The new centre replaces the old one and the length stays 4: x is 3 + 1 = 4, y is 4 + 0 - 2 =
    // 2.
    ExpectNear(FromNx(ray.GetShapeIfExists()->getGlobalPose().t), Vector3f(4, 2, 5), 1e-6f);
}

TEST_F(RecordedRaycastColliderTest, OnABodyOnlyTheShapesLocalPoseMoves)
{
    Vorna::GameObject& car = Make("Car", Vector3f(0, 2, 0));
    Add<Rigidbody>(car);
    Vorna::GameObject& probe = Make("Probe", Vector3f(1, 2, 0), &car);
    RaycastCollider& ray = Add<RaycastCollider>(probe);
    ASSERT_NE(ray.GetShapeIfExists(), nullptr);
    NxActor& actor = ray.GetShapeIfExists()->getActor();
    const NxMat34 before = actor.getGlobalPose();
    // The probe is 1 to the side of the car at the same height, and half the default length of 1
    // gives the -0.5.
    ExpectNear(FromNx(ray.GetShapeIfExists()->getLocalPose().t), Vector3f(1, -0.5f, 0), 1e-6f);
    ray.SetCenter(Vector3f(0, 0.5f, 0));
    ExpectNear(FromNx(ray.GetShapeIfExists()->getLocalPose().t), Vector3f(1, 0, 0), 1e-6f);
    // Zero tolerance: moving the ray's centre must not shift the body at all.
    ExpectNear(FromNx(actor.getGlobalPose().t), FromNx(before.t), 0.0f);
    // A ray has no mass: the body keeps its own.
    EXPECT_EQ(actor.getMass(), 1.0f);
}
}
