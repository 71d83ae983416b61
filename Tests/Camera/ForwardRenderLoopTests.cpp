// The forward render loop through the dispatch on the recording device: pass records, the opaque
// and transparent orders, batching of equal states, the LOD-fade keyword, the renderables and the
// ambient of a scene without lights.
#include <map>
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerInformation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Pass 0 is ForwardBase and pass 1 ForwardAdd; the expected pass words in the tests below use
// these indices, so the order of the passes matters.
const char kBaseAddShader[] =
    "Shader \"BaseAdd\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } "
    "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } } } }";
// Three passes with indices 0, 1 and 2. The record test expects words for 0 and 1 alone, so a
// VertexLM pass that slipped in for an unlightmapped object would show as an extra word.
const char kVertexLitShader[] =
    "Shader \"VertexOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"Always\" } } "
    "Pass { Tags { \"LightMode\"=\"Vertex\" } } Pass { Tags { \"LightMode\"=\"VertexLM\" } } } }";
const char kPrePassShader[] = "Shader \"PrePassOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"PrePassBase\" } } } }";
const char kTwoPassShader[] = "Shader \"TwoPass\" { SubShader { Pass { } Pass { } } }";
const char kOnePassShader[] = "Shader \"OnePass\" { SubShader { Pass { } } }";

const char kSRGBOff[] = "SetSRGBWrite(false)";

// Writes to the same log as the test renderers, so that one list shows how renderables and object
// draws interleave.
class LoggingRenderable : public Renderable
{
public:
    explicit LoggingRenderable(int q) : queue(q) {}
    void RenderRenderable(bool) override { RenderLog().push_back("Renderable:" + std::to_string(queue)); }
    int queue;
};
}  // namespace

// Fixture with one enabled camera, a render manager and the recording device. A test builds its
// scene with MakeDrawn and AddRenderable, calls Render once per frame and then reads RenderLog,
// device.calls or PassWords. Render clears both logs, so what they hold belongs to the last frame.
class ForwardRenderLoopTest : public RendererTest
{
protected:
    ForwardRenderLoopTest() : scope(&device)
    {
        // Registers the forward path with the dispatch; without it DoRenderLoop would have no
        // entry for the loop under test. The destructor puts an empty service table back.
        GetRenderLoopPathServices().forward = &DoForwardRenderLoop;
        InstallMeshRendererBatcherServices();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        // The scissor test scales the light's screen rectangle by this 64 x 64 size, so a change
        // here has to be made there as well.
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        manager->SetCurrentCamera(camera);
    }
    ~ForwardRenderLoopTest() override
    {
        // The manager holds plain pointers to the renderables, so each is taken off its list
        // before it is deleted.
        for (LoggingRenderable* r : renderables)
        {
            manager->RemoveCameraRenderable(r);
            delete r;
        }
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
        // Game objects go before the materials and shaders in objects, because their renderers
        // refer to these. The camera's object is in this list too, so it goes while the manager
        // still exists.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Object* o : objects)
            DestroySingleObject(o);
        // Cleared before the manager is destroyed, so that the context does not keep a dangling
        // pointer for the next test.
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    // Creates a material with its own shader from the text and records both for the destructor.
    // The queue is set on the material, so one shader text can serve as an opaque object at 2000
    // and as a transparent one at 3000.
    Material* MakeMaterial(const char* text, int queue)
    {
        Material* material = Material::CreateMaterialFromShaderText(text, 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        material->SetRenderQueue(queue);
        return material;
    }
    // A renderer in front of the camera (which looks along +z) at distance z.
    TestRenderer* MakeDrawn(const char* name, float z, Material* material)
    {
        TestRenderer* renderer = MakeRenderer(name, Vector3f(0, 0, z));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        return renderer;
    }
    // The fixture owns the renderable; the manager gets the pointer and the queue that places it
    // among the draws.
    void AddRenderable(int queue)
    {
        renderables.push_back(new LoggingRenderable(queue));
        manager->AddCameraRenderable(renderables.back(), queue);
    }
    // Culls, sets the LOD fades of the visible records by renderer, and renders the forward path.
    void Render(const std::map<const TestRenderer*, float>& fades = {})
    {
        camera->Cull();
        // The visible records come from Cull, so the fades can be set only after it, and must be
        // set before the loop reads them. A renderer that is not in the map keeps the fade that
        // culling gave it.
        for (VisibleRendererRecord& r : camera->GetVisibleRenderers())
            for (const auto& f : fades)
                if (r.renderer == static_cast<const BaseRenderer*>(f.first))
                    r.lodFade = f.second;
        // Cleared after culling, so that both logs hold nothing but what the render loop itself
        // did.
        RenderLog().clear();
        device.calls.clear();
        DoRenderLoop(camera->GetRenderLoop(), 1, camera->GetVisibleRenderers(), false, nullptr, EngineString());
    }
    // The pass words of the last call (the transparent stage).
    std::vector<UInt32> PassWords()
    {
        std::vector<UInt32> out;
        for (const ForwardPassRecord& r : camera->GetRenderLoop().forwardLoop->GetPasses())
            out.push_back(r.data);
        return out;
    }

    // Declared before scope, which takes its address in the constructor. Members are destroyed in
    // reverse order, so the scope also ends while the device is still alive.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    // Materials, their shaders and the render settings, destroyed one by one after the game
    // objects.
    std::vector<Object*> objects;
    std::vector<LoggingRenderable*> renderables;
};

TEST_F(ForwardRenderLoopTest, PassRecordsByLightModeAndFallback)
{
    // Bit 24 marks the first drawn pass of an object, bit 25 an object with more than one drawn
    // pass. A lone base pass is 0 | 4 << 8 | 1 << 24 = 0x01000400; the VERTEX pass of the
    // fallback, second of two, is 1 | 1 << 8 | 1 << 25 = 0x02000101.
    const UInt32 first = 1u << 24, multiple = 1u << 25;
    struct Case
    {
        const char* shader;
        std::vector<UInt32> words;  // pass index | light mode << 8 | bits
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        // No additional light: the base pass alone, without bit 25.
        {kBaseAddShader, {0u | (4u << 8) | first}, {"Draw:A:0"}},
        // Fallback for an unlightmapped object: ALWAYS and VERTEX, not VERTEXLM.
        {kVertexLitShader, {0u | first | multiple, 1u | (1u << 8) | multiple}, {"Draw:A:0", "Draw:A:0"}},
        // Neither a forward nor a vertex-lit subshader.
        {kPrePassShader, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader);
        // Queue 3000 puts the object in the transparent stage, whose records are the ones
        // PassWords can still read after the frame.
        TestRenderer* renderer = MakeDrawn("A", 5.0f, MakeMaterial(c.shader, 3000));
        Render();
        EXPECT_EQ(c.words, PassWords());
        EXPECT_EQ(c.draws, RenderLog());
        // The next case must see its own object alone. The entry in made is dropped as well, or
        // the destructor would destroy the object a second time; the material stays in objects
        // until then.
        DestroyHierarchy(&renderer->GetGameObject());
        made.pop_back();
        UpdateAllRenderers();
    }
}

TEST_F(ForwardRenderLoopTest, OpaqueDrawsFirstPassesFrontToBackTransparentKeepsPassesTogetherBackToFront)
{
    Material* opaque = MakeMaterial(kTwoPassShader, 2000);
    MakeDrawn("Far", 20.0f, opaque);
    MakeDrawn("Near", 5.0f, opaque);
    Material* glass = MakeMaterial(kTwoPassShader, 3000);
    MakeDrawn("FarGlass", 30.0f, glass);
    MakeDrawn("NearGlass", 10.0f, glass);
    // The queue outranks distance: at 50 units this object is the farthest of all, yet queue 1000
    // draws it before the opaque ones at 2000.
    Material* late = MakeMaterial(kOnePassShader, 1000);
    MakeDrawn("Early", 50.0f, late);
    Render();
    // The number at the end of a log line is 0 for both passes of an object, so the passes are
    // told apart only by their place in the list.
    const std::vector<std::string> expected = {
        "Draw:Early:0",                                           // lower queue first
        "Draw:Near:0", "Draw:Far:0", "Draw:Near:0", "Draw:Far:0",  // first passes, then second, near first
        "Draw:FarGlass:0", "Draw:FarGlass:0", "Draw:NearGlass:0", "Draw:NearGlass:0",
    };
    EXPECT_EQ(expected, RenderLog());
}

TEST_F(ForwardRenderLoopTest, EqualStatesShareOneSetUpWithinTheLODFadeTolerance)
{
    // The ALWAYS pass disables the lights once per batch: set-up is skipped inside a batch.
    struct Case { float fadeA, fadeB; size_t setUps; };
    // A difference of 0.04 still shares a set-up and one of 0.1 does not, so these cases hold the
    // tolerance between the two. The last pair has equal fades at the no-fade value.
    const Case cases[] = {{0.5f, 0.54f, 1}, {0.5f, 0.6f, 2}, {0.999f, 0.999f, 1}};
    Material* material = MakeMaterial(kOnePassShader, 2000);
    TestRenderer* a = MakeDrawn("A", 5.0f, material);
    TestRenderer* b = MakeDrawn("B", 6.0f, material);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fadeB);
        Render({{a, c.fadeA}, {b, c.fadeB}});
        EXPECT_EQ(c.setUps, device.CallsNamed("DisableLights").size());
        // Both objects are drawn in each case, near one first; batching saves the set-up and not
        // the draw.
        EXPECT_EQ((std::vector<std::string>{"Draw:A:0", "Draw:B:0"}), RenderLog());
    }
    // A property override ends the batch.
    MaterialPropertyBlock block;
    // The shader text declares no such property. The presence of the block on one renderer is
    // enough to split the batch, so the count rises from 1 to 2.
    block.AddPropertyFloat(FastPropertyName("_Gloss"), 0.75f);
    b->SetCustomProperties(&block);
    Render();
    EXPECT_EQ(2u, device.CallsNamed("DisableLights").size());
    b->SetCustomProperties(nullptr);
    // A pass drawn twice per object never batches without a static batch.
    Material* twoPass = MakeMaterial(kTwoPassShader, 2000);
    a->SetMaterial(PPtr<Material>(twoPass), 0);
    b->SetMaterial(PPtr<Material>(twoPass), 0);
    Render();
    // Two objects with two passes each give 2 * 2 = 4 set-ups.
    EXPECT_EQ(4u, device.CallsNamed("DisableLights").size());
}

TEST_F(ForwardRenderLoopTest, LODFadeKeywordIsOffOnlyAtExactlyNoFade)
{
    const ShaderKeyword key = ShaderKeywords::GetKeywordIndex("ENABLE_LOD_FADE");
    struct Case { float fade; bool on; };
    // 0.999 is the value that means no fade, and the comparison is exact: 0.9989, only 0.0001
    // below it, already turns the keyword on.
    for (const Case& c : {Case{0.999f, false}, Case{0.9989f, true}, Case{0.25f, true}})
    {
        SCOPED_TRACE(c.fade);
        // Called directly, without a frame. The fade arrives in the third component of the
        // instance vector and the scale of 0.5 in the fourth.
        SetupObjectScaleAndLODFade(device, c.fade, 0.5f);
        EXPECT_EQ(c.on, GetGlobalShaderKeywordSet().IsEnabled(key));
        const float* scale = device.GetBuiltinParamValues().GetInstanceVectorParam();
        EXPECT_EQ(0.0f, scale[0]);
        EXPECT_EQ(0.0f, scale[1]);
        EXPECT_EQ(c.fade, scale[2]);
        EXPECT_EQ(0.5f, scale[3]);
    }
    // The keyword set is global and the last case leaves the keyword on, which would carry over
    // into later tests.
    GetGlobalShaderKeywordSet().Disable(key);
}

TEST_F(ForwardRenderLoopTest, RenderablesDrawOnceInTheirRangeBetweenQueuesAndAtTheEnd)
{
    // One renderable just above the opaque queue 2000, one at the transparent queue 3000 and one
    // above every queue used by the objects below.
    AddRenderable(2001);
    AddRenderable(3000);
    AddRenderable(5000);
    // Empty lists: only the renderables, and the view matrix and sRGB writes restored.
    Render();
    // A frame consists of an opaque and a transparent call, and both could reach the renderables;
    // each has to appear once, which means that the calls split the queue range between them.
    EXPECT_EQ((std::vector<std::string>{"Renderable:2001", "Renderable:3000", "Renderable:5000"}), RenderLog());
    // Starts at the size of the list as "not found". The assertion after the search then fails,
    // and it also makes sure that the entry after the last sRGB call can be read.
    size_t lastSRGB = device.calls.size();
    for (size_t i = 0; i < device.calls.size(); ++i)
        if (device.calls[i].compare(0, 13, "SetSRGBWrite(") == 0)
            lastSRGB = i;
    ASSERT_LT(lastSRGB + 1, device.calls.size());
    EXPECT_EQ(kSRGBOff, device.calls[lastSRGB]);
    // A result of 0 from find means that the call begins with this text.
    EXPECT_EQ(0u, device.calls[lastSRGB + 1].find("SetViewMatrix("));

    MakeDrawn("Solid", 5.0f, MakeMaterial(kOnePassShader, 2000));
    MakeDrawn("Glass", 5.0f, MakeMaterial(kOnePassShader, 3100));
    MakeDrawn("Early", 8.0f, MakeMaterial(kOnePassShader, 2600));
    // The three renderables are still registered. Each falls between the objects by queue: 2000,
    // 2001, 2600, 3000, 3100, 5000.
    Render();
    const std::vector<std::string> expected = {"Draw:Solid:0", "Renderable:2001", "Draw:Early:0", "Renderable:3000",
                                               "Draw:Glass:0", "Renderable:5000"};
    EXPECT_EQ(expected, RenderLog());
}

TEST_F(ForwardRenderLoopTest, AdditionalLightsDrawInsideTheirScissorAndRestoreIt)
{
    // The fixture's constructor does not set this up, so the test does it before its first cull
    // with lights.
    InstallLightCulling();
    const UInt32 first = 1u << 24, multiple = 1u << 25;
    MakeDrawn("A", 5.0f, MakeMaterial(kBaseAddShader, 3000));
    // Makes an enabled light whose game object goes into made for clean-up. Reset comes first
    // because it would overwrite the type and mode. The important mode asks for per-pixel
    // lighting, which is what gives a light its own additive pass.
    auto makeLight = [this](int type, const Vector3f& at) {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetRenderMode(Light::kRenderImportant);
        go->AddComponentInternal(light);
        light->SetEnabled(true);
        return light;
    };
    Light* point = makeLight(Light::kPoint, Vector3f(1, 0, 5));
    // The light stands one unit to the side of the object's centre, so a range of 1 reaches the
    // object while its rectangle stays narrower than the view.
    point->SetRange(1.0f);
    Render();
    // The base pass and one additive pass, both marked as two drawn passes.
    EXPECT_EQ((std::vector<UInt32>{0u | (4u << 8) | first | multiple, 1u | (5u << 8) | multiple}), PassWords());
    EXPECT_EQ((std::vector<std::string>{"Draw:A:0", "Draw:A:0"}), RenderLog());
    const std::vector<std::string> scissors = device.CallsNamed("SetScissorRect");
    // One rectangle for two draws: the base pass is not clipped to a light.
    ASSERT_EQ(1u, scissors.size());
    // The light's screen rectangle in the camera's 64 x 64 pixels, then the scissor off again.
    int rect[4];
    // Goes from fractions of the view to pixels through the engine's own conversion, so that the
    // expected numbers are rounded by the same rule as the recorded ones.
    RectfToRectInt(Rectf(point->GetScreenRect().x * 64, point->GetScreenRect().y * 64,
                         point->GetScreenRect().width * 64, point->GetScreenRect().height * 64), rect);
    EXPECT_EQ("SetScissorRect(" + std::to_string(rect[0]) + ", " + std::to_string(rect[1]) + ", " +
                  std::to_string(rect[2]) + ", " + std::to_string(rect[3]) + ")",
              scissors[0]);
    // An empty or a full-width rectangle could satisfy the comparison above without any clipping
    // to the light, so the width has to lie strictly between 0 and 64.
    EXPECT_GT(rect[2], 0);
    EXPECT_LT(rect[2], 64);
    // set ends as the index of the scissor rectangle and off as the first DisableScissor after it;
    // calls that come earlier are passed over while set is 0. If none follows, off stays 0 and the
    // comparison below fails.
    size_t set = 0, off = 0;
    for (size_t i = 0; i < device.calls.size(); ++i)
    {
        if (device.calls[i].compare(0, 15, "SetScissorRect(") == 0)
            set = i;
        if (device.calls[i] == "DisableScissor()" && off == 0 && set != 0)
            off = i;
    }
    EXPECT_LT(set, off);
    EXPECT_FALSE(GetLightManager().IsCullingStarted()) << "the dispatch clears the culled lights";

    // A second directional light is an additional light without a scissor.
    point->SetEnabled(false);
    makeLight(Light::kDirectional, Vector3f(0, 0, 0));
    makeLight(Light::kDirectional, Vector3f(0, 0, 0));
    Render();
    EXPECT_EQ(2u, PassWords().size());
    EXPECT_TRUE(device.CallsNamed("SetScissorRect").empty());
}

TEST_F(ForwardRenderLoopTest, WithoutLightsTheBasePassGetsTheRenderSettingsAmbientAsDeviceAmbientAndSH)
{
    // Black without render settings; with them half the ambient for the device, the whole ambient
    // through SH band 0 and no light colour.
    MakeDrawn("A", 5.0f, MakeMaterial(kBaseAddShader, 2000));
    Render();
    ASSERT_FALSE(device.CallsNamed("SetAmbient").empty());
    EXPECT_EQ("SetAmbient([0 0 0 0])", device.CallsNamed("SetAmbient")[0]);

    RenderSettings* settings = NewTestObject<RenderSettings>();
    objects.push_back(settings);
    settings->Reset();
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    // Starts from a white light colour and an enabled vertex light keyword, so that the zeros and
    // the disabled keyword checked at the end must come from the loop and cannot be left-over
    // defaults.
    float lightColor[4] = {1, 1, 1, 1};
    int lightColorIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &lightColorIndex));
    device.GetBuiltinParamValues().SetVectorParam(lightColorIndex, lightColor);
    GetGlobalShaderKeywordSet().Enable(ShaderKeywords::GetKeywordIndex("VERTEXLIGHT_ON"));
    Render();
    // Taken out before the checks: a failing ASSERT returns from the test at once, and the
    // destructor destroys the settings without clearing this context entry.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    // Half of (0.2, 0.4, 0.6, 1.0), alpha included.
    EXPECT_EQ("SetAmbient([0.1 0.2 0.3 0.5])", device.CallsNamed("SetAmbient")[0]);
    const ForwardLightsBlock& block = camera->GetRenderLoop().forwardLoop->GetLights(0);
    // Index 1 is the green coefficient of band 0: 0.4 * 2 sqrt(pi) = 1.41796.
    EXPECT_FLOAT_EQ(0.4f * 3.5449078f, block.sh[1]);
    EXPECT_EQ(nullptr, block.mainLight);
    const char* const names[3] = {"vorna_SHAr", "vorna_SHAg", "vorna_SHAb"};
    const double ambient[3] = {0.2, 0.4, 0.6};
    for (int c = 0; c < 3; ++c)
    {
        int index = -1;
        ASSERT_TRUE(FindBuiltinVectorParam(names[c], &index));
        const float* v = device.GetBuiltinParamValues().GetVectorParam(index);
        // Y00 = 1 / (2 sqrt(pi)) of the coefficient ambient * 2 sqrt(pi): the ambient itself.
        EXPECT_NEAR(ambient[c], double(v[3]), 1e-6) << names[c];
        // The first component weighs the x direction of the normal. A uniform ambient has no
        // direction, so the whole value sits in the constant fourth component.
        EXPECT_EQ(0.0f, v[0]);
    }
    const float* color = device.GetBuiltinParamValues().GetVectorParam(lightColorIndex);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(color, color + 4));
    EXPECT_FALSE(GetGlobalShaderKeywordSet().IsEnabled(ShaderKeywords::GetKeywordIndex("VERTEXLIGHT_ON")));
}

namespace
{
// One marker as it was opened, with the GPU category in force at that moment.
struct ForwardSample
{
    std::string name;
    int category;
    const Object* context;
};
// The recorder's begin callback captures nothing, so it stores its samples in this static list.
// The list outlives the test and is cleared before the recorded frame.
std::vector<ForwardSample>& ForwardSamples()
{
    static std::vector<ForwardSample> s_Samples;
    return s_Samples;
}
}  // namespace

// The opaque and the transparent calls each open their three markers in order, with the camera,
// draw under GPU category 1 or 2 and give the caller's category back.
TEST_F(ForwardRenderLoopTest, EachCallProfilesItsStepsAndRestoresTheGPUCategory)
{
    // One object for each stage, so that the opaque call and the transparent call both have
    // something to prepare, sort and draw.
    MakeDrawn("Opaque", 5.0f, MakeMaterial(kBaseAddShader, 2000));
    MakeDrawn("Glass", 6.0f, MakeMaterial(kBaseAddShader, 3000));
    ProfilerRecorder recorder;
    recorder.beginSample = [](ProfilerInformation* information, const Object* context) {
        // Keeps the markers that start with the 13 letters of RenderForward; culling and other
        // steps open markers of their own.
        if (std::string(information->name).compare(0, 13, "RenderForward") == 0)
            ForwardSamples().push_back({information->name, GetProfilerGPUTimeCategory(), context});
    };
    recorder.endSample = [](UInt64) {};
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    ForwardSamples().clear();
    // A value that neither stage uses and that is not 0 either, so a loop that reset the category
    // instead of restoring it would be noticed.
    SetProfilerGPUTimeCategory(5);
    Render();
    // Read before the clean-up below sets the category to 0. The profiler is switched off before
    // the first check, so a failure does not leave the recorder installed.
    const int after = GetProfilerGPUTimeCategory();
    SetProfilerActive(false);
    ClearProfilerRecorder();
    SetProfilerGPUTimeCategory(0);

    EXPECT_EQ(5, after);
    const std::vector<std::pair<std::string, int> > expected = {
        {"RenderForwardOpaque.Prepare", 1}, {"RenderForwardOpaque.Sort", 1}, {"RenderForwardOpaque.Render", 1},
        {"RenderForwardAlpha.Prepare", 2},  {"RenderForwardAlpha.Sort", 2},  {"RenderForwardAlpha.Render", 2}};
    std::vector<std::pair<std::string, int> > seen;
    for (const ForwardSample& s : ForwardSamples())
    {
        seen.push_back({s.name, s.category});
        EXPECT_EQ(static_cast<const Object*>(camera), s.context) << s.name;
    }
    EXPECT_EQ(expected, seen);
}

namespace
{
// The live bytes of every counted memory label.
std::vector<size_t> LabelBytes()
{
    // Labels are counted from 0 without gaps, so an entry's index is its label and callers can
    // index the result with a label id.
    std::vector<size_t> bytes;
    for (int label = 0; label < kMemLabelSeperatorId; ++label)
        bytes.push_back(GetMemoryManager().GetAllocatedMemory(MemLabelId(label)));
    return bytes;
}

// Takes the memory counters when the loop draws it, halfway through the frame.
class CountingRenderable : public Renderable
{
public:
    void RenderRenderable(bool) override { during = LabelBytes(); }
    std::vector<size_t> during;
};
}  // namespace

// After a first frame has grown the loop's arrays, culling and drawing the same scene again leaves
// every memory label as it was, also while the frame is drawn.
TEST_F(ForwardRenderLoopTest, ASecondFrameOfTheSameSceneAllocatesNothing)
{
    MemoryManager::ThreadInitialize();  // live-byte counters run from the default set-up on
    // Of the eight objects, 0, 3 and 6 are transparent and the other five opaque, at distances
    // from 4 to 11, so both stages have lists to fill and sort.
    Material* opaque = MakeMaterial(kBaseAddShader, 2000);
    Material* glass = MakeMaterial(kBaseAddShader, 3000);
    for (int i = 0; i < 8; ++i)
        MakeDrawn(("R" + std::to_string(i)).c_str(), 4.0f + float(i), i % 3 == 0 ? glass : opaque);
    CountingRenderable counter;
    // Queue 2001 lies after the opaque objects at 2000 and before the transparent ones at 3000, so
    // the counters are read between the two.
    manager->AddCameraRenderable(&counter, 2001);
    Render();
    ASSERT_FALSE(counter.during.empty());
    // The recording itself must not count as an allocation of the loop. Clearing a vector keeps
    // its capacity, so with double the room the second frame's entries fit without growing either
    // log.
    device.calls.reserve(device.calls.size() * 2);
    RenderLog().reserve(RenderLog().size() * 2);

    counter.during.clear();
    // Taken after the reserves above, so that their memory is already part of the baseline.
    const std::vector<size_t> before = LabelBytes();
    Render();
    const std::vector<size_t> after = LabelBytes();
    // The counters are live: the manager's renderable entry leaving shows on the renderer label.
    manager->RemoveCameraRenderable(&counter);
    EXPECT_LT(LabelBytes()[kMemRendererId], after[kMemRendererId]);
    // Compared label by label and not as a sum, so that growth under one label cannot be hidden by
    // a release under another.
    for (int label = 0; label < kMemLabelSeperatorId; ++label)
    {
        EXPECT_EQ(before[label], counter.during[label]) << "label " << label << " while drawing";
        EXPECT_EQ(before[label], after[label]) << "label " << label << " after the frame";
    }
}
