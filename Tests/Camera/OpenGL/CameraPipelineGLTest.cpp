/*
 * Builds a whole camera rendering setup around each test case and takes it down again, so that a
 * case only has to make a scene, render it and look at the pixels. The setup lives in process-wide
 * services and manager slots, which is why starting and stopping come as a pair and run again
 * around a change of device. Meshes, materials and lights are made first, then a camera with its
 * target, then a frame is rendered and read back as bytes. Game objects are collected in one list
 * and loose assets in another, and stopping the pipeline empties both.
 */
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include <cstdlib>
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
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLESGfxDevice.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Camera/SampleLevelBuilder.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

void CameraPipelineGLTest::SetUp()
{
    // A skip in SetUp keeps the test body from running, but gtest still calls TearDown, so
    // TearDown repeats this check before it touches anything.
    if (!gl.IsValid())
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
    StartPipeline();
}

void CameraPipelineGLTest::StartPipeline()
{
    // Pairs with the guard in StopPipeline, which makes a second stop do nothing.
    started = true;
    CreateBuiltinTextures();
    Prismel::InitPrismel();
    // The previous sheet is kept because the replacement is a member of this fixture and must not
    // stay installed after the case ends.
    previousGlobals = Prismel::GetGlobalProperties();
    Prismel::SetGlobalProperties(&globals);
    GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
    // Where a camera falls back to it (a device without programs).
    GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
    InstallPrePassRenderLoop();
    InstallMeshRendererBatcherServices();
    InstallLightCulling();
    manager = NewTestObject<RenderManager>();
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0, 0, kSize, kSize));
    quality = NewTestObject<QualitySettings>();
    quality->Reset();
    // Must follow Reset, and changes only the entry for the current quality level.
    quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].pixelLightCount = 4;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    mapper = NewTestObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    // Copied before the install call below replaces the services, so that StopPipeline can put the
    // old ones back.
    savedTextureServices = GetRenderTextureServices();
    InstallCameraRenderTextureServices();
    InitializeRenderBufferManager();
    savedHost = GetMonoBehaviourHostServices();
    InstallImageFilters();
}

void CameraPipelineGLTest::TearDown()
{
    if (!gl.IsValid())
        return;
    StopPipeline();
    if (esContext != nullptr)
    {
        SetGpuProgramCreator(kGfxDeviceKindGLES20, nullptr);
        ClearFixedFunctionPrograms();
    }
    // Released in reverse order of creation: the scope refers to the device, and the device needs
    // its context. Pointers that a case never set are null, and deleting null does nothing.
    delete esScope;
    delete esDevice;
    delete esContext;
    delete es11Context;
    ReleaseWindowGraphicsContext();
}

bool CameraPipelineGLTest::SwitchToGLES20()
{
    // Objects of the old device are released while it is still in place. Pointers to shaders,
    // meshes or cameras made before the switch are dead afterwards, so the case has to build its
    // scene again.
    StopPipeline();
    esContext = new GLES20TestContext();
    // On this return the pipeline is stopped and not restarted, so the case must end without
    // making or drawing anything more.
    if (!esContext->IsValid())
        return false;
    // The player probes a fresh record: nothing the desktop device found (such as sampleable depth
    // surfaces) may leak into the ES device's capabilities.
    gGraphicsCaps = GraphicsCaps();
    ProbeGLES20Capabilities(gGraphicsCaps);
    ClearFixedFunctionPrograms();
    // What the device's factory registers: its programs' creator.
    SetGpuProgramCreator(kGfxDeviceKindGLES20, &CreateGpuProgramGLES20);
    esDevice = new GLES20GfxDevice();
    // The new device has to be current before StartPipeline, which creates the built-in textures
    // and shader state on it.
    esScope = new ScopedGfxDevice(esDevice);
    StartPipeline();
    return true;
}

bool CameraPipelineGLTest::SwitchToGLES11()
{
    StopPipeline();
    // The suites' ES 2.0 pin would raise this context's version too: it is made without it.
    const char* pinned = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    // The text is copied because unsetenv can invalidate the pointer from getenv. After that, the
    // pointer is only compared with null.
    const std::string version = pinned != nullptr ? pinned : "";
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    es11Context = new GLES11TestContext();
    // Put back before the validity check, so both the failing and the succeeding path leave the
    // environment as it was.
    if (pinned != nullptr)
        setenv("MESA_GLES_VERSION_OVERRIDE", version.c_str(), 1);
    if (!es11Context->IsValid())
        return false;
    gGraphicsCaps = GraphicsCaps();
    ProbeGLES11Capabilities(gGraphicsCaps);
    esDevice = new GLESGfxDevice();
    esScope = new ScopedGfxDevice(esDevice);
    StartPipeline();
    return true;
}

void CameraPipelineGLTest::StopPipeline()
{
    if (!started)
        return;
    started = false;
    RenderTexture::SetActive(nullptr);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    // Scene objects go before the meshes, materials and textures they use, which are destroyed
    // further down.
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
    made.clear();
    // Newest first, so a material goes before the shader it was created from. With three objects
    // the loop visits 2, 1, 0; with none, the test fails at once and the index is never used.
    for (size_t i = objects.size(); i-- > 0;)
        DestroySingleObject(objects[i]);
    objects.clear();
    // The texture was in the list just destroyed, so only the pointer is left to clear.
    target = nullptr;
    DestroySingleObject(mapper);
    DestroySingleObject(quality);
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
    GetRenderLoopPathServices() = RenderLoopPathServices();
    SetRendererBatcherServices(RendererBatcherServices());
    // Shared shader state and built-in textures are cleaned up last, after everything that could
    // use them, mirroring their place at the start of StartPipeline.
    Prismel::SetGlobalProperties(previousGlobals);
    CleanupShaders();
    CleanupBuiltinTextures();
}

Shader* CameraPipelineGLTest::MakeShader(const char* text)
{
    Shader* shader = CreateShaderFromText(text, 0);
    EXPECT_NE(nullptr, shader) << text;
    if (shader != nullptr)
        objects.push_back(shader);
    return shader;
}

Shader* CameraPipelineGLTest::AddMappedShader(const char* text)
{
    Shader* shader = MakeShader(text);
    if (shader == nullptr)
        return nullptr;
    EXPECT_TRUE(shader->IsSupported()) << shader->GetParsedName().c_str();
    // The mapper gets the name parsed from the shader text, so a lookup must use that name. The
    // shader is already in the list of objects to destroy.
    mapper->AddShader(shader, shader->GetParsedName().c_str());
    return shader;
}

Material* CameraPipelineGLTest::MakeMaterial(const std::string& text)
{
    Shader* shader = MakeShader(text.c_str());
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 0);
    objects.push_back(material);
    return material;
}

Mesh* CameraPipelineGLTest::MakeQuadMesh(float x0, float y0, float x1, float y1)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    const Vector3f corners[4] = {Vector3f(x0, y0, 0), Vector3f(x1, y0, 0), Vector3f(x1, y1, 0), Vector3f(x0, y1, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetSubMeshCount(1);
    // Wound to match the normals: for a unit quad the first triangle runs (0,0), (1,1), (1,0),
    // whose cross product points to -z. This holds for x0 < x1 and y0 < y1; swapping one pair
    // flips the winding but not the normals.
    const UInt32 indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetIndices(indices, 6, 0, kTopologyTriangles);
    return mesh;
}

void CameraPipelineGLTest::MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& at, const Quaternionf& rotation)
{
    Transform& transform = *MakeSampleMeshObject("Object", mesh, material, made)->GetGameObject().QueryComponent<Transform>();
    transform.SetLocalPosition(at);
    transform.SetLocalRotation(rotation);
}

Light* CameraPipelineGLTest::MakeLight(int type, const Vector3f& at, const Quaternionf& rotation, float range,
                                       const ColorRGBAf& color, float intensity)
{
    Vorna::GameObject* go = MakeGameObject("Light");
    made.push_back(go);
    go->QueryComponent<Transform>()->SetLocalPosition(at);
    go->QueryComponent<Transform>()->SetLocalRotation(rotation);
    Light* light = NewTestObject<Light>();
    // Defaults come first, or they would overwrite the values set below.
    light->Reset();
    light->SetType(type);
    light->SetRange(range);
    light->SetColor(color);
    light->SetIntensity(intensity);
    go->AddComponentInternal(light);
    light->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    light->SetEnabled(true);
    return light;
}

Camera* CameraPipelineGLTest::MakeCamera(const ColorRGBAf& background, int depthFormat, int size)
{
    manager->SetWindowRect(Rectf(0, 0, float(size), float(size)));
    // Only the newest target is remembered, and RenderAndRead and ReadTarget use it whichever
    // camera is passed. With several cameras, read each one's frame before making the next.
    target = NewTestObject<RenderTexture>();
    objects.push_back(target);
    target->SetWidth(size);
    target->SetHeight(size);
    target->SetDepthFormat(depthFormat);
    EXPECT_TRUE(target->Create());
    Vorna::GameObject* eye = MakeGameObject("Camera");
    made.push_back(eye);
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    // Kept disabled until its settings, target and game object are in place.
    camera->SetEnabled(false);
    eye->AddComponentInternal(camera);
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(background);
    camera->SetRenderingPath(Camera::kRenderPathForward);
    camera->SetTargetTexture(target);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    camera->SetEnabled(true);
    // Brings the renderers made so far up to date. RenderAndRead does not repeat this, so make the
    // meshes before the camera.
    UpdateAllRenderers();
    return camera;
}

std::vector<unsigned char> CameraPipelineGLTest::RenderAndRead(Camera& camera)
{
    RenderTexture::SetActive(target);
    const float black[4] = {0, 0, 0, 0};
    // Alpha is cleared to zero as well, so an untouched pixel reads 0, 0, 0, 0. Depth starts at
    // the far value 1.
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    camera.Cull();
    camera.Render(Camera::kRenderFlagSetRenderTarget);
    return ReadTarget();
}

std::vector<unsigned char> CameraPipelineGLTest::ReadTarget()
{
    RenderTexture::SetActive(target);
    const int size = target->GetWidth();
    // Four bytes a pixel, 16384 for a 64 x 64 target. Pixel (x, y) starts at (y * size + x) * 4,
    // so (10, 2) is at byte 552.
    std::vector<unsigned char> rgba(size_t(size) * size * 4);
    // The function table must belong to the current context, and the context pointers tell which
    // device the case moved to. Rows are a multiple of four bytes long, so the default pack
    // alignment adds no padding here.
    if (esContext != nullptr)
        gGLES20.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    else if (es11Context != nullptr)
    {
        gGLES11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGLES11.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    else
    {
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    RenderTexture::SetActive(nullptr);
    return rgba;
}
