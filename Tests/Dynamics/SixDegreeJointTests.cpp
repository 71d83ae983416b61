// The character and configurable joints as the kit's six-degree-of-freedom joint (recording
// back end): limits in radians and ordered, live changes without a new kit joint, the drives
// and targets, projection, swapped bodies and world-space axes, and old drive data.
#include <cmath>
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"
#include "Tests/Dynamics/OldLayoutRead.h"

namespace
{
class RecordedSixDegreeTest : public RecordedBodyTest
{
protected:
    // Reads the settings back from the live kit joint, so a check sees what really reached the kit
    // and not what the component stores. The joint must have a kit joint.
    static NxD6JointDesc DescOf(const Joint& joint)
    {
        NxD6JointDesc desc;
        joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
        return desc;
    }
    // Bounciness, spring and damper can be given their own numbers, to show that they travel
    // together with the limit they belong to.
    static SoftJointLimit Limit(float value, float bounciness = 0, float spring = 0, float damper = 0)
    {
        SoftJointLimit limit;
        limit.limit = value;
        limit.bounciness = bounciness;
        limit.spring = spring;
        limit.damper = damper;
        return limit;
    }
};

// The limits start from the defaults, reach the kit in radians and are put in order on the way
// there. The stored values keep the order in which they were set.
TEST_F(RecordedSixDegreeTest, CharacterJointResetLimitsAndTheirOrder)
{
    Vorna::GameObject& go = Make("Arm");
    CharacterJoint& arm = AddJoint<CharacterJoint>(go);
    EXPECT_EQ(arm.GetLowTwistLimit().limit, -20.0f);
    EXPECT_EQ(arm.GetHighTwistLimit().limit, 70.0f);
    EXPECT_EQ(arm.GetSwing1Limit().limit, 40.0f);
    EXPECT_EQ(arm.GetSwing2Limit().limit, 0.0f);
    EXPECT_EQ(arm.GetRotationDrive().positionSpring, 50.0f);
    EXPECT_EQ(arm.GetRotationDrive().positionDamper, 5.0f);
    EXPECT_EQ(arm.GetRotationDrive().maximumForce, 20.0f);
    ASSERT_NE(arm.GetKitJoint(), nullptr);
    NxD6JointDesc desc = DescOf(arm);
    for (NxU32 motion : {desc.xMotion, desc.yMotion, desc.zMotion})
        EXPECT_EQ(motion, NxU32(NX_D6JOINT_MOTION_LOCKED));
    // All three rotations are limited, even the second swing, whose default limit is 0: it is a
    // limit of zero, not a lock.
    for (NxU32 motion : {desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, NxU32(NX_D6JOINT_MOTION_LIMITED));
    EXPECT_EQ(desc.flags, NxU32(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(desc.twistLimit.low.value, JointDeg2Rad(-20.0f));
    EXPECT_EQ(desc.swing1Limit.value, JointDeg2Rad(40.0f));
    EXPECT_EQ(desc.slerpDrive.driveType, 0u);
    EXPECT_EQ(desc.slerpDrive.spring, 50.0f);
    // The one rotation drive is copied to the twist drive as well as to the slerp drive.
    EXPECT_EQ(desc.twistDrive.forceLimit, 20.0f);

    // Low 50 over high -30 arrive exchanged whole, on the same kit joint.
    NxJoint* kit = arm.GetKitJoint();
    arm.SetLowTwistLimit(Limit(50, 0.5f, 2, 3));
    // After the first setter the pair is 50 and 70, still in order. Only this second one leaves
    // low 50 above high -30 and so calls for the exchange.
    arm.SetHighTwistLimit(Limit(-30, 0.25f, 4, 5));
    EXPECT_EQ(arm.GetKitJoint(), kit);
    desc = DescOf(arm);
    EXPECT_EQ(desc.twistLimit.low.value, JointDeg2Rad(-30.0f));
    // The bounciness, spring and damper move with their angle: 0.25, 4 and 5 were set with -30,
    // which now serves as the low limit.
    EXPECT_EQ(desc.twistLimit.low.restitution, 0.25f);
    EXPECT_EQ(desc.twistLimit.low.spring, 4.0f);
    EXPECT_EQ(desc.twistLimit.low.damping, 5.0f);
    EXPECT_EQ(desc.twistLimit.high.value, JointDeg2Rad(50.0f));
    EXPECT_EQ(desc.twistLimit.high.restitution, 0.5f);

    // Stored values out of range are clamped by the consistency check.
    arm.SetSwing1Limit(Limit(200));
    // The setters accept values out of range; they are only brought back by the check below. Twist
    // stops at -180, and a swing can't be negative, so -5 becomes 0.
    arm.SetLowTwistLimit(Limit(-250));
    arm.SetSwing2Limit(Limit(-5));
    arm.CheckConsistency();
    EXPECT_EQ(arm.GetSwing1Limit().limit, 180.0f);
    EXPECT_EQ(arm.GetLowTwistLimit().limit, -180.0f);
    EXPECT_EQ(arm.GetSwing2Limit().limit, 0.0f);
}

// The target rotation lives in the kit joint's frame, so it can't be set before that joint exists,
// and creation starts it at the body's own rotation.
TEST_F(RecordedSixDegreeTest, CharacterJointTargetRotationNeedsTheKitJoint)
{
    // Made inactive, so that the joint component exists for a while without a kit joint.
    Vorna::GameObject& go = Make("Arm", Vector3f(), nullptr, false);
    CharacterJoint& arm = AddJoint<CharacterJoint>(go);
    arm.SetTargetRotation(Quaternionf(1, 0, 0, 0));
    EXPECT_EQ(arm.GetTargetRotation().w, 1.0f) << "ignored without a kit joint";
    go.Activate();
    ASSERT_NE(arm.GetKitJoint(), nullptr);
    // The joint frame is the body's own (axis x, swing y): the drive orientation is the
    // target's conjugate, identity for the body's rotation at creation.
    NxD6JointDesc desc = DescOf(arm);
    EXPECT_NEAR(desc.driveOrientation.w, 1.0f, 1e-6f);
    arm.SetTargetRotation(Quaternionf(0, 0, 1.2f, 1.6f));
    // The target is normalised first: (0, 0, 1.2, 1.6) has length 2 and becomes (0, 0, 0.6, 0.8).
    EXPECT_NEAR(arm.GetTargetRotation().z, 0.6f, 1e-6f);
    desc = DescOf(arm);
    // The conjugate negates the vector part and keeps w, so z 0.6 arrives as -0.6 and w stays 0.8.
    EXPECT_NEAR(desc.driveOrientation.z, -0.6f, 1e-6f);
    EXPECT_NEAR(desc.driveOrientation.w, 0.8f, 1e-6f);
    arm.SetTargetAngularVelocity(Vector3f(1, 2, 3));
    ExpectNear(FromNx(DescOf(arm).driveAngularVelocity), Vector3f(1, 2, 3), 0.0f);

    // A swing axis change re-sends the axes of the same kit joint and keeps the anchors.
    NxJoint* kit = arm.GetKitJoint();
    // Taken before the axis changes, as the reference for both the normals and the anchors.
    desc = DescOf(arm);
    arm.SetSwingAxis(Vector3f(0, 0, 1));
    EXPECT_EQ(arm.GetKitJoint(), kit);
    const NxD6JointDesc after = DescOf(arm);
    ExpectNear(FromNx(desc.localNormal[0]), Vector3f(0, 1, 0), 1e-6f);
    ExpectNear(FromNx(after.localNormal[0]), Vector3f(0, 0, 1), 1e-6f);
    // The tolerance of zero shows that the second anchor was left alone, not computed afresh with
    // a rounding error.
    ExpectNear(FromNx(after.localAnchor[1]), FromNx(desc.localAnchor[1]), 0.0f);

    // On a turned body the target after creation is the body's world rotation.
    Vorna::GameObject& turned = Make("Turned", Vector3f(3, 0, 0));
    // A quarter turn about y: sine and cosine of 45 degrees, both 0.7071068.
    TransformOf(turned).SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    CharacterJoint& other = AddJoint<CharacterJoint>(turned);
    EXPECT_NEAR(other.GetTargetRotation().y, 0.7071068f, 1e-6f);
    EXPECT_NEAR(other.GetTargetRotation().w, 0.7071068f, 1e-6f);
}

// A new configurable joint leaves everything free. Each setter then rewrites the live kit joint,
// with the same exchange of reversed limits as the character joint.
TEST_F(RecordedSixDegreeTest, ConfigurableJointMapsItsMembersOntoTheKit)
{
    Vorna::GameObject& go = Make("Slider");
    ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(go);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    NxD6JointDesc desc = DescOf(joint);
    for (NxU32 motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, NxU32(NX_D6JOINT_MOTION_FREE));
    EXPECT_EQ(desc.projectionAngle, JointDeg2Rad(5.0f));
    // The number worked out apart from the conversion function, 5 * pi / 180 = 0.0873, catches an
    // error that would spoil both sides of the line above.
    EXPECT_NEAR(desc.projectionAngle, 0.0873f, 0.00005f);
    EXPECT_EQ(desc.projectionDistance, 0.1f);
    // With no force limit set, the kit gets its largest real number, which means unlimited.
    EXPECT_EQ(desc.xDrive.forceLimit, kNxMaxReal);
    EXPECT_EQ(desc.flags, 0u);

    // Live changes reload the same kit joint.
    NxJoint* kit = joint.GetKitJoint();
    joint.SetXMotion(0);
    joint.SetLowAngularXLimit(Limit(40, 0.5f));
    // Low 40 is now above high -40, so the two arrive exchanged, and the bounciness of 0.5 set
    // with 40 goes to the high side.
    joint.SetHighAngularXLimit(Limit(-40));
    // Mode 1 raises the slerp flag in the kit, and mode 0, set further down, takes it away again.
    joint.SetRotationDriveMode(1);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 10;
    drive.positionDamper = 1;
    drive.maximumForce = 7;
    joint.SetSlerpDrive(drive);
    joint.SetTargetPosition(Vector3f(1, 2, 3));
    joint.SetTargetRotation(Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(joint.GetKitJoint(), kit);
    // The count shows that no second kit joint was left in the scene by all these changes.
    EXPECT_EQ(GetDynamicsScene()->getNbJoints(), 1u);
    desc = DescOf(joint);
    EXPECT_EQ(desc.xMotion, NxU32(NX_D6JOINT_MOTION_LOCKED));
    EXPECT_EQ(desc.twistLimit.low.value, JointDeg2Rad(-40.0f));
    EXPECT_EQ(desc.twistLimit.high.value, JointDeg2Rad(40.0f));
    EXPECT_EQ(desc.twistLimit.high.restitution, 0.5f);
    EXPECT_EQ(desc.flags, NxU32(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(desc.slerpDrive.driveType, 3u);
    EXPECT_EQ(desc.slerpDrive.forceLimit, 7.0f);
    ExpectNear(FromNx(desc.drivePosition), Vector3f(1, 2, 3), 0.0f);
    // Here the target rotation goes to the kit unchanged, z 0.6, while the character joint sends
    // the conjugate.
    EXPECT_EQ(desc.driveOrientation.z, 0.6f);
    joint.SetRotationDriveMode(0);
    EXPECT_EQ(DescOf(joint).flags, 0u);

    // On a broken joint a drive change does nothing.
    GetDynamicsScene()->QueueJointBreak(*joint.GetKitJoint(), 1.0f);
    drive.positionSpring = 99;
    joint.SetXDrive(drive);
    // The broken joint can still be read, and the spring of 99 must not have reached it.
    EXPECT_NE(DescOf(joint).xDrive.spring, 99.0f);
}

// The kit's index 0 is normally the connected body's counterpart, the joint's own body, and index
// 1 the connected one. Swapping exchanges actors and frames together, so each anchor stays with
// its body.
TEST_F(RecordedSixDegreeTest, ConfigurableJointSwapsBodiesAndTakesWorldAxes)
{
    Vorna::GameObject& other = Make("Frame", Vector3f(2, 0, 0));
    Rigidbody& frame = Add<Rigidbody>(other);
    Add<BoxCollider>(other);
    Vorna::GameObject& go = Make("Slider");
    ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(go, [&](ConfigurableJoint& j) {
        j.SetAnchor(Vector3f(0, 1, 0));
        j.SetConnectedBody(PPtr<Rigidbody>(&frame));
    });
    Rigidbody& own = *go.QueryComponent<Rigidbody>();
    NxD6JointDesc desc = DescOf(joint);
    EXPECT_EQ(desc.actor[0], own.GetActor());
    EXPECT_EQ(desc.actor[1], frame.GetActor());
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(0, 1, 0), 1e-6f);
    // The same world point (0, 1, 0) seen from the connected body at x 2 is (-2, 1, 0).
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(-2, 1, 0), 1e-6f);

    // The change takes effect at once on an active joint, so the kit joint is looked up again and
    // no older pointer is used.
    joint.SetSwapBodies(true);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    desc = DescOf(joint);
    EXPECT_EQ(desc.actor[0], frame.GetActor());
    EXPECT_EQ(desc.actor[1], own.GetActor());
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(-2, 1, 0), 1e-6f);
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(0, 1, 0), 1e-6f);
    // The frame setters keep each frame with its body; a second creation does not exchange again.
    joint.SetAnchor(Vector3f(0, 0, 0));
    desc = DescOf(joint);
    // The world anchor is now the origin, which is (-2, 0, 0) for the connected body, still found
    // at index 0.
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(-2, 0, 0), 1e-6f);
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(0, 0, 0), 1e-6f);
    // Were the exchange applied to frames that are already exchanged, this call would put them
    // back in the unswapped order.
    joint.Create();
    desc = DescOf(joint);
    ExpectNear(FromNx(desc.localAnchor[0]), Vector3f(-2, 0, 0), 1e-6f);
    EXPECT_EQ(desc.actor[0], frame.GetActor());

    // World-space axes ignore the game object's rotation; the anchor still follows it.
    joint.SetSwapBodies(false);
    // A quarter turn about z, which takes +x to +y and +y to -x.
    TransformOf(go).SetRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f));
    joint.SetAnchor(Vector3f(0, 1, 0));
    joint.SetConfiguredInWorldSpace(true);
    desc = DescOf(joint);
    // The connected body isn't turned, so its local axis equals the world axis and shows directly
    // whether the object's rotation was applied.
    ExpectNear(FromNx(desc.localAxis[1]), Vector3f(1, 0, 0), 1e-5f);
    // The anchor (0, 1, 0) turns to (-1, 0, 0) in the world. Seen from the connected body at x 2
    // that is (-3, 0, 0).
    ExpectNear(FromNx(desc.localAnchor[1]), Vector3f(-3, 0, 0), 1e-5f);
    joint.SetConfiguredInWorldSpace(false);
    // With local axes again, the object's quarter turn takes the x axis to y.
    ExpectNear(FromNx(DescOf(joint).localAxis[1]), Vector3f(0, 1, 0), 1e-5f);

    // An inactive joint makes its kit joint only when it is activated.
    go.Deactivate();
    // The setting is stored although there is no kit joint to change, and it has to hold when
    // activation makes one.
    joint.SetSwapBodies(true);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    go.Activate();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    EXPECT_EQ(DescOf(joint).actor[1], own.GetActor());
}

// A drive stored before the force limit existed.
struct OldJointDrive
{
    // The present type name over the old fields makes the data read as an earlier drive.
    static const char* GetTypeString() { return "JointDrive"; }
    int mode = 1;
    float positionSpring = 2, positionDamper = 3, maximumForce = 4;
    template<class T> void Transfer(T& t)
    {
        t.Transfer(mode, "mode");
        t.Transfer(positionSpring, "positionSpring");
        t.Transfer(positionDamper, "positionDamper");
        t.Transfer(maximumForce, "maximumForce");
    }
};

// In old data, mode 1 ignored the stored maximum force, so loading replaces it with the kit's
// largest real number. Other modes keep their stored value.
TEST(JointDriveData, VersionOneModeOneHasNoForceLimit)
{
    for (int mode : {1, 2})
    {
        OldJointDrive old;
        old.mode = mode;
        JointDrive drive;
        SafeReadFromOldLayout(old, drive);
        EXPECT_EQ(drive.mode, mode);
        EXPECT_EQ(drive.positionSpring, 2.0f);
        // Mode 1 drops the stored 4, and mode 2 keeps it.
        EXPECT_EQ(drive.maximumForce, mode == 1 ? kNxMaxReal : 4.0f) << mode;
    }
}
}
