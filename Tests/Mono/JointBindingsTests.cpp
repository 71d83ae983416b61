// VornaEngine.Joint, HingeJoint, CharacterJoint and ConfigurableJoint internal calls reached from
// C# over joints made in code on the recording kit: the motor's third word, limits, springs and
// drives into the kit, the members of the base on every joint class (reaching each subclass's
// own frame operations), the class test of self and the connected body by instance ID.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"

namespace
{
class JointBindingsTest : public PhysicsBindingCallTest
{
protected:
    JointBindingsTest() : PhysicsBindingCallTest("JointCalls") {}

    // A body with a box and a joint of type T.
    template<class T>
    T& Jointed(const char* name, const Vector3f& position = Vector3f())
    {
        Vorna::GameObject& go = At(name, position);
        Add<Rigidbody>(go);
        Add<BoxCollider>(go);
        return Add<T>(go);
    }
    std::string Call2(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
};

TEST_F(JointBindingsTest, MotorFreeSpinCrossesAsTheLowHalfOfTheThirdWord)
{
    HingeJoint& hinge = Jointed<HingeJoint>("Door");
    struct Case { int word; int stored; const char* answer; };
    const Case cases[] = {
        { 1, 1, "90 5 1 True" },
        { 0, 0, "90 5 0 False" },
        { 0x10001, 1, "90 5 1 True" },           // the high half is not read
        { 0x8000, -32768, "90 5 -32768 True" },  // the low half is sign-extended
    };
    for (const Case& c : cases)
    {
        int word = c.word;
        void* arguments[] = { Wrap(&hinge), &word };
        EXPECT_EQ(Call("Motor", arguments), c.answer) << c.word;
        EXPECT_EQ(hinge.GetMotor().freeSpin, c.stored) << c.word;
    }
    // The motor reached the kit in radians per second.
    NxRevoluteJointDesc desc;
    hinge.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
    EXPECT_FLOAT_EQ(desc.motor.velTarget, 1.5707964f);
    EXPECT_EQ(desc.motor.maxForce, 5.0f);
}

TEST_F(JointBindingsTest, HingeMembersStoreAndReachTheKit)
{
    HingeJoint& hinge = Jointed<HingeJoint>("Door");
    EXPECT_EQ(Call1("Hinge", Wrap(&hinge)), "30 -30 0.5 45 True True False angle 0 0");
    NxRevoluteJointDesc desc;
    hinge.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
    EXPECT_EQ(desc.flags, NxU32(NX_RJF_LIMIT_ENABLED | NX_RJF_SPRING_ENABLED));
    EXPECT_EQ(desc.limit.low.value, JointDeg2Rad(-30.0f));
    EXPECT_EQ(desc.limit.low.hardness, 0.5f);
    EXPECT_EQ(desc.spring.targetValue, JointDeg2Rad(45.0f));

    // Without a kit joint (inactive game object) angle and velocity are 0.
    hinge.GetGameObject().Deactivate();
    ASSERT_EQ(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(Call1("Hinge", Wrap(&hinge)), "30 -30 0.5 45 True True False angle 0 0");
}

TEST_F(JointBindingsTest, BaseMembersWorkOnEveryJointClassAndSelfIsClassChecked)
{
    FixedJoint& weld = Jointed<FixedJoint>("Weld");
    HingeJoint& hinge = Jointed<HingeJoint>("Door", Vector3f(3, 0, 0));
    Rigidbody& frame = *hinge.GetGameObject().QueryComponent<Rigidbody>();
    EXPECT_EQ(Call2("Common", Wrap(&weld), Wrap(&frame)), "0 2 0 / 0 0 1 / 10 True Door");
    EXPECT_EQ(weld.GetConnectedRigidbody(), &frame);
    NxReal force = 0, torque = 0;
    weld.GetKitJoint()->getBreakable(force, torque);
    EXPECT_EQ(force, 10.0f);
    EXPECT_EQ(torque, kNxMaxReal);

    // A HingeJoint wrapper naming the fixed joint finds no hinge.
    EXPECT_EQ(Call1("Hinge", WrapperOfID("HingeJoint", weld.GetInstanceID())), "NullReferenceException:");

    // The connected body is stored by instance ID: null gives 0, another class is kept but no body.
    EXPECT_EQ(Call2("Common", Wrap(&hinge), nullptr), "0 2 0 / 0 0 1 / 10 True null");
    EXPECT_EQ(hinge.GetConnectedBody().GetInstanceID(), 0);
    BoxCollider& box = *hinge.GetGameObject().QueryComponent<BoxCollider>();
    EXPECT_EQ(Call2("Common", Wrap(&weld), WrapperOfID("Rigidbody", box.GetInstanceID())),
              "0 2 0 / 0 0 1 / 10 True null");
    EXPECT_EQ(weld.GetConnectedBody().GetInstanceID(), box.GetInstanceID());

    // A destroyed connected body reads back as null.
    weld.SetConnectedBody(PPtr<Rigidbody>(&frame));
    EXPECT_EQ(Call1("ConnectedBody", Wrap(&weld)), "Door");
    DestroyObjectImmediate(&hinge.GetGameObject());
    EXPECT_EQ(Call1("ConnectedBody", Wrap(&weld)), "null");
}
TEST_F(JointBindingsTest, CharacterMembersAndTheTargetRotationRule)
{
    CharacterJoint& arm = Jointed<CharacterJoint>("Arm");
    arm.GetGameObject().Deactivate();
    // Without a kit joint the target rotation is ignored; the rest is stored.
    EXPECT_EQ(Call1("Character", Wrap(&arm)), "50 0.5 70 50 7 / 0 0 0 1 / 0 0 1");
    arm.GetGameObject().Activate();
    ASSERT_NE(arm.GetKitJoint(), nullptr);
    EXPECT_EQ(Call1("Character", Wrap(&arm)), "50 0.5 70 50 7 / 0 0 0.6 0.8 / 0 0 1");
    NxD6JointDesc desc;
    arm.GetKitJoint()->isD6Joint()->saveToDesc(desc);
    EXPECT_EQ(desc.twistLimit.low.value, JointDeg2Rad(50.0f));
    EXPECT_EQ(desc.twistLimit.high.value, JointDeg2Rad(70.0f));
    EXPECT_EQ(desc.slerpDrive.forceLimit, 7.0f);
    // CharacterJoint members find no character joint in a configurable one.
    ConfigurableJoint& other = Jointed<ConfigurableJoint>("Other", Vector3f(3, 0, 0));
    EXPECT_EQ(Call1("Character", WrapperOfID("CharacterJoint", other.GetInstanceID())), "NullReferenceException:");
}

TEST_F(JointBindingsTest, ConfigurableMembersReachTheLiveKitJoint)
{
    ConfigurableJoint& joint = Jointed<ConfigurableJoint>("Slider");
    joint.GetGameObject().QueryComponent<Transform>()->SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    NxJoint* kit = joint.GetKitJoint();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(Call1("Configurable", Wrap(&joint)), "Locked Free Limited Slerp Position 10 1 2 3 True False");
    // Configured in world space, the axis set through Joint reaches the kit unrotated.
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    NxD6JointDesc desc;
    joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
    EXPECT_NEAR(desc.localAxis[1].z, 1.0f, 1e-6f);
    EXPECT_EQ(desc.xMotion, NxU32(NX_D6JOINT_MOTION_LOCKED));
    EXPECT_EQ(desc.twistMotion, NxU32(NX_D6JOINT_MOTION_LIMITED));
    EXPECT_EQ(desc.flags, NxU32(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(desc.slerpDrive.driveType, 1u);
    EXPECT_EQ(desc.projectionAngle, JointDeg2Rad(10.0f));
    EXPECT_EQ(desc.drivePosition.y, 2.0f);
}
}  // namespace
