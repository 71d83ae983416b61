// Mesh renderers on the desktop OpenGL device on Mesa (surfaceless EGL): a 64 x 64 frame holding a
// static batch of two quads and a dynamic batch of ten, in flat colours, shows those colours exactly on
// the pixels whose centres the quads cover and the clear colour elsewhere (pixels near an edge are not
// judged); the same instances drawn one by one give the identical frame.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/CameraSceneClasses.h"
#include "Tests/Camera/OpenGL/FlatColourGLTest.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
const int kSize = 64;

testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterCameraSceneClasses));

// An axis-aligned quad in clip space.
struct Rect
{
    float x0, y0, x1, y1;
};

class MeshRendererGL : public FlatColourGLTest
{
protected:
    MeshRendererGL() : FlatColourGLTest(kSize) {}
    // Quads of one mesh, one sub-mesh each.
    Mesh* MakeMesh(const std::vector<Rect>& quads)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        objects.push_back(mesh);
        std::vector<Vector3f> p;
        for (const Rect& r : quads)
        {
            p.push_back(Vector3f(r.x0, r.y0, 0));
            p.push_back(Vector3f(r.x1, r.y0, 0));
            p.push_back(Vector3f(r.x1, r.y1, 0));
            p.push_back(Vector3f(r.x0, r.y1, 0));
        }
        mesh->SetVertices(p.data(), UInt32(p.size()));
        mesh->SetSubMeshCount(UInt32(quads.size()));
        for (UInt32 q = 0; q < quads.size(); ++q)
        {
            const UInt32 b = q * 4;
            const UInt32 idx[6] = { b, b + 1, b + 2, b, b + 2, b + 3 };
            mesh->SetIndices(idx, 6, q, kTopologyTriangles);
        }
        return mesh;
    }
    MeshRenderer* MakeRenderer(Mesh* mesh, int subset)
    {
        Vorna::GameObject* go = MakeObject("Q");
        MeshRenderer* r = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(r);
        r->SetSharedMesh(PPtr<Mesh>(mesh));
        if (subset >= 0)
            r->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(1), Renderer::IndexArray{ UInt32(subset) });
        return r;
    }
    static BatchInstanceData Instance(MeshRenderer* r, const Matrix4x4f& m)
    {
        BatchInstanceData d;
        d.xform = m;
        d.renderer = r;
        d.subsetIndex = r->GetSubsetIndex(0);
        d.xformType = 0;
        return d;
    }
    // Draws both runs, batched or one instance at a time, and reads the frame back.
    std::vector<unsigned char> Draw(bool batched)
    {
        const float clear[4] = { 0, 0, 1, 1 };
        gl.Device().Clear(kGfxClearAll, clear, 1.0f, 0);
        gl.Device().GetFrameStats().ResetFrameStats();
        gl.Device().GetFrameStats().BeginFrameStats();
        const auto run = [&](Material* material, const std::vector<BatchInstanceData>& instances) {
            const ShaderChannelBindings* bindings = material->SetPass(0, material->GetShader()->GetActiveSubShaderIndex());
            if (bindings == nullptr)
                return;
            if (batched)
                MeshRenderer::RenderMultiple(instances.data(), instances.size(), *bindings);
            else
                for (const BatchInstanceData& d : instances)
                    MeshRenderer::RenderMultiple(&d, 1, *bindings);
        };
        run(red, staticRun);
        run(green, dynamicRun);
        batches = gl.Device().GetFrameStats().batches;
        batchedCalls = gl.Device().GetFrameStats().batchedCalls;
        gl.Device().GetFrameStats().EndFrameStats();
        return ReadFrame();
    }

    Material* red = nullptr;
    Material* green = nullptr;
    std::vector<BatchInstanceData> staticRun, dynamicRun;
    int batches = 0, batchedCalls = 0;
};
}  // namespace

TEST_F(MeshRendererGL, BatchedFrameShowsTheQuadsAndEqualsTheSingleDraws)
{
    red = MakeMaterial("(1, 0, 0, 1)");
    green = MakeMaterial("(0, 1, 0, 1)");
    ASSERT_TRUE(red != nullptr && green != nullptr);

    // Static: two sub-meshes of one combined mesh, placed by the identity.
    const std::vector<Rect> staticQuads = { { -0.9f, 0.3f, -0.5f, 0.9f }, { -0.3f, 0.3f, 0.1f, 0.9f } };
    Mesh* combined = MakeMesh(staticQuads);
    const Matrix4x4f identity;
    for (int i = 0; i < 2; ++i)
        staticRun.push_back(Instance(MakeRenderer(combined, i), identity));
    // Dynamic: ten quads of their own 0.12 x 0.3 meshes, each moved by its matrix.
    std::vector<Rect> dynamicQuads;
    for (int i = 0; i < 10; ++i)
    {
        Mesh* mesh = MakeMesh({ { 0, 0, 0.12f, 0.3f } });
        Matrix4x4f m;
        m.SetIdentity();
        const float x = -0.95f + 0.19f * float(i);
        const float y = i % 2 == 0 ? -0.8f : -0.4f;
        m.Get(0, 3) = x;
        m.Get(1, 3) = y;
        dynamicRun.push_back(Instance(MakeRenderer(mesh, -1), m));
        dynamicQuads.push_back({ x, y, x + 0.12f, y + 0.3f });
    }

    const std::vector<unsigned char> batched = Draw(true);
    EXPECT_EQ(2, batches);
    EXPECT_EQ(12, batchedCalls);
    const float pixel = 2.0f / float(kSize);
    int judged = 0, covered = 0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px)
        {
            const float cx = (float(px) + 0.5f) * pixel - 1.0f;
            const float cy = (float(py) + 0.5f) * pixel - 1.0f;
            // 0 outside, 1 inside; near an edge (within a pixel) the pixel is not judged.
            const auto classify = [&](const Rect& r) {
                const bool in = cx > r.x0 && cx < r.x1 && cy > r.y0 && cy < r.y1;
                const bool near = cx > r.x0 - pixel && cx < r.x1 + pixel && cy > r.y0 - pixel && cy < r.y1 + pixel &&
                                  !(cx > r.x0 + pixel && cx < r.x1 - pixel && cy > r.y0 + pixel && cy < r.y1 - pixel);
                return near ? -1 : (in ? 1 : 0);
            };
            unsigned char expected[4] = { 0, 0, 255, 255 };
            bool skip = false;
            for (const Rect& r : staticQuads)
            {
                const int c = classify(r);
                skip |= c < 0;
                if (c > 0)
                    expected[0] = 255, expected[2] = 0;
            }
            for (const Rect& r : dynamicQuads)
            {
                const int c = classify(r);
                skip |= c < 0;
                if (c > 0)
                    expected[1] = 255, expected[2] = 0;
            }
            if (skip)
                continue;
            ++judged;
            covered += expected[2] == 0;
            const unsigned char* got = &batched[(size_t(py) * kSize + size_t(px)) * 4];
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(int(expected[i]), int(got[i])) << "pixel (" << px << ", " << py << ") channel " << i;
        }
    EXPECT_GT(judged, 2000);
    EXPECT_GT(covered, 300);
    EXPECT_TRUE(Draw(false) == batched);
    EXPECT_EQ(0, batches);
}

// A dynamic batch of two quads whose u runs from 0 to 1 across each, drawn through a pass that feeds
// texture coordinate 0 to unit 1: each quad shows unit 1's stripes, red on its left half and green on
// its right one.
TEST_F(MeshRendererGL, DynamicBatchDrawnWithAPassThatRemapsItsTextureCoordinateToUnitOne)
{
    Material* remapped = MakeRemappedStripesMaterial();
    ASSERT_NE(nullptr, remapped);
    const Vector2f uvs[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
    std::vector<BatchInstanceData> run;
    for (float x : { -0.9f, 0.1f })
    {
        Mesh* mesh = MakeMesh({ { x, -0.5f, x + 0.8f, 0.5f } });
        mesh->SetUv(0, uvs, 4);
        run.push_back(Instance(MakeRenderer(mesh, -1), Matrix4x4f::identity));
    }
    const float clear[4] = { 0, 0, 0, 1 };
    gl.Device().Clear(kGfxClearAll, clear, 1.0f, 0);
    gl.Device().GetFrameStats().ResetFrameStats();
    gl.Device().GetFrameStats().BeginFrameStats();
    const ShaderChannelBindings* bindings = remapped->SetPass(0, remapped->GetShader()->GetActiveSubShaderIndex());
    ASSERT_NE(nullptr, bindings);
    MeshRenderer::RenderMultiple(run.data(), run.size(), *bindings);
    EXPECT_EQ(1, gl.Device().GetFrameStats().batches);
    gl.Device().GetFrameStats().EndFrameStats();
    const std::vector<unsigned char> frame = ReadFrame();
    // A quarter and three quarters across each quad, on the middle row.
    for (int quad = 0; quad < 2; ++quad)
    {
        SCOPED_TRACE(quad);
        const float x0 = quad == 0 ? -0.9f : 0.1f;
        for (float along : { 0.25f, 0.75f })
        {
            const int px = int((x0 + 0.8f * along + 1.0f) * 0.5f * kSize);
            const unsigned char* got = &frame[(size_t(kSize / 2) * kSize + size_t(px)) * 4];
            EXPECT_EQ(along < 0.5f ? 255 : 0, got[0]) << "column " << px;
            EXPECT_EQ(along < 0.5f ? 0 : 255, got[1]) << "column " << px;
        }
    }
}
