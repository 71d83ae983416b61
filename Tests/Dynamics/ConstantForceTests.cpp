// Constant force: the four vectors every fixed step, world force first, through the
// fixed-update list; nothing for kinematic bodies or once disabled.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Tests/Dynamics/BodyTestSupport.h"

namespace
{
std::vector<std::string> ForceCalls()
{
    std::vector<std::string> out;
    for (const KitString& line : *NxGetRecordedCalls())
        if (std::string(line.c_str()).find("NxActor::add") == 0)
            out.push_back(line.c_str());
    return out;
}

TEST_F(RecordedBodyTest, ConstantForcePushesWithAllFourVectorsEveryStep)
{
    Vorna::GameObject& go = Make("Rocket");
    // Turned a quarter about z: local x points along world y.
    TransformOf(go).SetRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
    Rigidbody& body = Add<Rigidbody>(go);
    ConstantForce& force = Add<ConstantForce>(go, [](ConstantForce& f) {
        f.SetEnabled(true);
        f.SetForce(Vector3f(1, 0, 0));
        f.SetRelativeForce(Vector3f(2, 0, 0));
        f.SetTorque(Vector3f(0, 0, 3));
    });
    NxClearRecordedCalls();
    GetFixedBehaviourManager().Update();
    const std::vector<std::string> calls = ForceCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "NxActor::addForce(, 1, 0, 0, 0)");
    EXPECT_EQ(calls[1].substr(0, 17), "NxActor::addForce");
    EXPECT_EQ(calls[2], "NxActor::addTorque(, 0, 0, 3, 0)");
    // The zero relative torque is passed too.
    EXPECT_EQ(calls[3], "NxActor::addTorque(, 0, 0, 0, 0)");
    ExpectNear(FromNx(body.GetActor()->getGlobalOrientationQuat().rotate(NxVec3(2, 0, 0))), Vector3f(0, 2, 0), 1e-5f);

    // Kinematic: nothing reaches the kit; disabled: nothing runs.
    body.SetIsKinematic(true);
    NxClearRecordedCalls();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(ForceCalls().empty());
    body.SetIsKinematic(false);
    force.SetEnabled(false);
    NxClearRecordedCalls();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(ForceCalls().empty());
}

TEST_F(BulletBodyTest, ConstantForceAcceleratesTheBody)
{
    manager->SetGravity(Vector3f());
    Vorna::GameObject& go = Make("Sled");
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) {
        b.SetMass(2.0f);
        b.SetDrag(0.0f);
    });
    Add<BoxCollider>(go);
    Add<ConstantForce>(go, [](ConstantForce& f) {
        f.SetEnabled(true);
        f.SetForce(Vector3f(4, 0, 0));
    });
    for (int i = 0; i < 10; ++i)
    {
        GetFixedBehaviourManager().Update();
        FixedStep(0.02f);
    }
    // a = 4 / 2 = 2 m/s^2 for 0.2 s.
    EXPECT_NEAR(body.GetVelocity().x, 0.4f, 1e-4f);
}
}
