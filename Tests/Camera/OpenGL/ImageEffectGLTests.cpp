// Image effects on the desktop OpenGL device (Mesa, surfaceless EGL): a camera draws two flat quads
// over its background into a 64 x 64 render texture; a native effect that blits through an
// inverting material turns that frame into 255 minus each value, and one that blits with the
// built-in "Hidden/BlitCopy" (found through the script mapper) leaves it as it was.
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
const int kSize = 64;
Material* s_EffectMaterial = nullptr;

void BlitThroughEffectMaterial(Object*, Object* source, Object* destination)
{
    ImageFilters::BlitMaterial(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination),
                               *s_EffectMaterial, -1, true);
}

void BlitCopyEffect(Object*, Object* source, Object* destination)
{
    ImageFilters::BlitCopy(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination));
}

class ImageEffectGL : public testing::Test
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
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, kSize, kSize));
        mapper = NewTestObject<ScriptMapper>();
        objects.push_back(mapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        savedTextureServices = GetRenderTextureServices();
        InstallCameraRenderTextureServices();
        InitializeRenderBufferManager();
        savedHost = GetMonoBehaviourHostServices();
        InstallImageFilters();
        s_EffectMaterial = nullptr;
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        RenderTexture::SetActive(nullptr);
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        ImageFilters::CleanupBlitCopyMaterial();
        CleanupRenderBufferManager();
        GetRenderTextureServices() = savedTextureServices;
        SetMonoBehaviourHostServices(savedHost);
        GetCameraRenderServices() = CameraRenderServices();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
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

    Material* MakeMaterial(const std::string& text)
    {
        Shader* shader = CreateShaderFromText(text.c_str(), 0);
        EXPECT_NE(nullptr, shader) << text;
        if (shader == nullptr)
            return nullptr;
        objects.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        objects.push_back(material);
        return material;
    }
    Material* MakeFlat(const char* colour)
    {
        return MakeMaterial(std::string("Shader \"GL/Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { ConstantColor ") +
                            colour + " combine constant } } } }");
    }
    // A quad facing the camera at z = 5 over [x0, x1] x [y0, y1].
    void MakeQuad(float x0, float y0, float x1, float y1, Material* material)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        objects.push_back(mesh);
        const Vector3f corners[4] = {Vector3f(x0, y0, 5), Vector3f(x1, y0, 5), Vector3f(x1, y1, 5), Vector3f(x0, y1, 5)};
        mesh->SetVertices(corners, 4);
        mesh->SetSubMeshCount(1);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
        Vorna::GameObject* go = MakeGameObject("Quad");
        made.push_back(go);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetEnabled(true);
    }
    // The scene and its camera into a 64 x 64 target.
    Camera* MakeScene()
    {
        MakeQuad(-2, -2, 0.5f, 1, MakeFlat("(0.9, 0.3, 0.1, 1)"));
        MakeQuad(0.2f, -1, 2, 2, MakeFlat("(0.15, 0.7, 0.55, 1)"));
        target = NewTestObject<RenderTexture>();
        objects.push_back(target);
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->SetDepthFormat(1);
        EXPECT_TRUE(target->Create());
        Vorna::GameObject* eye = MakeGameObject("Camera");
        made.push_back(eye);
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        eye->AddComponentInternal(camera);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        camera->SetRenderingPath(Camera::kRenderPathForward);
        camera->SetTargetTexture(target);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetEnabled(true);
        effect = NewTestObject<TestListener>();
        eye->AddComponentInternal(effect);
        UpdateAllRenderers();
        return camera;
    }
    // The target is cleared to black first, so that an effect that wrote nothing shows.
    std::vector<unsigned char> RenderAndRead(Camera& camera)
    {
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
    // Pixels whose RGB differs from what expected(c) gives for the reference by more than tolerance.
    template<class F>
    static int CountWrong(const std::vector<unsigned char>& reference, const std::vector<unsigned char>& frame,
                          int tolerance, F expected)
    {
        int wrong = 0;
        for (size_t p = 0; p < reference.size(); p += 4)
        {
            bool bad = false;
            for (int c = 0; c < 3; ++c)
                bad |= std::abs(int(frame[p + c]) - expected(int(reference[p + c]))) > tolerance;
            wrong += bad;
        }
        return wrong;
    }
    static size_t DistinctColours(const std::vector<unsigned char>& frame)
    {
        std::set<unsigned> colours;
        for (size_t p = 0; p < frame.size(); p += 4)
            colours.insert(unsigned(frame[p]) << 16 | unsigned(frame[p + 1]) << 8 | frame[p + 2]);
        return colours.size();
    }

    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderTextureServices savedTextureServices;
    MonoBehaviourHostServices savedHost;
    RenderManager* manager = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderTexture* target = nullptr;
    TestListener* effect = nullptr;  // stands for the effect's behaviour
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
}  // namespace

TEST_F(ImageEffectGL, AnInvertingEffectTurnsTheFrameInto255MinusEachValue)
{
    Camera* camera = MakeScene();
    const std::vector<unsigned char> plain = RenderAndRead(*camera);
    ASSERT_GE(DistinctColours(plain), 3u) << "the background and both quads";

    s_EffectMaterial = MakeMaterial(
        "Shader \"GL/Invert\" { Properties { _MainTex (\"\", 2D) = \"white\" { } } SubShader { Pass { ZTest Always Cull Off "
        "ZWrite Off Fog { Mode Off } SetTexture [_MainTex] { combine one - texture } } } }");
    ASSERT_NE(nullptr, s_EffectMaterial);
    camera->AddImageFilter(ImageFilter{effect, &BlitThroughEffectMaterial, false, false});
    const std::vector<unsigned char> inverted = RenderAndRead(*camera);
    EXPECT_EQ(0, CountWrong(plain, inverted, 2, [](int v) { return 255 - v; }));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageEffectGL, TheBuiltinCopyLeavesTheFrameAsItWas)
{
    Shader* copy = CreateShaderFromText(GetBuiltinBlitCopyShaderText(), 0);
    ASSERT_NE(nullptr, copy);
    objects.push_back(copy);
    ASSERT_TRUE(copy->IsSupported());
    mapper->AddShader(copy, copy->GetParsedName().c_str());
    Camera* camera = MakeScene();
    const std::vector<unsigned char> plain = RenderAndRead(*camera);
    camera->AddImageFilter(ImageFilter{effect, &BlitCopyEffect, false, false});
    const std::vector<unsigned char> copied = RenderAndRead(*camera);
    EXPECT_EQ(0, CountWrong(plain, copied, 1, [](int v) { return v; }));
}
