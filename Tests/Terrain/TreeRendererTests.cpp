// The tree renderer and its imposters: the atlas layout, the redraw rule, the billboard offsets,
// distances and the squash of the cross-fade, the cap of mesh trees, the lights, rebuilding after
// removals, terrain data that goes away under the renderer, and the shadow casters outside the
// view for directional, point and spot lights.
#include <limits>
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace TreeRendererTests
{
namespace
{
const float kDegree = 0.0174532925f;

TEST(TreeImposterLayout, WidthsAndAreasFollowTheAspects)
{
    struct Case
    {
        std::vector<float> aspects;
        int width;
    };
    // 1 + 128 + 1 + 256 = 386 is nearer 512 than 256; 384 ties between them and goes up; 20
    // full-width pictures (5140) would need 4096 and stop at 2048.
    const Case cases[] = { { { 0.5f, 2.0f }, 512 }, { { 1.0f, 126.0f / 256.0f }, 512 }, { std::vector<float>(20, 1.0f), 2048 },
                           { { 0.25f }, 64 } };
    for (const Case& c : cases)
    {
        ImposterRenderTexture::Areas areas;
        EXPECT_EQ(ImposterRenderTexture::LayOut(c.aspects.data(), c.aspects.size(), &areas), c.width) << c.aspects.size();
        ASSERT_EQ(areas.size(), c.aspects.size());
        EXPECT_NEAR(areas[0].x, 1.0f / float(c.width), 1e-7f);
        EXPECT_EQ(areas[0].height, 1.0f);
    }
    ImposterRenderTexture::Areas areas;
    const float aspects[] = { 0.5f, 2.0f };
    ImposterRenderTexture::LayOut(aspects, 2, &areas);
    // Cells of 128/386 and 256/386 side by side, a texel in from each edge.
    EXPECT_NEAR(areas[0].width, 128.0f / 386.0f - 2.0f / 512.0f, 1e-6f);
    EXPECT_NEAR(areas[1].x, 128.0f / 386.0f + 1.0f / 512.0f, 1e-6f);
}

TEST(TreeImposterLayout, TheAtlasIsDrawnAgainAfterATenthOfADegreeAndOffsetsFollowThePitch)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float lastPitch, lastYaw, pitch, yaw;
        bool redraw;
    };
    const Case cases[] = {
        { 0.3f, 1.0f, 0.3f + 0.05f * kDegree, 1.0f, false }, { 0.3f, 1.0f, 0.3f, 1.0f + 0.2f * kDegree, true },
        { 0.3f, 1.0f, 0.3f + 0.2f * kDegree, 1.0f, true },   { inf, 1.0f, 0.3f, 1.0f, true },
        // Across the wrap at 2 pi a small turn stays small.
        { 6.2831f, 1.0f, 0.00005f, 1.0f, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImposterRenderTexture::TurnedEnough(c.lastPitch, c.lastYaw, c.pitch, c.yaw), c.redraw) << c.pitch << " " << c.yaw;
    float offset = -1.0f, factor = -1.0f;
    ImposterRenderTexture::BillboardOffsets(0.0f, &offset, &factor);
    EXPECT_NEAR(offset, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(factor, 0.1f);
    ImposterRenderTexture::BillboardOffsets(90.0f * kDegree, &offset, &factor);
    EXPECT_NEAR(offset, 1.0f, 1e-5f);
    EXPECT_NEAR(factor, 1.0f, 1e-5f);
}

const char kLeavesShader[] =
    "Shader \"TestTreeRenderer/Leaves\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) "
    "_Cutoff (\"Cutoff\", Range(0,1)) = 0.5 } SubShader { Pass { } } Dependency \"BillboardShader\" = \"TestTreeRenderer/Billboard\" }";
const char kBillboardShader[] = "Shader \"TestTreeRenderer/Billboard\" { SubShader { Pass { } } }";

class TreeRendererTest : public TerrainTest
{
protected:
    TreeRendererTest()
    {
        MakeRegisteredShader(kBillboardShader);
        leaves = MakeRegisteredShader(kLeavesShader);
        MakeRegisteredShader(FixedFunctionShader("Hidden/TerrainEngine/BillboardTree", "", "", "_MainTex (\"Base\", 2D) = \"white\" {}"));
        mesh = Track(CreateObjectFromCode<Mesh>());
        const Vector3f corners[] = { Vector3f(-1, 0, -1), Vector3f(1, 4, 1), Vector3f(0, 2, 0) };
        mesh->SetVertices(corners, 3);
        const UInt32 triangle[] = { 0, 1, 2 };
        mesh->SetIndices(triangle, 3, 0, 0);
        mesh->RecalculateBounds();
        terrain = MakeTerrain(33, Vector3f(1000, 10, 1000), [](int, int) { return 0.0f; });
        Vorna::GameObject* prefab = MakeUser("Pine");
        MeshFilter* filter = NewTestObject<MeshFilter>();
        Vorna::GameObject::AddComponentInternal(*prefab, *filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        Vorna::GameObject::AddComponentInternal(*prefab, *renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(MakeMaterial(leaves)), 0);
        TreePrototype prototype;
        prototype.prefab = PPtr<Vorna::GameObject>(prefab);
        terrain->GetTreeDatabase().SetTreePrototypes(TreeDatabase::TreePrototypes(1, prototype));
        camera = MakeCamera(Vector3f(500, 5, 400));
    }
    ~TreeRendererTest() override { ClearIntermediateRenderers(camera->GetIntermediateRenderers()); }
    // count trees in a row across x (490..510 units) at z (normalized), in front of the camera.
    void Plant(int count, float z)
    {
        for (int i = 0; i < count; ++i)
        {
            TreeInstance t;
            t.position = Vector3f(0.49f + 0.02f * float(i) / float(count), 0.0f, z);
            terrain->GetTreeDatabase().GetInstances().push_back(t);
        }
    }

    Shader* leaves = nullptr;
    Mesh* mesh = nullptr;
    TerrainData* terrain = nullptr;
    Camera* camera = nullptr;
};

TEST_F(TreeRendererTest, DistancesCrossFadeAndSquash)
{
    TreeRenderer renderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), -1);
    struct Case
    {
        float billboard, tree, crossFade;
        bool imposters;
        float start, fadeEnd, length;
    };
    const Case cases[] = {
        { 50, 2000, 10, true, 50, 60, 10 },
        { 50, 55, 10, true, 50, 55, 5 },    // the cross-fade is cut to what the tree distance leaves
        { 50, 2000, 10, false, 50, 50, 0 }, // without imposters the trees end at the billboard distance
        { 80, 60, 10, true, 60, 60, 0 },
    };
    for (const Case& c : cases)
    {
        TreeRenderSettings settings;
        settings.billboardDistance = c.billboard;
        settings.treeDistance = c.tree;
        settings.crossFadeLength = c.crossFade;
        renderer.SetupDistances(settings, c.imposters);
        EXPECT_FLOAT_EQ(renderer.GetBillboardStartSqr(), c.start * c.start) << c.billboard << " " << c.tree;
        EXPECT_FLOAT_EQ(renderer.GetFadeEndSqr(), c.fadeEnd * c.fadeEnd) << c.billboard << " " << c.tree;
        EXPECT_FLOAT_EQ(renderer.GetCrossFadeLength(), c.length) << c.billboard << " " << c.tree;
    }
    // At 55 of a fade from 50 to 60 the tree is half squashed: t = 0.5, squash 0.5 + 0.5 x 0.04.
    const float t = TreeSquashFactor(55.0f, 60.0f, 10.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(t + (1.0f - t) * 0.04f, 0.52f);
    EXPECT_EQ(TreeSquashFactor(45.0f, 60.0f, 10.0f), 1.0f);
    EXPECT_EQ(TreeSquashFactor(65.0f, 60.0f, 10.0f), 0.0f);
    EXPECT_EQ(TreeSquashFactor(65.0f, 60.0f, 0.0f), 1.0f);
}

TEST_F(TreeRendererTest, TheFarthestMeshTreesAboveTheCapBecomeBillboardsAndTreesBeyondTheFadeToo)
{
    // 300 trees 30 units ahead (mesh trees) and 20 trees 65 units ahead, a leaf of their own
    // beyond the cross-fade (one billboard batch).
    Plant(300, 0.43f);
    Plant(20, 0.465f);
    TreeRenderer renderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), -1);
    ASSERT_NE(renderer.GetRoot(), nullptr);
    TreeRenderSettings settings;
    settings.billboardDistance = 50.0f;
    settings.treeDistance = 2000.0f;
    settings.crossFadeLength = 10.0f;
    settings.maximumMeshTrees = 50;
    renderer.Render(*camera, nullptr, 0, settings);
    const bool imposters = renderer.GetImposter()->IsSupported();
    const TreeCollection& drawn = renderer.GetCollection();
    EXPECT_EQ(drawn.meshTrees.size(), 50u);
    EXPECT_EQ(drawn.singleBillboards.size(), 250u);
    // Without imposters the trees end at the billboard distance: the far leaf is not drawn.
    EXPECT_EQ(drawn.billboardLeaves.size(), imposters ? 1u : 0u);
    // The nearest are kept as meshes, farthest first.
    for (size_t i = 1; i < drawn.meshTrees.size(); ++i)
        EXPECT_GE(drawn.meshTrees[i - 1].temporaryDistance, drawn.meshTrees[i].temporaryDistance);
    EXPECT_LE(drawn.meshTrees.front().temporaryDistance, drawn.singleBillboards.back().temporaryDistance);
    // One renderer per mesh tree part, plus the batch and the single billboards with imposters.
    EXPECT_EQ(camera->GetIntermediateRenderers().size(), 50u + (imposters ? 2u : 0u));
}

TEST_F(TreeRendererTest, TreesOnOneSpotBeyondOneBatchAreDrawnInBatchesThatSixteenBitIndicesReach)
{
    // 20,000 trees at one spot 65 units ahead, beyond the cross-fade: they stay one leaf, too
    // large for one batch of 16-bit indices, so they are drawn as single billboards, split.
    // Billboards need imposters, which need vertex programs of the device.
    struct VertexPrograms
    {
        const bool saved = gGraphicsCaps.hasVertexPrograms;
        VertexPrograms() { gGraphicsCaps.hasVertexPrograms = true; }
        ~VertexPrograms() { gGraphicsCaps.hasVertexPrograms = saved; }
    } vertexPrograms;
    for (int i = 0; i < 20000; ++i)
    {
        TreeInstance t;
        t.position = Vector3f(0.5f, 0.0f, 0.465f);
        terrain->GetTreeDatabase().GetInstances().push_back(t);
    }
    TreeRenderer renderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), -1);
    ASSERT_NE(renderer.GetRoot(), nullptr);
    ASSERT_TRUE(renderer.GetRoot()->IsLeaf());
    TreeRenderSettings settings;
    settings.billboardDistance = 50.0f;
    settings.treeDistance = 2000.0f;
    settings.crossFadeLength = 10.0f;
    renderer.Render(*camera, nullptr, 0, settings);
    ASSERT_TRUE(renderer.GetImposter()->IsSupported());
    EXPECT_TRUE(renderer.GetCollection().billboardLeaves.empty());
    EXPECT_EQ(renderer.GetCollection().singleBillboards.size(), 20000u);
    const IntermediateRenderers& queued = camera->GetIntermediateRenderers();
    ASSERT_EQ(queued.size(), 2u);
    size_t quads = 0;
    for (const IntermediateRenderer* batch : queued)
    {
        const Mesh* billboards = batch->GetMesh();
        ASSERT_NE(billboards, nullptr);
        ASSERT_LE(billboards->GetVertexCount(), 65536u);
        Mesh::TemporaryIndexContainer indices;
        billboards->GetIndices(indices, 0);
        EXPECT_EQ(indices.size(), size_t(billboards->GetVertexCount()) / 4 * 6);
        UInt32 largest = 0;
        for (UInt32 index : indices)
            largest = std::max(largest, index);
        EXPECT_EQ(largest + 1, billboards->GetVertexCount());
        quads += billboards->GetVertexCount() / 4;
    }
    EXPECT_EQ(quads, 20000u);
}

TEST_F(TreeRendererTest, ThreeLightsSetThreeColoursAndClearTheFourth)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 6; ++i)
    {
        Vorna::GameObject* go = MakeUser("Light");
        Light* light = NewTestObject<Light>();
        light->Reset();
        Vorna::GameObject::AddComponentInternal(*go, *light);
        light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        light->SetIntensity(float(i + 1));
        lights.push_back(light);
    }
    Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties();
    ASSERT_NE(globals, nullptr);
    const float stale[4] = { 9, 9, 9, 9 };
    globals->SetVector(FastPropertyName("_TerrainTreeLightColors3"), stale);
    TreeRenderer::SetupLights(lights.data(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const float* color = globals->GetVector(FastPropertyName(("_TerrainTreeLightColors" + std::to_string(i)).c_str()));
        ASSERT_NE(color, nullptr);
        EXPECT_FLOAT_EQ(color[0], float(i + 1));
        EXPECT_FLOAT_EQ(color[1], 0.5f * float(i + 1));
        // The direction is the reverse of the light's forward (+z unturned).
        const float* direction = globals->GetVector(FastPropertyName(("_TerrainTreeLightDirections" + std::to_string(i)).c_str()));
        ASSERT_NE(direction, nullptr);
        EXPECT_FLOAT_EQ(direction[2], -1.0f);
    }
    const float* cleared = globals->GetVector(FastPropertyName("_TerrainTreeLightColors3"));
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared[0], 0.0f);
    // Six lights use only the first four: the fourth takes the fourth light's colour.
    TreeRenderer::SetupLights(lights.data(), 6);
    EXPECT_FLOAT_EQ(globals->GetVector(FastPropertyName("_TerrainTreeLightColors3"))[0], 4.0f);
}

TEST_F(TreeRendererTest, RemovingTreesRebuildsAsReloadingDoesAndGoneTerrainDataDrawsNothing)
{
    Plant(10, 0.43f);
    TreeRenderer renderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), 7);
    ASSERT_NE(renderer.GetRoot(), nullptr);
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 10u);
    EXPECT_EQ(terrain->GetTreeDatabase().RemoveTrees(Vector2f(0.49f, 0.43f), 0.0005f, -1), 1);
    renderer.RemoveTrees();
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 9u);
    renderer.ReloadTrees();
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 9u);
    TreeInstance injected;
    injected.position = Vector3f(0.5f, 0.0f, 0.43f);
    renderer.InjectTree(injected);
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 10u);

    // The renderer holds the data by instance ID: once it is destroyed nothing is drawn.
    DestroySingleObject(terrain);
    TreeRenderSettings settings;
    renderer.Render(*camera, nullptr, 0, settings);
    EXPECT_TRUE(camera->GetIntermediateRenderers().empty());
    renderer.ReloadTrees();
    EXPECT_EQ(renderer.GetRoot(), nullptr);
}
TEST_F(TreeRendererTest, ShadowCastersAreTheTreesOutsideTheViewWhoseShadowsCanReachIt)
{
    // One tree 30 units ahead of the camera (in view), one 30 units behind it (out of view).
    Plant(1, 0.43f);
    Plant(1, 0.37f);
    TreeRenderer renderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), -1);
    TreeRenderSettings settings;
    renderer.Render(*camera, nullptr, 0, settings);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    Vorna::GameObject* go = MakeUser("Light");
    Light* light = NewTestObject<Light>();
    light->Reset();
    Vorna::GameObject::AddComponentInternal(*go, *light);
    Transform* place = go->QueryComponent<Transform>();
    struct Case
    {
        const char* what;
        int type;
        Vector3f position;
        Quaternionf rotation;
        size_t casters;  // 1: the tree behind the camera
    };
    const Quaternionf alongZ(0, 0, 0, 1), againstZ(0, 1, 0, 0);
    const Case cases[] = {
        { "sun shining along +z from behind the camera", Light::kDirectional, Vector3f(0, 0, 0), alongZ, 1 },
        { "sun shining back towards the camera", Light::kDirectional, Vector3f(0, 0, 0), againstZ, 0 },
        // A light inside the view throws the shadows of trees behind the camera away from it.
        { "point light in the view", Light::kPoint, Vector3f(500, 20, 450), alongZ, 0 },
        { "point light behind the tree behind the camera", Light::kPoint, Vector3f(500, 20, 300), alongZ, 1 },
        { "spot light in the view", Light::kSpot, Vector3f(500, 20, 450), alongZ, 0 },
        { "spot light behind the tree behind the camera", Light::kSpot, Vector3f(500, 20, 300), alongZ, 1 },
    };
    for (const Case& c : cases)
    {
        light->SetType(c.type);
        place->SetPosition(c.position);
        place->SetRotation(c.rotation);
        renderer.RenderShadowCasters(*light, *camera, 200.0f, 10, 0);
        ASSERT_EQ(renderer.GetCollection().meshTrees.size(), c.casters) << c.what;
        EXPECT_EQ(camera->GetIntermediateRenderers().size(), c.casters) << c.what;
        if (c.casters == 1)
        {
            EXPECT_NEAR(renderer.GetCollection().meshTrees[0].position.z, 0.37f, 1e-6f) << c.what;
        }
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
}

}  // namespace
}  // namespace TreeRendererTests
