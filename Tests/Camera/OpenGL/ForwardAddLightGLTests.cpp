// A point light's additive forward pass on the desktop OpenGL device on Mesa (surfaceless EGL): a
// quad filling a 64 x 64 frame is drawn by the forward loop once without the light and once with
// it; the additive pass changes pixels, and only inside the light's screen rectangle.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
const int kFrame = 64;
// The base pass replaces the colour with 0.25 grey, and the additive pass, through Blend One One,
// adds 0.5 to red alone. ZTest Always lets the second pass draw over the same surface without
// depending on equal depths, and its zero alpha leaves the frame's alpha as it was.
const char kShader[] =
    "Shader \"GL/BaseAdd\" { SubShader {"
    " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off ZTest Always ZWrite Off"
    "  SetTexture [_Dummy] { ConstantColor (0.25, 0.25, 0.25, 1) combine constant } }"
    " Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Cull Off ZTest Always ZWrite Off Blend One One"
    "  SetTexture [_Dummy] { ConstantColor (0.5, 0, 0, 0) combine constant } }"
    " } }";

// Keeps a context, the two managers and the forward path alive for one test. The test body must
// set camera before it calls Render; what it puts in objects and made is destroyed by TearDown.
class ForwardAddLightGL : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(kFrame));
        gGraphicsCaps.hasFixedFunction = true;
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        // DoRenderLoop is later asked for the forward path, so the function that draws it is
        // registered here; TearDown puts the default-constructed services back.
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
        settings = NewTestObject<BuildSettings>();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        // The window has the same size as the context's frame, so screen fractions scale to pixels
        // by kFrame.
        manager->SetWindowRect(Rectf(0, 0, float(kFrame), float(kFrame)));
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        // Game objects go first, while the mesh and material given to the quad's renderer still
        // exist.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        // Each manager is taken out of the context before it is destroyed, so the context does not
        // keep a pointer to a deleted object.
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        Prismel::SetReferencedShaderLookup(nullptr);
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }
    Vorna::GameObject* MakeObject(const char* name, const Vector3f& at)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        return go;
    }
    // Clears, renders the camera's forward path over the one record and reads the frame back.
    std::vector<unsigned char> Render(VisibleRendererRecords& visible)
    {
        const float clear[4] = {0, 0, 0, 1};
        // Both renders start from the same black colour and far depth, so their frames can be
        // compared pixel by pixel.
        gl.Device().Clear(kGfxClearAll, clear, 1.0f, 0);
        gl.Device().SetProjectionMatrix(camera->GetProjectionMatrix().GetPtr());
        DoRenderLoop(camera->GetRenderLoop(), Camera::kRenderPathForward, visible, false, nullptr, EngineString());
        std::vector<unsigned char> frame(size_t(kFrame) * kFrame * 4);
        gGL.glReadPixels(0, 0, kFrame, kFrame, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }

    GLTestDevice gl;
    BuildSettings* settings = nullptr;
    RenderManager* manager = nullptr;
    // Belongs to a game object in made once the test has attached it, so it is not listed in
    // objects as well.
    Camera* camera = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
}  // namespace

TEST_F(ForwardAddLightGL, PointLightPassChangesOnlyPixelsInsideItsScreenRectangle)
{
    camera = NewTestObject<Camera>();
    camera->Reset();
    MakeObject("Camera", Vector3f(0, 0, 0))->AddComponentInternal(camera);
    camera->SetEnabled(true);
    manager->SetCurrentCamera(camera);

    // A quad at distance 10 larger than the view (60 degrees: half height 5.77).
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    const Vector3f corners[4] = {Vector3f(-8, -8, 0), Vector3f(8, -8, 0), Vector3f(8, 8, 0), Vector3f(-8, 8, 0)};
    mesh->SetVertices(corners, 4);
    mesh->SetSubMeshCount(1);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
    Material* material = Material::CreateMaterialFromShaderText(kShader, 0);
    ASSERT_NE(nullptr, material);
    // The shader is listed before its material because TearDown runs backwards through the list
    // and so destroys the material first.
    objects.push_back(material->GetShader());
    objects.push_back(material);
    Vorna::GameObject* quadObject = MakeObject("Quad", Vector3f(0, 0, 10));
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    quadObject->AddComponentInternal(renderer);
    renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);

    // The visible list is filled by hand instead of by a culling step, so the placement has to
    // repeat the quad object's position (0, 0, 10). The boxes are given as centre and half size: 8
    // matches the corners at -8 and 8, and 0.01 gives the flat quad a little depth.
    VisibleRendererRecords visible;
    VisibleRendererRecord record;
    record.placement.worldMatrix.SetTranslate(Vector3f(0, 0, 10));
    record.placement.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(8, 8, 0.01f));
    record.placement.worldAABB = AABB(Vector3f(0, 0, 10), Vector3f(8, 8, 0.01f));
    record.placement.invScale = 1.0f;
    record.placement.transformType = 0;
    record.renderer = renderer;
    record.lodFade = 0.999f;
    visible.push_back(record);

    // Taken before the light exists, as the reference for the second frame. The pixel checked is
    // (32, 32), at byte (32 * 64 + 32) * 4 = 8320, and 0.25 * 255 = 63.75 is stored as 64.
    const std::vector<unsigned char> unlit = Render(visible);
    // The base pass alone: 0.25 grey everywhere.
    for (int i : {0, 1, 2})
        EXPECT_NEAR(64, int(unlit[(32 * kFrame + 32) * 4 + i]), 1);

    // An important point light off-centre in front of the quad: its volume covers part of the view.
    Vorna::GameObject* lightObject = MakeObject("Light", Vector3f(2.0f, 1.0f, 9.0f));
    Light* light = NewTestObject<Light>();
    light->Reset();
    // The light sits 1 unit in front of the quad, so a range of 1.5 reaches it. At distance 9 the
    // view is about 10.4 units high, so a sphere 3 units across takes up roughly 0.29 of it.
    light->SetRange(1.5f);
    light->SetRenderMode(Light::kRenderImportant);
    lightObject->AddComponentInternal(light);
    light->SetEnabled(true);

    const std::vector<unsigned char> lit = Render(visible);
    const Rectf screen = light->GetScreenRect();
    // The bounds make sure that there are pixels both inside and outside the rectangle, so neither
    // half of the loop's check is left with nothing to test.
    ASSERT_GT(screen.width, 0.05f);
    ASSERT_LT(screen.width, 0.9f);
    int rect[4];
    // Scales the rectangle from fractions of the frame to pixels; rect then holds x, y, width and
    // height.
    RectfToRectInt(Rectf(screen.x * kFrame, screen.y * kFrame, screen.width * kFrame, screen.height * kFrame), rect);
    int changedInside = 0;
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x)
        {
            // The far edges are exclusive: with x = 30 and width 10, columns 30 to 39 are inside.
            // Row 0 is the bottom one, as glReadPixels returns it.
            const bool inside = x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
            const size_t at = (size_t(y) * kFrame + size_t(x)) * 4;
            const bool changed = lit[at] != unlit[at] || lit[at + 1] != unlit[at + 1] || lit[at + 2] != unlit[at + 2];
            // An assertion, so the test stops at the first stray pixel instead of reporting each
            // one.
            if (!inside)
                ASSERT_FALSE(changed) << "pixel (" << x << ", " << y << ") outside the rectangle";
            else if (changed)
            {
                ++changedInside;
                // The stored base of 64 plus 0.5 * 255, about 128, gives 192; the tolerance of 1
                // absorbs rounding.
                EXPECT_NEAR(64 + 128, int(lit[at]), 1) << "red gains the additive 0.5";
            }
        }
    // The additive colour is a constant with no falloff, so even corners of the rectangle beyond
    // the light's range must change, and the count equals the area.
    EXPECT_EQ(rect[2] * rect[3], changedInside) << "the quad covers the whole rectangle";
}
