// The legacy GUI layer's hot paths against their peers in the same run:
// - drawing: one GUI layer render of 1,000 GUITextures (8 x 8 pixels each, the built-in GUI
//   texture shader's pass per element) on the desktop OpenGL device (Mesa llvmpipe, surfaceless
//   EGL, a 640 x 480 framebuffer object) against the same 1,000 quads sent through the device's
//   immediate mode (the same pass set for each quad); a glFinish ends each frame;
// - registration: 10,000 enable and disable changes through the deferred element registry
//   (queued, then applied as one render applies them) against the same inserts and erases on a
//   std::set of instance IDs on the heap.
#include <benchmark/benchmark.h>
#include <cstring>
#include <set>
#include <vector>
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace GUILayerBenchmarksLocal
{
// Both the number of GUITextures drawn and the number of IDs in the two registration benchmarks.
// At 80 cells a row, 1,000 elements fill 12 rows and half of the 13th, which ends at y = 104 and
// so stays inside the 480 pixel height.
const int kElements = 1000;
// Ten passes over the 1,000 IDs: five that remove and five that add, ending with an add. Each
// iteration therefore leaves the full set it began with. An odd multiple of kElements would end on
// a removing pass and leave the set empty.
const int kToggles = 10000;

void RegisterGUILayerBenchClasses()
{
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterFontClass();
    RegisterGUILayerClasses();
}

// Called at the start of the draw set-up and of the registry benchmark, which may run in either
// order or be filtered out. Because the library can enter a benchmark function several times, only
// the first call may do the work.
void StartObjectModel()
{
    static ObjectModelTestEnvironment environment(&RegisterGUILayerBenchClasses);
    // The comma expression runs SetUp as part of initialising a static, so it happens once, after
    // the environment above has been constructed.
    static bool started = (environment.SetUp(), true);
    (void)started;
}

// What the two draw benchmarks share. It is built once and kept, so neither benchmark depends on
// the other having run first.
struct DrawScene
{
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    // The elements' rectangles in pixels, in creation order, so that the immediate mode loop
    // covers the same area as the layer.
    std::vector<Rectf> rects;
    bool ready = false;
};
DrawScene s_Scene;

// Builds the target, the shader, the camera with its layer and the elements. Both failure returns
// come before any element or rectangle is added, so a later call that tries again can't leave
// duplicates in rects.
bool SetUpDrawScene()
{
    if (s_Scene.ready)
        return true;
    StartObjectModel();
    GLGfxDevice* device = GetBenchmarkGLDevice();
    if (device == nullptr)
        return false;
    // A surfaceless context has no window to draw into, so this framebuffer stays bound for both
    // draw benchmarks. Colour alone is enough, since the shader below neither tests against nor
    // writes depth.
    GLuint framebuffer = 0, colour = 0;
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glGenRenderbuffersEXT(1, &colour);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 640, 480);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);

    RenderManager* manager = NewTestObject<RenderManager>();
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    // The window, the viewport, the framebuffer, the division of the positions below and the pixel
    // matrix of BM_ImmediateModeQuads all use 640 x 480. Change them together or the two
    // benchmarks stop covering the same pixels.
    manager->SetWindowRect(Rectf(0, 0, 640, 480));
    SetGLViewport(Rectf(0, 0, 640, 480));

    // The built-in GUI texture shader under the instance ID the built-in table gives it.
    Prismel::InitPrismel();
    GetBuiltinResourceManager().InitializeResources();
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        if (std::strcmp(resource.name, "Internal-GUITexture.shader") == 0)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(CLASS_Shader, resource.instanceID));
            shader->Reset();
            shader->SetScriptDontDirty(EngineString(
                "Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } "
                "SubShader { Pass { ZTest Always ZWrite Off Cull Off Blend SrcAlpha OneMinusSrcAlpha BindChannels { "
                "Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord } SetTexture [_MainTex] { "
                "combine primary * texture double, primary * texture double } } } }"));
            shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
    if (InitializeGUITextureShader() == nullptr)
        return false;

    s_Scene.texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
    s_Scene.texture->Reset();
    s_Scene.texture->InitTexture(16, 16, kTexFormatARGB32, 0, 1);
    s_Scene.texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    // The layer shares a game object with this camera, but the timed loop calls RenderGUILayer
    // directly and never the camera's own Cull or Render.
    Vorna::GameObject* cameraObject = MakeGameObject("Camera");
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    cameraObject->AddComponentInternal(camera);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_Scene.layer = NewTestObject<GUILayer>();
    s_Scene.layer->Reset();
    s_Scene.layer->SetEnabled(true);
    cameraObject->AddComponentInternal(s_Scene.layer);
    s_Scene.layer->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    // 8 x 8 pixel quads on a grid of 80 x 60 cells, from the Transform's position and a pixel inset.
    for (int i = 0; i < kElements; ++i)
    {
        Vorna::GameObject* go = MakeGameObject("Element");
        // Element 85 is in column 5 of row 1, so x = 40 and y = 8.
        const float x = float(i % 80) * 8.0f, y = float(i / 80) * 8.0f;
        // Positions are fractions of the window: x = 40 becomes 0.0625. The depth runs through 0
        // to 6 and repeats, so creation order is not depth order.
        go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(x / 640.0f, y / 480.0f, float(i % 7)));
        // No scale in x and y, so the 8 x 8 inset alone gives the size.
        go->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
        GUITexture* element = NewTestObject<GUITexture>();
        element->Reset();
        element->SetEnabled(true);
        go->AddComponentInternal(element);
        element->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        element->SetTexture(s_Scene.texture);
        element->SetPixelInset(Rectf(0, 0, 8, 8));
        s_Scene.rects.push_back(Rectf(x, y, 8, 8));
    }
    // Set last, so a set-up that stopped early is never taken for a finished scene.
    s_Scene.ready = true;
    return true;
}

void BM_GUILayerDrawsGUITextures(benchmark::State& state)
{
    if (!SetUpDrawScene())
    {
        state.SkipWithError("no OpenGL context or GUI texture shader");
        return;
    }
    for (auto _ : state)
    {
        s_Scene.layer->RenderGUILayer();
        // OpenGL may only have queued the draws by now. Waiting here puts the rasterising inside
        // the measured time.
        gGL.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_GUILayerDrawsGUITextures)->Unit(benchmark::kMicrosecond);

void BM_ImmediateModeQuads(benchmark::State& state)
{
    if (!SetUpDrawScene())
    {
        state.SkipWithError("no OpenGL context or GUI texture shader");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Material* material = InitializeGUITextureShader();
    SavedMatrixState saved;
    // Loaded once outside the loop, as all quads use the same pixel space.
    LoadPixelMatrix(Rectf(0, 0, 640, 480), device, true, false);
    for (auto _ : state)
    {
        for (const Rectf& r : s_Scene.rects)
        {
            material->SetPass(0, 0, true);
            device.ImmediateBegin(kPrimitiveQuads);
            // Corners go round the quad, in step with uvs. The rectangle (40, 8, 8, 8) gives (40,
            // 8), (48, 8), (48, 16) and (40, 16).
            const float corners[4][2] = { { r.x, r.y }, { r.x + r.width, r.y }, { r.x + r.width, r.y + r.height },
                                          { r.x, r.y + r.height } };
            const float uvs[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
            for (int k = 0; k < 4; ++k)
            {
                // The shader doubles colour times texture, so 0.5 leaves the texture unchanged:
                // 0.5 x t x 2 = t. Colour and coordinates come before the vertex they belong to,
                // as in OpenGL's immediate mode.
                device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
                device.ImmediateTexCoordAll(uvs[k][0], uvs[k][1], 0.0f);
                device.ImmediateVertex(corners[k][0], corners[k][1], 0.0f);
            }
            device.ImmediateEnd();
        }
        gGL.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ImmediateModeQuads)->Unit(benchmark::kMicrosecond);

// The change sequence: element i % 1000 alternately leaves and joins.
void BM_DeferredRegistryToggles(benchmark::State& state)
{
    StartObjectModel();
    GUIElementRegistry registry;
    // The IDs are the even numbers 2 to 2,000, so none is zero. They are applied before timing,
    // and the first pass then has a full set to remove from.
    for (int id = 0; id < kElements; ++id)
        registry.QueueChange(true, 2 * id + 2);
    registry.ApplyPendingChanges();
    for (auto _ : state)
    {
        // i / 1000 is the pass and its parity the direction. For i = 2345 the pass is 2, so ID 2 x
        // 345 + 2 = 692 leaves; at i = 3345 it joins again.
        for (int i = 0; i < kToggles; ++i)
            registry.QueueChange((i / kElements) % 2 == 1, 2 * (i % kElements) + 2);
        // One call settles all 10,000 changes. Each ID has ten of them queued, the last being a
        // join.
        registry.ApplyPendingChanges();
        benchmark::DoNotOptimize(registry.GetElements().size());
    }
    state.SetItemsProcessed(state.iterations() * kToggles);
}
BENCHMARK(BM_DeferredRegistryToggles)->Unit(benchmark::kMicrosecond);

// Runs the same IDs in the same order, but changes the set at once. Each erase finds its ID and
// each insert adds a missing one, so every step frees or allocates a tree node.
void BM_HeapSetToggles(benchmark::State& state)
{
    std::set<SInt32> elements;
    for (int id = 0; id < kElements; ++id)
        elements.insert(2 * id + 2);
    for (auto _ : state)
    {
        for (int i = 0; i < kToggles; ++i)
        {
            const SInt32 id = 2 * (i % kElements) + 2;
            if ((i / kElements) % 2 == 1)
                elements.insert(id);
            else
                elements.erase(id);
        }
        benchmark::DoNotOptimize(elements.size());
    }
    state.SetItemsProcessed(state.iterations() * kToggles);
}
BENCHMARK(BM_HeapSetToggles)->Unit(benchmark::kMicrosecond);
}  // namespace GUILayerBenchmarksLocal

// The generated main does no set-up, which is why the benchmarks prepare what they need
// themselves. Running only the registration pair needs no OpenGL context.
BENCHMARK_MAIN();
