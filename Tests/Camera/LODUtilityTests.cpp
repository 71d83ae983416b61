// Forcing levels of a LOD group and recomputing its bounds from its renderers.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LODUtility.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char* const kOutOfRange = "SetLODs: Attempting to force a LOD outside the number available LODs";

// Local bounds the test gives some game objects, standing in for their renderers.
std::map<Vorna::GameObject*, AABB>& Bounds()
{
    static std::map<Vorna::GameObject*, AABB> s_Bounds;
    return s_Bounds;
}

bool TestLocalAABB(Vorna::GameObject& go, AABB& bounds)
{
    auto found = Bounds().find(&go);
    if (found == Bounds().end())
        return false;
    bounds = found->second;
    return true;
}

class LODUtilityTest : public testing::Test
{
protected:
    LODUtilityTest()
    {
        RendererBoundsServices services;
        services.calculateLocalAABB = &TestLocalAABB;
        SetRendererBoundsServices(services);
        groupObject = MakeGameObject("Group");
        group = NewTestObject<LODGroup>();
        group->Reset();
        groupObject->AddComponentInternal(group);
        group->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    ~LODUtilityTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        DestroyHierarchy(groupObject);
        Bounds().clear();
        SetRendererBoundsServices(RendererBoundsServices());
    }
    Transform& GroupTransform() { return *groupObject->QueryComponent<Transform>(); }
    // A renderer on a game object of its own with local bounds, placed in the world.
    Vorna::Component* MakeRenderer(const Vector3f& position, const AABB& bounds, const Quaternionf& rotation = Quaternionf::identity(),
                               const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Vorna::GameObject* go = MakeGameObject("Renderer");
        Transform* t = go->QueryComponent<Transform>();
        t->SetLocalPosition(position);
        t->SetLocalRotation(rotation);
        t->SetLocalScale(scale);
        Bounds()[go] = bounds;
        made.push_back(go);
        TestRenderer* renderer = NewTestObject<TestRenderer>();
        go->AddComponentInternal(renderer);
        return renderer;
    }
    void SetLevels(std::initializer_list<std::vector<Vorna::Component*>> levels)
    {
        LODGroup::LODArray lods;
        float height = 0.5f;
        for (const std::vector<Vorna::Component*>& renderers : levels)
        {
            LOD lod;
            lod.screenRelativeHeight = height;
            height *= 0.5f;
            for (Vorna::Component* r : renderers)
            {
                LODRenderer entry;
                entry.renderer = PPtr<Renderer>(static_cast<Renderer*>(r));
                lod.renderers.push_back(entry);
            }
            lods.push_back(lod);
        }
        group->SetLODs(lods);
    }
    int ForcedMask() { return GetLODGroupManager().GetEntry(group->GetLODGroupIndex()).forceLODLevelMask; }

    Vorna::GameObject* groupObject;
    LODGroup* group;
    std::vector<Vorna::GameObject*> made;
};
}

TEST_F(LODUtilityTest, ForceLOD)
{
    SetLevels({ {}, {} });
    ASSERT_GT(group->GetLODGroupIndex(), 0);
    struct Case
    {
        int index;
        int mask;
        bool warns;
    };
    const Case cases[] = { { 1, 2, false }, { 2, 2, true }, { 0, 1, false }, { 7, 1, true }, { -1, 0, false }, { 1, 2, false }, { -5, 0, false } };
    for (const Case& c : cases)
    {
        LogCapture log;
        ForceLOD(*group, c.index);
        EXPECT_EQ(c.mask, ForcedMask()) << c.index;
        EXPECT_EQ(c.warns, log.Contains(kOutOfRange)) << c.index;
    }

    // A group that is not registered warns for any level and changes nothing.
    ForceLOD(*group, 1);
    const int index = group->GetLODGroupIndex();
    group->Deactivate(Vorna::kNormalDeactivate);
    ASSERT_EQ(-1, group->GetLODGroupIndex());
    LogCapture log;
    ForceLOD(*group, 0);
    EXPECT_TRUE(log.Contains(kOutOfRange));
    EXPECT_EQ(2, GetLODGroupManager().GetEntry(index).forceLODLevelMask);
}

TEST_F(LODUtilityTest, BoundsWithoutRenderers)
{
    GroupTransform().SetLocalScale(Vector3f(2, -4, 1));
    RecalculateLODGroupBounds(*group);
    EXPECT_EQ(Vector3f(0, 0, 0), group->GetLocalReferencePoint());
    EXPECT_FLOAT_EQ(0.25f, group->GetSize());

    // Renderers that resolve to nothing or have no bounds add nothing.
    Vorna::Component* unbounded = MakeRenderer(Vector3f(5, 5, 5), AABB());
    Bounds().clear();
    SetLevels({ { nullptr, unbounded } });
    RecalculateLODGroupBounds(*group);
    EXPECT_EQ(Vector3f(0, 0, 0), group->GetLocalReferencePoint());
    EXPECT_FLOAT_EQ(0.25f, group->GetSize());

    // A world scale of 0 keeps the unscaled size.
    GroupTransform().SetLocalScale(Vector3f(0, 0, 0));
    RecalculateLODGroupBounds(*group);
    EXPECT_FLOAT_EQ(1.0f, group->GetSize());
}

TEST_F(LODUtilityTest, BoundsOfRenderersThroughTheirTransforms)
{
    GroupTransform().SetLocalPosition(Vector3f(10, 0, 0));
    GroupTransform().SetLocalScale(Vector3f(2, 2, 2));
    // Turned 90 degrees about z: its 4 x 1 x 1 box stands 1 wide and 4 high, around (14, 0, 0).
    const float halfTurn = 0.70710678f;
    Vorna::Component* turned = MakeRenderer(Vector3f(14, 0, 0), AABB(Vector3f(0, 0, 0), Vector3f(2, 0.5f, 0.5f)),
                                        Quaternionf(0, 0, halfTurn, halfTurn));
    // Scaled by 2: its 2 x 2 x 2 box covers [8, 12] x [2, 6] x [-2, 2].
    Vorna::Component* scaled = MakeRenderer(Vector3f(10, 4, 0), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), Quaternionf::identity(),
                                        Vector3f(2, 2, 2));
    // A renderer that is gone by the time the bounds are computed.
    Vorna::Component* gone = MakeRenderer(Vector3f(100, 100, 100), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    SetLevels({ { turned, gone }, { scaled, turned } });
    Bounds().erase(&gone->GetGameObject());
    DestroyHierarchy(&gone->GetGameObject());
    made.pop_back();

    RecalculateLODGroupBounds(*group);
    // In the group's space: [1.75, 2.25] x [-1, 1] x [-0.25, 0.25] and [-1, 1] x [1, 3] x [-1, 1].
    const Vector3f reference = group->GetLocalReferencePoint();
    EXPECT_NEAR(0.625f, reference.x, 1e-5f);
    EXPECT_NEAR(1.0f, reference.y, 1e-5f);
    EXPECT_NEAR(0.0f, reference.z, 1e-5f);
    // Largest side 4, divided by the world scale 2.
    EXPECT_NEAR(2.0f, group->GetSize(), 1e-5f);
    // The manager's entry follows: world reference point and the level distances size / height.
    const LODGroupEntry& entry = GetLODGroupManager().GetEntry(group->GetLODGroupIndex());
    EXPECT_NEAR(11.25f, entry.worldReferencePoint.x, 1e-4f);
    EXPECT_NEAR(2.0f, entry.worldReferencePoint.y, 1e-4f);
    EXPECT_NEAR(4.0f / 0.5f, entry.distances[0], 1e-4f);
    EXPECT_NEAR(4.0f / 0.25f, entry.distances[1], 1e-4f);
    EXPECT_EQ(2, entry.lodCount);
}
