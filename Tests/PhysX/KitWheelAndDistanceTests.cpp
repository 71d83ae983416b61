// The kit's distance joint and wheel shape: descriptor checks that refuse bad values and keep
// the object's state, the tire curve, and on Bullet a spring holding a weight, a hard band,
// a breaking spring, and a four-wheel body that settles on its springs and drives forward.
#include <cmath>
#include <limits>
#include "Platform/PhysX/NxDistanceJoint.h"
#include "Platform/PhysX/NxWheelShape.h"
#include "Tests/PhysX/KitTestSupport.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

class BreakCounter : public NxUserNotify
{
public:
    bool onJointBreak(NxReal breakingImpulse, NxJoint&) override
    {
        impulses.push_back(breakingImpulse);
        return true;
    }
    void onWake(NxActor**, NxU32) override {}
    void onSleep(NxActor**, NxU32) override {}
    std::vector<NxReal> impulses;
};

class KitDistanceJointTest : public KitTest
{
protected:
    void SetUp() override { MakeSDK(NxGetBulletKitFactory()); }
    // A unit-mass ball 1 below a world anchor at (0, 5, 0), joined at its centre.
    NxDistanceJointDesc Hanging(NxActor* ball, NxU32 flags)
    {
        NxDistanceJointDesc desc;
        desc.actor[0] = ball;
        desc.localAnchor[1] = NxVec3(0, 5, 0);
        desc.maxDistance = 1.0f;
        desc.flags = flags;
        desc.spring.spring = 100.0f;
        desc.spring.damper = 5.0f;
        return desc;
    }
};

TEST_F(KitDistanceJointTest, DescriptorChecksRefuseBadBandsAndKeepTheJoint)
{
    NxScene* scene = MakeScene();
    NxActor* ball = MakeSphere(scene, NxVec3(0, 4, 0), 0.25f, true);
    const NxDistanceJointDesc good = Hanging(ball, NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED);
    struct Case { const char* what; void (*spoil)(NxDistanceJointDesc&); };
    const Case cases[] = {
        {"NaN maximum", [](NxDistanceJointDesc& d) { d.maxDistance = kNaN; }},
        {"infinite minimum", [](NxDistanceJointDesc& d) { d.minDistance = kInfinity; }},
        {"negative maximum", [](NxDistanceJointDesc& d) { d.maxDistance = -1.0f; }},
        {"negative spring", [](NxDistanceJointDesc& d) { d.spring.spring = -1.0f; }},
        {"NaN damper", [](NxDistanceJointDesc& d) { d.spring.damper = kNaN; }},
        {"minimum above maximum with both ends on", [](NxDistanceJointDesc& d) {
             d.minDistance = 2.0f;
             d.flags |= NX_DJF_MIN_DISTANCE_ENABLED;
         }},
    };
    NxJoint* joint = scene->createJoint(good);
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->isDistanceJoint(), nullptr);
    EXPECT_EQ(joint->isRevoluteJoint(), nullptr);
    for (const Case& c : cases)
    {
        NxDistanceJointDesc bad = good;
        c.spoil(bad);
        EXPECT_FALSE(bad.isValid()) << c.what;
        EXPECT_EQ(scene->createJoint(bad), nullptr) << c.what;
        const size_t errors = output.errors.size();
        joint->isDistanceJoint()->loadFromDesc(bad);
        EXPECT_GT(output.errors.size(), errors) << c.what;
        NxDistanceJointDesc kept;
        joint->isDistanceJoint()->saveToDesc(kept);
        EXPECT_EQ(kept.maxDistance, 1.0f) << c.what;
        EXPECT_EQ(kept.spring.spring, 100.0f) << c.what;
    }
    // A minimum above the maximum is fine while one end is off.
    NxDistanceJointDesc oneEnd = good;
    oneEnd.minDistance = 2.0f;
    EXPECT_TRUE(oneEnd.isValid());
}

TEST_F(KitDistanceJointTest, SpringHoldsAWeightStretchedByWeightOverSpring)
{
    NxScene* scene = MakeScene();
    NxActor* ball = MakeSphere(scene, NxVec3(0, 4, 0), 0.25f, true);
    ASSERT_NE(scene->createJoint(Hanging(ball, NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED)), nullptr);
    for (int i = 0; i < 300; ++i)
        Step(scene);
    // 1 kg under 9.81 m/s^2 on 100 N/m: 0.0981 past the band's end.
    EXPECT_NEAR(ball->getGlobalPosition().y, 5.0f - 1.0f - 0.0981f, 0.01f);
    EXPECT_NEAR(ball->getGlobalPosition().x, 0.0f, 1e-3f);
}

TEST_F(KitDistanceJointTest, HardBandWithoutSpringKeepsBothEnds)
{
    struct Case { const char* what; NxVec3 start; NxVec3 velocity; NxReal low; NxReal high; };
    const Case cases[] = {
        {"falling ball stops at the maximum", NxVec3(0, 4.5f, 0), NxVec3(0, 0, 0), 0.0f, 1.0f},
        {"ball thrown up stops at the minimum", NxVec3(0, 3.0f, 0), NxVec3(0, 20, 0), 1.5f, 2.5f},
    };
    for (const Case& c : cases)
    {
        NxScene* scene = MakeScene();
        NxActor* ball = MakeSphere(scene, c.start, 0.25f, true);
        ball->setLinearVelocity(c.velocity);
        NxDistanceJointDesc desc = Hanging(ball, NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED);
        desc.minDistance = c.low;
        desc.maxDistance = c.high;
        ASSERT_NE(scene->createJoint(desc), nullptr) << c.what;
        float closest = 1e9f, farthest = 0.0f;
        for (int i = 0; i < 120; ++i)
        {
            Step(scene);
            const float d = (ball->getGlobalPosition() - NxVec3(0, 5, 0)).magnitude();
            closest = std::min(closest, d);
            farthest = std::max(farthest, d);
        }
        EXPECT_GE(closest, c.low - 0.05f) << c.what;
        EXPECT_LE(farthest, c.high + 0.05f) << c.what;
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitDistanceJointTest, SpringPastItsMaximumForceBreaksOnce)
{
    NxScene* scene = MakeScene();
    BreakCounter breaks;
    scene->setUserNotify(&breaks);
    NxActor* ball = MakeSphere(scene, NxVec3(0, 4, 0), 0.25f, true, 2.0f);
    NxDistanceJointDesc desc = Hanging(ball, NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED);
    desc.maxForce = 10.0f;  // the weight, 19.62 N, is past it once the spring has stretched
    NxJoint* joint = scene->createJoint(desc);
    ASSERT_NE(joint, nullptr);
    for (int i = 0; i < 120; ++i)
        Step(scene);
    ASSERT_EQ(breaks.impulses.size(), 1u);
    EXPECT_GT(breaks.impulses[0], 10.0f / 60.0f);
    EXPECT_EQ(scene->getNbJoints(), 0u);
    // Free of the spring the ball falls.
    EXPECT_LT(ball->getGlobalPosition().y, 2.0f);
}

TEST(KitTireFunction, CurvePassesItsPointsAndStaysFlatBeyond)
{
    NxTireFunctionDesc f;
    f.extremumSlip = 1.0f;
    f.extremumValue = 20000.0f;
    f.asymptoteSlip = 2.0f;
    f.asymptoteValue = 10000.0f;
    struct Case { float slip; float value; };
    const Case cases[] = {{0.0f, 0.0f},    {0.5f, 15000.0f}, {1.0f, 20000.0f}, {-1.0f, 20000.0f},
                          {1.5f, 15000.0f}, {2.0f, 10000.0f}, {7.0f, 10000.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(f.hermiteEval(c.slip), c.value, 0.5f) << c.slip;
    EXPECT_TRUE(f.isValid());
    f.asymptoteSlip = 1.0f;
    EXPECT_FALSE(f.isValid());
}

// Cases with the cart of KitTest::Cart.
class KitWheelTest : public KitTest
{
};

TEST_F(KitWheelTest, SettersRefuseBadValuesAndKeepTheWheel)
{
    MakeSDK(NxGetRecordingKitFactory());
    NxScene* scene = MakeScene();
    NxWheelShape* wheels[4];
    ASSERT_NE(Cart(scene, wheels), nullptr);
    NxWheelShape& wheel = *wheels[0];
    wheel.setMotorTorque(-50.0f);  // reverse torque is fine
    EXPECT_EQ(wheel.getMotorTorque(), -50.0f);
    const size_t errors = output.errors.size();
    wheel.setRadius(kNaN);
    wheel.setRadius(0.0f);
    wheel.setSuspensionTravel(kInfinity);
    wheel.setMotorTorque(kNaN);
    wheel.setBrakeTorque(-1.0f);
    wheel.setInverseWheelMass(0.0f);
    wheel.setSteerAngle(kInfinity);
    wheel.setAxleSpeed(kNaN);
    NxTireFunctionDesc badCurve;
    badCurve.stiffnessFactor = kNaN;
    wheel.setLateralTireForceFunction(badCurve);
    NxSpringDesc badSpring;
    badSpring.spring = -3.0f;
    wheel.setSuspension(badSpring);
    EXPECT_EQ(output.errors.size(), errors + 10);
    EXPECT_EQ(wheel.getRadius(), 0.3f);
    EXPECT_EQ(wheel.getSuspensionTravel(), 0.2f);
    EXPECT_EQ(wheel.getMotorTorque(), -50.0f);
    EXPECT_EQ(wheel.getBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel.getInverseWheelMass(), 1.0f);
    EXPECT_EQ(wheel.getSteerAngle(), 0.0f);
    EXPECT_EQ(wheel.getAxleSpeed(), 0.0f);
    EXPECT_EQ(wheel.getLateralTireForceFunction().stiffnessFactor, 1.0f);
    EXPECT_EQ(wheel.getSuspension().spring, 20000.0f);
    // A wheel descriptor with a bad value makes no shape.
    NxWheelShapeDesc bad;
    bad.radius = kNaN;
    EXPECT_EQ(wheel.getActor().createShape(bad), nullptr);
}

TEST_F(KitWheelTest, WheelsAreMetByNoQueryAndAddNoMass)
{
    MakeSDK(NxGetRecordingKitFactory());
    NxScene* scene = MakeScene();
    NxWheelShape* wheels[4];
    NxActor* cart = Cart(scene, wheels);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->getMass(), 100.0f);
    cart->updateMassFromShapes(0.0f, 100.0f);
    EXPECT_EQ(cart->getMass(), 100.0f);
    // A ray up through the first wheel's hub meets the box only (above the wheel).
    NxRaycastHit hit;
    const NxRay ray{NxVec3(-1, 0.7f, -1.5f), NxVec3(0, 1, 0)};
    NxShape* shape = scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getType(), NX_SHAPE_BOX);
    EXPECT_FALSE(scene->checkOverlapSphere(NxSphere{NxVec3(-1, 0.6f, -1.5f), 0.01f}));
    NxWheelContactData contact;
    EXPECT_EQ(wheels[0]->getContact(contact), nullptr);
}

TEST_F(KitWheelTest, FourWheelsSettleEachCarryingItsShareAndDriveForward)
{
    MakeSDK(NxGetBulletKitFactory());
    NxScene* scene = MakeScene();
    NxActor* ground = MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false);
    ASSERT_NE(ground, nullptr);
    NxWheelShape* wheels[4];
    NxActor* cart = Cart(scene, wheels);
    ASSERT_NE(cart, nullptr);
    for (NxWheelShape* wheel : wheels)
        ASSERT_NE(wheel, nullptr);
    for (int i = 0; i < 240; ++i)
        Step(scene, 1.0f / 50.0f);
    const float share = 100.0f * 9.81f / 4.0f;
    for (NxWheelShape* wheel : wheels)
    {
        NxWheelContactData contact;
        ASSERT_EQ(wheel->getContact(contact), ground->getShapes()[0]);
        EXPECT_NEAR(contact.contactForce, share, 0.02f * share);
        EXPECT_NEAR(contact.contactNormal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(contact.longitudalDirection.z, 1.0f, 1e-3f);
        EXPECT_NEAR(contact.lateralDirection.x, 1.0f, 1e-3f);
    }
    const NxVec3 rest = cart->getGlobalPosition();
    // Each spring compressed by its share over its stiffness, 245.25 / 20000 = 0.01226: the hubs
    // 0.5 - 0.01226 above the ground, the box's centre 0.25 above them.
    EXPECT_NEAR(rest.y, 0.25f + 0.5f - 0.01226f, 0.005f);
    for (int i = 0; i < 100; ++i)
    {
        cart->wakeUp();
        for (NxWheelShape* wheel : wheels)
            wheel->setMotorTorque(50.0f);
        Step(scene, 1.0f / 50.0f);
    }
    const NxVec3 moved = cart->getGlobalPosition();
    EXPECT_GT(moved.z - rest.z, 1.0f);
    EXPECT_NEAR(moved.x, rest.x, 0.05f);
    EXPECT_GT(wheels[0]->getAxleSpeed(), 0.0f);
    // The brake stops the axle without turning it backwards.
    for (int i = 0; i < 200; ++i)
    {
        cart->wakeUp();
        for (NxWheelShape* wheel : wheels)
        {
            wheel->setMotorTorque(0.0f);
            wheel->setBrakeTorque(500.0f);
        }
        Step(scene, 1.0f / 50.0f);
    }
    EXPECT_NEAR(cart->getLinearVelocity().z, 0.0f, 0.05f);
    EXPECT_GE(wheels[0]->getAxleSpeed(), 0.0f);
}
}

TEST_F(KitWheelTest, DampersOfAnyValueLowerEveryBounceAndLetTheCartComeToRest)
{
    MakeSDK(NxGetBulletKitFactory());
    // Damper x step x the cart's response at its wheels: 0.4 (heave), 0.67 (pitch) and 1.13
    // (roll) at 500; 1500 was at the explicit damper's limit of 2 in pitch and past it in roll.
    for (const NxReal damper : {0.0f, 500.0f, 1500.0f, 4500.0f, 100000.0f})
    {
        SCOPED_TRACE(damper);
        NxScene* scene = MakeScene();
        MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false);
        NxWheelShape* wheels[4];
        // Fully extended wheels touch the ground with the hubs 0.5 above it: dropped from 0.3 m,
        // the box's centre starts 0.25 + 0.5 + 0.3 high, a little turned so that it pitches and rolls.
        NxActor* cart = Cart(scene, wheels, damper, 1.05f);
        ASSERT_NE(cart, nullptr);
        const float n = std::sqrt(1.0f + 0.01f * 0.01f + 0.02f * 0.02f);
        cart->setGlobalOrientationQuat(NxQuat(0.01f / n, 0.0f, 0.02f / n, 1.0f / n));
        std::vector<float> heights;
        for (int i = 0; i < 100; ++i)
        {
            cart->wakeUp();
            Step(scene, 1.0f / 50.0f);
            heights.push_back(cart->getGlobalPosition().y);
        }
        // Each bounce's top below the one before it, every one below the drop's start (a top
        // within a millimetre of where the cart settles is the rest itself, not a bounce).
        float previous = 1.05f;
        for (size_t i = 1; i + 1 < heights.size(); ++i)
            if (heights[i] > heights[i - 1] && heights[i] >= heights[i + 1] && heights[i] > heights.back() + 0.001f)
            {
                EXPECT_LT(heights[i], previous) << "bounce at step " << i;
                previous = heights[i];
            }
        if (damper > 0.0f)  // with none nothing takes the bounce out: it only never grows
        {
            // At rest on its springs; the free wheels may still roll it along the ground.
            EXPECT_LT(std::fabs(cart->getLinearVelocity().y), 0.01f);
            EXPECT_LT(cart->getAngularVelocity().magnitude(), 0.01f);
            const float share = 100.0f * 9.81f / 4.0f;
            for (NxWheelShape* wheel : wheels)
            {
                NxWheelContactData contact;
                ASSERT_NE(wheel->getContact(contact), nullptr);
                EXPECT_NEAR(contact.contactForce, share, 0.02f * share);
            }
        }
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitWheelTest, ADamperBelowTheLimitMovesTheCartAsTheExplicitDamperDoes)
{
    MakeSDK(NxGetBulletKitFactory());
    // A level drop of 0.3 m moves the cart only up and down, where damper 500 gives a damper x
    // step x response of 0.4: the limit never acts, and the cart follows the plain explicit
    // damper. The reference integrates that damper here as the step does: the four springs and
    // dampers from the pose and speed at the start of the step, then speed, then height.
    NxScene* scene = MakeScene();
    MakeBox(scene, NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false);
    NxWheelShape* wheels[4];
    NxActor* cart = Cart(scene, wheels, 500.0f, 1.05f);
    ASSERT_NE(cart, nullptr);
    const double dt = 1.0 / 50.0, mass = 100.0, spring = 20000.0, damper = 500.0, reach = 0.2 + 0.3;
    double y = 1.05, v = 0.0, largest = 0.0;
    bool bounced = false;
    for (int i = 0; i < 100; ++i)
    {
        const double hub = y - 0.25;  // the wheels' ray starts at the box's lower corners
        double force = -9.81 * mass;
        if (hub <= reach)
            force += 4.0 * std::max(0.0, spring * (reach - hub) - damper * v);
        v += force / mass * dt;
        y += v * dt;
        cart->wakeUp();
        Step(scene, NxReal(dt));
        largest = std::max(largest, std::fabs(double(cart->getGlobalPosition().y) - y));
        bounced = bounced || v > 0.0;
    }
    ASSERT_TRUE(bounced) << "the reference must bounce for the comparison to mean anything";
    EXPECT_LT(largest, 0.01 * 0.3) << "within 1% of the drop";
    EXPECT_LT(largest, 1e-4) << "the same steps, to the rounding of the numbers";
}
