// The render-loop dispatch through recording path loops, and the replacement loop drawing records
// by replacement subshader, nearest first.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Camera/CameraSceneTest.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Stands in for the forward, vertex-lit and pre-pass loops: the stage and the entries it was given.
struct RecordedStage
{
    std::string loop;
    bool opaque;
    // A half-open range: queueStart belongs to the stage, queueEnd does not. Queue 2500 falls in
    // 0..2501 and queue 2501 in 2501..5000.
    int queueStart, queueEnd;
    // Copied so that a test can read the entries after the dispatch has returned. The materials,
    // shaders and nodes they point at are not copied.
    std::vector<RenderQueueEntry> entries;
};
// The recorders capture nothing, so they reach the results through this one shared list, which
// outlives each test.
std::vector<RecordedStage>& Stages()
{
    static std::vector<RecordedStage> s_Stages;
    return s_Stages;
}
void Record(const char* loop, RenderLoop& l, RenderQueueEntries& e, bool opaque)
{
    Stages().push_back({loop, opaque, l.queueStart, l.queueEnd, std::vector<RenderQueueEntry>(e.begin(), e.end())});
}

// The RenderType value is what a replacement is matched by. These three shaders cover a match with
// the second subshader, no tag at all, and a match with the first.
const char kOpaqueShader[] = "Shader \"Solid\" { SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } } }";
const char kUntaggedShader[] = "Shader \"Plain\" { SubShader { Pass { } } }";
const char kCutoutShader[] = "Shader \"Cut\" { SubShader { Tags { \"RenderType\"=\"Cutout\" } Pass { } } }";
// Subshader 0 for "Cutout", 1 for "Opaque" (two passes).
const char kReplacementShader[] =
    "Shader \"Replace\" { SubShader { Tags { \"RenderType\"=\"Cutout\" } Pass { } } "
    "SubShader { Tags { \"RenderType\"=\"Opaque\" } Pass { } Pass { } } }";
}  // namespace

class RenderLoopDispatchTest : public CameraSceneTest
{
protected:
    RenderLoopDispatchTest()
    {
        // The list is static and may still hold the stages of the test before.
        Stages().clear();
        // A reference to the global table: the assignments below redirect DoRenderLoop itself to
        // the recorders until the destructor resets the table.
        RenderLoopPathServices& s = GetRenderLoopPathServices();
        s.forward = [](RenderLoop& l, RenderQueueEntries& e, bool opaque, bool, RenderTexture*, bool) {
            Record("Forward", l, e, opaque);
        };
        s.vertexLit = [](RenderLoop& l, RenderQueueEntries& e, bool opaque, bool) { Record("VertexLit", l, e, opaque); };
        // This callback gets no opaque flag, so the recorder fills in true itself.
        s.prePass = [](RenderLoop& l, RenderQueueEntries& e, Shader*, PrePassOutputs&, bool) { Record("PrePass", l, e, true); };
    }
    // A default-built table replaces the recorders, so no later test ends up in them.
    ~RenderLoopDispatchTest() override { GetRenderLoopPathServices() = RenderLoopPathServices(); }
    void Dispatch(int path, Shader* replacement = nullptr, const char* tag = "")
    {
        // Culling comes first because it fills the visible list passed to DoRenderLoop. The stages
        // are cleared after it, so they come from this dispatch alone.
        camera->Cull();
        Stages().clear();
        DoRenderLoop(camera->GetRenderLoop(), path, camera->GetVisibleRenderers(), false, replacement, EngineString(tag));
    }
    // Stages are numbered in call order, opaque 0 and transparent 1. The reference is good only
    // until the next Dispatch clears the list.
    const RecordedStage& Stage(size_t i)
    {
        EXPECT_LT(i, Stages().size());
        return Stages()[i];
    }
    static std::vector<Material*> MaterialsOf(const RecordedStage& stage)
    {
        std::vector<Material*> out;
        for (const RenderQueueEntry& e : stage.entries)
            out.push_back(e.material);
        return out;
    }
};

TEST_F(RenderLoopDispatchTest, QueuesSplitAtTwentyFiveHundredAndEachPathTakesItsLoops)
{
    // Both materials use the same shader, so the queue number alone decides their stage: 2500 is
    // the last opaque one and 2501 the first transparent one.
    Material* opaque = MakeMaterial(kOpaqueShader, 2500);
    Material* transparent = MakeMaterial(kOpaqueShader, 2501);
    MakeDrawn("Both", Vector3f(0, 0, 10), {opaque, transparent});
    struct Case { int path; const char* opaqueLoop; const char* transparentLoop; };
    // Path 2 is the mixed case: its opaque stage goes to the pre-pass loop, but its transparent
    // stage to the forward loop.
    const Case cases[] = {{0, "VertexLit", "VertexLit"}, {1, "Forward", "Forward"}, {2, "PrePass", "Forward"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Dispatch(c.path);
        ASSERT_EQ(2u, Stages().size());
        EXPECT_EQ(c.opaqueLoop, Stage(0).loop);
        EXPECT_TRUE(Stage(0).opaque);
        EXPECT_EQ(0, Stage(0).queueStart);
        EXPECT_EQ(2501, Stage(0).queueEnd);
        EXPECT_EQ(std::vector<Material*>{opaque}, MaterialsOf(Stage(0)));
        EXPECT_EQ(c.transparentLoop, Stage(1).loop);
        EXPECT_FALSE(Stage(1).opaque);
        EXPECT_EQ(2501, Stage(1).queueStart);
        EXPECT_EQ(5000, Stage(1).queueEnd);
        ASSERT_EQ(std::vector<Material*>{transparent}, MaterialsOf(Stage(1)));
        const RenderQueueEntry& e = Stage(1).entries[0];
        // The transparent material sits in the second slot of the renderer, so both indices are 1
        // although it is the only entry of its stage.
        EXPECT_EQ(1, e.materialIndex);
        EXPECT_EQ(1, e.subsetIndex);
        // -1 means no subshader was picked by a replacement; the entry then keeps the material's
        // own shader.
        EXPECT_EQ(-1, e.subShaderIndex);
        EXPECT_EQ(transparent->GetShader(), e.shader);
        EXPECT_EQ(255, e.lightmapIndex);
        EXPECT_FLOAT_EQ(10.0f, e.viewDepth);
    }
}

TEST_F(RenderLoopDispatchTest, ReplacementTagChoosesSubshadersAndSkipsShadersWithoutTheTag)
{
    Material* solid = MakeMaterial(kOpaqueShader);
    Material* plain = MakeMaterial(kUntaggedShader);
    Material* cut = MakeMaterial(kCutoutShader);
    Material* replacement = MakeMaterial(kReplacementShader);
    MakeDrawn("Three", Vector3f(0, 0, 10), {solid, plain, cut});

    Dispatch(1, replacement->GetShader(), "RenderType");
    // The untagged material drops out, and the other two keep their slot order.
    ASSERT_EQ(std::vector<Material*>({solid, cut}), MaterialsOf(Stage(0)));
    // The solid material is tagged Opaque, which the second subshader of the replacement carries;
    // the cutout one matches the first. The entries keep their own materials and only the shader
    // is swapped.
    EXPECT_EQ(1, Stage(0).entries[0].subShaderIndex);
    EXPECT_EQ(0, Stage(0).entries[1].subShaderIndex);
    EXPECT_EQ(replacement->GetShader(), Stage(0).entries[0].shader);

    // Without a tag every slot takes subshader 0.
    Dispatch(1, replacement->GetShader(), "");
    ASSERT_EQ(std::vector<Material*>({solid, plain, cut}), MaterialsOf(Stage(0)));
    for (const RenderQueueEntry& e : Stage(0).entries)
        EXPECT_EQ(0, e.subShaderIndex);
}

TEST_F(RenderLoopDispatchTest, ZeroScaleRenderersAreNeverEntered)
{
    Material* solid = MakeMaterial(kOpaqueShader);
    TestRenderer* flat = MakeDrawn("Flat", Vector3f(0, 0, 10), {solid});
    flat->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 0));
    TestRenderer* whole = MakeDrawn("Whole", Vector3f(0, 0, 12), {solid});
    // Run after the scale change and before the cull inside Dispatch.
    UpdateAllRenderers();
    Dispatch(1);
    ASSERT_EQ(1u, Stage(0).entries.size());
    EXPECT_EQ(static_cast<BaseRenderer*>(whole), Stage(0).entries[0].node->renderer);
    // The renderers stand at different depths, so 12 confirms that the entry left is the unscaled
    // one.
    EXPECT_FLOAT_EQ(12.0f, Stage(0).entries[0].viewDepth);
}

TEST_F(RenderLoopDispatchTest, TransparencySortModeChoosesDistanceOrViewDepth)
{
    Material* transparent = MakeMaterial(kOpaqueShader, 3000);
    // Off the view axis on purpose: the squared distance is 9 + 16 = 25 while the depth is 4, so
    // the two measures can't be confused.
    MakeDrawn("Glass", Vector3f(3, 0, 4), {transparent});
    struct Case { int mode; bool ortho; float sortDistance; };
    // Perspective: minus the squared distance 25; by view depth: the view-space z -4.
    const Case cases[] = {{0, false, -25.0f}, {2, false, -4.0f}, {1, true, -25.0f}, {0, true, -4.0f}};
    // Mode 0 follows the projection, by distance in perspective and by depth in orthographic. Mode
    // 1 keeps distance even in orthographic, and mode 2 keeps depth even in perspective. Values
    // are negative, so a farther object has a smaller one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ortho " << c.ortho);
        camera->SetSortMode(c.mode);
        camera->SetOrthographic(c.ortho);
        camera->SetOrthographicSize(10.0f);
        Dispatch(1);
        // The transparent entry is in stage 1 although nothing opaque is visible: the opaque loop
        // is called even with an empty queue.
        ASSERT_EQ(1u, Stage(1).entries.size());
        EXPECT_NEAR(c.sortDistance, Stage(1).entries[0].sortDistance, 1e-4f);
    }
}

TEST_F(RenderLoopDispatchTest, SetupLightmapsWithoutALightmapTurnsTheKeywordsOff)
{
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    objects.push_back(settings);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const ShaderKeyword on = ShaderKeywords::GetKeywordIndex("LIGHTMAP_ON");
    const ShaderKeyword off = ShaderKeywords::GetKeywordIndex("LIGHTMAP_OFF");
    const ShaderKeyword dirOff = ShaderKeywords::GetKeywordIndex("DIRLIGHTMAP_OFF");
    // Switched on beforehand, so that the check below shows the call turning it off.
    keywords.Enable(on);
    EXPECT_FALSE(SetupLightmaps(*settings, 255, Vector4f(1, 1, 0, 0), true));
    EXPECT_FALSE(keywords.IsEnabled(on));
    EXPECT_TRUE(keywords.IsEnabled(off));
    EXPECT_TRUE(keywords.IsEnabled(dirOff));
    // The keyword set is global, so what the call switched on is taken out again for later tests.
    keywords.Disable(off);
    keywords.Disable(dirOff);
}

TEST_F(RenderLoopDispatchTest, ReplacementLoopDrawsEveryMaterialBySubshaderNearestFirst)
{
    Material* solid = MakeMaterial(kOpaqueShader);
    Material* cut = MakeMaterial(kCutoutShader);
    Material* plain = MakeMaterial(kUntaggedShader);
    Material* replacement = MakeMaterial(kReplacementShader);
    TestRenderer* far = MakeDrawn("Far", Vector3f(0, 0, 20), {solid, cut, plain});
    MakeDrawn("Near", Vector3f(0, 0, 5), {solid});
    MakeDrawn("Mid", Vector3f(0, 0, 10), {cut});
    camera->Cull();

    // Records of the visible list: Far gives three with no tag, each with its own material.
    ReplacementRecords records(kMemRenderer);
    // By reference, because each record stores the address of its node. A copy would leave the
    // records pointing at a loop variable that is gone.
    for (VisibleRendererRecord& node : camera->GetVisibleRenderers())
        for (int m = 0; m < node.renderer->GetMaterialCount(); ++m)
            AddReplacementRecord(-1, node.renderer->GetMaterial(m), records, replacement->GetShader(), true, &node, 0.0f, m);
    // Three from Far and one each from Near and Mid.
    ASSERT_EQ(5u, records.size());
    std::vector<Material*> farMaterials;
    // Filtered by renderer, so the check doesn't depend on where Far stands in the visible list.
    for (const ReplacementRecord& r : records)
        if (r.node->renderer == static_cast<BaseRenderer*>(far))
            farMaterials.push_back(r.material);
    EXPECT_EQ(std::vector<Material*>({solid, cut, plain}), farMaterials);

    RenderLog().clear();
    RenderVisibleListWithReplacement(camera->GetVisibleRenderers(), replacement->GetShader(), EngineString("RenderType"));
    // Subshader 0 ("Cutout"): Mid (10) before Far (20); subshader 1 ("Opaque", two passes): Near, then Far.
    // The untagged material is left out.
    std::vector<std::string> draws;
    for (const std::string& line : RenderLog())
        if (line.compare(0, 5, "Draw:") == 0)
            draws.push_back(line);
    // The last number is the material slot: Far has the cutout material in slot 1 and the solid
    // one in slot 0. Subshader order comes before distance, so Mid at 10 is drawn ahead of Near at
    // 5. The two passes of subshader 1 run back to back for one object before the next object
    // starts.
    EXPECT_EQ((std::vector<std::string>{"Draw:Mid:0", "Draw:Far:1", "Draw:Near:0", "Draw:Near:0", "Draw:Far:0",
                                        "Draw:Far:0"}),
              draws);
}
