// The vertex-lit render loop through the dispatch (path 0) on the recording device: which passes
// an object draws by its lightmap and the caps, the batching of equal states (never across two
// drawn passes without a static batch), the static-batch order, the combiner-reuse flag around
// records and renderables, the cached-state reset on a lightmap change, and the restored GPU
// profiler category.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraSceneTest.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Passes 0 ALWAYS, 1 VERTEX, 2 VERTEXLM, 3 VERTEXLMRGBM, 4 FORWARDBASE.
const char kAllModesShader[] =
    "Shader \"VertexModes\" { SubShader { Pass { Tags { \"LightMode\"=\"Always\" } } "
    "Pass { Tags { \"LightMode\"=\"Vertex\" } } Pass { Tags { \"LightMode\"=\"VertexLM\" } } "
    "Pass { Tags { \"LightMode\"=\"VertexLMRGBM\" } } Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }";
// Has no pass for the vertex-lit path, so an object using it must leave the draw log unchanged.
const char kForwardOnlyShader[] = "Shader \"ForwardOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }";
// One drawn pass per object: the case in which neighbours with equal state may share a set-up.
const char kOnePassShader[] = "Shader \"VertexOne\" { SubShader { Pass { Tags { \"LightMode\"=\"Vertex\" } } } }";
// The untagged first pass is drawn along with the Vertex pass, which makes two records per object.
const char kTwoPassShader[] = "Shader \"VertexTwo\" { SubShader { Pass { } Pass { Tags { \"LightMode\"=\"Vertex\" } } } }";

// Flags above the pass index in a record's data word. Pass 0 as the first of several reads
// 0x30000, and pass 2 as a later one reads 0x20002.
const UInt32 kFirst = 1u << 16, kMultiple = 1u << 17;

// A test renderer with a static-batch index that logs the combiner-reuse flag with each draw.
class BatchedRenderer : public TestRenderer
{
public:
    BatchedRenderer(MemLabelId label, ObjectCreationMode mode) : TestRenderer(label, mode) {}
    int GetStaticBatchIndex() const override { return staticBatchIndex; }
    void Render(int subset, const ShaderChannelBindings& channels) override
    {
        // The base call has to come first: it appends the log entry that the next line extends
        // with the flag.
        TestRenderer::Render(subset, channels);
        RenderLog().back() += GetTextureCombinerReuse() ? "+" : "-";
    }
    // Zero stands for no static batch; tests that want one set an equal nonzero index on the
    // renderers concerned.
    int staticBatchIndex = 0;
};

// Logs its queue and the combiner-reuse flag in the same "+" and "-" form as the draws, so one
// list shows both the order and the state of the flag.
class FlagRenderable : public Renderable
{
public:
    explicit FlagRenderable(int q) : queue(q) {}
    void RenderRenderable(bool) override
    {
        RenderLog().push_back("Renderable:" + std::to_string(queue) + (GetTextureCombinerReuse() ? "+" : "-"));
    }
    int queue;
};
}  // namespace

class VertexLitRenderLoopTest : public CameraSceneTest
{
protected:
    VertexLitRenderLoopTest()
    {
        // The caps are global and the tests below overwrite them, so they are kept here and put
        // back in the destructor.
        savedCaps = gGraphicsCaps;
        // The loop is reached through a service table, so DoRenderLoop with path 0 needs this
        // entry before the first Render.
        GetRenderLoopPathServices().vertexLit = &DoVertexLitRenderPath;
        InstallMeshRendererBatcherServices();
    }
    ~VertexLitRenderLoopTest() override
    {
        // Each renderable is taken out of the manager before it is deleted, so the manager is not
        // left with a pointer to freed memory.
        for (FlagRenderable* r : renderables)
        {
            manager->RemoveCameraRenderable(r);
            delete r;
        }
        gGraphicsCaps = savedCaps;
        // This body runs before the base fixture's destructor, so the context has let go of the
        // settings object by the time the base cleans up.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        GetRenderLoopPathServices() = RenderLoopPathServices();
        SetRendererBatcherServices(RendererBatcherServices());
    }
    // Puts one renderer with one material slot at depth z. The batch index is set before
    // UpdateAllRenderers, so the scene's first sight of the renderer already includes it. A test
    // that changes the field later calls UpdateAllRenderers again.
    BatchedRenderer* MakeDrawn(const char* name, float z, Material* material, int staticBatchIndex = 0)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, z));
        BatchedRenderer* renderer = NewTestObject<BatchedRenderer>();
        renderer->staticBatchIndex = staticBatchIndex;
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        UpdateAllRenderers();
        return renderer;
    }
    // Lightmap settings in their slot with count lightmaps (each with a texture).
    void MakeLightmaps(int count)
    {
        LightmapSettings* settings = NewTestObject<LightmapSettings>();
        objects.push_back(settings);
        // A count of 0 is valid and differs from having no settings: the slot is filled, but no
        // lightmap index is in range.
        std::vector<LightmapData> data(static_cast<size_t>(count));
        for (LightmapData& d : data)
        {
            Texture2D* texture = NewTestObject<Texture2D>();
            objects.push_back(texture);
            texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
            d.m_Lightmap = PPtr<Texture2D>(texture->GetInstanceID());
        }
        settings->SetLightmaps(data.data(), data.size());
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    }
    void Render()
    {
        camera->Cull();
        // Cleared after culling and before the loop, so the draws and device calls that a test
        // counts belong to this one run of the loop and never add up over several renders.
        RenderLog().clear();
        device.calls.clear();
        DoRenderLoop(camera->GetRenderLoop(), 0, camera->GetVisibleRenderers(), false, nullptr, EngineString());
    }
    // The pass words of the last stage run (the transparent stage).
    std::vector<UInt32> PassWords()
    {
        std::vector<UInt32> out;
        for (const VertexPassRecord& r : camera->GetRenderLoop().vertexLitLoop->GetPasses())
            out.push_back(r.data);
        return out;
    }

    GraphicsCaps savedCaps;
    std::vector<FlagRenderable*> renderables;
};

TEST_F(VertexLitRenderLoopTest, PassesByLightmapAndCapsNeverBothLightmapPasses)
{
    struct Case
    {
        const char* what;
        int lightmaps;       // lightmaps in the settings (-1: no settings)
        int lightmapIndex;   // the renderer's
        bool rgbmCaps;
        std::vector<UInt32> words;
    };
    const Case cases[] = {
        {"unlightmapped", -1, -1, false, {0u | kFirst | kMultiple, 1u | kMultiple}},
        {"lightmap 0 without lightmaps", 0, 0, false, {0u | kFirst | kMultiple, 1u | kMultiple}},
        {"lightmap past the list", 1, 1, false, {0u | kFirst | kMultiple, 1u | kMultiple}},
        {"lightmapped", 1, 0, false, {0u | kFirst | kMultiple, 2u | kMultiple}},
        {"lightmapped with RGBM lightmaps", 1, 0, true, {0u | kFirst | kMultiple, 3u | kMultiple}},
    };
    // Queue 3000 places the object in the stage that runs last, which is the one PassWords can
    // still read.
    Material* material = MakeMaterial(kAllModesShader, 3000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Settings made for an earlier row would otherwise stay in the slot and turn the row
        // without settings into a lightmapped one.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        if (c.lightmaps >= 0)
            MakeLightmaps(c.lightmaps);
        // Set high enough for the RGBM pass in all rows, so the RGBM flag alone decides between
        // passes 2 and 3.
        gGraphicsCaps.shaderCaps = 30;
        gGraphicsCaps.hasRGBMLightmaps = c.rgbmCaps;
        BatchedRenderer* renderer = MakeDrawn("A", 5.0f, material);
        renderer->SetLightmapIndexInt(c.lightmapIndex);
        Render();
        // The Always pass is drawn in all rows, followed by exactly one of Vertex, VertexLM and
        // VertexLMRGBM. A lightmap index counts only if it is below the number of lightmaps: index
        // 1 with one lightmap gives pass 1, as if the object had none.
        EXPECT_EQ(c.words, PassWords());
        // The two entries read alike because the log does not name the pass; the words above tell
        // which passes they were.
        EXPECT_EQ((std::vector<std::string>{"Draw:A:0+", "Draw:A:0+"}), RenderLog());
        // The object is destroyed and its entry, the last one pushed, is dropped from the list, so
        // no later row draws it and no stale pointer stays behind.
        DestroyHierarchy(&renderer->GetGameObject());
        made.pop_back();
        UpdateAllRenderers();
    }
    // The RGBM pass needs shader level 3 as well.
    MakeLightmaps(1);
    gGraphicsCaps.shaderCaps = 20;
    gGraphicsCaps.hasRGBMLightmaps = true;
    MakeDrawn("B", 5.0f, material)->SetLightmapIndexInt(0);
    Render();
    // RGBM support alone is not enough: at level 20 the object falls back to the plain lightmap
    // pass 2.
    EXPECT_EQ((std::vector<UInt32>{0u | kFirst | kMultiple, 2u | kMultiple}), PassWords());

    // A shader without a vertex-lit subshader draws nothing here.
    MakeDrawn("Forward", 6.0f, MakeMaterial(kForwardOnlyShader, 3000));
    Render();
    EXPECT_EQ((std::vector<std::string>{"Draw:B:0+", "Draw:B:0+"}), RenderLog());
}

TEST_F(VertexLitRenderLoopTest, TwoDrawnPassesBatchOnlyThroughAStaticBatch)
{
    // Set-ups are counted by the vertex-light calls (one DisableLights per set-up).
    Material* one = MakeMaterial(kOnePassShader, 2000);
    BatchedRenderer* a = MakeDrawn("A", 5.0f, one);
    BatchedRenderer* b = MakeDrawn("B", 6.0f, one);
    // The objects lie at different depths but agree in the state a batch compares, so the second
    // draw reuses the first one's set-up.
    Render();
    EXPECT_EQ(1u, device.CallsNamed("DisableLights").size()) << "one pass each: one batch";
    EXPECT_EQ((std::vector<std::string>{"Draw:A:0+", "Draw:B:0+"}), RenderLog());

    Material* two = MakeMaterial(kTwoPassShader, 2000);
    a->SetMaterial(PPtr<Material>(two), 0);
    b->SetMaterial(PPtr<Material>(two), 0);
    Render();
    // Two objects with two passes make four records. None shares a set-up, though the same pass of
    // A and B has equal state.
    EXPECT_EQ(4u, device.CallsNamed("DisableLights").size()) << "two drawn passes: every record set up";
    a->staticBatchIndex = 3;
    b->staticBatchIndex = 3;
    // The new indices were written straight into the fields, so the renderers are updated before
    // the next cull.
    UpdateAllRenderers();
    Render();
    // Four records again, but A and B now share one set-up in each of the two passes.
    EXPECT_EQ(2u, device.CallsNamed("DisableLights").size()) << "a static batch batches them per pass";
}

TEST_F(VertexLitRenderLoopTest, StaticBatchThreeDrawsBeforeSevenAndLightmapChangesClearCachedState)
{
    Material* one = MakeMaterial(kOnePassShader, 2000);
    // Seven is both nearer and created first, so the order checked below can come only from the
    // static-batch index.
    MakeDrawn("Seven", 5.0f, one, 7);
    MakeDrawn("Three", 6.0f, one, 3);
    Render();
    EXPECT_EQ((std::vector<std::string>{"Draw:Three:0+", "Draw:Seven:0+"}), RenderLog());
    // Once at the start of each stage, and on the first record (no previous lightmap).
    const size_t plain = device.CallsNamed("ClearCachedStateFlags").size();
    MakeLightmaps(2);
    // This shader draws two passes for a lightmapped object, so Lit appears both before and after
    // the renderers without a lightmap.
    MakeDrawn("Lit", 7.0f, MakeMaterial(kAllModesShader, 2000))->SetLightmapIndexInt(1);
    Render();
    // First passes first, lightmap 1 before none (255); Lit's second pass comes back to lightmap 1.
    EXPECT_EQ((std::vector<std::string>{"Draw:Lit:0+", "Draw:Three:0+", "Draw:Seven:0+", "Draw:Lit:0+"}), RenderLog());
    // The records run through lightmaps 1, none, none, 1. Three to Seven changes the static batch
    // but not the lightmap and adds no reset, which leaves two changes beyond the baseline.
    EXPECT_EQ(plain + 2, device.CallsNamed("ClearCachedStateFlags").size()) << "1 to none, none to 1";
}

TEST_F(VertexLitRenderLoopTest, ReuseFlagIsDownForRenderablesAndAfterwardsAndTheGPUCategoryIsRestored)
{
    renderables.push_back(new FlagRenderable(2001));
    // Queue 2001 falls between the solid object at 2000 and the glass one at 3100, so the log
    // shows the flag going down for the renderable and up again for the next draw.
    manager->AddCameraRenderable(renderables.back(), 2001);
    MakeDrawn("Solid", 5.0f, MakeMaterial(kOnePassShader, 2000));
    MakeDrawn("Glass", 5.0f, MakeMaterial(kOnePassShader, 3100));
    // A value set from outside beforehand, so the check after the loop can tell a restored
    // category from one that was merely cleared.
    SetProfilerGPUTimeCategory(5);
    Render();
    EXPECT_EQ((std::vector<std::string>{"Draw:Solid:0+", "Renderable:2001-", "Draw:Glass:0+"}), RenderLog());
    EXPECT_FALSE(GetTextureCombinerReuse());
    EXPECT_EQ(5, GetProfilerGPUTimeCategory());
    // The category is global, so it goes back to 0 for the tests that follow.
    SetProfilerGPUTimeCategory(0);
}

TEST(VertexBatchState, EqualsWithinTheTolerancesAndLightListsByPointer)
{
    // Lays out a light list as the comparison reads it: a header with the count and the light
    // pointers right behind. The alignment makes the header start where pointers may start.
    struct alignas(alignof(void*)) List
    {
        VertexLightList header;
        const Light* lights[2];
    };
    // Made-up addresses that stand for two different lights. They may be compared but not
    // dereferenced, so the comparison has to stop at the pointers.
    const Light* x = reinterpret_cast<const Light*>(0x1000);
    const Light* y = reinterpret_cast<const Light*>(0x2000);
    // The header's number is what bounds the comparison: shorter holds the same two pointers as
    // one but declares a single light, and so differs.
    List one{{2}, {x, y}}, same{{2}, {x, y}}, other{{2}, {x, x}}, shorter{{1}, {x, y}};
    EXPECT_TRUE(VertexLightListsEqual(&one.header, &same.header));
    EXPECT_FALSE(VertexLightListsEqual(&one.header, &other.header));
    EXPECT_FALSE(VertexLightListsEqual(&one.header, &shorter.header));
    EXPECT_FALSE(VertexLightListsEqual(&one.header, nullptr));

    VertexBatchState a = VertexBatchState::None();
    a.lights = &one.header;
    a.lodFade = 0.5f;
    a.inverseScale = 1.0f;
    VertexBatchState b = a;
    // Another list object with the same lights: states compare what the lists contain, not where
    // they are.
    b.lights = &same.header;
    EXPECT_TRUE(a.Equals(b));
    // A fade difference of 0.06 still counts as equal, while the 0.1 tried next does not, so the
    // tolerance lies between the two.
    b.lodFade = 0.56f;
    EXPECT_TRUE(a.Equals(b));
    b.lodFade = 0.6f;
    EXPECT_FALSE(a.Equals(b));
    // Starts again from a, so the fade tried above plays no part and the scale/offset is the sole
    // difference.
    b = a;
    // Negative zero equals zero as a number but has another bit pattern, so an ordinary float
    // comparison would miss this change.
    b.lightmapST[3] = -0.0f;
    EXPECT_FALSE(a.Equals(b)) << "scale/offset compared bit for bit";
    VertexBatchState none = VertexBatchState::None();
    // Comparing a record with itself succeeds even without a light list, whereas two separate
    // records without lists are never equal, whatever else they hold.
    EXPECT_TRUE(none.Equals(none)) << "the same record";
    EXPECT_FALSE(none.Equals(VertexBatchState::None())) << "no light lists";
}
