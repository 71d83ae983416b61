// The light pre-pass path on the desktop OpenGL device (Mesa, surfaceless EGL): a quad behind a cube,
// both with the built-in diffuse shader, lit by the ambient light and two point lights (one whose
// volume holds the camera, drawn as a screen rectangle, and one drawn as a sphere), rendered into a
// 64 x 64 target once by the forward path and once by the pre-pass path with the built-in lighting
// and copy shaders: the two pictures agree within 3 per channel.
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
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
const int kSize = 64;

class PrePassGL : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        previousGlobals = Prismel::GetGlobalProperties();
        Prismel::SetGlobalProperties(&globals);
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
        InstallPrePassRenderLoop();
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, kSize, kSize));
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].pixelLightCount = 4;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        mapper = NewTestObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* text : {GetBuiltinBlitCopyShaderText(), GetBuiltinPrePassLightingShaderText()})
        {
            Shader* shader = CreateShaderFromText(text, 0);
            ASSERT_NE(nullptr, shader);
            objects.push_back(shader);
            ASSERT_TRUE(shader->IsSupported()) << shader->GetParsedName().c_str();
            mapper->AddShader(shader, shader->GetParsedName().c_str());
        }
        savedTextureServices = GetRenderTextureServices();
        InstallCameraRenderTextureServices();
        InitializeRenderBufferManager();
        savedHost = GetMonoBehaviourHostServices();
        InstallImageFilters();
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        RenderTexture::SetActive(nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        GetLightManager().ClearCulledLights();
        ImageFilters::CleanupBlitCopyMaterial();
        CleanupRenderBufferManager();
        GetRenderTextureServices() = savedTextureServices;
        SetMonoBehaviourHostServices(savedHost);
        GetCameraRenderServices() = CameraRenderServices();
        for (ManagerContext::Slot slot : {ManagerContext::kScriptMapper, ManagerContext::kQualitySettings})
            SetManagerPtrInContext(slot, nullptr);
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        DestroySingleObject(mapper);
        DestroySingleObject(quality);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        Prismel::SetGlobalProperties(previousGlobals);
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }

    void MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& at, const Quaternionf& rotation)
    {
        Vorna::GameObject* go = MakeGameObject("Object");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(at);
        go->QueryComponent<Transform>()->SetLocalRotation(rotation);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetEnabled(true);
    }
    Light* MakePointLight(const Vector3f& at, float range, const ColorRGBAf& color, float intensity)
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(at);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(Light::kPoint);
        light->SetRange(range);
        light->SetColor(color);
        light->SetIntensity(intensity);
        go->AddComponentInternal(light);
        light->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        light->SetEnabled(true);
        return light;
    }
    Camera* BuildScene()
    {
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.25f, 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);

        Shader* diffuse = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
        EXPECT_NE(nullptr, diffuse);
        if (diffuse == nullptr)
            return nullptr;
        objects.push_back(diffuse);
        Material* material = Material::CreateMaterial(*diffuse, 0);
        objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.7f, 0.6f, 1.0f));

        Mesh* quad = CreateObjectFromCode<Mesh>();
        objects.push_back(quad);
        const Vector3f corners[4] = {Vector3f(-9, -9, 0), Vector3f(9, -9, 0), Vector3f(9, 9, 0), Vector3f(-9, 9, 0)};
        const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        quad->SetVertices(corners, 4);
        quad->SetNormals(normals, 4);
        quad->SetSubMeshCount(1);
        const UInt32 indices[6] = {0, 2, 1, 0, 3, 2};
        quad->SetIndices(indices, 6, 0, kTopologyTriangles);
        MakeMeshObject(quad, material, Vector3f(0, 0, 10), Quaternionf(0, 0, 0, 1));

        Mesh* cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        EXPECT_TRUE(FillCubeMesh(*cube, error)) << error;
        MakeMeshObject(cube, material, Vector3f(-1.0f, -0.5f, 6.0f), NormalizeSafe(Quaternionf(0.2f, 0.35f, 0.1f, 0.91f)));

        // Holds the camera in its volume threshold (a rectangle), and a small one near the quad (a sphere).
        MakePointLight(Vector3f(0.5f, 1.5f, 4.0f), 9.0f, ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f), 0.9f);
        MakePointLight(Vector3f(2.5f, -1.0f, 9.0f), 3.0f, ColorRGBAf(0.3f, 0.6f, 1.0f, 1.0f), 0.5f);

        target = NewTestObject<RenderTexture>();
        objects.push_back(target);
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->SetDepthFormat(2);
        EXPECT_TRUE(target->Create());
        Vorna::GameObject* eye = MakeGameObject("Camera");
        made.push_back(eye);
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        eye->AddComponentInternal(camera);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
        camera->SetTargetTexture(target);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(true);
        UpdateAllRenderers();
        return camera;
    }
    std::vector<unsigned char> RenderAndRead(Camera& camera, int path)
    {
        camera.SetRenderingPath(path);
        RenderTexture::SetActive(target);
        const float black[4] = {0, 0, 0, 0};
        GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        camera.Cull();
        camera.Render(Camera::kRenderFlagSetRenderTarget);
        RenderTexture::SetActive(target);
        std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        RenderTexture::SetActive(nullptr);
        return rgba;
    }

    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderTextureServices savedTextureServices;
    MonoBehaviourHostServices savedHost;
    RenderManager* manager = nullptr;
    QualitySettings* quality = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderTexture* target = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
}  // namespace

// The diffuse shader's pre-pass passes follow its forward ones and both final variants compile;
// the shadow-collecting and depth-normals shaders compile too.
TEST_F(PrePassGL, DiffuseShaderHasItsPrePassPasses)
{
    for (const char* text : {GetBuiltinPrePassCollectShadowsShaderText(), GetBuiltinCombineDepthNormalsShaderText()})
    {
        Shader* internal = CreateShaderFromText(text, 0);
        ASSERT_NE(nullptr, internal);
        objects.push_back(internal);
        EXPECT_TRUE(internal->IsSupported()) << internal->GetParsedName().c_str();
    }
    Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
    ASSERT_NE(nullptr, shader);
    objects.push_back(shader);
    ASSERT_TRUE(shader->IsSupported());
    Prismel::IntShader* parsed = shader->GetShader();
    const int index = parsed->GetActiveSubShaderIndex(3);
    ASSERT_EQ(0, index);
    const Prismel::SubShader& sub = parsed->GetSubShader(index);
    int base = 0, final = 0;
    for (int p = 0; p < sub.GetPassCount(); ++p)
    {
        Prismel::Pass* pass = sub.GetPass(p);
        base += pass->GetLightMode() == Prismel::kLightModePrePassBase;
        if (pass->GetLightMode() != Prismel::kLightModePrePassFinal)
            continue;
        ++final;
        EXPECT_FALSE(pass->IsProgramUnsupported());
        Prismel::ProgramVariants* variants = pass->GetProgram(kShaderVertex);
        ASSERT_NE(nullptr, variants);
        EXPECT_EQ(2, variants->GetVariantCount());
    }
    EXPECT_EQ(1, base);
    EXPECT_EQ(1, final);
}

TEST_F(PrePassGL, PointLitSceneMatchesTheForwardPath)
{
    Camera* camera = BuildScene();
    ASSERT_NE(nullptr, camera);
    camera->SetRenderingPath(Camera::kRenderPathPrePass);
    ASSERT_EQ(Camera::kRenderPathPrePass, camera->CalculateRenderingPath()) << "the device cannot take the pre-pass path";
    const std::vector<unsigned char> forward = RenderAndRead(*camera, Camera::kRenderPathForward);
    const std::vector<unsigned char> prePass = RenderAndRead(*camera, Camera::kRenderPathPrePass);

    int wrong = 0, lit = 0, worst = 0;
    for (size_t p = 0; p < forward.size(); p += 4)
    {
        bool bad = false;
        for (int c = 0; c < 3; ++c)
        {
            const int d = std::abs(int(forward[p + c]) - int(prePass[p + c]));
            worst = std::max(worst, d);
            bad |= d > 3;
        }
        wrong += bad;
        // Brighter than the ambient alone (0.8 x 0.2 x 255 = 41 in red) by a margin: a light reaches it.
        lit += forward[p] > 52;
    }
    EXPECT_GT(lit, 400) << "the lights reach a good part of the frame";
    EXPECT_EQ(0, wrong) << "largest difference " << worst;
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}
