// Camera rendering on the recording device: clears by clear flags, the re-entrancy guard, what a
// replacement shader suppresses, the built-in shader values, the viewport and orthographic helpers,
// stand-alone and cube-map renders and the depth texture.
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// What the seams saw during a render.
std::vector<std::string>& SeamLog()
{
    // Shared by all the tests and never destroyed before the program ends, so the fixture clears
    // it when it is built.
    static std::vector<std::string> s_Log;
    return s_Log;
}
// The seams capture nothing, so tests steer them through these two globals. The fixture resets
// them to null, as a pointer left from an earlier test would refer to a destroyed object.
Material* s_SkyMaterial = nullptr;
Camera* s_ReenterCamera = nullptr;

// Replaces the camera's calls into other systems with ones that write a name to the seam log,
// which makes their order testable. The skybox material getter logs nothing and hands back
// whatever a test has set, with null for no skybox.
void InstallRecordingSeams()
{
    CameraRenderServices& s = GetCameraRenderServices();
    // The entry is logged before re-entering, so the log shows the outer call first. The nested
    // Render targets the same camera and runs while its outer render is still under way.
    s.renderFlares = [](Camera&) {
        SeamLog().push_back("Flares");
        if (s_ReenterCamera != nullptr)
            s_ReenterCamera->Render(Camera::kRenderFlagSetRenderTarget);
    };
    s.invokeOnRenderObjectCallbacks = []() { SeamLog().push_back("OnRenderObject"); };
    s.renderImageFilters = [](Camera&, RenderTexture*) { SeamLog().push_back("ImageFilters"); };
    s.renderGUILayer = [](Camera&) { SeamLog().push_back("GUILayer"); };
    s.getSkyboxMaterial = [](const Camera&) { return s_SkyMaterial; };
    s.renderSkybox = [](Material&, Camera&) { SeamLog().push_back("Skybox"); };
}

}  // namespace

// Builds the recording device, the manager and the camera in that order. The manager has to be in
// its slot before the camera is enabled, because enabling puts the camera into the manager's
// lists. Tests hand further objects to made or objects and do not destroy them themselves.
class CameraRenderingTest : public RendererTest
{
protected:
    CameraRenderingTest() : scope(&device)
    {
        SeamLog().clear();
        s_SkyMaterial = nullptr;
        s_ReenterCamera = nullptr;
        InstallRecordingSeams();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        // At the origin looking along +z, 60 degrees, near 0.3, far 1000.
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        go->AddComponentInternal(NewTestObject<RenderMessageLogger>());
    }
    ~CameraRenderingTest() override
    {
        // Puts the default services back, so that later tests do not write to the seam log. The
        // rest goes from user to used: game objects with their renderers and cameras first, then
        // materials and shaders, and the manager last.
        GetCameraRenderServices() = CameraRenderServices();
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Object* o : objects)
            DestroySingleObject(o);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    // The material and the shader created with it are separate objects, so both are registered for
    // clean-up. A shader fetched from the result must not be destroyed again by the test.
    Material* MakeMaterial(const char* text)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        return material;
    }
    // Renderer with the materials at a position in front of the camera.
    TestRenderer* MakeDrawn(const char* name, const Vector3f& position, std::vector<Material*> materials)
    {
        TestRenderer* renderer = MakeRenderer(name, position);
        // The count makes the slots that SetMaterial then fills by index.
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        return renderer;
    }
    // The recorded calls are dropped between culling and rendering, so what a test finds on the
    // device afterwards comes from the render alone. The seam and render logs are left as they are
    // and have to be cleared by tests that read them.
    void CullAndRender(int flags = Camera::kRenderFlagSetRenderTarget, Shader* shader = nullptr, const char* tag = "")
    {
        camera->Cull();
        device.ClearCalls();
        camera->Render(flags, shader, EngineString(tag));
    }
    // Reads a built-in shader vector as the last render left it on the device. The four floats are
    // copied because the pointer refers to storage that the next render overwrites.
    std::vector<float> Vector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        const float* v = device.GetBuiltinParamValues().GetVectorParam(index);
        return std::vector<float>(v, v + 4);
    }

    // Must stay ahead of scope, which takes its address in the constructor and has to be destroyed
    // first.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    std::vector<Object*> objects;
};

// Flags 1 give mask 6 when there is a skybox material, because the skybox will cover the colour,
// and 7 when there is none. Flags 3 keep the old colour, flags 4 clear nothing, and 0 behaves like
// a full clear.
TEST_F(CameraRenderingTest, ClearFlagsChooseTheClearedBuffersInsideTheCameraRect)
{
    struct Case { UInt32 flags; bool sky; const char* clear; };
    const Case cases[] = {
        {1, true, "Clear(6,"}, {1, false, "Clear(7,"}, {2, false, "Clear(7,"}, {3, false, "Clear(6,"},
        {4, false, nullptr},   {0, false, "Clear(7,"},
    };
    Material* sky = MakeMaterial("Shader \"Sky\" { SubShader { Pass { } } }");
    // Half the width from the middle on: 0.5 * 64 = 32, so the rectangle in pixels is (32, 0, 32,
    // 64). A camera with part of the window must not clear its neighbour's part, hence the
    // scissor.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clear flags " << c.flags << " sky " << c.sky);
        s_SkyMaterial = c.sky ? sky : nullptr;
        camera->SetClearFlags(c.flags);
        CullAndRender();
        const std::vector<std::string> clears = device.CallsNamed("Clear");
        if (c.clear == nullptr)
        {
            EXPECT_TRUE(clears.empty());
            // Without a clear the scissor must not be touched either. The checks below index the
            // first clear, so this row leaves the loop body here.
            EXPECT_TRUE(device.CallsNamed("SetScissorRect").empty());
            continue;
        }
        ASSERT_EQ(1u, clears.size());
        // A position of 0 means that the call starts with this text, so the mask is checked
        // without tying the test to the colour and depth that follow.
        EXPECT_EQ(0u, clears[0].find(c.clear)) << clears[0];
        // The right half of the 64 x 64 window; the scissor is on around the clear only.
        const std::vector<std::string> scissor = device.CallsNamed("SetScissorRect");
        ASSERT_EQ(1u, scissor.size());
        EXPECT_EQ("SetScissorRect(32, 0, 32, 64)", scissor[0]);
        EXPECT_FALSE(device.IsScissorEnabled());
    }
}

TEST_F(CameraRenderingTest, RenderingACameraFromItsOwnRenderIsRefused)
{
    // From now on the flares seam renders the same camera from within its own render.
    s_ReenterCamera = camera;
    LogCapture log;
    // If the nested call were let through, it would reach the flares again and recurse without
    // end. Being refused, it adds no clear, so the outer render's single one remains.
    CullAndRender();
    EXPECT_NE(std::string::npos,
              log.Text().find("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                              "(Camear.CopyFrom) if you wish to do this."));
    // The outer render ran once through: one clear, the flares entered once, and the camera can render again.
    EXPECT_EQ(1u, device.CallsNamed("Clear").size());
    EXPECT_FALSE(camera->IsRendering());
    // With the nesting switched off, another render must go through, which shows that the outer
    // render took its in-progress mark away.
    s_ReenterCamera = nullptr;
    SeamLog().clear();
    CullAndRender();
    EXPECT_EQ(1u, device.CallsNamed("Clear").size());
}

// A shader passed to Render suppresses the most: the messages, flares, callbacks and GUI layer all
// go. One set on the camera drops the flares and callbacks but keeps messages and GUI layer. Image
// filters run in all three rows. No skybox material is set, so "Skybox" never shows up.
TEST_F(CameraRenderingTest, ReplacementShadersSuppressMessagesFlaresCallbacksAndGUILayer)
{
    Material* replacement = MakeMaterial("Shader \"Replace\" { SubShader { Pass { } } }");
    struct Case { const char* name; bool passed; bool own; std::vector<std::string> seams; bool messages; };
    const Case cases[] = {
        {"none", false, false, {"Flares", "OnRenderObject", "ImageFilters", "GUILayer"}, true},
        {"passed to Render", true, false, {"ImageFilters"}, false},
        {"the camera's own", false, true, {"ImageFilters", "GUILayer"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Null for the other rows takes away the shader that an earlier row may have set.
        camera->SetReplacementShader(c.own ? replacement->GetShader() : nullptr, EngineString());
        SeamLog().clear();
        RenderLog().clear();
        CullAndRender(Camera::kRenderFlagSetRenderTarget, c.passed ? replacement->GetShader() : nullptr);
        EXPECT_EQ(c.seams, SeamLog());
        const std::vector<std::string> messages = {"OnPreRender:Camera", "OnPostRender:Camera"};
        std::vector<std::string> got;
        // "Render:" occurs in OnPreRender and OnPostRender but not in OnPreCull, which the cull
        // before each render also logs.
        for (const std::string& line : RenderLog())
            if (line.find("Render:") != std::string::npos)
                got.push_back(line);
        EXPECT_EQ(c.messages ? messages : std::vector<std::string>(), got);
    }
}

// Worked by hand: near 0.3, far 1000, the 64 x 64 window, no time manager (time 0, delta 0).
TEST_F(CameraRenderingTest, CameraShaderValuesFollowTheCameraAndTheClampedDelta)
{
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    CullAndRender();
    // The position is passed on in world space as it stands, with 0 in the fourth place.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), Vector("_WorldSpaceCameraPos"));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Vector("_Time"));
    // A delta below 0.005 is clamped to it: 1 / 0.005 = 200.
    const std::vector<float> delta = Vector("vorna_DeltaTime");
    EXPECT_FLOAT_EQ(0.005f, delta[0]);
    EXPECT_FLOAT_EQ(200.0f, delta[1]);
    const std::vector<float> projection = Vector("_ProjectionParams");
    EXPECT_FLOAT_EQ(1.0f, projection[0]);
    EXPECT_NEAR(0.3f, projection[1], 1e-4f);
    EXPECT_NEAR(1000.0f, projection[2], 0.05f);
    const std::vector<float> screen = Vector("_ScreenParams");
    // The last two values are 1 + 1/64 = 1.015625, which lets a shader get the size of a pixel by
    // subtracting 1.
    EXPECT_EQ((std::vector<float>{64, 64, 1.015625f, 1.015625f}), screen);
    // far / near = 3333.33...: (1 - 3333.33, 3333.33, -3332.33 / 1000, 3.33333).
    const std::vector<float> z = Vector("_ZBufferParams");
    // Shaders turn a depth value d into a fraction of the far distance with 1 / (x * d + y). At d
    // 1 that is 1 / (-3332.33 + 3333.33) = 1, and at d 0 it is 1 / 3333.33, which is near / far.
    EXPECT_NEAR(-3332.333f, z[0], 0.5f);
    EXPECT_NEAR(3333.333f, z[1], 0.5f);
    EXPECT_NEAR(-3.332333f, z[2], 1e-3f);
    EXPECT_NEAR(3.333333f, z[3], 1e-3f);
}

TEST_F(CameraRenderingTest, ClipPlaneValuesAreTheNormalisedPlanesOfTheDeviceMatrices)
{
    CullAndRender();
    // Perspective 60 degrees, aspect 1, camera at the origin looking along +z: the side planes
    // lean by 30 degrees, near at z 0.3, far at z 1000.
    const float c = std::cos(3.14159265f / 6.0f), s = std::sin(3.14159265f / 6.0f);
    // Order: left, right, bottom, top, near, far, with normals pointing inwards. The left edge of
    // the view at z 1 is x = -tan 30 = -0.577, and 0.866 * -0.577 + 0.5 = 0 puts it on the first
    // plane.
    const float expected[6][4] = {
        {c, 0, s, 0}, {-c, 0, s, 0}, {0, c, s, 0}, {0, -c, s, 0}, {0, 0, 1, -0.3f}, {0, 0, -1, 1000},
    };
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = "vorna_CameraWorldClipPlanes" + std::to_string(i);
        const std::vector<float> plane = Vector(name.c_str());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(expected[i][k], plane[k], k == 3 && i == 5 ? 0.5f : 1e-4f) << name << " component " << k;
    }
}

// Runs without the fixture because the device kind differs between the rows, so each pass makes
// its own device, scope and manager. The flip measures y from the other edge of the 480 pixel
// window: 480 - (10 + 100) = 370, with the height unchanged. OpenGL keeps the rectangle.
TEST(CameraRenderingHelpers, FlipAndTexelOffsetFollowTheDeviceKind)
{
    struct Case { GfxDeviceKind kind; int flippedY; int flippedHeight; float shiftX; };
    // 0.5 / 64 texels of the viewport, times the orthographic scale 2 -> 1/64 in clip space.
    const Case cases[] = {{kGfxDeviceKindOpenGL, 10, 100, 0.0f}, {kGfxDeviceKindD3D9, 370, 100, -1.0f / 64.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        RecordingGfxDevice device(c.kind);
        ScopedGfxDevice scope(&device);
        RenderManager* manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 640, 480));
        int rect[4] = {0, 10, 200, 100};
        FlipScreenRectIfNeeded(device, rect);
        EXPECT_EQ(c.flippedY, rect[1]);
        EXPECT_EQ(c.flippedHeight, rect[3]);

        // The half-texel shift is worked out from the viewport size, so the viewport has to be set
        // before the matrix is loaded.
        device.SetViewport(0, 0, 64, 64);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
        const float* p = device.GetProjectionMatrix();
        // Elements 12 and 13 are the x and y translation. Mapping 0..1 to -1..1 needs -1 in both;
        // on Direct3D 9 the shift makes that -1.015625 in x and -0.984375 in y.
        EXPECT_NEAR(-1.0f + c.shiftX, p[12], 1e-6f);
        EXPECT_NEAR(-1.0f - c.shiftX, p[13], 1e-6f);  // back buffer: shifted the other way in y
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true);
        EXPECT_NEAR(-1.0f, device.GetProjectionMatrix()[12], 1e-6f);
        // The slot is emptied and the manager destroyed at the end of the pass, so the next one
        // starts without a manager.
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
}

// Gives the device and the manager a recognisable state, renders once and looks at what is left.
// By default the earlier state must come back; with the extra flag the camera's own viewport and
// view stay in place and it remains the current camera.
TEST_F(CameraRenderingTest, StandaloneRenderRestoresTheDeviceStateUnlessToldNotTo)
{
    struct Case { int flags; bool restored; };
    // Scripts render with the target bound (2); RenderDontRestore adds 8.
    const Case cases[] = {{Camera::kRenderFlagSetRenderTarget, true},
                          {Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestoreRenderState, false}};
    Matrix4x4f marker;
    // Unequal scales make the matrix easy to tell apart: element (1, 1) is 3 here but 1 in the
    // view of the unrotated camera.
    marker.SetScale(Vector3f(2, 3, 4));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        device.SetViewport(1, 2, 3, 4);
        device.SetViewMatrix(marker.GetPtr());
        // Emptied in each pass, so that a current camera found after the render can only have been
        // left by it.
        manager->SetCurrentCamera(nullptr);
        camera->SetEnabled(false);  // stand-alone renders draw disabled cameras too
        device.ClearCalls();
        camera->StandaloneRender(c.flags, nullptr, EngineString());
        EXPECT_EQ(1u, device.CallsNamed("Clear").size());
        int viewport[4];
        device.GetViewport(viewport);
        const Matrix4x4f view(device.GetViewMatrix());
        if (c.restored)
        {
            EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), std::vector<int>(viewport, viewport + 4));
            EXPECT_EQ(marker.Get(1, 1), view.Get(1, 1));
            EXPECT_EQ(nullptr, manager->GetCurrentCameraPtr());
        }
        else
        {
            EXPECT_EQ((std::vector<int>{0, 0, 64, 64}), std::vector<int>(viewport, viewport + 4));
            EXPECT_EQ(camera->GetWorldToCameraMatrix().Get(1, 1), view.Get(1, 1));
            EXPECT_EQ(camera, manager->GetCurrentCameraPtr());
        }
        camera->SetEnabled(true);
    }
}

// Adds what rendering into textures needs: capabilities switched on, the texture services and the
// pool of temporary buffers. Its destructor runs before the one of the base fixture, so the
// textures in objects are destroyed after the pool and services are gone.
class CameraCubemapTest : public CameraRenderingTest
{
protected:
    CameraCubemapTest() : savedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasRenderToTexture = gGraphicsCaps.hasRenderToCubemap = gGraphicsCaps.hasCubeTextures = true;
        // Every format is allowed, so a test that needs one missing has to switch it off itself.
        for (bool& format : gGraphicsCaps.supportsRenderTextureFormat)
            format = true;
        InstallCameraRenderTextureServices();
        InitializeRenderBufferManager();
    }
    ~CameraCubemapTest() override
    {
        // Undoes the changes that the tests make to the global capabilities, so they need not do
        // it themselves.
        gGraphicsCaps = savedCaps;
        GetRenderTextureServices() = RenderTextureServices();
        CleanupRenderBufferManager();
    }
    RenderTexture* MakeTarget(int dimension)
    {
        RenderTexture* texture = NewTestObject<RenderTexture>();
        // The base fixture destroys the texture, so callers must not.
        objects.push_back(texture);
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetDimension(dimension);
        return texture;
    }
    GraphicsCaps savedCaps;
};

TEST_F(CameraCubemapTest, FaceMaskRendersTheChosenFacesAndPutsTheViewBack)
{
    RenderTexture* cube = MakeTarget(kTexDimCUBE);
    camera->SetAspect(1.5f);
    // Setting and then resetting the aspect leaves it implicit, that is, following the viewport.
    // The loop checks that cube-map rendering, which needs its own aspect and field of view,
    // brings back this mode as well as the value.
    camera->ResetAspect();
    const float aspect = camera->GetAspect();
    camera->SetFov(45.0f);
    struct Case { int mask; size_t clears; };
    // One bit per face: 1 | 4 | 32 sets bits 0, 2 and 5, so three faces are rendered with one
    // clear each, and 63 covers all six. An empty mask renders nothing but still counts as
    // success.
    const Case cases[] = {{0, 0}, {1 | 4 | 32, 3}, {63, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        device.SetViewport(1, 2, 3, 4);
        device.ClearCalls();
        EXPECT_TRUE(camera->RenderToCubemapRT(cube, c.mask));
        EXPECT_EQ(c.clears, device.CallsNamed("Clear").size());
        EXPECT_EQ(45.0f, camera->GetFov());
        EXPECT_EQ(aspect, camera->GetAspect());
        EXPECT_TRUE(camera->IsImplicitAspect());
        // Each face needs its own view matrix. If the last one stayed set, the camera would no
        // longer follow its Transform.
        EXPECT_TRUE(camera->IsImplicitWorldToCameraMatrix());
        EXPECT_EQ(nullptr, camera->GetTargetTexture());
        int viewport[4];
        device.GetViewport(viewport);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), std::vector<int>(viewport, viewport + 4));
        // No render texture may stay bound, or whatever is drawn next would end up in the cube
        // map.
        EXPECT_EQ(nullptr, RenderTexture::GetActive());
    }
}

TEST_F(CameraCubemapTest, BadTargetsAndMissingCapabilitiesReturnFalse)
{
    RenderTexture* flat = MakeTarget(kTexDim2D);
    RenderTexture* cube = MakeTarget(kTexDimCUBE);
    Cubemap* wrongFormat = NewTestObject<Cubemap>();
    objects.push_back(wrongFormat);
    wrongFormat->InitTexture(16, 16, kTexFormatAlpha8);
    // A null message means that the call must fail without a word. The null render texture is such
    // a case, while a null cube map is reported.
    struct Case { const char* name; std::function<bool()> call; const char* message; };
    const Case cases[] = {
        {"2D texture", [&] { return camera->RenderToCubemapRT(flat, 63); }, "Render texture must be a cubemap"},
        {"null render texture", [&] { return camera->RenderToCubemapRT(nullptr, 63); }, nullptr},
        {"null cube map", [&] { return camera->RenderToCubemapTexture(nullptr, 63); }, "Cubemap is null"},
        {"alpha cube map", [&] { return camera->RenderToCubemapTexture(wrongFormat, 63); },
         "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        if (c.message != nullptr)
            EXPECT_NE(std::string::npos, log.Text().find(c.message)) << log.Text();
        else
            EXPECT_EQ("", log.Text());
    }
    // The target is a valid cube map now, so the missing capability is the one reason left to
    // fail. That happens quietly and before anything is cleared.
    gGraphicsCaps.hasRenderToCubemap = false;
    LogCapture log;
    device.ClearCalls();
    EXPECT_FALSE(camera->RenderToCubemapRT(cube, 63));
    EXPECT_EQ("", log.Text());
    EXPECT_TRUE(device.CallsNamed("Clear").empty());
}

// Depth texture mode 1: the visible list drawn with the built-in depth shader by "RenderType" into a
// temporary texture published as "_CameraDepthTexture".
TEST_F(CameraCubemapTest, DepthTextureDrawsTheTaggedRenderersAndIsPublished)
{
    gGraphicsCaps.shaderCaps = 30;
    gGraphicsCaps.hasFragmentPrograms = true;
    gGraphicsCaps.hasRenderTargetStencil = false;  // keeps the camera on the forward path
    // The camera finds the depth shader by name through the script mapper, so the mapper must be
    // in its slot and know the shader under exactly that name.
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Material* depthMaterial =
        MakeMaterial("Shader \"Hidden/Camera-DepthTexture\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }");
    mapper->AddShader(depthMaterial->GetShader(), "Hidden/Camera-DepthTexture");
    // The two renderers differ in the "RenderType" tag. Replacement picks a subshader by comparing
    // this tag, so the one without it has nothing to be drawn with and stays out of the depth
    // texture although it is visible.
    MakeDrawn("Tagged", Vector3f(0, 0, 10), {MakeMaterial("Shader \"Solid\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }")});
    MakeDrawn("Untagged", Vector3f(0, 0, 12), {MakeMaterial("Shader \"Plain\" { SubShader { Pass { } } }")});
    camera->SetRenderingPath(1);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth);

    // The depth pass is skipped quietly when one of these conditions fails, so they are asserted
    // first; a failure then names its cause instead of showing up as a missing draw.
    ASSERT_TRUE(RenderTexture::IsEnabled());
    ASSERT_EQ(depthMaterial->GetShader(), GetScriptMapperPtr()->FindShader("Hidden/Camera-DepthTexture"));
    ASSERT_TRUE(depthMaterial->GetShader()->IsSupported());
    ASSERT_EQ(1, camera->CalculateRenderingPath());
    // Cleared so that the draws collected below belong to this one render.
    RenderLog().clear();
    CullAndRender();
    std::vector<std::string> draws;
    for (const std::string& line : RenderLog())
        if (line.compare(0, 5, "Draw:") == 0)
            draws.push_back(line);
    EXPECT_EQ(std::vector<std::string>{"Draw:Tagged:0"}, draws);
    // The depth texture was cleared to white before the draws, then the camera cleared its own target.
    const std::vector<std::string> clears = device.CallsNamed("Clear");
    ASSERT_EQ(2u, clears.size());
    EXPECT_EQ(0u, clears[0].find("Clear(7, [1 1 1 1], 1, 0)")) << clears[0];
    // Looked up among the global properties, since shaders of any material should be able to read
    // the texture.
    const Prismel::TexEnv* published = Prismel::GetGlobalProperties()->FindTexEnv(FastPropertyName("_CameraDepthTexture").index);
    ASSERT_NE(nullptr, published);
    EXPECT_NE(0u, published->GetTextureID());

    // Without the shader the depth texture is skipped and the camera still renders.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    RenderLog().clear();
    CullAndRender();
    // One clear instead of two: the depth texture's is gone and the camera's own is left.
    EXPECT_EQ(1u, device.CallsNamed("Clear").size());
    DestroySingleObject(mapper);
}

// Which depth textures a render draws, by path and mode, and when "SOFTPARTICLES_ON" is set.
TEST_F(CameraCubemapTest, DepthTextureModesFollowThePathAndSoftParticlesTheQualityLevel)
{
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    const char* names[2] = {"Hidden/Camera-DepthTexture", "Hidden/Camera-DepthNormalTexture"};
    // Both shaders are registered, so when a row expects no depth or normals texture, the reason
    // is the path or the mode and not a shader that could not be found.
    for (const char* name : names)
    {
        const std::string text = std::string("Shader \"") + name + "\" { SubShader { Pass { } } }";
        mapper->AddShader(MakeMaterial(text.c_str())->GetShader(), name);
    }
    gGraphicsCaps.shaderCaps = 30;
    gGraphicsCaps.hasFragmentPrograms = true;
    gGraphicsCaps.hasRenderTargetStencil = true;
    // Bit 1 of the mode asks for depth and bit 2 for depth with normals. On the forward path soft
    // particles need the depth texture, so mode 2 leaves the keyword off. The pre-pass always has
    // depth: with a native depth texture nothing extra is drawn, yet the keyword is on if the
    // quality level allows it.
    struct Case { int path; bool soft; UInt32 mode; bool nativeDepth; int depthClears; int normalsClears; bool softOn; };
    const Case cases[] = {
        {1, true, 1, false, 1, 0, true},   {1, false, 1, false, 1, 0, false}, {1, true, 2, false, 0, 1, false},
        {1, true, 3, false, 1, 1, true},   {1, true, 0, false, 0, 0, false},
        // The pre-pass: depth-normals never drawn here; the depth texture only without native depth.
        {2, true, 2, false, 1, 0, true},   {2, false, 3, false, 1, 0, false}, {2, true, 3, true, 0, 0, true},
    };
    const ShaderKeyword softParticles = ShaderKeywords::GetKeywordIndex("SOFTPARTICLES_ON");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " soft " << c.soft << " mode " << c.mode << " native "
                                        << c.nativeDepth);
        quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].softParticles = c.soft;
        gGraphicsCaps.hasNativeDepthTexture = c.nativeDepth;
        camera->SetRenderingPath(c.path);
        // A fallback to another path would make the row's numbers meaningless, so the test stops
        // here if that happens.
        ASSERT_EQ(c.path, camera->CalculateRenderingPath());
        camera->SetDepthTextureMode(c.mode);
        CullAndRender();
        int depthClears = 0, normalsClears = 0;
        // The textures are told apart by clear colour: white for depth, (0.5, 0.5, 1, 1) for depth
        // with normals. The camera's own clear is in the list too but matches neither.
        for (const std::string& clear : device.CallsNamed("Clear"))
        {
            depthClears += clear.find("[1 1 1 1]") != std::string::npos;
            normalsClears += clear.find("[0.5 0.5 1 1]") != std::string::npos;
        }
        EXPECT_EQ(c.depthClears, depthClears);
        EXPECT_EQ(c.normalsClears, normalsClears);
        EXPECT_EQ(c.softOn, GetGlobalShaderKeywordSet().IsEnabled(softParticles));
    }
    // Keywords are global and the last row leaves this one on, so it is switched off for the tests
    // that follow.
    GetGlobalShaderKeywordSet().Disable(softParticles);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    DestroySingleObject(quality);
    DestroySingleObject(mapper);
}

// The loop keeps eight temporary textures; a ninth goes back to the pool at once instead of past
// the end of the array, and the cleanup hands every kept one back.
TEST_F(CameraCubemapTest, TemporaryTexturesBeyondEightGoBackAtOnce)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderLoop& loop = camera->GetRenderLoop();
    // The widths run from 4 to 12. The first eight textures fill the array, and the ninth, 12
    // wide, is released inside the call that adds it, so the pool counts 8 as taken and not 9.
    for (int i = 0; i < 9; ++i)
        AddTempRenderTexture(loop, pool.GetTempBuffer(4 + i, 4, 0, 0, 0, kRTReadWriteDefault));
    EXPECT_EQ(8, loop.tempCount);
    EXPECT_EQ(8, pool.GetTakenCount());
    CleanupAfterRenderLoop(loop);
    EXPECT_EQ(0, loop.tempCount);
    // The count in the loop going to 0 is not enough by itself; the pool must agree, or the
    // textures would stay taken for good.
    EXPECT_EQ(0, pool.GetTakenCount());
}
