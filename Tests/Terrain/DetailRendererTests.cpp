// The detail renderer: the patch range around the camera, patches dropped when they leave it and
// built again identically, their meshes kept for that build while the terrain is unchanged, culled
// patches kept, the waving values per mode (the tint on the materials too), the grass time
// only while the world plays, and the 8-bit lightmap index.
#include <set>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace DetailRendererTests
{
namespace
{
class DetailRendererTest : public TerrainTest
{
protected:
    DetailRendererTest()
    {
        for (const char* name : { "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                                  "Hidden/TerrainEngine/Details/WavingDoublePass" })
            MakeRegisteredShader(FixedFunctionShader(
                name, "", "", "_MainTex (\"Base\", 2D) = \"white\" {} _WavingTint (\"Tint\", Color) = (1, 1, 1, 1)"));
        // 1000 x 1000 units, 64 x 64 patches of 8 x 8 cells, one grass object in every cell.
        terrain = MakeTerrain(33, Vector3f(1000, 10, 1000), [](int, int) { return 0.0f; });
        DetailDatabase& details = terrain->GetDetailDatabase();
        DetailPrototype grass;
        grass.renderMode = DetailDatabase::kDetailModeWaving;
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1);
        grass.prototypeTexture = PPtr<Texture2D>(texture);
        details.SetDetailPrototypes(DetailDatabase::DetailPrototypes(1, grass));
        details.SetDetailResolution(512, 8);
        std::vector<int> ones(512 * 512, 1);
        details.SetLayers(0, 0, 512, 512, 0, ones.data());
        details.SetWavingGrassSpeed(0.5f);
        details.SetWavingGrassAmount(0.25f);
        details.SetWavingGrassStrength(2.0f);
        camera = MakeCamera(Vector3f(0, 0, 0));
        renderer = new DetailRenderer(PPtr<TerrainData>(terrain), Vector3f(0, 0, 0), 300);
    }
    ~DetailRendererTest() override
    {
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        delete renderer;
        SetWorldPlaying(false);
    }
    // Renders from a camera looking down +z at (x, 5, z); the renderers it queued are dropped.
    size_t RenderFrom(float x, float z)
    {
        camera->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(x, 5, z));
        renderer->Render(camera, 80.0f, 0, 1.0f);
        const size_t queued = camera->GetIntermediateRenderers().size();
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        return queued;
    }
    std::set<int> Keys(int mode) const
    {
        std::set<int> keys;
        for (const auto& entry : renderer->GetRenderCache(mode))
            keys.insert(entry.first);
        return keys;
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out;
        for (auto it = mesh.GetVertexBegin(); it != mesh.GetVertexEnd(); ++it)
            out.push_back(*it);
        return out;
    }
    // The four values of a vector property of the renderer's block.
    std::vector<float> Vector(const char* name) const
    {
        const MaterialPropertyBlock& block = renderer->GetPropertyBlock();
        for (auto p = block.GetPropertiesBegin(); p != block.GetPropertiesEnd(); ++p)
            if (p->name == FastPropertyName(name))
                return std::vector<float>(block.GetBufferBegin() + p->offset, block.GetBufferBegin() + p->offset + 4);
        return {};
    }

    TerrainData* terrain = nullptr;
    Camera* camera = nullptr;
    DetailRenderer* renderer = nullptr;
};

TEST_F(DetailRendererTest, PatchesWithinTheReachAreCachedDroppedWhenTheyLeaveAndBuiltAgainIdentically)
{
    // The camera's patch is 32 (500 units over 15.625-unit patches); the reach is
    // trunc(ceil(64 x 80 / 1000) + 1) = 7: patches 25..39 on both axes.
    const size_t queued = RenderFrom(500.0f, 500.0f);
    std::set<int> expected;
    for (int z = 25; z <= 39; ++z)
        for (int x = 25; x <= 39; ++x)
            expected.insert(z * 64 + x);
    EXPECT_EQ(Keys(DetailDatabase::kDetailModeWaving), expected);
    // The other modes' entries are remembered as empty.
    for (const auto& entry : renderer->GetRenderCache(DetailDatabase::kDetailModeVertexlit))
        EXPECT_TRUE(entry.second.empty && entry.second.mesh == nullptr);
    // Only patches in front of the camera and within 80 units are queued; those culled stay.
    size_t visible = 0;
    for (const auto& entry : renderer->GetRenderCache(DetailDatabase::kDetailModeWaving))
        visible += entry.second.visible;
    EXPECT_EQ(queued, visible);
    EXPECT_GT(visible, 5u);
    EXPECT_LT(visible, expected.size() / 2);

    const DetailRenderCacheEntry& centre = renderer->GetRenderCache(2).at(32 * 64 + 32);
    ASSERT_NE(centre.mesh, nullptr);
    const std::vector<Vector3f> before = Positions(*centre.mesh);
    // At the far corner the range is 56..63: the first patches are dropped.
    RenderFrom(990.0f, 990.0f);
    EXPECT_EQ(renderer->GetRenderCache(2).count(32 * 64 + 32), 0u);
    EXPECT_EQ(renderer->GetRenderCache(2).size(), 8u * 8u);
    RenderFrom(500.0f, 500.0f);
    ASSERT_EQ(renderer->GetRenderCache(2).count(32 * 64 + 32), 1u);
    EXPECT_EQ(Positions(*renderer->GetRenderCache(2).at(32 * 64 + 32).mesh), before);
    // Far outside the terrain the clamped range is the border's; nothing there is near enough,
    // and the patches that were visible from the last place are not drawn from this one.
    EXPECT_EQ(RenderFrom(-5000.0f, 500.0f), 0u);
    EXPECT_EQ(renderer->GetRenderCache(2).size(), 1u * 15u);
}

TEST_F(DetailRendererTest, TwoCamerasAlternatingReuseTheDroppedPatchMeshesUntilTheTerrainChanges)
{
    const int centre = 32 * 64 + 32, corner = 60 * 64 + 60;
    // Meshes by instance ID: a mesh made after another was destroyed may take its address.
    std::set<int> made;
    const auto collect = [&]() {
        for (const auto& entry : renderer->GetRenderCache(2))
            made.insert(entry.second.mesh->GetInstanceID());
    };
    // Two cameras whose ranges do not overlap, as a main camera and an inset one each frame.
    size_t afterSecondRound = 0;
    for (int round = 0; round < 4; ++round)
    {
        RenderFrom(500.0f, 500.0f);
        collect();
        RenderFrom(990.0f, 990.0f);
        collect();
        if (round == 1)
            afterSecondRound = made.size();
    }
    // Every mesh drawn from round 2 on is one made in the first rounds.
    EXPECT_EQ(made.size(), afterSecondRound);
    EXPECT_EQ(made.size(), 15u * 15u + 8u * 8u);
    EXPECT_EQ(renderer->GetSpareMeshCount(), 15u * 15u);
    ASSERT_EQ(renderer->GetRenderCache(2).count(corner), 1u);
    const std::vector<Vector3f> flatCorner = Positions(*renderer->GetRenderCache(2).at(corner).mesh);
    RenderFrom(500.0f, 500.0f);
    const std::vector<Vector3f> flat = Positions(*renderer->GetRenderCache(2).at(centre).mesh);

    // A height change, even one that leaves the cached patches alone, drops the kept meshes: the
    // corner's next build stands on the new heights.
    std::vector<float> raised(33 * 33, 0.5f);
    ASSERT_TRUE(terrain->GetHeightmap().SetHeights(0, 0, 33, 33, raised.data(), true));
    RenderFrom(990.0f, 990.0f);
    ASSERT_EQ(renderer->GetRenderCache(2).count(corner), 1u);
    const Mesh* rebuilt = renderer->GetRenderCache(2).at(corner).mesh;
    EXPECT_EQ(made.count(rebuilt->GetInstanceID()), 0u);
    const std::vector<Vector3f> raisedCorner = Positions(*rebuilt);
    ASSERT_EQ(raisedCorner.size(), flatCorner.size());
    for (size_t i = 0; i < flatCorner.size(); ++i)
        EXPECT_FLOAT_EQ(raisedCorner[i].y, flatCorner[i].y + 5.0f) << i;
    // The centre, built before the change, comes back built again on the new heights too.
    RenderFrom(500.0f, 500.0f);
    const std::vector<Vector3f> centreAgain = Positions(*renderer->GetRenderCache(2).at(centre).mesh);
    ASSERT_EQ(centreAgain.size(), flat.size());
    for (size_t i = 0; i < flat.size(); ++i)
        EXPECT_FLOAT_EQ(centreAgain[i].y, flat[i].y + 5.0f) << i;

    // Another density drops them too: the patch is built at the new density.
    RenderFrom(990.0f, 990.0f);
    camera->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(500, 5, 500));
    renderer->Render(camera, 80.0f, 0, 0.5f);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    EXPECT_LT(renderer->GetRenderCache(2).at(centre).mesh->GetVertexCount(), flat.size());
    // A reload drops every kept mesh (the density changes back first, which keeps none).
    RenderFrom(990.0f, 990.0f);
    EXPECT_EQ(renderer->GetSpareMeshCount(), 0u);
    RenderFrom(500.0f, 500.0f);
    EXPECT_GT(renderer->GetSpareMeshCount(), 0u);
    renderer->ReloadAllDetails();
    EXPECT_EQ(renderer->GetSpareMeshCount(), 0u);
}

TEST_F(DetailRendererTest, WavingValuesFollowTheSettingsAndTheGrassTimeOnlyWhileTheWorldPlays)
{
    SetWorldPlaying(false);
    RenderFrom(500.0f, 500.0f);
    RenderFrom(500.0f, 500.0f);
    EXPECT_EQ(renderer->GetGrassTime(), 0.0f);
    EXPECT_EQ(renderer->GetFrameCount(), 2);
    // After Render the block holds the last mode's (grass) values: time, speed x 0.4,
    // amount x 6, the squared view distance.
    EXPECT_EQ(Vector("_WaveAndDistance"), (std::vector<float>{ 0.0f, 0.5f * 0.4f, 0.25f * 6.0f, 6400.0f }));
    EXPECT_EQ(Vector("_CameraPosition"), (std::vector<float>{ 500.0f, 5.0f, 500.0f, 1.0f / 6400.0f }));
    // Looking down +z without roll: right is +x, up is +y.
    EXPECT_EQ(Vector("_CameraRight"), (std::vector<float>{ 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ(Vector("_CameraUp"), (std::vector<float>{ 0.0f, 1.0f, 0.0f, 0.0f }));
    // Vertex-lit details do not wave.
    renderer->SetupProperties(DetailDatabase::kDetailModeVertexlit, Vector3f(1, 2, 3), 80.0f, Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    EXPECT_EQ(Vector("_WaveAndDistance")[2], 0.0f);

    // The tint goes into the block and into each material (for passes without programs, which
    // read the material alone).
    terrain->GetDetailDatabase().SetWavingGrassTint(ColorRGBAf(0.25f, 0.5f, 0.75f, 0.0f));
    RenderFrom(500.0f, 500.0f);
    EXPECT_EQ(Vector("_WavingTint"), (std::vector<float>{ 0.25f, 0.5f, 0.75f, 0.0f }));
    for (int mode = 0; mode < DetailRenderer::kRenderModes; ++mode)
    {
        const ColorRGBAf tint = renderer->GetMaterial(mode)->GetColor(FastPropertyName("_WavingTint"));
        EXPECT_EQ(0.25f, tint.r) << mode;
        EXPECT_EQ(0.5f, tint.g) << mode;
        EXPECT_EQ(0.75f, tint.b) << mode;
        EXPECT_EQ(0.0f, tint.a) << mode;
    }

    SetWorldPlaying(true);
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    RenderFrom(500.0f, 500.0f);
    EXPECT_FLOAT_EQ(renderer->GetGrassTime(), 2.0f * delta * 0.05f);
    EXPECT_EQ(renderer->GetFrameCount(), 4);
}

TEST_F(DetailRendererTest, TheLightmapIndexKeepsItsLowByteAndReloadsDropTheCache)
{
    EXPECT_EQ(renderer->GetLightmapIndex(), 44);
    renderer->SetLightmapIndex(255);
    EXPECT_EQ(renderer->GetLightmapIndex(), 255);
    RenderFrom(500.0f, 500.0f);
    EXPECT_FALSE(renderer->GetRenderCache(2).empty());
    renderer->ReloadAllDetails();
    for (int mode = 0; mode < DetailRenderer::kRenderModes; ++mode)
        EXPECT_TRUE(renderer->GetRenderCache(mode).empty());
    // Without a camera or with no patches nothing is drawn and the cache stays.
    RenderFrom(500.0f, 500.0f);
    const size_t cached = renderer->GetRenderCache(2).size();
    renderer->Render(nullptr, 80.0f, 0, 1.0f);
    terrain->GetDetailDatabase().SetDetailResolution(0, 8);
    EXPECT_EQ(RenderFrom(500.0f, 500.0f), 0u);
    EXPECT_EQ(renderer->GetRenderCache(2).size(), cached);
}
}  // namespace
}  // namespace DetailRendererTests
