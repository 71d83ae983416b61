// Cloth and InteractiveCloth: the clamping setters and what reaches the kit, suspension and
// wake counters, the mesh set-up (welding, remap, normals, zeroed room), the random acceleration,
// and on the Bullet kit draping, tearing with inherited attributes and attachments to colliders.
#include <cmath>
#include "Platform/PhysX/NxCloth.h"
#include "Runtime/Dynamics/DeformableMesh.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Dynamics/ClothTestSupport.h"

TEST_F(RecordedClothTest, SettersClampWithTheirRuleAndReachTheKit)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    NxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(nullptr, kit);
    struct Case
    {
        const char* name;
        void (*set)(InteractiveCloth&, float);
        float (*get)(const InteractiveCloth&);
        float value, stored;
        const char* message;
    };
    const Case cases[] = {
        { "bending above 1", [](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
          [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, 1.5f, 1.0f, "value must be smaller than or equal to 1" },
        { "bending below 0", [](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
          [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, -0.1f, 0.0f, "value must be greater than or equal to 0" },
        { "stretching 0", [](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
          [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0.0f, 0.0f, "value must be greater than 0" },
        { "damping above 1", [](InteractiveCloth& c, float v) { c.SetDamping(v); },
          [](const InteractiveCloth& c) { return c.GetDamping(); }, 2.0f, 1.0f, "value must be smaller than or equal to 1" },
        { "thickness 0", [](InteractiveCloth& c, float v) { c.SetThickness(v); },
          [](const InteractiveCloth& c) { return c.GetThickness(); }, 0.0f, 0.0f, "value must be greater than 0" },
        { "friction below 0", [](InteractiveCloth& c, float v) { c.SetFriction(v); },
          [](const InteractiveCloth& c) { return c.GetFriction(); }, -1.0f, 0.0f, "value must be greater than or equal to 0" },
        { "attachment response above 1", [](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); },
          [](const InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 3.0f, 1.0f, "value must be smaller than or equal to 1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggedMessages().clear();
        c.set(cloth, c.value);
        EXPECT_EQ(c.stored, c.get(cloth));
        EXPECT_TRUE(WasLogged(c.message, kError));
    }
    // Bending: a value above 0 reaches the kit with its flag, 0 clears the flag.
    cloth.SetBendingStiffness(0.5f);
    kit = cloth.GetKitCloth();
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(0.5f, kit->getBendingStiffness());
    EXPECT_NE(0u, kit->getFlags() & NX_CLF_BENDING);
    LoggedMessages().clear();
    cloth.SetBendingStiffness(-0.1f);
    EXPECT_EQ(0u, kit->getFlags() & NX_CLF_BENDING);
    cloth.SetThickness(0.3f);
    EXPECT_EQ(0.3f, kit->getThickness());
    EXPECT_EQ(0.3f, kit->getSelfCollisionThickness());
    cloth.SetCollisionResponse(0.4f);
    EXPECT_NE(0u, kit->getFlags() & NX_CLF_COLLISION_TWOWAY);
    cloth.SetCollisionResponse(0.0f);
    EXPECT_EQ(0u, kit->getFlags() & NX_CLF_COLLISION_TWOWAY);
    cloth.SetAttachmentTearFactor(0.25f);
    EXPECT_EQ(1.25f, kit->getAttachmentTearFactor());
    cloth.SetUseGravity(false);
    EXPECT_EQ(0u, kit->getFlags() & NX_CLF_GRAVITY);
    // A density of 0 is stored after its message; the kit refuses to rebuild with it.
    LoggedMessages().clear();
    cloth.SetDensity(0.0f);
    EXPECT_TRUE(WasLogged("value must be greater than 0", kError));
    EXPECT_EQ(0.0f, cloth.GetDensity());
    EXPECT_EQ(nullptr, cloth.GetKitCloth());
}

TEST_F(RecordedClothTest, TearFactorDensityAndPressureRebuildOrKeepTheKitCloth)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    NxCloth* first = cloth.GetKitCloth();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, first->getFlags() & NX_CLF_TEARABLE);
    EXPECT_EQ(9u, cloth.GetVertices().size()) << "an untearable cloth keeps no room";

    // 0 -> 0.5 changes tearability: a new kit cloth with doubled buffers and the kit factor 1.5.
    NxClearRecordedCalls();
    cloth.SetTearFactor(0.5f);
    NxCloth* torn = cloth.GetKitCloth();
    ASSERT_NE(nullptr, torn);
    bool recreated = false;
    for (const KitString& call : *NxGetRecordedCalls())
        recreated = recreated || std::string(call.c_str()).rfind("NxScene::createCloth", 0) == 0;
    EXPECT_TRUE(recreated);
    EXPECT_NE(0u, torn->getFlags() & NX_CLF_TEARABLE);
    EXPECT_EQ(1.5f, torn->getTearFactor());
    EXPECT_EQ(18u, cloth.GetVertices().size());
    EXPECT_EQ(18u, cloth.GetParentIndices().size());
    // 0.5 -> 0.7 only sets the factor.
    NxClearRecordedCalls();
    cloth.SetTearFactor(0.7f);
    EXPECT_EQ(1.7f, cloth.GetKitCloth()->getTearFactor());
    for (const KitString& call : *NxGetRecordedCalls())
        EXPECT_NE(0u, std::string(call.c_str()).rfind("NxScene::createCloth", 0)) << call.c_str();

    // The same density keeps the kit cloth; another rebuilds it with that density.
    NxClearRecordedCalls();
    cloth.SetDensity(1.0f);
    EXPECT_TRUE(NxGetRecordedCalls()->empty());
    cloth.SetDensity(2.0f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(2.0f, cloth.GetKitCloth()->getDensity());

    // Pressure holds until the cloth is torn; a torn cloth keeps the pressure flag off.
    cloth.SetPressure(2.0f);
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
    EXPECT_EQ(2.0f, cloth.GetKitCloth()->getPressure());
    cloth.SetNumVerticesFromKit(cloth.GetNumVertices() + 1);  // the kit reported a torn-off vertex
    cloth.FixedUpdate();
    EXPECT_TRUE(cloth.GetIsTorn());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
    cloth.SetPressure(3.0f);
    EXPECT_EQ(3.0f, cloth.GetPressure());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
}

TEST_F(RecordedClothTest, DisablingSuspendsAndEnablingWakesWithTheWakeCounter)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    NxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(nullptr, kit);
    cloth.SetEnabled(false);
    EXPECT_TRUE(kit->isSleeping());
    EXPECT_EQ(1, cloth.GetSuspendCount());
    EXPECT_NE(0u, kit->getFlags() & NX_CLF_STATIC);
    EXPECT_NE(0u, kit->getFlags() & NX_CLF_DISABLE_COLLISION);
    cloth.SetEnabled(true);
    EXPECT_FALSE(kit->isSleeping());
    EXPECT_EQ(0x3ECCCCCCu, BitsOf(kit->getWakeUpCounter()));
    EXPECT_EQ(0u, kit->getFlags() & (NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION));

    // A cloth that fell asleep by itself is not woken by enabling.
    kit->wakeUp(0.0f);
    ASSERT_TRUE(kit->isSleeping());
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    EXPECT_TRUE(kit->isSleeping());

    // A disabled cloth that turns invisible and visible again stays asleep.
    kit->wakeUp(Cloth::kWakeCounter);
    cloth.SetEnabled(false);
    cloth.ChangeSuspendCount(true);
    EXPECT_EQ(2, cloth.GetSuspendCount());
    cloth.ChangeSuspendCount(false);
    EXPECT_EQ(1, cloth.GetSuspendCount());
    EXPECT_TRUE(kit->isSleeping());

    // A changed parameter wakes the cloth at the next fixed step unless it is suspended.
    cloth.SetEnabled(true);
    kit->wakeUp(0.0f);
    cloth.SetFriction(0.9f);
    cloth.FixedUpdate();
    EXPECT_FALSE(kit->isSleeping());
}

TEST_F(RecordedClothTest, TheMeshBecomesWeldedWorldSpaceBuffersWithRenderCopiesOnlyForSeams)
{
    // Without seams the renderer reads the simulation buffers.
    InteractiveCloth& plain = MakeCloth(Grid(3, 1.0f), Vector3f(0, 2, 0));
    EXPECT_EQ(&plain.GetVertices(), &plain.GetCurrentVertices());
    EXPECT_TRUE(plain.GetRemap().empty());
    EXPECT_EQ(9u, plain.GetNumVerticesForRendering());
    EXPECT_FLOAT_EQ(2.0f, plain.GetVertices()[4].y) << "world space";
    EXPECT_EQ(9u, plain.GetUV(0).size());

    // A uv seam: 12 mesh vertices weld into 9; the renderer draws the mesh's own 12 through the remap.
    InteractiveCloth& seamed = MakeCloth(Grid(3, 1.0f, true, true), Vector3f(1, 0, 0));
    EXPECT_EQ(9u, seamed.GetNumVertices());
    EXPECT_EQ(12u, seamed.GetNumVerticesForRendering());
    ASSERT_EQ(12u, seamed.GetRemap().size());
    EXPECT_NE(&seamed.GetVertices(), &seamed.GetCurrentVertices());
    EXPECT_EQ(24u, seamed.GetNumIndicesForRendering());
    for (UInt32 i = 0; i < 12; ++i)
    {
        const Vector3f& shown = seamed.GetCurrentVertices()[i];
        const Vector3f& simulated = seamed.GetVertices()[seamed.GetRemap()[i]];
        EXPECT_EQ(simulated, shown) << i;
    }
    EXPECT_EQ(0.0f, seamed.GetUV(0)[9].x) << "the seam's copy keeps its own uv";
    EXPECT_EQ(1.0f, seamed.GetUV(0)[2].x);

    // No normals: one warning per set-up, zero normals, still a kit cloth.
    LoggedMessages().clear();
    InteractiveCloth& bare = MakeCloth(Grid(3, 1.0f, false));
    int warnings = 0;
    for (const LoggedMessage& m : LoggedMessages())
        warnings += m.text == "Cloth simulation requires normals!";
    EXPECT_EQ(1, warnings);
    EXPECT_NE(nullptr, bare.GetKitCloth());
    EXPECT_EQ(Vector3f(0, 0, 0), bare.GetNormals()[0]);
}

TEST_F(RecordedClothTest, TheSceneIsNotRecreatedUnderALiveCloth)
{
    // An otherwise empty main scene may be recreated, but not while a cloth lives in it: the
    // component would keep a released kit cloth.
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    NxScene* scene = GetDynamicsScene();
    manager->PhysicsRecreateScene();
    EXPECT_EQ(scene, GetDynamicsScene());
    ASSERT_EQ(1u, scene->getNbCloths());
    EXPECT_EQ(cloth.GetKitCloth(), scene->getCloths()[0]);
    DestroyHierarchy(&cloth.GetGameObject());
    roots.clear();
    EXPECT_EQ(0u, scene->getNbCloths());
}

TEST_F(RecordedClothTest, RoomForTornVerticesIsZeroedAndRebuildsForgetOldContents)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f), Vector3f(0, 5, 0), [](InteractiveCloth& c) { c.SetTearFactor(1.0f); });
    ASSERT_EQ(18u, cloth.GetVertices().size());
    for (UInt32 i = 9; i < 18; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), cloth.GetVertices()[i]) << i;
    // A rebuild over a smaller mesh leaves nothing of the old one in the spare room.
    cloth.SetMesh(PPtr<Mesh>(Grid(2, 1.0f)));
    ASSERT_EQ(8u, cloth.GetVertices().size());
    for (UInt32 i = 4; i < 8; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), cloth.GetVertices()[i]) << i;
}

TEST_F(RecordedClothTest, TheRandomAccelerationDrawsFromTheFirstGlobalGenerator)
{
    ResetEngineRandomGenerators();
    const Vector3f p = RandomPointInsideCube(GetEngineRandomGenerator(1), Vector3f(1, 1, 1));
    EXPECT_NEAR(-0.36197f, p.x, 1e-5f);
    EXPECT_NEAR(-0.54853f, p.y, 1e-5f);
    EXPECT_NEAR(-0.99937f, p.z, 1e-5f);

    // The fixed step hands external + random acceleration to the kit.
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    cloth.SetExternalAcceleration(Vector3f(0, 10, 0));
    cloth.SetRandomAcceleration(Vector3f(2, 2, 2));
    ResetEngineRandomGenerators();
    cloth.FixedUpdate();
    const NxVec3 a = cloth.GetKitCloth()->getExternalAcceleration();
    EXPECT_NEAR(2 * -0.36197f, a.x, 2e-5f);
    EXPECT_NEAR(10 + 2 * -0.54853f, a.y, 2e-5f);
    EXPECT_NEAR(2 * -0.99937f, a.z, 2e-5f);
}

TEST_F(BulletClothTest, AClothDropsOnAColliderTearsAndFollowsAttachedColliders)
{
    // A 32 x 32 drape over a sphere collider: nothing sinks in by more than the thickness.
    Vorna::GameObject& ball = Make("Ball");
    Add<SphereCollider>(ball);
    InteractiveCloth& cloth = MakeCloth(Grid(32, 2.0f), Vector3f(0, 0.8f, 0), [](InteractiveCloth& c) {
        c.SetThickness(0.04f);
        c.SetBendingStiffness(0.5f);
    });
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    for (int i = 0; i < 120; ++i)
        FixedStep(1.0f / 60.0f);

    float deepest = 1e9f, lowest = 1e9f;
    for (UInt32 i = 0; i < cloth.GetNumVerticesFromKit(); ++i)
    {
        deepest = std::min(deepest, Magnitude(cloth.GetVertices()[i]) - 0.5f);
        lowest = std::min(lowest, cloth.GetVertices()[i].y);
    }
    EXPECT_GE(deepest, -0.04f);
    EXPECT_LT(lowest, 0.0f);

    // Tearing: a strip held by a collider along its top, pulled down hard, tears into its room;
    // the new vertices carry their parents' uvs.
    Vorna::GameObject& holder = Make("Holder", Vector3f(0, 5, -0.5f));
    Add<BoxCollider>(holder, [](BoxCollider& box) { box.SetSize(Vector3f(2, 0.1f, 0.1f)); });
    InteractiveCloth& strip = MakeCloth(Grid(6, 1.0f), Vector3f(0, 5, 0), [](InteractiveCloth& c) { c.SetTearFactor(0.2f); });
    strip.AttachToCollider(holder.QueryComponent<BoxCollider>(), false, false);
    for (int i = 0; i < 60; ++i)
    {
        strip.AddForceAtPosition(Vector3f(0, -2000, 0), Vector3f(0, 5, 0.5f), 0.3f, 0);
        FixedStep(1.0f / 60.0f);
    }
    EXPECT_GT(strip.GetNumVerticesFromKit(), 36u) << "the strip tore";
    EXPECT_LE(strip.GetNumVerticesFromKit(), UInt32(strip.GetVertices().size())) << "within its room";
    strip.ProcessMeshForRenderer();
    EXPECT_TRUE(strip.GetIsTorn());
    ASSERT_GT(strip.GetNumVerticesForRendering(), 36u);
    for (UInt32 v = 36; v < strip.GetNumVerticesForRendering(); ++v)
    {
        const UInt16 parent = strip.GetParentIndices()[v];
        ASSERT_LT(parent, v);
        EXPECT_EQ(strip.GetUV(0)[parent], strip.GetUV(0)[v]) << v;
    }

    // Through a remap (a uv seam) the torn triangles reach the render indices too: every render
    // corner shows the simulation vertex its triangle now uses.
    Vorna::GameObject& hook = Make("Hook", Vector3f(0, 20, -0.5f));
    Add<BoxCollider>(hook, [](BoxCollider& box) { box.SetSize(Vector3f(2, 0.1f, 0.1f)); });
    InteractiveCloth& seamed = MakeCloth(Grid(6, 1.0f, true, true), Vector3f(0, 20, 0), [](InteractiveCloth& c) { c.SetTearFactor(0.2f); });
    seamed.AttachToCollider(hook.QueryComponent<BoxCollider>(), false, false);
    for (int i = 0; i < 60; ++i)
    {
        seamed.AddForceAtPosition(Vector3f(0, -2000, 0), Vector3f(0, 20, 0.5f), 0.3f, 0);
        FixedStep(1.0f / 60.0f);
    }
    seamed.ProcessMeshForRenderer();
    ASSERT_TRUE(seamed.GetIsTorn());
    const dynamic_array<UInt16>& shown = seamed.GetCurrentIndices();
    for (UInt32 j = 0; j < seamed.GetNumIndices(); ++j)
        EXPECT_EQ(seamed.GetIndices()[j], seamed.GetRemap()[shown[j]]) << j;

    // An attached corner follows its collider; a null collider attaches nothing.
    Vorna::GameObject& corner = Make("Corner", Vector3f(-0.5f, 10, -0.5f));
    Add<BoxCollider>(corner, [](BoxCollider& box) { box.SetSize(Vector3f(0.1f, 0.1f, 0.1f)); });
    Rigidbody& body = Add<Rigidbody>(corner, [](Rigidbody& b) { b.SetIsKinematic(true); });
    InteractiveCloth& flag = MakeCloth(Grid(5, 1.0f), Vector3f(0, 10, 0));
    flag.AttachToCollider(nullptr, true, true);
    flag.AttachToCollider(corner.QueryComponent<BoxCollider>(), false, false);
    for (int i = 1; i <= 30; ++i)
    {
        body.MovePosition(Vector3f(-0.5f + 0.02f * float(i), 10, -0.5f));
        FixedStep(1.0f / 60.0f);
    }
    EXPECT_NEAR(0.1f, flag.GetVertices()[0].x, 0.02f);
    EXPECT_NEAR(10.0f, flag.GetVertices()[0].y, 0.02f);
    EXPECT_LT(flag.GetVertices()[24].y, 9.5f);
}
