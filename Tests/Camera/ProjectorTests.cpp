// Projectors on the recording device: the queue they register at, which receivers they draw (both
// frustums, the masks, material slots that ignore projectors, passes outside slots), the three
// matrices worked out from points, and the consistency rules.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/CameraSceneTest.h"

namespace
{
const char kOnePass[] = "Shader \"P/One\" { SubShader { Pass { } } }";
const char kTwoPasses[] = "Shader \"P/Two\" { SubShader { Pass { } Pass { } } }";

class ProjectorTest : public CameraSceneTest
{
protected:
    // A projector at the position looking along +z (perspective, 60 degrees, near 0.1, far 100),
    // enabled on an active game object of the layer.
    Projector* MakeProjector(Material* material, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        Vorna::GameObject* go = MakeGameObject("Projector");
        made.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(position);
        Projector* projector = NewTestObject<Projector>();
        projector->Reset();
        projector->SetMaterial(material);
        go->AddComponentInternal(projector);
        projector->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return projector;
    }
    int QueueOf(const Projector* projector) const
    {
        for (const auto& r : manager->GetRenderables())
            if (r.second == projector)
                return r.first;
        return -1;
    }
    Matrix4x4f BuiltinMatrix(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(name, &index)) << name;
        return Matrix4x4f(device.GetBuiltinParamValues().GetMatrixParam(index));
    }
};

TEST_F(ProjectorTest, RegistersAtItsMaterialsQueueOnceWithTheOpaqueQueueMovedPastOpaque)
{
    Material* opaque = MakeMaterial(kOnePass);
    Material* later = MakeMaterial(kOnePass);
    later->SetRenderQueue(2001);
    const struct { Material* material; int queue; } cases[] = { { opaque, 2501 }, { later, 2001 }, { nullptr, 2501 } };
    for (const auto& c : cases)
    {
        Projector* projector = MakeProjector(c.material);
        EXPECT_EQ(c.queue, QueueOf(projector));
        // Enabling again does not register twice; disabling leaves.
        projector->SetEnabled(false);
        EXPECT_EQ(-1, QueueOf(projector));
        projector->SetEnabled(true);
        projector->AddToManager();
        size_t count = 0;
        for (const auto& r : manager->GetRenderables())
            count += r.second == projector;
        EXPECT_EQ(1u, count);
    }
}

TEST_F(ProjectorTest, ReceiversInBothFrustumsOnAdmittedLayersAreDrawnAgain)
{
    Material* material = MakeMaterial(kOnePass);
    Material* own = MakeMaterial(kOnePass);
    Projector* projector = MakeProjector(material);
    // A narrow projector: half-width 0.875 at 10 along its axis; the camera's is 5.77 there.
    projector->SetFieldOfView(10.0f);
    MakeDrawn("Inside", Vector3f(0, 0, 10), { own });
    // Seen by the camera only.
    MakeDrawn("Aside", Vector3f(3, 0, 10), { own });
    // Inside the projector's frustum once it stands back at z = -30, but behind the camera.
    MakeDrawn("Behind", Vector3f(0, 0, -10), { own });
    // On a layer the camera leaves out: still receives.
    MakeDrawn("Hidden", Vector3f(0.5f, 0, 10), { own }, 5);
    // On a layer the projector ignores.
    MakeDrawn("Ignored", Vector3f(-0.5f, 0, 10), { own }, 6);
    projector->SetIgnoreLayers(1u << 6);
    camera->SetCullingMask(~(1u << 5));
    RenderLog().clear();
    projector->Render(false);
    EXPECT_EQ((std::vector<std::string>{"Draw:Inside:0", "Draw:Hidden:0"}), RenderLog());
    projector->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -30));
    RenderLog().clear();
    projector->Render(false);
    // Standing back it reaches "Aside" too; "Behind" is in its frustum but not the camera's.
    EXPECT_EQ((std::vector<std::string>{"Draw:Inside:0", "Draw:Aside:0", "Draw:Hidden:0"}), RenderLog());
    projector->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));

    // A replacement-shader pass draws nothing; nor does a projector on a layer the camera leaves out.
    RenderLog().clear();
    projector->Render(true);
    EXPECT_TRUE(RenderLog().empty());
    projector->GetGameObject().SetLayer(5);
    projector->Render(false);
    EXPECT_TRUE(RenderLog().empty());
}

TEST_F(ProjectorTest, SlotsThatIgnoreProjectorsAreSkippedAndPassesAreTheOuterLoop)
{
    Material* material = MakeMaterial(kTwoPasses);
    Material* plain = MakeMaterial(kOnePass);
    Material* ignoring = MakeMaterial("Shader \"P/Ignore\" { SubShader { Tags { \"IgnoreProjector\"=\"True\" } Pass { } } }");
    Projector* projector = MakeProjector(material);
    MakeDrawn("R", Vector3f(0, 0, 10), { plain, ignoring, nullptr });
    RenderLog().clear();
    projector->Render(false);
    EXPECT_EQ((std::vector<std::string>{"Draw:R:0", "Draw:R:2", "Draw:R:0", "Draw:R:2"}), RenderLog());
}

TEST_F(ProjectorTest, MatricesMapObjectSpaceIntoTheProjectorsSpaceWhateverItsScale)
{
    Material* material = MakeMaterial(kOnePass);
    // A projector at (0, 0, 2) looking along +z; near 1, far 21, 90 degrees, aspect 2.
    Projector* projector = MakeProjector(material, Vector3f(0, 0, 2));
    projector->SetNearClipPlane(1.0f);
    projector->SetFarClipPlane(21.0f);
    projector->SetFieldOfView(90.0f);
    projector->SetAspectRatio(2.0f);
    // The receiver sits at (1, 1, 12): object point o is world point o + (1, 1, 12).
    MakeDrawn("R", Vector3f(1, 1, 12), { MakeMaterial(kOnePass) });
    for (float scale : { 1.0f, 3.0f })
    {
        projector->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(scale, scale, scale));
        projector->Render(false);
        const Matrix4x4f projection = BuiltinMatrix("_Projector");
        const Matrix4x4f distance = BuiltinMatrix("_ProjectorDistance");
        const Matrix4x4f clip = BuiltinMatrix("_ProjectorClip");
        // Object origin = world (1, 1, 12): 10 along the axis, 1 right and 1 up of it.
        const float d = 10.0f;
        EXPECT_NEAR(d / 21.0f, distance.MultiplyPoint3(Vector3f(0, 0, 0)).x, 1e-5f) << scale;
        EXPECT_NEAR((d - 1.0f) / 20.0f, clip.MultiplyPoint3(Vector3f(0, 0, 0)).x, 1e-5f) << scale;
        // The frustum's half-width at depth d is d x tan(45) x aspect = 20, its half-height 10:
        // texture coordinates 0.5 + 0.5 x (1 / 20) and 0.5 + 0.5 x (1 / 10).
        Vector3f uvw;
        ASSERT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(0, 0, 0), uvw));
        EXPECT_NEAR(0.5f + 0.5f / 20.0f, uvw.x, 1e-5f) << scale;
        EXPECT_NEAR(0.5f + 0.5f / 10.0f, uvw.y, 1e-5f) << scale;
        // A point on the far plane's right edge lands on u = 1.
        ASSERT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(42.0f - 1.0f, -1.0f, 23.0f - 12.0f), uvw));
        EXPECT_NEAR(1.0f, uvw.x, 1e-4f) << scale;
        EXPECT_NEAR(0.5f, uvw.y, 1e-4f) << scale;
    }
}

TEST_F(ProjectorTest, ConsistencyKeepsNearAndFarApartAndSizesAwayFromZero)
{
    const struct { bool ortho; float near, far; float nearAfter, farAfter; } cases[] = {
        { true, 5.0f, 5.0f, 5.0f, 5.01f }, { true, 5.0f, 4.995f, 5.0f, 4.99f }, { true, 5.0f, 4.0f, 5.0f, 4.0f },
        { false, 0.0f, 0.0f, 0.01f, 0.02f }, { false, 0.0f, 50.0f, 0.01f, 50.0f }, { false, 2.0f, 1.0f, 2.0f, 2.01f },
    };
    Projector* projector = MakeProjector(nullptr);
    for (const auto& c : cases)
    {
        projector->SetOrthographic(c.ortho);
        projector->SetNearClipPlane(c.near);
        projector->SetFarClipPlane(c.far);
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearAfter, projector->GetNearClipPlane()) << c.ortho << " " << c.near << " " << c.far;
        EXPECT_FLOAT_EQ(c.farAfter, projector->GetFarClipPlane()) << c.ortho << " " << c.near << " " << c.far;
    }
    projector->SetFieldOfView(0.0f);
    projector->SetAspectRatio(-1e-9f);
    projector->SetOrthographicSize(3.0f);
    projector->CheckConsistency();
    EXPECT_EQ(1e-8f, projector->GetFieldOfView());
    EXPECT_EQ(-1e-8f, projector->GetAspectRatio());
    EXPECT_EQ(3.0f, projector->GetOrthographicSize());
}
}  // namespace
