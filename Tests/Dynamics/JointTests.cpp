// Joints: what the hinge and fixed joints hand the kit (recording back end), the frames,
// break limits and life cycle of the base, and joints simulated on Bullet: the hinge's motor
// (free-spinning too), limits and breaking with its message, and a configurable joint's slerp drive.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
// Checks joints in two ways. On the recording back end the tests set values on the component, read
// the kit joint's description back and compare units, frames, flags and break limits, including
// when the kit joint is created, rebuilt or released. On Bullet they run many fixed steps and
// measure where the body ends up. AddJoint's callback fills in the settings before the kit joint
// is inspected, while setters called later test the live path to a joint that already exists.
const float kInfinity = std::numeric_limits<float>::infinity();

class RecordedJointTest : public RecordedBodyTest
{
protected:
    // Reads the description back from the kit, so the tests see what arrived there and not what
    // the component stores. The kit joint must exist and be a revolute one, as both pointers are
    // followed unchecked.
    static NxRevoluteJointDesc RevoluteOf(const Joint& joint)
    {
        NxRevoluteJointDesc desc;
        joint.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
        return desc;
    }
};

typedef BulletBodyTest BulletJointTest;

TEST_F(RecordedJointTest, HingeHandsTheKitRadiansOrderedLimitsAndFlags)
{
    Vorna::GameObject& go = Make("Door");
    HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) {
        JointLimits limits;
        limits.min = 30.0f;
        limits.minBounce = 0.25f;
        limits.minHardness = 0.5f;
        // The maximum is below the minimum on purpose, to make the conversion exchange the two
        // ends.
        limits.max = -30.0f;
        limits.maxBounce = 0.75f;
        limits.maxHardness = 0.125f;
        h.SetLimits(limits);
        JointMotor motor;
        motor.targetVelocity = 90.0f;
        motor.force = 40.0f;
        motor.freeSpin = 1;
        h.SetMotor(motor);
        JointSpring spring;
        spring.spring = 3.0f;
        spring.damper = 0.5f;
        spring.targetPosition = 180.0f;
        h.SetSpring(spring);
        h.SetUseLimits(true);
        h.SetUseMotor(true);
    });
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    NxRevoluteJointDesc desc = RevoluteOf(hinge);
    // The triples are exchanged whole: -30 with its own bounce and hardness comes first.
    EXPECT_EQ(desc.limit.low.value, JointDeg2Rad(-30.0f));
    EXPECT_EQ(desc.limit.low.restitution, 0.75f);
    EXPECT_EQ(desc.limit.low.hardness, 0.125f);
    EXPECT_EQ(desc.limit.high.value, JointDeg2Rad(30.0f));
    EXPECT_EQ(desc.limit.high.restitution, 0.25f);
    EXPECT_EQ(desc.limit.high.hardness, 0.5f);
    // 90 degrees are pi / 2 radians. The bits are compared, so even a rounding difference in the
    // last place counts as a change.
    EXPECT_EQ(BitsOf(desc.motor.velTarget), BitsOf(1.5707964f));
    EXPECT_EQ(desc.motor.maxForce, 40.0f);
    EXPECT_EQ(desc.motor.freeSpin, 1u);
    EXPECT_EQ(BitsOf(desc.spring.targetValue), BitsOf(3.1415927f));
    // The spring's values were handed over above, but its flag stays off because SetUseSpring has
    // not been called yet.
    EXPECT_EQ(desc.flags, NxU32(NX_RJF_LIMIT_ENABLED | NX_RJF_MOTOR_ENABLED));
    EXPECT_EQ(desc.projectionDistance, 1.0f);
    EXPECT_EQ(desc.projectionAngle, 0.0872f);
    // The way back from a kit joint to its component.
    EXPECT_EQ(desc.userData, &hinge);
    // Live flag changes reach the kit joint's flags.
    hinge.SetUseSpring(true);
    hinge.SetUseLimits(false);
    EXPECT_EQ(hinge.GetKitJoint()->isRevoluteJoint()->getFlags(), NxU32(NX_RJF_MOTOR_ENABLED | NX_RJF_SPRING_ENABLED));
    // Equal ends stay in place.
    JointLimits equal;
    // Only a minimum greater than the maximum is exchanged. With equal ends the low side must keep
    // the bounce of 0.1 that was set for the minimum.
    equal.min = equal.max = 10.0f;
    equal.minBounce = 0.1f;
    const NxJointLimitPairDesc pair = HingeJoint::ConvertLimits(equal);
    EXPECT_EQ(pair.low.restitution, 0.1f);
}

// The object is made inactive, so the component has no kit joint to talk to. Its switches are
// stored, and the angle and velocity read as zero.
TEST_F(RecordedJointTest, HingeSwitchesWithoutAKitJointOnlyStore)
{
    Vorna::GameObject& go = Make("Door", Vector3f(), nullptr, false);
    HingeJoint& hinge = AddJoint<HingeJoint>(go);
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    hinge.SetUseSpring(true);
    EXPECT_TRUE(hinge.GetUseSpring());
    EXPECT_EQ(hinge.GetAngle(), 0.0f);
    EXPECT_EQ(hinge.GetVelocity(), 0.0f);
    // Activation creates the kit joint from the stored values, so the spring switched on earlier
    // shows up in its flags.
    go.Activate();
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(RevoluteOf(hinge).flags, NxU32(NX_RJF_SPRING_ENABLED));
    // Deactivation releases the kit joint.
    go.Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getNbJoints(), 0u);
}

// There is no fixed joint in the kit's hands here, but a joint of six degrees of freedom with each
// of them locked: three directions, two swings and the twist.
TEST_F(RecordedJointTest, FixedJointIsALockedSixDegreeJoint)
{
    Vorna::GameObject& go = Make("Weld");
    FixedJoint& weld = AddJoint<FixedJoint>(go);
    ASSERT_NE(weld.GetKitJoint(), nullptr);
    NxD6Joint* kit = weld.GetKitJoint()->isD6Joint();
    ASSERT_NE(kit, nullptr);
    NxD6JointDesc desc;
    kit->saveToDesc(desc);
    for (NxU32 motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, NxU32(NX_D6JOINT_MOTION_LOCKED));
    EXPECT_EQ(desc.projectionDistance, 0.1f);
    EXPECT_EQ(desc.projectionAngle, 0.0872f);
    EXPECT_EQ(desc.gearRatio, 1.0f);
    EXPECT_EQ(desc.flags, 0u);
    EXPECT_EQ(desc.maxForce, kNxMaxReal);
}

TEST_F(RecordedJointTest, FramesOfTheOwnAndTheConnectedBody)
{
    Vorna::GameObject& other = Make("Frame", Vector3f(2, 0, 0));
    Rigidbody& otherBody = Add<Rigidbody>(other);
    Add<BoxCollider>(other);
    Vorna::GameObject& go = Make("Door", Vector3f(0, 1, 0));
    HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) {
        h.SetAnchor(Vector3f(0, 1, 0));
        h.SetAxis(Vector3f(0, 0, 0));
    });
    // Without a connected body the second frame holds world values.
    NxRevoluteJointDesc desc = RevoluteOf(hinge);
    EXPECT_EQ(desc.actor[1], nullptr);
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(0, 1, 0), 1e-6f);
    // The anchor taken to the world: the door at (0, 1, 0) plus the anchor (0, 1, 0).
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(0, 2, 0), 1e-6f);
    // A zero axis is (1, 0, 0); the normal is made perpendicular to it.
    ExpectNear(FromNx(desc.localAxis[0]), Vector3f(1, 0, 0), 1e-6f);
    // Perpendicular and of length one are checked instead of exact values, since many normals
    // would fit the axis.
    EXPECT_NEAR(Dot(FromNx(desc.localNormal[0]), Vector3f(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(FromNx(desc.localNormal[0])), 1.0f, 1e-6f);

    hinge.SetConnectedBody(PPtr<Rigidbody>(&otherBody));
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    desc = RevoluteOf(hinge);
    EXPECT_EQ(desc.actor[1], otherBody.GetActor());
    // The same world point seen from the connected body: (0, 2, 0) - (2, 0, 0).
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(-2, 2, 0), 1e-6f);
    // Changing the connected body must replace the kit joint, not leave the old one beside the
    // new.
    EXPECT_EQ(GetDynamicsScene()->getNbJoints(), 1u);

    // A live anchor change reloads only the anchors of the same kit joint.
    NxJoint* current = hinge.GetKitJoint();
    hinge.SetAnchor(Vector3f(0, -1, 0));
    EXPECT_EQ(hinge.GetKitJoint(), current);
    desc = RevoluteOf(hinge);
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(0, -1, 0), 1e-6f);
    // Both anchors move together: (0, 1, 0) + (0, -1, 0) is the world origin, which lies at (-2,
    // 0, 0) from the other body.
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(-2, 0, 0), 1e-6f);

    // An inactive connected body gives no second actor and a frame in world space.
    other.Deactivate(Vorna::kNormalDeactivate);
    // Setting the same body again makes the joint work out its frames anew, now with the body
    // inactive.
    hinge.SetConnectedBody(PPtr<Rigidbody>(&otherBody));
    desc = RevoluteOf(hinge);
    EXPECT_EQ(desc.actor[1], nullptr);
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(0, 0, 0), 1e-6f);
}

// Two references that cannot serve as a second body. A collider's ID leaves a working joint to the
// world, while the joint's own body leaves none.
TEST_F(RecordedJointTest, ConnectedBodyOfAnotherClassOrTheOwnBodyCountsAsNone)
{
    Vorna::GameObject& go = Make("Door");
    HingeJoint& hinge = AddJoint<HingeJoint>(go);
    Vorna::GameObject& other = Make("Box", Vector3f(3, 0, 0));
    BoxCollider& box = Add<BoxCollider>(other);
    // The instance ID of a collider is stored as it is; it resolves to no body.
    hinge.SetConnectedBody(PPtr<Rigidbody>(box.GetInstanceID()));
    EXPECT_EQ(hinge.GetConnectedBody().GetInstanceID(), box.GetInstanceID());
    EXPECT_EQ(hinge.GetConnectedRigidbody(), nullptr);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(RevoluteOf(hinge).actor[1], nullptr);

    hinge.SetConnectedBody(PPtr<Rigidbody>(go.QueryComponent<Rigidbody>()));
    EXPECT_EQ(hinge.GetKitJoint(), nullptr) << "the kit refuses a joint of one actor with itself";
    hinge.CheckConsistency();
    // The refused reference stays stored until the consistency check clears it.
    EXPECT_TRUE(hinge.GetConnectedBody().IsNull());
}

TEST_F(RecordedJointTest, BreakLimitsAndResetAnchor)
{
    Vorna::GameObject& go = Make("Door");
    HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) { h.SetBreakTorque(7.0f); });
    NxReal force = 0, torque = 0;
    hinge.GetKitJoint()->getBreakable(force, torque);
    // The break force was never set. Its default is endless, which the kit receives as its largest
    // finite number.
    EXPECT_EQ(force, kNxMaxReal);
    EXPECT_EQ(torque, 7.0f);
    // A finite limit is set in between so that the infinity after it has something to replace.
    hinge.SetBreakForce(25.0f);
    hinge.SetBreakForce(kInfinity);
    hinge.GetKitJoint()->getBreakable(force, torque);
    EXPECT_EQ(BitsOf(force), BitsOf(3.4028235e38f));
    EXPECT_EQ(torque, 7.0f);
    // The component keeps the infinity as it was given; it becomes a finite number only on the way
    // to the kit.
    EXPECT_EQ(hinge.GetBreakForce(), kInfinity);

    // Reset puts the anchor at the top of the local bounds.
    RendererBoundsServices services;
    // Stands in for the renderer's bounds: a box around the origin reaching 0.5 each way, so its
    // top centre is (0, 0.5, 0).
    services.calculateLocalAABB = [](Vorna::GameObject&, AABB& bounds) {
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        return true;
    };
    SetRendererBoundsServices(services);
    // Moved off the default first, otherwise the check that Reset restores (1, 0, 0) would prove
    // nothing.
    hinge.SetAxis(Vector3f(0, 1, 0));
    hinge.Reset();
    // The services are shared by the whole program, so they are emptied again. The Reset further
    // down relies on this: without bounds the anchor falls back to the origin.
    SetRendererBoundsServices(RendererBoundsServices());
    ExpectNear(hinge.GetAnchor(), Vector3f(0, 0.5f, 0), 0.0f);
    ExpectNear(hinge.GetAxis(), Vector3f(1, 0, 0), 0.0f);
    hinge.Reset();
    ExpectNear(hinge.GetAnchor(), Vector3f(0, 0, 0), 0.0f);
}

TEST_F(RecordedJointTest, WithoutABodyThereIsNoKitJoint)
{
    Vorna::GameObject& go = Make("Loose");
    Add<BoxCollider>(go);
    // Add instead of AddJoint, because the objects AddJoint is used on in the other tests do carry
    // a Rigidbody.
    HingeJoint& hinge = Add<HingeJoint>(go);
    EXPECT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getNbJoints(), 0u);
}

TEST_F(RecordedJointTest, ABrokenJointIsToldOnceAndDestroyed)
{
    Vorna::GameObject& go = Make("Door");
    PhysicsMessageRecorder::AddTo(go);
    HingeJoint& hinge = AddJoint<HingeJoint>(go);
    // Saved now, since the step destroys the component and leaves the reference dangling.
    const int id = hinge.GetInstanceID();
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    // Plays the part of the kit reporting a break. The 12.5 has to come out unchanged as the value
    // of the message.
    GetDynamicsScene()->QueueJointBreak(*hinge.GetKitJoint(), 12.5f);
    PhysicsMessageRecorder::Log().clear();
    FixedStep();
    ASSERT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
    EXPECT_EQ(PhysicsMessageRecorder::Log()[0].message, "OnJointBreak");
    EXPECT_EQ(PhysicsMessageRecorder::Log()[0].value, 12.5f);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The kit joint goes together with its component, so the scene must not keep it.
    EXPECT_EQ(GetDynamicsScene()->getNbJoints(), 0u);
    FixedStep();
    EXPECT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
}

// A body hanging from a hinge to the world about z, turned by a motor or pushed into limits.
TEST_F(BulletJointTest, MotorHoldsItsSpeed)
{
    Vorna::GameObject& go = Make("Wheel");
    HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) {
        h.SetAxis(Vector3f(0, 0, 1));
        JointMotor motor;
        motor.targetVelocity = 90.0f;
        motor.force = 1000.0f;
        h.SetMotor(motor);
        h.SetUseMotor(true);
    });
    go.QueryComponent<Rigidbody>()->SetUseGravity(false);
    for (int i = 0; i < 50; ++i)
        FixedStep();
    // The hinge speaks in degrees and the body in radians. Both tolerances are five percent: 4.5
    // of 90 and 0.0785 of 1.5708.
    EXPECT_NEAR(hinge.GetVelocity(), 90.0f, 4.5f);
    EXPECT_NEAR(go.QueryComponent<Rigidbody>()->GetAngularVelocity().z, 1.5707964f, 0.0785f);
}

TEST_F(BulletJointTest, AFreeSpinningMotorLetsTheHingeRunOnAboveItsTarget)
{
    // The wheel spins at 5 radians (286 degrees) a second; the motor aims at 90 degrees a second.
    for (int freeSpin : {1, 0})
    {
        Vorna::GameObject& go = Make("Wheel");
        HingeJoint& hinge = AddJoint<HingeJoint>(go, [&](HingeJoint& h) {
            h.SetAxis(Vector3f(0, 0, 1));
            JointMotor motor;
            motor.targetVelocity = 90.0f;
            motor.force = 1000.0f;
            motor.freeSpin = freeSpin;
            h.SetMotor(motor);
            h.SetUseMotor(true);
        });
        Rigidbody& body = *go.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        // With drag the freely spinning wheel would slow down by itself and miss the expected
        // speed.
        body.SetAngularDrag(0.0f);
        body.SetAngularVelocity(Vector3f(0, 0, 5));
        for (int i = 0; i < 50; ++i)
            FixedStep();
        // Free spin lets the wheel keep its 286 degrees a second, while a motor without it brakes
        // the wheel down to 90.
        const float expected = freeSpin ? 5.0f * 180.0f / 3.14159265f : 90.0f;
        EXPECT_NEAR(hinge.GetVelocity(), expected, 0.05f * expected) << "free spin " << freeSpin;
        // The wheel of this round must be gone before the next one starts. Its entry, the last in
        // roots, is dropped with it.
        DestroyHierarchy(&go);
        roots.pop_back();
    }
}

TEST_F(BulletJointTest, ASlerpDrivenConfigurableJointTurnsItsBodyToTheTargetAndHoldsIt)
{
    // 1.2 radians about (1, 1, 1), from the body's start, which the joint's frame shares.
    const float s = std::sin(0.6f) / std::sqrt(3.0f);
    // A quaternion holds half the angle: w = cos(0.6) = 0.825, and sin(0.6) = 0.565 is spread over
    // three equal parts of 0.326, which gives length one.
    const Quaternionf target(s, s, s, std::cos(0.6f));
    Vorna::GameObject& go = Make("Arm");
    AddJoint<ConfigurableJoint>(go, [&](ConfigurableJoint& j) {
        j.SetXMotion(0);
        j.SetYMotion(0);
        j.SetZMotion(0);
        j.SetAngularXMotion(2);
        j.SetAngularYMotion(2);
        j.SetAngularZMotion(2);
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 50.0f;
        drive.positionDamper = 5.0f;
        drive.maximumForce = 1000.0f;
        j.SetSlerpDrive(drive);
        j.SetRotationDriveMode(1);
    });
    ConfigurableJoint& joint = *go.QueryComponent<ConfigurableJoint>();
    // Set only after the joint exists, so this also shows that a new target reaches a live joint.
    joint.SetTargetRotation(target);
    Rigidbody& body = *go.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    const auto degreesFromTarget = [&]() {
        const NxQuat q = body.GetActor()->getGlobalPose().q;
        // A quaternion and its negative are the same rotation, hence the absolute value. Rounding
        // can push the product just above 1, where acos has no result, so it is capped in the next
        // line.
        const float dot = std::fabs(q.x * target.x + q.y * target.y + q.z * target.z + q.w * target.w);
        return 2.0f * std::acos(std::min(dot, 1.0f)) * 180.0f / 3.14159265f;
    };
    // The start is 1.2 radians or about 69 degrees away, so being within 3 degrees later on must
    // be the drive's work.
    ASSERT_GT(degreesFromTarget(), 60.0f);
    for (int i = 0; i < 150; ++i)  // three seconds
        FixedStep();
    EXPECT_LT(degreesFromTarget(), 3.0f);
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    for (int i = 0; i < 150; ++i)
        FixedStep();
    EXPECT_LT(degreesFromTarget(), 3.0f) << "knocked away, it turns back and holds";
    // The speed is checked as well, so a body that merely swings through the target does not count
    // as held.
    EXPECT_LT(Magnitude(body.GetAngularVelocity()), 0.05f);
}

TEST_F(BulletJointTest, LimitsStopAPushedBody)
{
    // One push for each end, so that neither limit can be missing or have the wrong sign.
    for (float push : {40.0f, -40.0f})
    {
        Vorna::GameObject& go = Make("Flap");
        HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) {
            h.SetAxis(Vector3f(0, 0, 1));
            JointLimits limits;
            limits.min = -30.0f;
            limits.max = 30.0f;
            h.SetLimits(limits);
            h.SetUseLimits(true);
        });
        Rigidbody& body = *go.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        for (int i = 0; i < 100; ++i)
        {
            // Added again before every step, so the flap is still pressed against its limit when
            // the angle is read.
            body.AddTorque(Vector3f(0, 0, push), 0);
            FixedStep();
        }
        EXPECT_NEAR(hinge.GetAngle(), push > 0 ? 30.0f : -30.0f, 2.0f) << push;
        DestroyHierarchy(&go);
        roots.pop_back();
    }
}

TEST_F(BulletJointTest, APullAboveTheBreakForceBreaksTheJoint)
{
    // One pull above the limit of 10 and one below it, to show both that the joint breaks and that
    // it holds.
    for (float pull : {20.0f, 5.0f})
    {
        Vorna::GameObject& go = Make("Link");
        PhysicsMessageRecorder::AddTo(go);
        HingeJoint& hinge = AddJoint<HingeJoint>(go, [](HingeJoint& h) { h.SetBreakForce(10.0f); });
        const int id = hinge.GetInstanceID();
        Rigidbody& body = *go.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        PhysicsMessageRecorder::Log().clear();
        for (int i = 0; i < 20; ++i)
        {
            body.AddForce(Vector3f(pull, 0, 0), 0);
            FixedStep();
        }
        if (pull > 10.0f)
        {
            // The pull goes on after the break, yet only one message may come.
            ASSERT_EQ(PhysicsMessageRecorder::Log().size(), 1u);
            EXPECT_EQ(PhysicsMessageRecorder::Log()[0].message, "OnJointBreak");
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
            // Nothing holds the body any longer, so the pull has set it moving along x.
            EXPECT_GT(body.GetVelocity().x, 0.0f);
        }
        else
        {
            EXPECT_TRUE(PhysicsMessageRecorder::Log().empty());
            EXPECT_NE(Object::IDToPointer(id), nullptr);
            // The joint has cancelled the weaker pull: after twenty steps the body is still within
            // a hundredth of its start.
            ExpectNear(TransformOf(go).GetPosition(), Vector3f(0, 0, 0), 0.01f);
        }
        DestroyHierarchy(&go);
        roots.pop_back();
    }
}
}
