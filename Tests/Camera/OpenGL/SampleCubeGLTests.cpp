// The sample's level 0 built in the test process and rendered by its camera through the forward loop
// into a 64 x 64 render texture on the desktop OpenGL device (Mesa, surfaceless EGL): the built-in
// cube mesh with the built-in diffuse shader in the sample's colour, lit by the render settings'
// ambient and the sample's directional light, must match the picture worked out apart from the
// engine (within 2 per channel).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"

namespace
{
const int kSize = 64;

class SampleCubeGL : public testing::Test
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
        InstallMeshRendererBatcherServices();
        InstallLightCulling();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, kSize, kSize));
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        Prismel::SetGlobalProperties(previousGlobals);
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }

    // Level 0 of the sample, object for object (file IDs 400-408 and 600-602); returns the camera.
    Camera* BuildLevel(RenderTexture* target)
    {
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        using namespace SampleCube;
        settings->SetAmbientLight(ColorRGBAf(float(kAmbient[0]), float(kAmbient[1]), float(kAmbient[2]), 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);

        Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
        EXPECT_NE(nullptr, shader);
        if (shader == nullptr)
            return nullptr;
        objects.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        objects.push_back(material);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));

        Mesh* mesh = CreateObjectFromCode<Mesh>();
        objects.push_back(mesh);
        std::string error;
        EXPECT_TRUE(FillCubeMesh(*mesh, error)) << error;

        Vorna::GameObject* cube = MakeGameObject("Cube");
        made.push_back(cube);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        cube->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        cube->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetEnabled(true);

        Vorna::GameObject* sun = MakeGameObject("Directional Light");
        made.push_back(sun);
        sun->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(
            float(kLightRotation[0]), float(kLightRotation[1]), float(kLightRotation[2]), float(kLightRotation[3])));
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(Light::kDirectional);
        light->SetColor(ColorRGBAf(float(kLightColor[0]), float(kLightColor[1]), float(kLightColor[2]), 1.0f));
        light->SetIntensity(float(kLightIntensity));
        sun->AddComponentInternal(light);
        light->SetEnabled(true);

        Vorna::GameObject* eye = MakeGameObject("Main Camera");
        made.push_back(eye);
        Transform& transform = *eye->QueryComponent<Transform>();
        transform.SetLocalPosition(Vector3f(float(kCameraPosition[0]), float(kCameraPosition[1]), float(kCameraPosition[2])));
        transform.SetLocalRotation(Quaternionf(float(kCameraRotation[0]), float(kCameraRotation[1]),
                                          float(kCameraRotation[2]), float(kCameraRotation[3])));
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        eye->AddComponentInternal(camera);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(float(kBackground[0]), float(kBackground[1]), float(kBackground[2]), 1.0f));
        camera->SetTargetTexture(target);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(true);
        UpdateAllRenderers();
        return camera;
    }

    // The texture's pixels, top row first, 3 bytes a pixel.
    std::vector<unsigned char> ReadBack(RenderTexture* texture)
    {
        RenderTexture::SetActive(texture);
        std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        RenderTexture::SetActive(nullptr);
        std::vector<unsigned char> rgb(size_t(kSize) * kSize * 3);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(kSize - 1 - y) * kSize + x) * 3 + c] = rgba[(size_t(y) * kSize + x) * 4 + c];
        return rgb;
    }

    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderManager* manager = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
}  // namespace

TEST_F(SampleCubeGL, CameraRendersTheCubeIntoARenderTextureAsTheReferenceSays)
{
    RenderTexture* target = NewTestObject<RenderTexture>();
    objects.push_back(target);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(1);
    ASSERT_TRUE(target->Create());
    Camera* camera = BuildLevel(target);
    ASSERT_NE(nullptr, camera);
    camera->Cull();
    camera->Render(Camera::kRenderFlagSetRenderTarget);

    const SampleCube::Expected expected = SampleCube::Compute(kSize, kSize);
    EXPECT_GT(SampleCube::CountCubePixels(expected), 300);
    EXPECT_EQ("", SampleCube::Compare(expected, ReadBack(target)));
}
