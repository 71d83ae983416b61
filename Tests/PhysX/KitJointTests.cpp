// The kit's joints on the Bullet back end: descriptor checks and joint state, the
// hinge motor, limits and spring, the D6 joint's motions and drives, and breaking.
#include <algorithm>
#include <cmath>
#include "Tests/PhysX/KitTestSupport.h"

namespace KitJointTests
{

namespace
{
const float kPi = 3.14159265f;

// Records what the scene reports when a joint breaks. The value of release is the answer handed
// back: with true the joint leaves the scene, with false it stays counted there in the broken
// state.
class BreakLog : public NxUserNotify
{
public:
    bool onJointBreak(NxReal breakingImpulse, NxJoint& joint) override
    {
        impulses.push_back(breakingImpulse);
        // Kept for comparing addresses only, since a joint released after the callback can no
        // longer be used through this pointer.
        last = &joint;
        return release;
    }
    void onWake(NxActor**, NxU32) override {}
    void onSleep(NxActor**, NxU32) override {}
    std::vector<NxReal> impulses;
    NxJoint* last = nullptr;
    bool release = true;
};

// Every test gets a Bullet SDK from SetUp, builds a fresh scene and takes a joint or descriptor
// from the helpers below. Those return null when the scene refuses the joint, so callers assert
// before going on.
class KitJointTest : public KitTest
{
protected:
    void SetUp() override { MakeSDK(NxGetBulletKitFactory()); }
    // A dynamic unit box at the origin turning about y on a hinge to the world.
    NxRevoluteJoint* Door(NxScene* scene, NxActor*& box, NxU32 flags)
    {
        // The caller's pointer is overwritten, whatever it held before.
        box = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        NxRevoluteJointDesc desc;
        desc.actor[0] = box;
        // The box starts at the origin, so its frame and the world's coincide and the same axis
        // and normal serve both sides. The hinge therefore starts at angle zero.
        desc.localAxis[0] = desc.localAxis[1] = NxVec3(0, 1, 0);
        desc.localNormal[0] = desc.localNormal[1] = NxVec3(1, 0, 0);
        desc.flags = flags;
        // Motor and limits are filled in whatever the flags are; the flags decide which of them
        // acts. The target is a quarter turn a second, and the limits are 30 degrees (about 0.524
        // radians) either way.
        desc.motor.velTarget = 1.5707964f;
        desc.motor.maxForce = 100.0f;
        desc.limit.low.value = -30.0f / 180.0f * kPi;
        desc.limit.high.value = 30.0f / 180.0f * kPi;
        NxJoint* joint = scene->createJoint(desc);
        return joint != nullptr ? joint->isRevoluteJoint() : nullptr;
    }
    // A dynamic unit box at the origin and a six-degree descriptor to the world, x along the axis.
    NxD6JointDesc BoxOnD6(NxScene* scene, NxActor*& box)
    {
        // The descriptor is returned rather than a joint, so that the caller can set motions and
        // drives before creating it.
        box = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        NxD6JointDesc desc;
        desc.actor[0] = box;
        desc.localAxis[0] = desc.localAxis[1] = NxVec3(1, 0, 0);
        desc.localNormal[0] = desc.localNormal[1] = NxVec3(0, 1, 0);
        return desc;
    }
    // Locks all six axes. A null b ties a to the world, and maxForce is the force above which the
    // joint breaks.
    NxD6Joint* Fixed(NxScene* scene, NxActor* a, NxActor* b, NxReal maxForce)
    {
        NxD6JointDesc desc;
        desc.actor[0] = a;
        desc.actor[1] = b;
        desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
        desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
        // With b null the second frame is the world's, so a's own position is the point where its
        // origin is held.
        desc.localAnchor[1] = a->getGlobalPose().t;
        desc.maxForce = maxForce;
        NxJoint* joint = a->getScene().createJoint(desc);
        return joint != nullptr ? joint->isD6Joint() : nullptr;
    }
};
}

TEST_F(KitJointTest, InvalidDescriptorsAndValuesAreRefusedAndTheJointKeepsItsState)
{
    NxScene* scene = MakeScene(NxVec3(0, 0, 0));
    NxActor* box = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxActor* ground = MakeBox(scene, NxVec3(0, -2, 0), NxVec3(5, 1, 5), false);
    // The lambdas below capture nothing, so they convert to plain function pointers. They receive
    // the dynamic box and the static ground for the cases that swap actors.
    struct Case { const char* what; void (*spoil)(NxRevoluteJointDesc&, NxActor*, NxActor*); };
    const Case cases[] = {
        {"NaN limit", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.limit.low.value = NAN; }},
        {"low above high", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.limit.low.value = 1.0f; }},
        {"infinite motor force", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.motor.maxForce = INFINITY; }},
        {"negative spring", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.spring.spring = -1.0f; }},
        {"zero axis", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.localAxis[1] = NxVec3(); }},
        {"NaN break force", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.maxForce = NAN; }},
        {"same actor twice", [](NxRevoluteJointDesc& d, NxActor* b, NxActor*) { d.actor[1] = b; }},
        {"no dynamic actor", [](NxRevoluteJointDesc& d, NxActor*, NxActor* g) { d.actor[0] = g; }},
        {"no actor", [](NxRevoluteJointDesc& d, NxActor*, NxActor*) { d.actor[0] = nullptr; }},
    };
    for (const Case& c : cases)
    {
        NxRevoluteJointDesc desc;
        desc.actor[0] = box;
        // An upper limit of 0.5 is what makes the low limit of 1.0 in the second case lie above
        // it.
        desc.limit.high.value = 0.5f;
        c.spoil(desc, box, ground);
        EXPECT_EQ(scene->createJoint(desc), nullptr) << c.what;
    }
    EXPECT_EQ(scene->getNbJoints(), 0u);
    // Each refused descriptor reports exactly one error, so nine cases give nine.
    EXPECT_EQ(output.errors.size(), std::size(cases));
    // Cleared so that the count at the end covers only the calls made on the live joint.
    output.errors.clear();

    // Door puts a second box where the first one already is. That does no harm here because this
    // test never steps the scene.
    NxRevoluteJoint* joint = Door(scene, box, NX_RJF_LIMIT_ENABLED);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
    NxJointLimitPairDesc bad;
    bad.low.value = -INFINITY;
    joint->setLimits(bad);
    NxMotorDesc motor;
    motor.maxForce = NAN;
    joint->setMotor(motor);
    joint->setBreakable(NAN, 1.0f);
    // Reading the joint back shows that each refused setter left the earlier values alone: Door's
    // limits and motor, and the break force it never set.
    NxRevoluteJointDesc kept;
    joint->saveToDesc(kept);
    EXPECT_FLOAT_EQ(kept.limit.low.value, -30.0f / 180.0f * kPi);
    EXPECT_FLOAT_EQ(kept.motor.maxForce, 100.0f);
    EXPECT_EQ(kept.maxForce, kNxMaxReal);
    // A descriptor may not move the joint to other actors.
    kept.actor[0] = ground;
    joint->loadFromDesc(kept);
    // Both pointers start with the wrong value, so the checks pass only if getActors writes each
    // of them, including the null that stands for the world.
    NxActor *a = nullptr, *b = box;
    joint->getActors(&a, &b);
    EXPECT_EQ(a, box);
    EXPECT_EQ(b, nullptr);
    // One error each from setLimits, setMotor, setBreakable and loadFromDesc.
    EXPECT_EQ(output.errors.size(), 4u);
}

TEST_F(KitJointTest, ReleasingAnActorLeavesItsJointUnboundUntilReleased)
{
    NxScene* scene = MakeScene(NxVec3(0, 0, 0));
    NxActor* a = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxActor* b = MakeBox(scene, NxVec3(1, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxD6Joint* joint = Fixed(scene, a, b, kNxMaxReal);
    ASSERT_NE(joint, nullptr);
    Step(scene);
    scene->releaseActor(*b);
    EXPECT_EQ(joint->getState(), NX_JS_UNBOUND);
    // Starts as the released actor's address, so the null expected below must come from getActors.
    // The actor itself is not touched again.
    NxActor *first = nullptr, *second = b;
    joint->getActors(&first, &second);
    EXPECT_EQ(first, a);
    EXPECT_EQ(second, nullptr);
    // Stepping with an unbound joint must work, and the joint still counts in the scene until it
    // is released explicitly.
    Step(scene);
    EXPECT_EQ(scene->getNbJoints(), 1u);
    scene->releaseJoint(*joint);
    EXPECT_EQ(scene->getNbJoints(), 0u);
}

TEST_F(KitJointTest, HingeMotorHoldsItsSpeedAndTheAngleFollows)
{
    NxScene* scene = MakeScene(NxVec3(0, 0, 0));
    NxActor* box = nullptr;
    NxRevoluteJoint* joint = Door(scene, box, NX_RJF_MOTOR_ENABLED);
    ASSERT_NE(joint, nullptr);
    for (int i = 0; i < 60; ++i)
        Step(scene);
    // The hinge's speed and the box's spin about y must agree in sign as well as size, as the box
    // is the joint's first actor.
    EXPECT_NEAR(joint->getVelocity(), 1.5707964f, 1.5707964f * 0.05f);
    EXPECT_NEAR(box->getAngularVelocity().y, 1.5707964f, 1.5707964f * 0.05f);
    // The box stays on its axis.
    EXPECT_NEAR(box->getGlobalPosition().magnitude(), 0.0f, 0.01f);
    // About a quarter turn after one second: the angle grows with the motor's direction.
    EXPECT_NEAR(joint->getAngle(), 1.5707964f, 0.15f);
}

TEST_F(KitJointTest, HingeLimitsStopAPushedBodyOnTheSideOfItsSign)
{
    // The push (radians per second: under 2 degrees a step), the limits and the extreme angle (degrees).
    struct Case { float push, low, high, extreme; };
    // The uneven pair -10 and 40 catches limits that are swapped or mirrored: a mirrored pair
    // would stop the positive push at 10 instead of 40.
    for (Case c : {Case{2, -30, 30, 30}, Case{-2, -30, 30, -30}, Case{2, -10, 40, 40}, Case{-2, -10, 40, -10}})
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        NxActor* box = nullptr;
        NxRevoluteJoint* joint = Door(scene, box, NX_RJF_LIMIT_ENABLED);
        ASSERT_NE(joint, nullptr);
        NxJointLimitPairDesc limits;
        limits.low.value = c.low / 180.0f * kPi;
        limits.high.value = c.high / 180.0f * kPi;
        // Replaces the 30 degree limits from Door on a joint that already exists, so the test also
        // covers changing limits after creation.
        joint->setLimits(limits);
        box->setAngularVelocity(NxVec3(0, c.push, 0));
        // The extremes are gathered over all steps, because the body need not stay at the limit
        // once it has met it.
        float low = 0.0f, high = 0.0f;
        for (int i = 0; i < 120; ++i)
        {
            Step(scene);
            low = std::min(low, joint->getAngle());
            high = std::max(high, joint->getAngle());
        }
        const float reached = (c.push > 0 ? high : low) * 180.0f / kPi;
        // At 2 radians a second a step turns the box by 2 / 60 radians, about 1.9 degrees, so the
        // tolerance leaves room for one step past the limit.
        EXPECT_NEAR(reached, c.extreme, 2.0f) << c.push << " " << c.low << " " << c.high;
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitJointTest, TheLimitsRestitutionIsTheBounceOffIt)
{
    for (float restitution : {0.0f, 1.0f})
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        NxActor* box = nullptr;
        NxRevoluteJoint* joint = Door(scene, box, NX_RJF_LIMIT_ENABLED);
        ASSERT_NE(joint, nullptr);
        NxJointLimitPairDesc limits;
        limits.low.value = -0.5f;
        limits.high.value = 0.5f;
        // Only the upper limit gets the restitution, as the positive spin meets that one.
        limits.high.restitution = restitution;
        joint->setLimits(limits);
        box->setAngularVelocity(NxVec3(0, 2, 0));
        // At 2 radians a second, 0.5 radians take 0.25 seconds. The ten steps left carry a full
        // bounce back by about 0.33 radians, well short of the lower limit, so the speed is read
        // before a second contact.
        for (int i = 0; i < 25; ++i)  // the limit is met after about 15 steps
            Step(scene);
        // A full bounce returns close to -2, while without restitution the box may drift back only
        // slowly.
        if (restitution == 0.0f)
            EXPECT_GT(joint->getVelocity(), -0.5f);
        else
            EXPECT_LT(joint->getVelocity(), -1.5f) << "bounce";
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitJointTest, HingeSpringPullsTowardsItsTarget)
{
    NxScene* scene = MakeScene(NxVec3(0, 0, 0));
    NxActor* box = nullptr;
    NxRevoluteJoint* joint = Door(scene, box, NX_RJF_SPRING_ENABLED);
    ASSERT_NE(joint, nullptr);
    NxSpringDesc spring;
    spring.spring = 5.0f;
    // The damper takes the swing out of the spring, and the ten simulated seconds below give it
    // time to settle.
    spring.damper = 2.0f;
    spring.targetValue = 0.5f;
    joint->setSpring(spring);
    for (int i = 0; i < 600; ++i)
        Step(scene);
    EXPECT_NEAR(joint->getAngle(), 0.5f, 0.02f);
}

TEST_F(KitJointTest, LockedD6HoldsTwoBodiesTogetherUnderGravity)
{
    NxScene* scene = MakeScene();
    NxActor* anchor = MakeBox(scene, NxVec3(0, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), false);
    NxActor* box = MakeBox(scene, NxVec3(1.5f, 5, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxD6JointDesc desc;
    // The moving box is the first actor, so the second anchor is given in the static box's frame.
    desc.actor[0] = box;
    desc.actor[1] = anchor;
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.localAnchor[1] = NxVec3(1.5f, 0, 0);  // the box's origin in the anchor's frame
    ASSERT_NE(scene->createJoint(desc), nullptr);
    for (int i = 0; i < 120; ++i)
        Step(scene);
    EXPECT_NEAR(box->getGlobalPosition().x, 1.5f, 0.02f);
    EXPECT_NEAR(box->getGlobalPosition().y, 5.0f, 0.02f);
}

TEST_F(KitJointTest, AJointBreaksOnceWhenItsForceIsExceeded)
{
    struct Case { float pull; bool breaks; };
    // The joint holds up to 10, so one pull is twice the limit and the other half of it.
    for (Case c : {Case{20.0f, true}, Case{5.0f, false}})
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        BreakLog log;
        // The log lives in the loop body and outlasts the scene, which is released at the end of
        // each pass.
        scene->setUserNotify(&log);
        NxActor* box = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
        NxD6Joint* joint = Fixed(scene, box, nullptr, 10.0f);
        ASSERT_NE(joint, nullptr);
        for (int i = 0; i < 30; ++i)
        {
            box->addForce(NxVec3(c.pull, 0, 0));
            Step(scene);
        }
        if (c.breaks)
        {
            // The pull goes on after the break, yet only one report may arrive.
            ASSERT_EQ(log.impulses.size(), 1u);
            EXPECT_EQ(log.last, joint);
            // The impulse of the step it broke in: more than 10 N over a sixtieth of a second.
            EXPECT_GT(log.impulses[0], 10.0f / 60.0f);
            // A pull of 20 over one step is an impulse of about 0.33, between the bounds of 0.17
            // and 0.42.
            EXPECT_LT(log.impulses[0], 25.0f / 60.0f);
            EXPECT_EQ(scene->getNbJoints(), 0u);
            EXPECT_GT(box->getGlobalPosition().x, 0.1f);
        }
        else
        {
            EXPECT_TRUE(log.impulses.empty());
            EXPECT_EQ(joint->getState(), NX_JS_SIMULATING);
            EXPECT_NEAR(box->getGlobalPosition().x, 0.0f, 0.01f);
        }
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitJointTest, ABrokenJointTheNotifyKeepsStaysBrokenUntilReleased)
{
    NxScene* scene = MakeScene(NxVec3(0, 0, 0));
    BreakLog log;
    log.release = false;
    scene->setUserNotify(&log);
    NxActor* box = MakeBox(scene, NxVec3(0, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), true);
    NxD6Joint* joint = Fixed(scene, box, nullptr, 1.0f);
    ASSERT_NE(joint, nullptr);
    for (int i = 0; i < 10; ++i)
    {
        box->addForce(NxVec3(0, 10, 0));
        Step(scene);
    }
    // The force of 10 exceeds the limit of 1 in every step, but a joint that is already broken is
    // not reported again.
    EXPECT_EQ(log.impulses.size(), 1u);
    EXPECT_EQ(joint->getState(), NX_JS_BROKEN);
    joint->setBreakable(kNxMaxReal, kNxMaxReal);  // no constraint comes back
    Step(scene);
    EXPECT_EQ(joint->getState(), NX_JS_BROKEN);
    EXPECT_EQ(scene->getNbJoints(), 1u);
}

TEST_F(KitJointTest, D6DrivesMoveTheFirstActorToTheirTargets)
{
    enum Kind { kPosition, kVelocity, kTwist };
    for (Kind kind : {kPosition, kVelocity, kTwist})
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        NxActor* box = nullptr;
        NxD6JointDesc desc = BoxOnD6(scene, box);
        desc.yMotion = desc.zMotion = desc.swing1Motion = desc.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
        desc.xMotion = kind == kTwist ? NX_D6JOINT_MOTION_LOCKED : NX_D6JOINT_MOTION_FREE;
        desc.twistMotion = kind == kTwist ? NX_D6JOINT_MOTION_FREE : NX_D6JOINT_MOTION_LOCKED;
        // A reference into the descriptor, so the settings below must be made before createJoint
        // reads it.
        NxJointDriveDesc& drive = kind == kTwist ? desc.twistDrive : desc.xDrive;
        drive.driveType = kind == kVelocity ? NX_D6JOINT_DRIVE_VELOCITY : NX_D6JOINT_DRIVE_POSITION;
        drive.spring = 50.0f;
        drive.damping = 10.0f;
        drive.forceLimit = 100.0f;
        // All three targets are set for every kind; the free axis and the drive chosen above
        // decide which one matters.
        desc.drivePosition = NxVec3(1, 0, 0);
        desc.driveLinearVelocity = NxVec3(2, 0, 0);
        desc.driveOrientation = NxQuat(std::sin(0.25f), 0, 0, std::cos(0.25f));  // 0.5 radians about x
        ASSERT_NE(scene->createJoint(desc), nullptr) << kind;
        for (int i = 0; i < 180; ++i)
            Step(scene);
        if (kind == kPosition)
            EXPECT_NEAR(box->getGlobalPosition().x, 1.0f, 0.02f);
        else if (kind == kVelocity)
            EXPECT_NEAR(box->getLinearVelocity().x, 2.0f, 0.05f);
        else
        {
            // For a turn about x alone, q.x is the sine and q.w the cosine of half the angle, so
            // twice atan2 gives back 0.5.
            const NxQuat q = box->getGlobalPose().q;
            EXPECT_NEAR(2.0f * std::atan2(q.x, q.w), 0.5f, 0.02f);
        }
        sdk->releaseScene(*scene);
    }
}
TEST_F(KitJointTest, AFreeSpinningHingeMotorDrivesButNeverBrakes)
{
    // The door's motor aims at a quarter turn a second; the box starts at the given spin.
    const struct
    {
        NxU32 freeSpin;
        float start, expected;
        const char* what;
    } cases[] = {
        {1, 5.0f, 5.0f, "free spin keeps the speed above the target"},
        {0, 5.0f, 1.5707964f, "a braking motor brings it down to the target"},
        {1, 0.0f, 1.5707964f, "free spin still drives up to the target"},
        {1, -3.0f, 1.5707964f, "and from the other sense"},
    };
    for (const auto& c : cases)
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        NxActor* box = nullptr;
        NxRevoluteJoint* joint = Door(scene, box, NX_RJF_MOTOR_ENABLED);
        ASSERT_NE(joint, nullptr);
        NxMotorDesc motor;
        // Door's motor is read back first, so that only freeSpin changes while target speed and
        // force stay as they were.
        ASSERT_TRUE(joint->getMotor(motor));
        motor.freeSpin = c.freeSpin;
        joint->setMotor(motor);
        box->setAngularVelocity(NxVec3(0, c.start, 0));
        for (int i = 0; i < 60; ++i)
            Step(scene);
        // The tolerance is five percent of the expected speed: 0.25 at 5 and about 0.08 at the
        // motor's target.
        EXPECT_NEAR(joint->getVelocity(), c.expected, 0.05f * std::fabs(c.expected)) << c.what;
        sdk->releaseScene(*scene);
    }
}

TEST_F(KitJointTest, TheSlerpDriveTurnsTheFirstActorToItsTargetAndHoldsIt)
{
    // 1.2 radians about (1, 1, 1): every angular axis turns. The twist and swing drives would
    // spin the box; with the slerp flag only the slerp drive acts.
    const NxVec3 axis = NxVec3(1, 1, 1) * (1.0f / std::sqrt(3.0f));
    // A quaternion holds half the angle, so 0.6 stands for the 1.2 radians.
    const NxReal half = 0.6f;
    const NxQuat target(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
    // The angle between two orientations. The absolute value is needed because q and -q are the
    // same rotation, and the clamp keeps rounding above 1 from turning acos into NaN.
    const auto angleTo = [&](const NxQuat& q) {
        const NxReal dot = std::fabs(q.x * target.x + q.y * target.y + q.z * target.z + q.w * target.w);
        return 2.0f * std::acos(std::min(dot, 1.0f));
    };
    const struct
    {
        NxReal forceLimit;
        bool reaches;
    } cases[] = {{1000.0f, true}, {0.001f, false}};
    for (const auto& c : cases)
    {
        NxScene* scene = MakeScene(NxVec3(0, 0, 0));
        NxActor* box = nullptr;
        NxD6JointDesc desc = BoxOnD6(scene, box);
        desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
        desc.flags = NX_D6JOINT_SLERP_DRIVE;
        desc.slerpDrive.driveType = NX_D6JOINT_DRIVE_POSITION;
        desc.slerpDrive.spring = 50.0f;
        desc.slerpDrive.damping = 5.0f;
        desc.slerpDrive.forceLimit = c.forceLimit;
        // The copy must come before the next line, which switches only the copies to velocity
        // drives; the other way round, their type would be overwritten.
        desc.twistDrive = desc.swingDrive = desc.slerpDrive;
        desc.twistDrive.driveType = desc.swingDrive.driveType = NX_D6JOINT_DRIVE_VELOCITY;
        desc.driveAngularVelocity = NxVec3(2, 1, 0);
        desc.driveOrientation = target;
        ASSERT_NE(scene->createJoint(desc), nullptr);
        for (int i = 0; i < 180; ++i)
            Step(scene);
        const float degrees = 180.0f / kPi;
        if (!c.reaches)
        {
            // The box starts 1.2 radians, about 68.8 degrees, from the target, so more than 60
            // left means that the weak drive has hardly moved it.
            EXPECT_GT(angleTo(box->getGlobalPose().q) * degrees, 60.0f) << "the force limit holds the drive back";
            sdk->releaseScene(*scene);
            continue;
        }
        EXPECT_LT(angleTo(box->getGlobalPose().q) * degrees, 2.0f) << "at the target after three seconds";
        EXPECT_NEAR(box->getGlobalPosition().magnitude(), 0.0f, 0.01f);
        // Knocked away, it comes back and stays.
        box->setAngularVelocity(NxVec3(0, 3, 0));
        for (int i = 0; i < 180; ++i)
            Step(scene);
        EXPECT_LT(angleTo(box->getGlobalPose().q) * degrees, 2.0f) << "held";
        // The low spin shows that the box has come to rest at the target and is not just passing
        // through it.
        EXPECT_LT(box->getAngularVelocity().magnitude(), 0.05f);
        sdk->releaseScene(*scene);
    }
}
}  // namespace KitJointTests
