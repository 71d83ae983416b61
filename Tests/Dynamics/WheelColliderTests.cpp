// The wheel collider: the wheel shape it hands the kit (recording back end) with its scaled
// sizes, inverse mass, flags and wake-ups, what it answers without a shape or body, and a
// four-wheel cart on Bullet that settles on its springs and drives forward.
#include <cmath>
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
typedef RecordedBodyTest RecordedWheelTest;
typedef BulletBodyTest BulletWheelTest;

const char* const kRequiresRigidbody = "WheelCollider requires an attached Rigidbody to function.";

size_t CountLogged(const char* text)
{
    size_t count = 0;
    for (const LoggedMessage& m : LoggedMessages())
        count += m.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(RecordedWheelTest, ShapeCarriesScaledSizesInverseMassMaterialAndFlags)
{
    Vorna::GameObject& car = Make("Car");
    Add<Rigidbody>(car);
    Vorna::GameObject& hub = Make("Hub", Vector3f(1, 0, 0), &car);
    TransformOf(hub).SetLocalScale(Vector3f(1, 2, 1));
    WheelCollider& wheel = Add<WheelCollider>(hub, [](WheelCollider& w) {
        w.SetRadius(0.5f);
        w.SetSuspensionDistance(0.25f);
        w.SetMass(0.0f);
        JointSpring spring;
        spring.spring = 100.0f;
        spring.damper = 10.0f;
        spring.targetPosition = 0.5f;
        w.SetSuspensionSpring(spring);
    });
    ASSERT_NE(wheel.GetShapeIfExists(), nullptr);
    NxWheelShape* kit = wheel.GetShapeIfExists()->isWheel();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getRadius(), 1.0f);
    EXPECT_EQ(kit->getSuspensionTravel(), 0.5f);
    EXPECT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_EQ(kit->getInverseWheelMass(), 100000.0f);
    EXPECT_EQ(kit->getSuspension().spring, 100.0f);
    EXPECT_EQ(kit->getSuspension().damper, 10.0f);
    EXPECT_EQ(kit->getSuspension().targetValue, 0.5f);
    EXPECT_EQ(kit->getMaterial(), 2);
    EXPECT_EQ(kit->getWheelFlags(), NxU32(NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY));
    EXPECT_EQ(kit->getFlags(), 0x120008u);
    // Reset's friction curves reach the kit member for member.
    const NxTireFunctionDesc forward = kit->getLongitudalTireForceFunction();
    EXPECT_EQ(forward.extremumSlip, 1.0f);
    EXPECT_EQ(forward.extremumValue, 20000.0f);
    EXPECT_EQ(forward.asymptoteSlip, 2.0f);
    EXPECT_EQ(forward.asymptoteValue, 10000.0f);
    EXPECT_EQ(forward.stiffnessFactor, 1.0f);
    EXPECT_FALSE(wheel.GetIsTrigger());
    // The wheel sits on the body: its pose is relative to the car.
    ExpectNear(FromNx(kit->getLocalPose().t), Vector3f(1, 0, 0), 1e-6f);

    // Every setter that reaches the shape wakes the body with the counter 0x3ECCCCCC.
    NxActor& actor = kit->getActor();
    struct Case { const char* what; std::function<void()> set; };
    const Case cases[] = {
        {"motor torque", [&] { wheel.SetMotorTorque(10.0f); }},
        {"brake torque", [&] { wheel.SetBrakeTorque(3.0f); }},
        {"steer angle", [&] { wheel.SetSteerAngle(30.0f); }},
        {"radius", [&] { wheel.SetRadius(0.75f); }},
        {"suspension distance", [&] { wheel.SetSuspensionDistance(0.5f); }},
        {"mass", [&] { wheel.SetMass(2.0f); }},
        {"centre", [&] { wheel.SetCenter(Vector3f(0, 0.1f, 0)); }},
        {"forward friction", [&] { wheel.SetForwardFriction(WheelFrictionCurve()); }},
    };
    for (const Case& c : cases)
    {
        actor.putToSleep();
        c.set();
        EXPECT_FALSE(actor.isSleeping()) << c.what;
        EXPECT_EQ(BitsOf(actor.getWakeUpCounter()), 0x3ECCCCCCu) << c.what;
    }
    EXPECT_EQ(wheel.GetMotorTorque(), 10.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 3.0f);
    EXPECT_NEAR(wheel.GetSteerAngle(), 30.0f, 1e-5f);
    EXPECT_EQ(BitsOf(kit->getSteerAngle()), BitsOf(JointDeg2Rad(30.0f)));
    EXPECT_EQ(kit->getRadius(), 1.5f);
    EXPECT_EQ(kit->getInverseWheelMass(), 0.5f);
    ExpectNear(FromNx(kit->getLocalPose().t), Vector3f(1, 0.2f, 0), 1e-6f);
    // The kit's axle speed reads as turns per minute.
    kit->setAxleSpeed(6.2831854820251465f);
    EXPECT_EQ(wheel.GetRpm(), 60.0f);
    // In the air: not grounded, and the hit is left as it was.
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    hit.force = 7.0f;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(hit.force, 7.0f);
}

TEST_F(RecordedWheelTest, WithoutAShapeTheKitValuesAreLostAndReadZero)
{
    Vorna::GameObject& car = Make("Car", Vector3f(), nullptr, false);
    Add<Rigidbody>(car);
    WheelCollider& wheel = Add<WheelCollider>(car);
    EXPECT_EQ(wheel.GetShapeIfExists(), nullptr);
    wheel.SetMotorTorque(25.0f);
    wheel.SetBrakeTorque(5.0f);
    wheel.SetSteerAngle(10.0f);
    wheel.SetRadius(0.4f);  // stored values stay
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel.GetSteerAngle(), 0.0f);
    EXPECT_EQ(wheel.GetRpm(), 0.0f);
    EXPECT_FALSE(wheel.IsGrounded());
    car.Activate();
    ASSERT_NE(wheel.GetShapeIfExists(), nullptr);
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetShapeIfExists()->isWheel()->getRadius(), 0.4f);
}

TEST_F(RecordedWheelTest, WithoutABodyEachAttemptLogsOnceAndMakesNothing)
{
    Vorna::GameObject& post = Make("Post");
    const size_t before = CountLogged(kRequiresRigidbody);
    WheelCollider& wheel = Add<WheelCollider>(post);
    EXPECT_EQ(wheel.GetShapeIfExists(), nullptr);
    EXPECT_EQ(CountLogged(kRequiresRigidbody), before + 1);
    EXPECT_EQ(LoggedInstanceID(kRequiresRigidbody), wheel.GetInstanceID());
    wheel.Create(nullptr);
    EXPECT_EQ(CountLogged(kRequiresRigidbody), before + 2);
    EXPECT_EQ(wheel.GetShapeIfExists(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getNbActors(), 0u);
    EXPECT_FALSE(wheel.IsGrounded());
}

TEST_F(RecordedWheelTest, SmartResetFitsTheBoundsThroughTheSetters)
{
    Vorna::GameObject& car = Make("Car");
    Add<Rigidbody>(car);
    WheelCollider& wheel = Add<WheelCollider>(car);
    wheel.SmartReset();  // no renderer: no bounds
    EXPECT_EQ(wheel.GetRadius(), 1.0f);
    EXPECT_EQ(wheel.GetSuspensionDistance(), 0.1f);
    ExpectNear(wheel.GetCenter(), Vector3f(0, 0, 0), 0.0f);
    EXPECT_EQ(wheel.GetSidewaysFriction().extremumValue, 20000.0f);
    EXPECT_EQ(wheel.GetShapeIfExists()->isWheel()->getSuspensionTravel(), 0.1f);
}

// A 100 kg cart: a box (2 x 0.5 x 4) with a wheel (radius 0.3, travel 0.2) under each corner,
// 0.25 below the box's centre, on a static ground box whose top is at y = 0.
class CartTest : public BulletWheelTest
{
protected:
    Vorna::GameObject& MakeCart(std::vector<WheelCollider*>& wheels)
    {
        Vorna::GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(ground, [](BoxCollider& b) { b.SetSize(Vector3f(100, 1, 100)); });
        Vorna::GameObject& cart = Make("Cart", Vector3f(0, 0.8f, 0));
        Add<Rigidbody>(cart, [](Rigidbody& r) { r.SetMass(100.0f); });
        Add<BoxCollider>(cart, [](BoxCollider& b) { b.SetSize(Vector3f(2, 0.5f, 4)); });
        const Vector3f corners[4] = {Vector3f(-1, -0.25f, -1.5f), Vector3f(1, -0.25f, -1.5f), Vector3f(-1, -0.25f, 1.5f),
                                     Vector3f(1, -0.25f, 1.5f)};
        for (const Vector3f& corner : corners)
        {
            Vorna::GameObject& hub = Make("Wheel", TransformOf(cart).TransformPoint(corner), &cart);
            wheels.push_back(&Add<WheelCollider>(hub, [](WheelCollider& w) {
                w.SetRadius(0.3f);
                w.SetSuspensionDistance(0.2f);
                JointSpring spring;
                spring.spring = 20000.0f;
                spring.damper = 1500.0f;
                w.SetSuspensionSpring(spring);
            }));
        }
        return cart;
    }
};

TEST_F(CartTest, FourWheelsSettleEachCarryingItsShareAndDriveForward)
{
    std::vector<WheelCollider*> wheels;
    Vorna::GameObject& cart = MakeCart(wheels);
    for (WheelCollider* wheel : wheels)
        ASSERT_NE(wheel->GetShapeIfExists(), nullptr);
    for (int i = 0; i < 250; ++i)
        FixedStep();
    const float share = 100.0f * 9.81f / 4.0f;
    for (WheelCollider* wheel : wheels)
    {
        EXPECT_TRUE(wheel->IsGrounded());
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, share, 0.02f * share);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_STREQ(hit.collider->GetGameObject().GetName(), "Ground");
    }
    const Vector3f rest = TransformOf(cart).GetPosition();
    for (int i = 0; i < 100; ++i)
    {
        for (WheelCollider* wheel : wheels)
            wheel->SetMotorTorque(50.0f);
        FixedStep();
    }
    const Vector3f moved = TransformOf(cart).GetPosition();
    EXPECT_GT(moved.z - rest.z, 1.0f);
    EXPECT_NEAR(moved.x, rest.x, 0.05f);
    EXPECT_GT(wheels[0]->GetRpm(), 0.0f);
}
}
