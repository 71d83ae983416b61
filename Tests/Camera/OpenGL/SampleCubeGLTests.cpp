// The sample's level 0 built in the test process and rendered by its camera through the forward loop
// into a 64 x 64 render texture on the desktop OpenGL device (Mesa, surfaceless EGL): the built-in
// cube mesh with the built-in diffuse shader in the sample's colour, lit by the render settings'
// ambient and the sample's directional light, must match the picture worked out apart from the
// engine (within 2 per channel), by the forward path and by the vertex-lit path.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/ForwardSceneGL.h"
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/Camera/SampleLevelBuilder.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DepthShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"

namespace SampleCubeGLTests
{

namespace
{
const int kSize = 64;

class SampleCubeGL : public ForwardSceneGL
{
protected:
    SampleCubeGL() : ForwardSceneGL(kSize) {}

    // Level 0 of the sample; returns the camera.
    Camera* BuildLevel(RenderTexture* target) { return BuildSampleLevel(target, objects, made); }

    // An enabled camera with the defaults at the origin looking along +z, into target or the window.
    Camera* MakeDefaultCamera(RenderTexture* target)
    {
        Vorna::GameObject* eye = MakeGameObject("Camera");
        made.push_back(eye);
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        eye->AddComponentInternal(camera);
        camera->SetClearFlags(2);
        camera->SetTargetTexture(target);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(true);
        return camera;
    }

};
}  // namespace

// With the sample's quality settings (the default level: shadows, stable fit, two cascades) and
// its shadow-casting light.
TEST_F(SampleCubeGL, CameraRendersTheCubeIntoARenderTextureAsTheReferenceSays)
{
    QualitySettings* quality = NewTestObject<QualitySettings>();
    objects.push_back(quality);
    quality->Reset();
    struct Restore
    {
        RenderTextureServices services = GetRenderTextureServices();
        explicit Restore(QualitySettings* quality)
        {
            InitializeRenderBufferManager();
            SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        }
        ~Restore()
        {
            SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
            CleanupRenderBufferManager();
            GetRenderTextureServices() = services;
        }
    } restore(quality);
    InstallCameraRenderTextureServices();
    RenderTexture* target = MakeTarget();
    Camera* camera = BuildLevel(target);
    ASSERT_NE(nullptr, camera);
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);

    const SampleCube::Expected expected = SampleCube::Compute(kSize, kSize);
    EXPECT_GT(SampleCube::CountCubePixels(expected), 300);
    EXPECT_EQ("", SampleCube::Compare(expected, ReadBack(target)));
}

// The same level drawn by the vertex-lit path: the diffuse shader's VERTEX pass, fixed-function
// lighting with half the ambient and the light's colour times its intensity, doubled by the
// pass, shows each face as albedo x (ambient + light colour x 2 x intensity x max(0, N.L)), the
// reference above.
TEST_F(SampleCubeGL, TheVertexLitPathLightsEachFaceByTheFixedFunctionFormula)
{
    GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
    RenderTexture* target = MakeTarget();
    Camera* camera = BuildLevel(target);
    ASSERT_NE(nullptr, camera);
    camera->SetRenderingPath(Camera::kRenderPathVertex);
    ASSERT_EQ(int(Camera::kRenderPathVertex), camera->CalculateRenderingPath());
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ("", SampleCube::Compare(SampleCube::Compute(kSize, kSize), ReadBack(target)));
}

// An empty scene's camera clears its target to the default background, alpha included; with the
// viewport (0.5, 0, 0.5, 1) its solid-colour clear stays inside the right half.
TEST_F(SampleCubeGL, CameraClearsToTheDefaultBackgroundInsideItsViewport)
{
    RenderTexture* target = MakeTarget();
    Camera* camera = MakeDefaultCamera(target);

    auto expectColumns = [&](int firstX, int endX, const int (&expected)[4], const char* what) {
        const std::vector<unsigned char> rgba = ReadBackRGBA(target);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = firstX; x < endX; ++x)
                for (int c = 0; c < 4; ++c)
                    wrong += std::abs(int(rgba[(size_t(y) * kSize + x) * 4 + c]) - expected[c]) > 1;
        EXPECT_EQ(0, wrong) << what;
    };
    const int background[4] = {49, 77, 121, 5};
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    expectColumns(0, kSize, background, "the whole target in the default background");

    const int red[4] = {200, 10, 10, 255};
    camera->SetBackgroundColor(ColorRGBAf(200.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    expectColumns(0, kSize / 2, background, "the left half untouched");
    expectColumns(kSize / 2, kSize, red, "the right half cleared");
}

// A camera with depth texture mode 1 (and then 2) draws a quad facing it at z = 10 with the built-in
// depth shaders found through the script mapper: "_CameraDepthTexture" holds the projection's depth
// of that distance, "_CameraDepthNormalsTexture" the normal towards the eye and 10 / far.
TEST_F(SampleCubeGL, DepthTexturesHoldTheProjectionsDepthOfAQuad)
{
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    objects.push_back(mapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    // Temporary textures of the current camera's size; the mapper and the services go back
    // however the test ends.
    struct Restore
    {
        RenderTextureServices services = GetRenderTextureServices();
        Restore() { InitializeRenderBufferManager(); }
        ~Restore()
        {
            CleanupRenderBufferManager();
            GetRenderTextureServices() = services;
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        }
    } restore;
    InstallCameraRenderTextureServices();
    for (const char* text : {GetBuiltinDepthTextureShaderText(), GetBuiltinDepthNormalTextureShaderText()})
    {
        Shader* shader = CreateShaderFromText(text, 0);
        ASSERT_NE(nullptr, shader);
        objects.push_back(shader);
        EXPECT_TRUE(shader->IsSupported()) << shader->GetParsedName().c_str();
        mapper->AddShader(shader, shader->GetParsedName().c_str());
    }
    Shader* diffuse = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
    ASSERT_NE(nullptr, diffuse);
    objects.push_back(diffuse);
    Material* material = Material::CreateMaterial(*diffuse, 0);
    objects.push_back(material);

    // Both windings, so that neither face is culled; normals towards the camera.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    const float kDistance = 10.0f;
    const Vector3f corners[4] = {Vector3f(-20, -20, kDistance), Vector3f(20, -20, kDistance),
                                 Vector3f(20, 20, kDistance), Vector3f(-20, 20, kDistance)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetSubMeshCount(1);
    const UInt32 indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh->SetIndices(indices, 12, 0, kTopologyTriangles);
    MakeMeshObject("Quad", mesh, material);
    Camera* camera = MakeDefaultCamera(MakeTarget());
    camera->SetRenderingPath(1);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth);
    UpdateAllRenderers();
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);

    // The texture went back to the pool at the end of the render: the same request gets it again.
    const Prismel::TexEnv* published = Prismel::GetGlobalProperties()->FindTexEnv(FastPropertyName("_CameraDepthTexture").index);
    ASSERT_NE(nullptr, published);
    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(kSize, kSize, 1, kRTFormatDepth, 0, kRTReadWriteLinear);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(depth->GetTextureID(), published->GetTextureID());
    RenderTexture::SetActive(depth);
    std::vector<float> values(size_t(kSize) * kSize);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(depth);
    const double n = 0.3, f = 1000.0, z = kDistance;
    const double expected = 0.5 * ((f + n) / (f - n) - 2.0 * f * n / ((f - n) * z)) + 0.5;
    int wrong = 0;
    for (float value : values)
        wrong += std::fabs(double(value) - expected) > 1e-3;
    EXPECT_EQ(0, wrong) << "expected " << expected << ", the first pixel holds " << values[0];

    camera->SetDepthTextureMode(Camera::kDepthTextureDepthNormals);
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);
    RenderTexture* depthNormals = GetRenderBufferManager().GetTempBuffer(kSize, kSize, 1, 0, 0, kRTReadWriteLinear);
    ASSERT_NE(nullptr, depthNormals);
    const std::vector<unsigned char> rgba = ReadBackRGBA(depthNormals);
    GetRenderBufferManager().ReleaseTempBuffer(depthNormals);
    wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        const double linear = rgba[i + 2] / 255.0 + rgba[i + 3] / (255.0 * 255.0);
        wrong += std::abs(int(rgba[i]) - 128) > 1 || std::abs(int(rgba[i + 1]) - 128) > 1 ||
                 std::fabs(linear - z / f) > 1e-3;
    }
    EXPECT_EQ(0, wrong) << "first pixel " << int(rgba[0]) << " " << int(rgba[1]) << " " << int(rgba[2]) << " "
                        << int(rgba[3]);
}

// The diffuse shader's passes compile on Mesa in every variant, cookies and shadows included, and
// each keyword list selects its own variant: the base pass with and without the collected screen
// shadows, the additive pass per light (with the shadows a light of its type receives), and the
// shadow-caster and collector passes; the vertex-lit and pre-pass passes follow them.
TEST_F(SampleCubeGL, DiffusePassesHaveEveryLightAndShadowVariant)
{
    Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
    ASSERT_NE(nullptr, shader);
    objects.push_back(shader);
    ASSERT_TRUE(shader->IsSupported());
    const Prismel::SubShader& sub = shader->GetShader()->GetSubShader(0);
    ASSERT_EQ(8, sub.GetPassCount());
    const int otherPaths[] = {Prismel::kLightModeVertex, Prismel::kLightModeVertexLM, Prismel::kLightModePrePassBase,
                              Prismel::kLightModePrePassFinal};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(otherPaths[i], sub.GetPass(4 + i)->GetLightMode()) << "pass " << 4 + i;
    struct Case
    {
        int pass;
        int lightMode;
        std::vector<std::string> variants;  // space-separated keywords, in the pass's order
    };
    const Case cases[] = {
        {0, Prismel::kLightModeForwardBase, {"", "SHADOWS_SCREEN"}},
        {1, Prismel::kLightModeForwardAdd,
         {"DIRECTIONAL", "POINT", "SPOT", "POINT_COOKIE", "DIRECTIONAL_COOKIE", "DIRECTIONAL SHADOWS_SCREEN",
          "SPOT SHADOWS_DEPTH", "SPOT SHADOWS_DEPTH SHADOWS_SOFT", "POINT SHADOWS_CUBE"}},
        {2, Prismel::kLightModeShadowCaster, {"SHADOWS_DEPTH", "SHADOWS_CUBE"}},
        {3, Prismel::kLightModeShadowCollector, {"SHADOWS_DEPTH", "SHADOWS_DEPTH SHADOWS_SOFT"}},
    };
    for (const Case& c : cases)
    {
        Prismel::Pass* pass = sub.GetPass(c.pass);
        EXPECT_EQ(c.lightMode, pass->GetLightMode()) << "pass " << c.pass;
        EXPECT_FALSE(pass->IsProgramUnsupported()) << "pass " << c.pass;
        Prismel::ProgramVariants* variants = pass->GetProgram(kShaderVertex);
        ASSERT_NE(nullptr, variants);
        ASSERT_EQ(int(c.variants.size()), variants->GetVariantCount()) << "pass " << c.pass;
        for (size_t i = 0; i < c.variants.size(); ++i)
        {
            ShaderKeywordSet keywords;
            const std::string& list = c.variants[i];
            for (size_t start = 0; start < list.size();)
            {
                size_t end = list.find(' ', start);
                if (end == std::string::npos)
                    end = list.size();
                keywords.Enable(ShaderKeywords::GetKeywordIndex(list.substr(start, end - start).c_str()));
                start = end + 1;
            }
            EXPECT_EQ(variants->GetVariant(int(i)), variants->Select(keywords)) << "pass " << c.pass << ": " << list;
            EXPECT_TRUE(variants->GetVariantKeywords(int(i)) == keywords) << "pass " << c.pass << ": " << list;
        }
    }
    EXPECT_TRUE(sub.HasForwardAddShadows());
    EXPECT_NE(nullptr, shader->GetShadowCasterPass());
    EXPECT_NE(nullptr, shader->GetShadowCollectorPass());
}

// A camera among six quads of six colours, one on each axis, renders into a cube map: every face
// reads back its own quad's colour.
TEST_F(SampleCubeGL, CubemapFacesSeeTheirOwnQuads)
{
    struct Restore
    {
        Restore() { InitializeRenderBufferManager(); }
        ~Restore() { CleanupRenderBufferManager(); }
    } restore;
    // Face order +x, -x, +y, -y, +z, -z.
    const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    const int colors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    for (int face = 0; face < 6; ++face)
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "Shader \"Flat%d\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off Lighting Off"
                      " SetTexture [_Dummy] { ConstantColor (%d, %d, %d, 1) combine constant } } } }",
                      face, colors[face][0] / 255, colors[face][1] / 255, colors[face][2] / 255);
        Shader* shader = CreateShaderFromText(text, 0);
        ASSERT_NE(nullptr, shader);
        objects.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        objects.push_back(material);
        // A 12 x 12 square 5 away along the axis, facing the centre.
        const Vector3f n = axes[face];
        const Vector3f u = std::fabs(n.x) > 0.5f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f v = Cross(n, u);
        const Vector3f c = n * 5.0f;
        const Vector3f corners[4] = {c - u * 6.0f - v * 6.0f, c + u * 6.0f - v * 6.0f, c + u * 6.0f + v * 6.0f,
                                     c - u * 6.0f + v * 6.0f};
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        objects.push_back(mesh);
        mesh->SetVertices(corners, 4);
        mesh->SetSubMeshCount(1);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
        MakeMeshObject("Wall", mesh, material);
    }
    Camera* camera = MakeDefaultCamera(nullptr);

    Cubemap* cube = NewTestObject<Cubemap>();
    objects.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    ASSERT_TRUE(camera->RenderToCubemapTexture(cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const ColorRGBAf p = cube->GetPixel(face, x, y);
                wrong += std::fabs(p.r * 255.0f - float(colors[face][0])) > 2.0f ||
                         std::fabs(p.g * 255.0f - float(colors[face][1])) > 2.0f ||
                         std::fabs(p.b * 255.0f - float(colors[face][2])) > 2.0f;
            }
        const ColorRGBAf first = cube->GetPixel(face, 0, 0);
        EXPECT_EQ(0, wrong) << "face " << face << " first pixel " << first.r << " " << first.g << " " << first.b;
    }
}
}  // namespace SampleCubeGLTests
