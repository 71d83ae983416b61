// VornaEngine.Physics, Rigidbody, ConstantForce and PhysicMaterial internal calls reached from C#,
// over colliders made in code on the recording kit: direction tests, hit and collider arrays, the
// gravity's thread rules, pair filtering, materials, sweeps, the managed Collision of a contact
// record, and the constant force's and material's members.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsContactReport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/PhysicsScriptingConversions.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Mono/PhysicsBindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Drives the C# PhysicsCalls methods against colliders made in code and compares the text they
// return. The base fixture supplies the physics kit and the manager, Box and At place the objects,
// and the call helpers pack arguments by address. Expected distances follow from the geometry: a
// unit box reaches 0.5 from its centre, so a ray from the origin hits a box at 5 after 4.5.
class PhysicsBindingsTest : public PhysicsBindingCallTest
{
protected:
    PhysicsBindingsTest() : PhysicsBindingCallTest("PhysicsCalls") {}

    BoxCollider& Box(const char* name, const Vector3f& position) { return Add<BoxCollider>(At(name, position)); }
    // Unit boxes along +x at 2, 5 and 8.
    void ThreeBoxes()
    {
        Box("A", Vector3f(2, 0, 0));
        Box("B", Vector3f(5, 0, 0));
        Box("C", Vector3f(8, 0, 0));
    }
    // Sends a body's wrapper and one float. The array points at the parameter itself, which stays
    // alive until Call returns.
    std::string Call2Body(const char* name, Rigidbody& body, float x)
    {
        void* arguments[] = { Wrap(&body), &x };
        return Call(name, arguments);
    }
    std::string CallXYZ(const char* name, float x, float y, float z)
    {
        void* arguments[] = { &x, &y, &z };
        return Call(name, arguments);
    }
};
}  // namespace

TEST(PhysicsQueryDirection, OnlyLengthsAboveTheLimitPass)
{
    // One NaN component makes the whole length NaN, and NaN compares false with any limit. The 1
    // in the z of that row therefore does not make it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3f direction; bool passes; Vector3f unit; };
    // The last row has length 5, so (3, 0, -4) becomes (0.6, 0, -0.8). The row before it is just
    // above the limit and must still come out at full unit length.
    const Case cases[] = {
        { Vector3f(0, 0, 0), false, Vector3f() },
        { Vector3f(0.000001f, 0, 0), false, Vector3f() },
        { Vector3f(0.00001f, 0, 0), false, Vector3f() },  // the limit itself fails
        { Vector3f(nan, 0, 1), false, Vector3f() },
        { Vector3f(0, 0, 0.00002f), true, Vector3f(0, 0, 1) },
        { Vector3f(3, 0, -4), true, Vector3f(0.6f, 0, -0.8f) },
    };
    for (const Case& c : cases)
    {
        // Starting from sevens means that a passing case has to write the vector. For a failing
        // case the contents are not checked.
        Vector3f unit(7, 7, 7);
        EXPECT_EQ(c.passes, NormalizeQueryDirection(c.direction, unit)) << c.direction.x << " " << c.direction.z;
        if (c.passes)
        {
            EXPECT_FLOAT_EQ(c.unit.x, unit.x);
            EXPECT_FLOAT_EQ(c.unit.z, unit.z);
        }
    }
}

TEST_F(PhysicsBindingsTest, RaysTestTheirDirectionAndFillManagedHits)
{
    // The near face lies at z = 4.5 and looks back along -z, hence the distance 4.5 and the normal
    // (0 0 -1) expected below.
    Box("Front", Vector3f(0, 0, 5));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Too short or NaN: false, and the hit keeps what the caller set with a null collider.
    EXPECT_EQ(CallXYZ("Raycast", 0, 0, 0), "False null 42 (0 0 0) test False");
    EXPECT_EQ(CallXYZ("Raycast", 0.000001f, 0, 0), "False null 42 (0 0 0) test False");
    EXPECT_EQ(CallXYZ("Raycast", nan, 0, 1), "False null 42 (0 0 0) test False");
    EXPECT_EQ(CallXYZ("RaycastAll", 0, 0, 0), "0: ");
    EXPECT_EQ(CallXYZ("RaycastAll", nan, 0, 0), "0: ");
    // A short but long enough direction casts along +z.
    EXPECT_EQ(CallXYZ("Raycast", 0, 0, 0.00002f), "True Front 4.5 (0 0 -1) test True");
    // The distance is 4.5 although the direction is only 0.00002 long: it is measured along the
    // unit direction, not in multiples of the vector passed in.
    EXPECT_EQ(CallXYZ("RaycastAll", 0, 0, 0.00002f), "1: Front 4.5");
    // A miss leaves the collider null.
    EXPECT_EQ(CallXYZ("Raycast", 0, 1, 0), "False null 42 (0 0 0) test False");
}

TEST_F(PhysicsBindingsTest, HitArraysAreCopiesAndQueriesGiveManagedColliders)
{
    ThreeBoxes();
    EXPECT_EQ(CallXYZ("RaycastAll", 1, 0, 0), "3: A 1.5, B 4.5, C 7.5");
    // The first result still lists three hits after a second query that found one. An array
    // sharing storage with the later query would have changed.
    EXPECT_EQ(Call("RaycastAllTwice", nullptr), "3: A 1.5, B 4.5, C 7.5 / 1: A 1.5");
    Add<SphereCollider>(At("Ball", Vector3f(2, 3, 0)));
    // The capsule sweep with a zero direction gives an empty array; the overlap's array is of Collider.
    EXPECT_EQ(Call("Queries", nullptr), "True A 1.25 (-1 0 0); 0: ; 1 A Collider; True False True");
    EXPECT_EQ(Call("DefaultHitTexCoord", nullptr), "0 0");
}

TEST_F(PhysicsBindingsTest, SettingsAndTheGravityOffTheMainThread)
{
    // This call also leaves the gravity at (0, -3, 0), which the thread call and the last check
    // below rely on.
    EXPECT_EQ(Call("Settings", nullptr), "0 0 -3 0 1.5 9");
    LogCapture log;
    // The answer has the gravity before, the exception raised on the other thread, and the gravity
    // after, which has not changed.
    EXPECT_EQ(Call("GravityFromAThread", nullptr),
              "0 -3 0 ArgumentException:get_gravity  can only be called from the main thread.\n"
              "Constructors and field initializers will be executed from the loading thread when loading a scene.\n"
              "Don't use this function in the constructor or field initializers, instead move initialization code to "
              "the Awake or Start function. 0 -3 0");
    // The guard's text has to reach the log as well as the exception.
    EXPECT_TRUE(log.Contains("get_gravity  can only be called from the main thread."));
    EXPECT_EQ(manager->GetGravity().y, -3.0f);
}

TEST_F(PhysicsBindingsTest, IgnoreCollisionRaisesForAMissingColliderAndChangesNothing)
{
    BoxCollider& a = Box("A", Vector3f(0, 0, 0));
    BoxCollider& b = Box("B", Vector3f(3, 0, 0));
    NxScene& scene = *GetDynamicsScene();
    void* nullFirst[] = { nullptr, Wrap(&b) };
    EXPECT_EQ(Call("IgnoreCollision", nullFirst), "NullReferenceException:");
    void* nullSecond[] = { Wrap(&a), nullptr };
    EXPECT_EQ(Call("IgnoreCollision", nullSecond), "NullReferenceException:");
    // Zero flags after both failures show that neither call changed the pair. The same query
    // returns NX_IGNORE_PAIR after the valid call, so it would have shown a change.
    EXPECT_EQ(scene.getShapePairFlags(*a.GetShape(), *b.GetShape()), 0u);
    void* both[] = { Wrap(&a), Wrap(&b) };
    EXPECT_EQ(Call("IgnoreCollision", both), "done");
    EXPECT_EQ(scene.getShapePairFlags(*a.GetShape(), *b.GetShape()), NxU32(NX_IGNORE_PAIR));
}

TEST_F(PhysicsBindingsTest, ScriptMadeMaterialsAreRuntimeObjectsWithTheirNames)
{
    EXPECT_EQ(Call1("MakeMaterial", reinterpret_cast<MonoObject*>(CreateScriptingString("Ice"))), "[Ice] True");
    // The text (none) comes back as empty brackets, not as a name.
    EXPECT_EQ(Call1("MakeMaterial", reinterpret_cast<MonoObject*>(CreateScriptingString("(none)"))), "[] True");
    // The materials made by the two calls hang on no game object, so the test finds them by class
    // and destroys them itself. The ids are collected first, so destroying objects does not
    // disturb the search.
    std::vector<int> materials;
    Object::FindAllDerivedObjects(PhysicMaterial::GetClassIDStatic(), &materials, true);
    // Only objects with negative ids, those made at run time, are destroyed; any other loaded
    // material stays.
    for (int id : materials)
        if (id < 0)
            DestroySingleObject(Object::IDToPointer(id));
}

TEST_F(PhysicsBindingsTest, RigidbodySweepsTestTheDirectionBeforeTheBody)
{
    // The ground's top is at y = -2.5 and the body's underside at -0.5, so a downward sweep
    // travels 2 and meets a normal of (0 1 0).
    Box("Ground", Vector3f(0, -3, 0));
    Vorna::GameObject& go = At("Body", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    EXPECT_EQ(Call2Body("Sweep", body, 0.0f), "True Ground 2 (0 1 0) all 1: Ground 2");
    EXPECT_EQ(Call1("SweepZero", Wrap(&body)), "False null all 0: ");
    EXPECT_EQ(Call1("Body", Wrap(&body)), "1 7 2.5 0 0 0");

    // The wrapper is taken while the body exists. After the destruction body is a dangling
    // reference, so the later calls use only the managed object.
    MonoObject* dead = Wrap(&body);
    DestroyObjectImmediate(&body);
    // With a zero direction even a destroyed body gives a plain False, while the real direction
    // below raises. The direction is therefore tested before the body is looked up.
    EXPECT_EQ(Call1("SweepZero", dead), "False null all 0: ");
    float x = 0.0f;
    void* arguments[] = { dead, &x };
    EXPECT_EQ(Call("Sweep", arguments), "NullReferenceException:");
    EXPECT_EQ(Call1("ClosestPoint", dead), "NullReferenceException:");
}

TEST_F(PhysicsBindingsTest, CollisionsAreSeenFromEachParty)
{
    BoxCollider& a = Box("A", Vector3f(0, 0, 0));
    BoxCollider& b = Box("B", Vector3f(0, 1, 0));
    Vorna::GameObject& go = At("Falling", Vector3f(0, 3, 0));
    BoxCollider& c = Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);

    // The record is filled by hand, without a simulation step, so every value in the expected text
    // can be traced to a line here. Only the falling object has a rigidbody, so side A's stays
    // null.
    Collision record{};
    record.rigidbodyA = nullptr;
    record.rigidbodyB = &body;
    record.colliderA = &a;
    record.colliderB = &c;
    record.relativeVelocity = Vector3f(1, 2, 3);
    record.contacts.push_back(ContactPoint{ &a, &c, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0) });
    // This point names b although the record's own collider is a. The expected text shows B for
    // it, so each point keeps its own colliders.
    record.contacts.push_back(ContactPoint{ &b, &c, Vector3f(1, 0.5f, 0), Vector3f(0, 0, 1) });

    record.flipped = 0;  // delivered to A: B's side, the velocity negated, the points as stored
    EXPECT_EQ(Call1("DescribeCollision", CollisionToScripting(record)),
              "Falling Falling (-1 -2 -3) 2 [0 0.5 0 / 0 1 0 A Falling] [1 0.5 0 / 0 0 1 B Falling]");
    record.flipped = 1;  // delivered to B: A's side, the velocity kept, colliders exchanged, normals negated
    // The same record is converted a second time. The velocity prints as (1 2 3), not negated, so
    // the first conversion worked on its own copy. The null is side A's missing rigidbody.
    EXPECT_EQ(Call1("DescribeCollision", CollisionToScripting(record)),
              "A null (1 2 3) 2 [0 0.5 0 / 0 -1 0 Falling A] [1 0.5 0 / 0 0 -1 Falling B]");
    // Without points the parties and the velocity are still reported, with a count of 0.
    record.contacts.clear();
    EXPECT_EQ(Call1("DescribeCollision", CollisionToScripting(record)), "A null (1 2 3) 0");
}

TEST_F(PhysicsBindingsTest, ConstantForceAndMaterialMembersReadBackAsSet)
{
    Vorna::GameObject& go = At("Pushed", Vector3f(0, 0, 0));
    ConstantForce& force = Add<ConstantForce>(go);
    // The object is inactive during the call, so the members have to work on a component that is
    // not running.
    go.Deactivate();
    EXPECT_EQ(Call1("Forces", Wrap(&force)), "1 2 3 / 0.1 0 0 / 0 -4 0 / True");
    // This reads the native component directly: the y of the third group in the answer must have
    // arrived there, not just in the wrapper.
    EXPECT_EQ(force.GetTorque().y, -4.0f);
    // Another class's wrapper finds no constant force.
    BoxCollider& box = Box("Box", Vector3f(3, 0, 0));
    EXPECT_EQ(Call1("Forces", WrapperOfID("ConstantForce", box.GetInstanceID())), "NullReferenceException:");

    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(PhysicMaterial::GetClassIDStatic()));
    material->Reset();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(Call1("MaterialMembers", Wrap(material)), "0.25 0.5 0.75 0 0 1 0.125 0.375 Maximum Multiply");
    // An assertion that ends the test is needed here because the next lines dereference the
    // pointer.
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    // The first value set from C# must also reach the kit's material. 0.25 is exact in a float, so
    // plain equality works.
    EXPECT_EQ(material->GetKitMaterial()->getDynamicFriction(), 0.25f);
    EXPECT_EQ(material->GetFrictionCombine(), int(NX_CM_MAX));
    DestroySingleObject(material);
}
