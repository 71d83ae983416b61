// The spring joint: what it hands the kit's distance joint (recording back end), its reset,
// live changes that keep the kit joint's band and flags, and a weight held on Bullet.
#include <cmath>
#include <limits>
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
NxDistanceJointDesc DistanceOf(const Joint& joint)
{
    NxDistanceJointDesc desc;
    joint.GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
    return desc;
}

typedef RecordedBodyTest RecordedSpringJointTest;
typedef BulletBodyTest BulletSpringJointTest;

TEST_F(RecordedSpringJointTest, ResetGivesTheBandAndSpringAndTheTopAnchor)
{
    // A unit cube's local bounds.
    RendererBoundsServices services;
    services.calculateLocalAABB = [](Vorna::GameObject&, AABB& bounds) {
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        return true;
    };
    Vorna::GameObject& go = Make("Weight");
    SpringJoint& spring = AddJoint<SpringJoint>(go);
    spring.SetSpring(9.0f);
    SetRendererBoundsServices(services);
    spring.Reset();
    SetRendererBoundsServices(RendererBoundsServices());
    EXPECT_EQ(spring.GetMinDistance(), 0.0f);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    EXPECT_EQ(spring.GetSpring(), 2.0f);
    EXPECT_EQ(spring.GetDamper(), 0.2f);
    // The joint's reset ran first: the anchor at the top of the unit box.
    ExpectNear(spring.GetAnchor(), Vector3f(0, 0.5f, 0), 1e-6f);
}

TEST_F(RecordedSpringJointTest, DistancesArriveOrderedWithTheFlagsAndLiveChangesKeepThem)
{
    Vorna::GameObject& go = Make("Weight", Vector3f(0, 3, 0));
    SpringJoint& spring = AddJoint<SpringJoint>(go, [](SpringJoint& s) {
        s.SetMinDistance(2.0f);
        s.SetMaxDistance(1.0f);
        s.SetSpring(30.0f);
        s.SetDamper(4.0f);
    });
    ASSERT_NE(spring.GetKitJoint(), nullptr);
    NxDistanceJointDesc desc = DistanceOf(spring);
    EXPECT_EQ(desc.minDistance, 1.0f);
    EXPECT_EQ(desc.maxDistance, 2.0f);
    EXPECT_EQ(desc.spring.spring, 30.0f);
    EXPECT_EQ(desc.spring.damper, 4.0f);
    EXPECT_EQ(desc.spring.targetValue, 0.0f);
    EXPECT_EQ(desc.flags, NxU32(NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED));
    EXPECT_EQ(desc.userData, &spring);
    EXPECT_EQ(desc.actor[1], nullptr);
    // Without a connected body the second anchor is the world point of the own anchor.
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(0, 3, 0), 1e-6f);

    // A live change of the spring keeps the kit joint, its band and flags (even flags the
    // engine did not set).
    NxJoint* kit = spring.GetKitJoint();
    NxDistanceJointDesc changed = desc;
    changed.flags = NX_DJF_SPRING_ENABLED;
    kit->isDistanceJoint()->loadFromDesc(changed);
    spring.SetSpring(50.0f);
    spring.SetDamper(6.0f);
    EXPECT_EQ(spring.GetKitJoint(), kit);
    desc = DistanceOf(spring);
    EXPECT_EQ(desc.spring.spring, 50.0f);
    EXPECT_EQ(desc.spring.damper, 6.0f);
    EXPECT_EQ(desc.minDistance, 1.0f);
    EXPECT_EQ(desc.maxDistance, 2.0f);
    EXPECT_EQ(desc.flags, NxU32(NX_DJF_SPRING_ENABLED));
    // Distance changes order the pair again; equal values give both the same.
    spring.SetMaxDistance(0.25f);
    desc = DistanceOf(spring);
    EXPECT_EQ(desc.minDistance, 0.25f);
    EXPECT_EQ(desc.maxDistance, 2.0f);
    spring.SetMinDistance(0.25f);
    desc = DistanceOf(spring);
    EXPECT_EQ(desc.minDistance, 0.25f);
    EXPECT_EQ(desc.maxDistance, 0.25f);
    EXPECT_EQ(spring.GetMinDistance(), 0.25f);
}

TEST_F(RecordedSpringJointTest, BadScriptValuesAreRefusedByTheKitWhichKeepsItsState)
{
    Vorna::GameObject& go = Make("Weight");
    SpringJoint& spring = AddJoint<SpringJoint>(go);
    ASSERT_NE(spring.GetKitJoint(), nullptr);
    spring.SetSpring(std::numeric_limits<float>::quiet_NaN());
    spring.SetMaxDistance(std::numeric_limits<float>::infinity());
    spring.SetDamper(-1.0f);
    const NxDistanceJointDesc desc = DistanceOf(spring);
    EXPECT_EQ(desc.spring.spring, 2.0f);
    EXPECT_EQ(desc.spring.damper, 0.2f);
    EXPECT_EQ(desc.maxDistance, 0.5f);
    EXPECT_TRUE(std::isnan(spring.GetSpring()));  // the component stores what it was given
}

TEST_F(BulletSpringJointTest, SpringToTheWorldHoldsAWeightBelowItsBand)
{
    Vorna::GameObject& go = Make("Weight", Vector3f(0, 5, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    Add<BoxCollider>(go);
    Add<SpringJoint>(go, [](SpringJoint& s) {
        s.SetAnchor(Vector3f(0, 0, 0));
        s.SetMaxDistance(0.0f);
        s.SetSpring(200.0f);
        s.SetDamper(20.0f);
    });
    for (int i = 0; i < 250; ++i)
        FixedStep();
    // The body's mass (1) under gravity stretches the spring by 9.81 / 200.
    EXPECT_NEAR(TransformOf(go).GetPosition().y, 5.0f - 9.81f / 200.0f, 0.01f);
    EXPECT_EQ(body.GetMass(), 1.0f);
}
}
