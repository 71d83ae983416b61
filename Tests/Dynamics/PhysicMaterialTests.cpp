// Physic materials: the kit material they own, anisotropy, setters, instances, the
// default material, old field names, and friction on a slope with the Bullet kit.
#include <cmath>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

namespace
{
class MaterialTest : public PhysicsTest
{
protected:
    void SetUp() override { StartPhysics(NxGetRecordingKitFactory()); }
    // Reads the values back from the kit material, so a test sees what reached the kit and not
    // just what the PhysicMaterial stores.
    NxMaterialDesc KitDesc(const PhysicMaterial* material)
    {
        NxMaterialDesc desc;
        material->GetKitMaterial()->saveToDesc(desc);
        return desc;
    }
    NxMaterialDesc DefaultKitDesc()
    {
        NxMaterialDesc desc;
        // Index 0 is the scene's default material, the one that shapes without a material of their
        // own use.
        GetDynamicsScene()->getMaterialFromIndex(0)->saveToDesc(desc);
        return desc;
    }
};

// Stands in for data saved with the field name bouncyness. It reports the type name
// PhysicMaterial, and its one Transfer method both describes the layout and writes the values, so
// the two agree in names and order.
struct OldMaterial
{
    static const char* GetTypeString() { return "PhysicMaterial"; }
    EngineString m_Name = "old";
    float dynamicFriction = 0.25f, staticFriction = 0.35f, bouncyness = 0.75f;
    template<class T> void Transfer(T& t)
    {
        t.Transfer(m_Name, "m_Name");
        t.Transfer(dynamicFriction, "dynamicFriction");
        t.Transfer(staticFriction, "staticFriction");
        t.Transfer(bouncyness, "bouncyness");
    }
};
}

TEST_F(MaterialTest, NewMaterialOwnsAKitMaterialWithTheResetValues)
{
    PhysicMaterial* material = MakeMaterial("m", 0.4f);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(material->GetMaterialIndex(), uint32_t(material->GetKitMaterial()->getMaterialIndex()));
    // A new material must get an index of its own and not reuse index 0, the default.
    EXPECT_GE(material->GetMaterialIndex(), 3u);
    const NxMaterialDesc desc = KitDesc(material);
    // These are the exact bits of 0.4f, so this check allows no rounding at all.
    EXPECT_EQ(BitsOf(desc.dynamicFriction), 0x3ECCCCCDu);
    EXPECT_EQ(desc.staticFriction, 0.4f);
    EXPECT_EQ(desc.restitution, 0.0f);
    EXPECT_EQ(desc.flags & NX_MF_ANISOTROPIC, 0u);
    EXPECT_EQ(desc.frictionCombineMode, 0u);
}

TEST_F(MaterialTest, FrictionDirectionTurnsAnisotropyOnFromALengthOfOneTenth)
{
    PhysicMaterial* material = MakeMaterial("m", 0.4f);
    struct Case { Vector3f direction; bool on; NxVec3 kitDirection; };
    // The cases run in order on one material, so the last one also checks that a zero direction
    // turns anisotropy off again. The third has length sqrt(0.0036 + 0.0064) = 0.1, right at the
    // threshold, and reaches the kit normalised as (0.6, 0.8, 0).
    const Case cases[] = {
        {Vector3f(0, 0.05f, 0), false, NxVec3(0, 0, 0)},
        {Vector3f(0, 2, 0), true, NxVec3(0, 1, 0)},
        {Vector3f(0.06f, 0.08f, 0), true, NxVec3(0.6f, 0.8f, 0)},
        {Vector3f(0, 0, 0), false, NxVec3(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        material->SetFrictionDirection2(c.direction);
        const NxMaterialDesc desc = KitDesc(material);
        EXPECT_EQ((desc.flags & NX_MF_ANISOTROPIC) != 0, c.on) << c.direction.y;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(desc.dirOfAnisotropy[i], c.kitDirection[i], 1e-6) << c.direction.y;
    }
}

TEST_F(MaterialTest, SettersReachTheKitAndOnlyTheRebuiltDescriptionClampsBounciness)
{
    PhysicMaterial* material = MakeMaterial("m", 0.4f);
    // The setter passes 1.5 straight to the kit. AwakeFromLoad then rebuilds the whole
    // description, and there the value is clamped to 1.
    material->SetBounciness(1.5f);
    EXPECT_EQ(KitDesc(material).restitution, 1.5f);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(KitDesc(material).restitution, 1.0f);
    material->SetDynamicFriction2(0.7f);
    material->SetStaticFriction2(0.8f);
    material->SetFrictionCombine(2);
    material->SetBounceCombine(3);
    const NxMaterialDesc desc = KitDesc(material);
    // The setters ending in 2 fill the kit's V values, the friction along the second direction.
    EXPECT_EQ(desc.dynamicFrictionV, 0.7f);
    EXPECT_EQ(desc.staticFrictionV, 0.8f);
    EXPECT_EQ(desc.frictionCombineMode, 2u);
    EXPECT_EQ(desc.restitutionCombineMode, 3u);
    // The clamp affects only what the kit receives; the material keeps the value it was given.
    EXPECT_EQ(material->GetBounciness(), 1.5f);
}

TEST_F(MaterialTest, InstancesAreMadeOncePerOwnerAndNamedAfterTheirSource)
{
    PhysicMaterial* shared = MakeMaterial("Ice", 0.05f);
    // A plain number is enough here, since the owner is compared as an ID and no such object
    // exists in this test.
    const int collider = 4242;
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, collider);
    // Instances do not come from MakeMaterial, so the test adds them to the list of materials
    // itself.
    materials.push_back(instance);
    EXPECT_NE(instance, shared);
    EXPECT_STREQ(instance->GetName(), "Ice (Instance)");
    EXPECT_EQ(instance->GetOwner(), collider);
    EXPECT_EQ(instance->GetDynamicFriction(), 0.05f);
    EXPECT_NE(instance->GetMaterialIndex(), shared->GetMaterialIndex());
    // An instance that already belongs to this owner is returned as it is, so repeated calls do
    // not pile up copies.
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(instance, collider), instance);
    // With no source a new material is still made, named after the default.
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, collider);
    materials.push_back(fresh);
    EXPECT_STREQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.4f);  // the reset values, not kit material 0's 0.6
    EXPECT_EQ(KitDesc(fresh).staticFriction, 0.4f);
}

TEST_F(MaterialTest, DefaultMaterialFeedsKitMaterialZeroAndLiveChangesFollow)
{
    EXPECT_EQ(DefaultKitDesc().staticFriction, 0.6f);
    PhysicMaterial* material = MakeMaterial("Rubber", 0.9f);
    manager->SetDefaultMaterial(material);
    EXPECT_EQ(DefaultKitDesc().staticFriction, 0.9f);
    // No second SetDefaultMaterial call is made: a change to the current default has to reach kit
    // material 0 by itself.
    material->SetDynamicFriction(0.3f);
    EXPECT_EQ(DefaultKitDesc().dynamicFriction, 0.3f);
    // A destroyed default material is forgotten; kit material 0 keeps its last values.
    materials.pop_back();
    // Its entry, the last one in the list, was removed just before, so the list holds no pointer
    // to a destroyed material.
    DestroySingleObject(material);
    EXPECT_EQ(manager->GetCachedDefaultMaterial(), nullptr);
    manager->SetDefaultMaterial(nullptr);
    // Setting null explicitly is what restores the built-in 0.6.
    EXPECT_EQ(DefaultKitDesc().dynamicFriction, 0.6f);
}

TEST_F(MaterialTest, ShapesOfAReleasedMaterialFallBackToTheDefault)
{
    PhysicMaterial* material = MakeMaterial("m", 0.4f);
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(1, 1, 1);
    // The shape refers to its material by kit index only, so releasing the material must also
    // redirect the shapes that carry that index.
    box.materialIndex = NxMaterialIndex(material->GetMaterialIndex());
    NxActorDesc actor;
    actor.shapes.push_back(&box);
    NxActor* kitActor = GetDynamicsScene()->createActor(actor);
    materials.pop_back();
    DestroySingleObject(material);
    EXPECT_EQ(kitActor->getShapes()[0]->getMaterial(), 0);
    // This actor was created directly in the kit scene, so the test has to release it.
    GetDynamicsScene()->releaseActor(*kitActor);
}

TEST_F(MaterialTest, OldFieldNameBouncynessLoadsIntoBounciness)
{
    PhysicMaterial* material = MakeMaterial("m", 0.4f);
    OldMaterial old;
    TypeTree tree;
    // The proxy records the old layout in the type tree. The safe reader needs that tree to match
    // the stored fields by name with those of the current class.
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.Transfer(old, "Base");
    dynamic_array<unsigned char> data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<false> write;
    CachedWriter& cache = write.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    old.Transfer(write);
    ASSERT_TRUE(cache.CompleteWriting());
    ByteArrayCacheReader reader(data);
    SafeBinaryRead read;
    CachedReader& readCache = read.Init(tree, 0, data.size(), 0);
    readCache.InitRead(reader, 0, data.size());
    read.Transfer(*material, "Base");
    readCache.End();
    // Reading fills only the material's fields; this call passes them on to the kit, which the
    // last check relies on.
    material->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(material->GetBounciness(), 0.75f);
    EXPECT_EQ(material->GetStaticFriction(), 0.35f);
    EXPECT_EQ(KitDesc(material).restitution, 0.75f);
}

namespace
{
// Uses the Bullet kit because friction shows only when bodies really move.
class SlopeTest : public PhysicsTest
{
protected:
    void SetUp() override { StartPhysics(NxGetBulletKitFactory()); }
    // A box on a 30 deg slope (tan 30 = 0.577) with the default kit material: how far it moved in 2 s.
    float SlideDistance()
    {
        NxScene* scene = GetDynamicsScene();
        const float angle = 30.0f * 3.14159265f / 180.0f;
        // The quaternion for a tilt about z takes half the slope angle.
        const NxQuat tilt(0, 0, std::sin(angle / 2), std::cos(angle / 2));
        NxBoxShapeDesc slopeShape;
        slopeShape.dimensions = NxVec3(10, 0.5f, 10);
        NxActorDesc slope;
        slope.globalPose = NxMat34(tilt, NxVec3());
        slope.shapes.push_back(&slopeShape);
        NxActor* ground = scene->createActor(slope);
        NxBoxShapeDesc boxShape;
        boxShape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.mass = 1.0f;
        NxActorDesc box;
        box.body = &body;
        // Dimensions are half sizes, so the box's centre belongs 0.5 + 0.5 = 1 above the slope's
        // centre along its normal. It starts in contact and the distance contains no fall.
        box.globalPose = NxMat34(tilt, tilt.rotate(NxVec3(0, 1.0f, 0)));
        box.shapes.push_back(&boxShape);
        NxActor* actor = scene->createActor(box);
        const NxVec3 start = actor->getGlobalPosition();
        for (int i = 0; i < 120; ++i)
            Step();
        const float moved = (actor->getGlobalPosition() - start).magnitude();
        // Both actors are released so that the next call in the same test starts without
        // leftovers.
        scene->releaseActor(*actor);
        scene->releaseActor(*ground);
        return moved;
    }
};
}

TEST_F(SlopeTest, DefaultMaterialHoldsABoxAndAFrictionOf04LetsItSlide)
{
    // A box holds while its friction is above tan 30 = 0.577. The default of 0.6 is just enough;
    // 0.4 leaves a pull of sin 30 - 0.4 cos 30 = 0.154 of gravity, which carries it well past 0.5
    // in two seconds.
    EXPECT_LT(SlideDistance(), 0.05f);
    PhysicMaterial* slippery = MakeMaterial("slippery", 0.4f);
    manager->SetDefaultMaterial(slippery);
    EXPECT_GT(SlideDistance(), 0.5f);
    // Changed on the live default material without setting it again, so the box holds only if the
    // new values reach kit material 0.
    slippery->SetStaticFriction(0.6f);
    slippery->SetDynamicFriction(0.6f);
    EXPECT_LT(SlideDistance(), 0.05f);
}
