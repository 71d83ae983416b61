// VornaEngine.SpringJoint, Collider and its subclasses' internal calls reached from C# over
// components made in code on the recording kit: the class test of self, the collider's own
// material, its single ray naming the calling wrapper, object arguments by instance ID and
// the wheel's settings and ground hit.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"

namespace
{
class ColliderBindingsTest : public PhysicsBindingCallTest
{
protected:
    ColliderBindingsTest() : PhysicsBindingCallTest("ColliderCalls") {}
    std::string Call2(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
};

TEST_F(ColliderBindingsTest, SubclassMembersTakeOnlyTheirClassAndColliderMembersAnyCollider)
{
    Vorna::GameObject& go = At("Crate", Vector3f(0, 0, 0));
    BoxCollider& box = Add<BoxCollider>(go);
    Vorna::GameObject& ball = At("Ball", Vector3f(5, 0, 0));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    EXPECT_EQ(Call2("Box", Wrap(&box), Wrap(&box)), "True True null / 2 3 4 / 0 1 0 / 0 1 0");
    EXPECT_EQ(box.GetSize(), Vector3f(2, 3, 4));
    EXPECT_TRUE(box.GetIsTrigger());
    // Collider members on a sphere work; the box members on a sphere raise.
    EXPECT_EQ(Call2("Box", Wrap(&sphere), WrapperOfID("BoxCollider", sphere.GetInstanceID())), "NullReferenceException:");
    EXPECT_TRUE(sphere.GetIsTrigger());
    struct Case { const char* call; const char* wrapperClass; Object* wrong; Object* right; const char* answer; };
    Vorna::GameObject& pill = At("Pill", Vector3f(-5, 0, 0));
    CapsuleCollider& capsule = Add<CapsuleCollider>(pill);
    Vorna::GameObject& probe = At("Probe", Vector3f(0, 5, 0));
    RaycastCollider& ray = Add<RaycastCollider>(probe);
    const Case cases[] = {
        {"Sphere", "SphereCollider", &box, &sphere, "2.5"},
        {"Capsule", "CapsuleCollider", &sphere, &capsule, "3 0.25 2 1 0 0"},
        {"RaycastLength", "RaycastCollider", &capsule, &ray, "2 0 1 0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Call1(c.call, WrapperOfID(c.wrapperClass, c.wrong->GetInstanceID())), "NullReferenceException:") << c.call;
        EXPECT_EQ(Call1(c.call, Wrap(c.right)), c.answer) << c.call;
    }
    EXPECT_EQ(sphere.GetRadius(), 2.5f);
    EXPECT_EQ(capsule.GetDirection(), 2);
    EXPECT_EQ(ray.GetLength(), 2.0f);
    EXPECT_EQ(ray.GetShapeIfExists()->isCapsule()->getHeight(), 2.0f);
}

TEST_F(ColliderBindingsTest, CharacterControllerMembersReachTheControllerAndRefuseOtherColliders)
{
    Vorna::GameObject& go = At("Walker", Vector3f(0, 10, 0));
    CharacterController& controller = Add<CharacterController>(go);
    Vorna::GameObject& crate = At("Crate", Vector3f(5, 0, 0));
    BoxCollider& box = Add<BoxCollider>(crate);
    EXPECT_EQ(Call1("Controller", WrapperOfID("CharacterController", box.GetInstanceID())), "NullReferenceException:");
    // The setters reach the kit controller (its radius, its height between the caps, the centre
    // re-creating it one up); the move in free space meets nothing.
    EXPECT_EQ(Call1("Controller", Wrap(&controller)), "0.5 3 30 0.4 0 1 0 False None None False 1 10 0");
    ASSERT_NE(controller.GetController(), nullptr);
    EXPECT_FLOAT_EQ(controller.GetController()->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetController()->getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(controller.GetController()->getStepOffset(), 0.4f);
    EXPECT_NEAR(controller.GetController()->getPosition().y, 11.0, 1e-5);
    EXPECT_FALSE(controller.GetController()->getCollision());
}

TEST_F(ColliderBindingsTest, SpringJointMembersStoreAndOrderTheKitBand)
{
    Vorna::GameObject& go = At("Weight", Vector3f(0, 2, 0));
    Add<Rigidbody>(go);
    SpringJoint& spring = Add<SpringJoint>(go);
    EXPECT_EQ(Call1("Spring", Wrap(&spring)), "30 4 2 1");
    ASSERT_NE(spring.GetKitJoint(), nullptr);
    NxDistanceJointDesc desc;
    spring.GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
    EXPECT_EQ(desc.minDistance, 1.0f);
    EXPECT_EQ(desc.maxDistance, 2.0f);
    EXPECT_EQ(desc.spring.spring, 30.0f);
    // A spring member on a box wrapper raises.
    BoxCollider& box = Add<BoxCollider>(go);
    EXPECT_EQ(Call1("Spring", WrapperOfID("SpringJoint", box.GetInstanceID())), "NullReferenceException:");
}

TEST_F(ColliderBindingsTest, ReadingTheMaterialMakesTheCollidersOwnCopyOnce)
{
    Vorna::GameObject& go = At("Crate", Vector3f(0, 0, 0));
    BoxCollider& plain = Add<BoxCollider>(go);
    EXPECT_EQ(Call1("Material", Wrap(&plain)), "Default (Instance) True True");
    PhysicMaterial* own = plain.GetMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetOwner(), plain.GetInstanceID());

    PhysicMaterial* shared = CreateObjectFromCode<PhysicMaterial>(kDefaultAwakeFromLoad);
    shared->SetName("M");
    Vorna::GameObject& other = At("Other", Vector3f(3, 0, 0));
    BoxCollider& box = Add<BoxCollider>(other);
    box.SetMaterial(shared);
    EXPECT_EQ(Call1("Material", Wrap(&box)), "M (Instance) True True");
    EXPECT_NE(box.GetMaterial(), shared);
    EXPECT_EQ(std::string(box.GetMaterial()->GetName()), "M (Instance)");
    EXPECT_EQ(std::string(shared->GetName()), "M");

    // The shared setter with null stores 0; the material reads back as null.
    EXPECT_EQ(Call1("ClearSharedMaterial", Wrap(&box)), "null");
    EXPECT_EQ(box.GetMaterialIndex(), 0);
    DestroySingleObject(shared);
}

TEST_F(ColliderBindingsTest, OwnRayHitNamesTheCallingWrapperAndAMissLeavesNull)
{
    Vorna::GameObject& go = At("Crate", Vector3f(0, 0, 0));
    BoxCollider& box = Add<BoxCollider>(go);
    ASSERT_NE(box.GetShapeIfExists(), nullptr);
    float x = 0.0f;
    void* hitArguments[] = { Wrap(&box), &x };
    EXPECT_EQ(Call("Raycast", hitArguments), "True True False 9.5 0 0.5 0");
    x = 3.0f;
    void* missArguments[] = { Wrap(&box), &x };
    EXPECT_EQ(Call("Raycast", missArguments), "False False True 0 0.5 0.5 0");
}

TEST_F(ColliderBindingsTest, ObjectArgumentsPassByIDAndAnotherClassCountsAsNone)
{
    Vorna::GameObject& go = At("Hull", Vector3f(0, 0, 0));
    MeshCollider& hull = Add<MeshCollider>(go);
    BoxCollider& box = Add<BoxCollider>(At("Crate", Vector3f(4, 0, 0)));
    // A box given as the mesh: stored by its ID, no mesh for the collider.
    EXPECT_EQ(Call2("MeshCollider", Wrap(&hull), Wrap(&box)), "True True null");
    EXPECT_EQ(hull.GetSharedMesh(), nullptr);
    EXPECT_TRUE(hull.GetConvex());
    // A box given as a material: stored by ID, read as no material (kit index 0).
    box.SetMaterial(PPtr<PhysicMaterial>(hull.GetInstanceID()));
    EXPECT_EQ(box.GetMaterial(), nullptr);
    EXPECT_EQ(box.GetMaterialIndex(), 0);
    EXPECT_EQ(Call1("ClearSharedMaterial", Wrap(&box)), "null");
}

TEST_F(ColliderBindingsTest, WheelMembersAndTheGroundHit)
{
    Vorna::GameObject& car = At("Car", Vector3f(0, 1, 0));
    Add<Rigidbody>(car);
    WheelCollider& wheel = Add<WheelCollider>(car);
    ASSERT_NE(wheel.GetShapeIfExists(), nullptr);
    // Mass 0 is stored as 0.00001; the hit stays as it was in the air.
    EXPECT_EQ(Call1("Wheel", Wrap(&wheel)), "0.5 0.3 1 10 0.5 20000 12 3 30 False False 7 0");
    NxWheelShape& kit = *wheel.GetShapeIfExists()->isWheel();
    EXPECT_EQ(kit.getInverseWheelMass(), 100000.0f);
    EXPECT_EQ(kit.getLateralTireForceFunction().stiffnessFactor, 0.5f);
    EXPECT_EQ(kit.getMotorTorque(), 12.0f);

    // A contact as the step leaves it: the record crosses word for word, the ground as its wrapper.
    Vorna::GameObject& road = At("Road", Vector3f(0, -1, 0));
    BoxCollider& ground = Add<BoxCollider>(road);
    ASSERT_NE(ground.GetShapeIfExists(), nullptr);
    kit.m_ContactShape = ground.GetShapeIfExists();
    kit.m_Contact.contactPoint = NxVec3(0, -0.5f, 0);
    kit.m_Contact.contactNormal = NxVec3(0, 1, 0);
    kit.m_Contact.longitudalDirection = NxVec3(0, 0, 1);
    kit.m_Contact.lateralDirection = NxVec3(1, 0, 0);
    kit.m_Contact.contactForce = 245.25f;
    kit.m_Contact.longitudalSlip = 0.5f;
    kit.m_Contact.lateralSlip = -0.25f;
    kit.setAxleSpeed(6.2831854820251465f);
    EXPECT_EQ(Call1("GroundHit", Wrap(&wheel)), "True 245.25 0 -0.5 0 0 1 0 0 0 1 1 0 0 0.5 -0.25 Road");
    // Once the ground is gone the wheel is in the air again.
    DestroyObjectImmediate(&road);
    EXPECT_EQ(Call1("GroundHit", Wrap(&wheel)), "False 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 null");
}
}
