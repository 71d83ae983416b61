// SkinnedCloth: creation in a cloth scene, the fade of the maximum distances, the root's motion as
// drag and acceleration, the skinned upload (teleport on the first one) and write-back through the
// remap and the inverse root rotation, a failed set-up doing nothing, and eight cloths stepped as
// jobs giving the same bits on one and on eight threads.
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Dynamics/ClothTestSupport.h"

namespace
{
// Interleaved skinning output: position then normal, 24 bytes a vertex.
struct SkinnedVertex
{
    Vector3f position;
    Vector3f normal;
};

class SkinnedClothTest : public BulletClothTest
{
protected:
    void SetUp() override
    {
        BulletClothTest::SetUp();
        timeManager->SetCaptureFramerate(10);
        timeManager->Update();
        timeManager->Update();
        manager->SetSmoothedFrameTime(0.1f);
        timeManager->SetFixedDeltaTime(0.1f);
    }
    SkinnedCloth& MakeSkinned(Mesh* mesh, const Vector3f& position = Vector3f())
    {
        Vorna::GameObject& go = Make("Cape", position);
        Add<SkinnedMeshRenderer>(go, [&](SkinnedMeshRenderer& r) { r.SetMesh(PPtr<Mesh>(mesh)); });
        return Add<SkinnedCloth>(go, [](SkinnedCloth& c) { c.SetEnabled(true); });
    }
    // The mesh's own vertices, moved by offset, as the skinning would hand them over.
    static std::vector<SkinnedVertex> Skin(Mesh& mesh, const Vector3f& offset)
    {
        std::vector<SkinnedVertex> out(mesh.GetVertexCount());
        for (UInt32 i = 0; i < mesh.GetVertexCount(); ++i)
            out[i] = SkinnedVertex{ mesh.GetVertexBegin()[i] + offset, Vector3f(0, 1, 0) };
        return out;
    }
    static void Upload(SkinnedCloth& cloth, std::vector<SkinnedVertex>& vertices)
    {
        cloth.SetUpSkinnedBuffers(&vertices[0].position, &vertices[0].normal, nullptr, int(sizeof(SkinnedVertex)));
    }
};
}  // namespace

TEST_F(SkinnedClothTest, CreationPutsACollisionFreeClothInTheLeastLoadedClothScene)
{
    Mesh* mesh = Grid(4, 1.0f);
    SkinnedCloth& cloth = MakeSkinned(mesh);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(GetClothScenes()[0], cloth.GetClothScene());
    EXPECT_NE(GetDynamicsScene(), cloth.GetClothScene());
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_DISABLE_COLLISION);
    EXPECT_EQ(&cloth, cloth.GetGameObject().QueryComponent<SkinnedMeshRenderer>()->GetCloth());
    ASSERT_EQ(16u, cloth.GetCoefficients().size());
    const ClothConstrainCoefficients& c = cloth.GetCoefficients()[0];
    EXPECT_EQ(0.05f, c.maxDistance);
    EXPECT_EQ(0.0f, c.maxDistanceBias);
    EXPECT_EQ(0.5f, c.collisionSphereRadius);
    EXPECT_EQ(0.0f, c.collisionSphereDistance);
    EXPECT_EQ(16u, cloth.GetRemap().size());
    // A second cloth goes to an empty slot rather than onto the loaded one.
    SkinnedCloth& second = MakeSkinned(Grid(4, 1.0f));
    EXPECT_EQ(GetClothScenes()[1], second.GetClothScene());
    // Disabling unlinks the renderer; enabling links it again.
    cloth.SetEnabled(false);
    EXPECT_EQ(nullptr, cloth.GetGameObject().QueryComponent<SkinnedMeshRenderer>()->GetCloth());
    EXPECT_TRUE(cloth.GetKitCloth()->isSleeping());
    cloth.SetEnabled(true);
    EXPECT_EQ(&cloth, cloth.GetGameObject().QueryComponent<SkinnedMeshRenderer>()->GetCloth());
}

TEST_F(SkinnedClothTest, FadingScalesTheDistancesAndThenDisables)
{
    SkinnedCloth& cloth = MakeSkinned(Grid(3, 1.0f));
    ASSERT_EQ(0.1f, GetTimeManager().GetDeltaTime());
    // Enabling starts a fade-in of 0.1 s: one frame.
    cloth.LateUpdate();
    EXPECT_EQ(1.0f, cloth.GetFade());
    cloth.SetEnabledFading(false, 1.0f);
    for (int frame = 1; frame <= 10; ++frame)
    {
        ASSERT_TRUE(cloth.GetEnabled()) << frame;
        cloth.LateUpdate();
        EXPECT_NEAR(1.0f - 0.1f * float(frame), cloth.GetFade(), 1e-5f) << frame;
    }
    EXPECT_FALSE(cloth.GetEnabled()) << "faded out after one second";
    // Fading in enables first and reaches full distances after two seconds.
    cloth.SetEnabledFading(true, 2.0f);
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_EQ(0.0f, cloth.GetFade());
    for (int frame = 0; frame < 20; ++frame)
        cloth.LateUpdate();
    EXPECT_NEAR(1.0f, cloth.GetFade(), 1e-5f);
}

TEST_F(SkinnedClothTest, TheRootsMotionBecomesDragAndAcceleration)
{
    SkinnedCloth& cloth = MakeSkinned(Grid(3, 1.0f));
    Transform& root = TransformOf(cloth.GetGameObject());
    // A root moving at v = (2, 0, 0): drag -v |v| x 0.5 = (-2, 0, 0) once the velocity is steady.
    for (int frame = 1; frame <= 3; ++frame)
    {
        root.SetPosition(Vector3f(0.2f * float(frame), 0, 0));
        cloth.LateUpdate();
    }
    NxVec3 a = cloth.GetKitCloth()->getExternalAcceleration();
    EXPECT_NEAR(-2.0f, a.x, 1e-4f);
    EXPECT_NEAR(0.0f, a.y, 1e-6f);
    // Stopping at once adds v / dt x the acceleration scale for one frame: +20.
    cloth.LateUpdate();
    a = cloth.GetKitCloth()->getExternalAcceleration();
    EXPECT_NEAR(20.0f, a.x, 1e-3f);
    cloth.LateUpdate();
    EXPECT_NEAR(0.0f, cloth.GetKitCloth()->getExternalAcceleration().x, 1e-6f);
}

TEST_F(SkinnedClothTest, TheFirstUploadTeleportsAndTheWriteBackFollowsTheRemapAndRootRotation)
{
    Mesh* mesh = Grid(3, 1.0f, true, true);  // 12 mesh vertices welded into 9
    SkinnedCloth& cloth = MakeSkinned(mesh);
    ASSERT_EQ(12u, cloth.GetRemap().size());
    ASSERT_EQ(9u, cloth.GetNumVertices());
    std::vector<SkinnedVertex> skinned = Skin(*mesh, Vector3f(0, 3, 0));
    Upload(cloth, skinned);
    std::vector<NxVec3> kit(9);
    cloth.GetKitCloth()->getPositions(kit.data());
    for (UInt32 i = 0; i < 12; ++i)
        EXPECT_EQ(skinned[i].position.y, kit[cloth.GetRemap()[i]].y) << i;
    // Later uploads only move the targets.
    std::vector<SkinnedVertex> moved = Skin(*mesh, Vector3f(0, 4, 0));
    Upload(cloth, moved);
    cloth.GetKitCloth()->getPositions(kit.data());
    EXPECT_EQ(3.0f, kit[4].y);

    // One step: the particles follow within their distance (0.05) and come back into every
    // mesh vertex of the output, rotated back by the root's inverse rotation (here 90 degrees
    // about y: x becomes -z in the root's frame).
    TransformOf(cloth.GetGameObject()).SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    moved = Skin(*mesh, Vector3f(0, 4, 0));
    Upload(cloth, moved);
    const std::vector<SkinnedVertex> targets = moved;
    manager->StepClothScenes(nullptr);
    for (UInt32 i = 0; i < 12; ++i)
    {
        const Vector3f& t = targets[i].position;
        const Vector3f& out = moved[i].position;
        // The inverse of the rotation by +90 degrees about y maps (x, y, z) to (-z, y, x).
        const Vector3f expected(-t.z, t.y, t.x);
        EXPECT_LE(Magnitude(out - expected), 0.05f + 1e-4f) << i;
    }
    EXPECT_EQ(moved[2].position, moved[9].position) << "both copies of a welded vertex show it";
}

TEST_F(SkinnedClothTest, WithoutAMatchingRemapUploadAndWriteBackDoNothing)
{
    // Lines cannot be simulated: the cloth has no kit cloth and no remap.
    Mesh* mesh = Grid(3, 1.0f);
    const UInt32 lines[4] = { 0, 1, 1, 2 };
    mesh->SetIndices(lines, 4, 0, kTopologyLines);
    SkinnedCloth& cloth = MakeSkinned(mesh);
    EXPECT_EQ(nullptr, cloth.GetKitCloth());
    EXPECT_TRUE(cloth.GetRemap().empty());
    std::vector<SkinnedVertex> skinned = Skin(*mesh, Vector3f(0, 1, 0));
    const std::vector<SkinnedVertex> before = skinned;
    Upload(cloth, skinned);
    cloth.WriteSkinnedBuffers();
    EXPECT_EQ(0, std::memcmp(before.data(), skinned.data(), before.size() * sizeof(SkinnedVertex)));
    for (const Vector3f& v : cloth.GetVertices())
        EXPECT_EQ(Vector3f(0, 0, 0), v);
}

TEST_F(SkinnedClothTest, EightClothScenesGiveTheSameBitsOnOneAndOnEightThreads)
{
    const int kCloths = 8, kFrames = 20;
    const auto run = [&](int workers) {
        JobScheduler scheduler(workers, 4);
        std::vector<SkinnedCloth*> cloths;
        std::vector<Mesh*> clothMeshes;
        for (int k = 0; k < kCloths; ++k)
        {
            clothMeshes.push_back(Grid(8, 1.0f + 0.1f * float(k)));
            cloths.push_back(&MakeSkinned(clothMeshes.back(), Vector3f(float(k), 0, 0)));
        }
        std::vector<std::vector<SkinnedVertex> > out(kCloths);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int k = 0; k < kCloths; ++k)
            {
                // The targets swing sideways so that the cloths lag behind them.
                out[size_t(k)] = Skin(*clothMeshes[size_t(k)], Vector3f(0.3f * std::sin(0.7f * float(frame + k)), 1, 0));
                Upload(*cloths[size_t(k)], out[size_t(k)]);
            }
            const std::vector<std::vector<SkinnedVertex> > targets = out;
            manager->StepClothScenes(&scheduler);
            for (int k = 0; k < kCloths; ++k)
                for (size_t i = 0; i < out[size_t(k)].size(); ++i)
                    EXPECT_LE(Magnitude(out[size_t(k)][i].position - targets[size_t(k)][i].position), 0.05f + 1e-4f);
        }
        for (SkinnedCloth* cloth : cloths)
            DestroyHierarchy(&cloth->GetGameObject());
        roots.clear();
        manager->StepClothScenes(&scheduler);  // releases the emptied scenes
        return out;
    };
    const std::vector<std::vector<SkinnedVertex> > single = run(0);
    const std::vector<std::vector<SkinnedVertex> > eight = run(7);
    ASSERT_EQ(single.size(), eight.size());
    for (size_t k = 0; k < single.size(); ++k)
        EXPECT_EQ(0, std::memcmp(single[k].data(), eight[k].data(), single[k].size() * sizeof(SkinnedVertex))) << k;
    for (NxScene* scene : GetClothScenes())
        EXPECT_EQ(nullptr, scene);
}
