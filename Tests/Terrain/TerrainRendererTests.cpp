// The terrain patch renderer: the level-of-detail factor, selection down to the maximum level,
// the neighbour constraint within and across terrains, stitched edges without T-junctions on
// seeded heightmaps, meshes kept or refilled from frame to frame, submission near and far with
// the lightmap index, and disposal that unlinks the neighbours.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Heightmap/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace TerrainRendererTests
{
namespace
{
class TerrainRendererTest : public TerrainTest
{
protected:
    TerrainRendererTest() { RegisterTerrainShaders(); }
    ~TerrainRendererTest() override
    {
        renderers.clear();
        for (Camera* camera : cameras)
            ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
    TerrainRenderer& Renderer(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int lightmap = -1)
    {
        renderers.emplace_back(new TerrainRenderer(PPtr<TerrainData>(data), position, lightmap));
        return *renderers.back();
    }
    Camera* Camera_(const Vector3f& position)
    {
        cameras.push_back(MakeCamera(position));
        return cameras.back();
    }
    // One camera's three steps over every renderer; returns the renderers queued this frame.
    size_t Frame(Camera* camera, int maxLod, float tau, float splatDistance)
    {
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        for (auto& r : renderers)
            r->RenderStep1(camera, maxLod, tau, splatDistance);
        for (auto& r : renderers)
            r->RenderStep2();
        for (auto& r : renderers)
            r->RenderStep3(camera, 0, false, nullptr);
        return camera->GetIntermediateRenderers().size();
    }
    static std::vector<int> Drawn(const TerrainRenderer& r)
    {
        std::vector<int> out;
        for (int i = 0; i < r.GetPatchCount(); ++i)
            if (r.GetPatch(i).state == TerrainPatch::kDrawn)
                out.push_back(i);
        return out;
    }
    TerrainData* Flat(int side, float size) { return MakeTerrain(side, Vector3f(size, 10, size), [](int, int) { return 0.0f; }); }

    std::vector<std::unique_ptr<TerrainRenderer> > renderers;
    std::vector<Camera*> cameras;
};
}  // namespace

TEST_F(TerrainRendererTest, TheLodFactorMeetsThePixelErrorOnScreen)
{
    TerrainRenderer& r = Renderer(Flat(33, 32));
    Camera* camera = Camera_(Vector3f(0, 1000, 0));
    r.RenderStep1(camera, 0, 5.0f, 100.0f);
    // (1 / tan 30 degrees) / (2 * 5 / 1000).
    EXPECT_NEAR(173.205, r.GetLodFactor(), 0.01);
    r.RenderStep1(camera, 9, 5.0f, 100.0f);
    EXPECT_EQ(1, r.GetMaxLodLevel());
    r.RenderStep1(camera, -3, 5.0f, 100.0f);
    EXPECT_EQ(0, r.GetMaxLodLevel());
}

TEST_F(TerrainRendererTest, SelectionDescendsToTheMaximumLevelOnlyWhereTheCameraIs)
{
    // Flat: every error 0, so only patches whose bounds hold the camera (distance 0) split.
    TerrainRenderer& r = Renderer(Flat(129, 128));
    Camera* camera = Camera_(Vector3f(3, 0, 5));
    struct Case
    {
        int maxLod;
        size_t drawn;
    };
    // Per level above the maximum: three siblings drawn beside the split one; four at the bottom.
    const Case cases[] = { { 0, 3 + 3 + 4 }, { 1, 3 + 4 }, { 2, 4 }, { 3, 1 }, { 7, 1 } };
    for (const Case& c : cases)
    {
        r.RenderStep1(camera, c.maxLod, 5.0f, 0.0f);
        const std::vector<int> drawn = Drawn(r);
        EXPECT_EQ(c.drawn, drawn.size()) << c.maxLod;
        const int expectedLevel = std::min(c.maxLod, 3);
        EXPECT_EQ(TerrainPatch::kDrawn, r.GetPatch(r.GetPatchIndex(0, 0, expectedLevel)).state) << c.maxLod;
    }
    // Far above, an error of 0 is below any tolerance: the root alone.
    Camera* high = Camera_(Vector3f(64, 500, 64));
    r.RenderStep1(high, 0, 1.0f, 0.0f);
    EXPECT_EQ(std::vector<int>(1, r.GetPatchCount() - 1), Drawn(r));
}

TEST_F(TerrainRendererTest, NeighboursDifferByOneLevelAndTheFinerEdgeIsStitched)
{
    // Rolling heights: the camera's corner is fine, the far corner coarse.
    TerrainData* data = MakeTerrain(257, Vector3f(256, 50, 256), [](int x, int z) {
        return 0.5f + 0.25f * std::sin(float(x) / 9.0f) * std::cos(float(z) / 13.0f);
    });
    TerrainRenderer& r = Renderer(data);
    Camera* camera = Camera_(Vector3f(1, 60, 1));
    Frame(camera, 0, 2.0f, 1000.0f);
    const std::vector<int> drawn = Drawn(r);
    // Every drawn patch's neighbour area is drawn at its level, one finer, or one coarser.
    std::map<std::pair<int, int>, int> levelAtSample;  // level-0 patch cell -> drawing level
    for (int index : drawn)
    {
        const TerrainPatch& p = r.GetPatch(index);
        const int span = 1 << p.level;
        for (int i = 0; i < span; ++i)
            for (int j = 0; j < span; ++j)
                levelAtSample[std::make_pair(p.x * span + i, p.y * span + j)] = p.level;
    }
    ASSERT_EQ(256u, levelAtSample.size());  // the drawn patches cover the 16 x 16 level-0 cells once
    int stitched = 0;
    for (int index : drawn)
    {
        const TerrainPatch& p = r.GetPatch(index);
        const int span = 1 << p.level;
        const int offsets[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
        for (int bit = 0; bit < 4; ++bit)
        {
            // A level-0 cell just across this edge.
            const int cx = offsets[bit][0] < 0 ? p.x * span - 1 : offsets[bit][0] > 0 ? (p.x + 1) * span : p.x * span;
            const int cy = offsets[bit][1] < 0 ? p.y * span - 1 : offsets[bit][1] > 0 ? (p.y + 1) * span : p.y * span;
            auto across = levelAtSample.find(std::make_pair(cx, cy));
            if (across == levelAtSample.end())
            {
                EXPECT_NE(0, p.edgeMask & (1 << bit));
                continue;
            }
            EXPECT_LE(std::abs(across->second - p.level), 1) << index;
            const bool coarser = across->second > p.level;
            EXPECT_EQ(coarser, (p.edgeMask & (1 << bit)) == 0) << index << " bit " << bit;
            stitched += coarser;
        }
    }
    EXPECT_GT(stitched, 0);
}

namespace
{
// A terrain's renderer and its first sample column in the samples of a row of terrains along x
// (a terrain's last column is its right neighbour's first).
struct PlacedRenderer
{
    const TerrainRenderer* renderer;
    int sampleX;
};
// Every drawn patch's used boundary vertices as sample coordinates, and whether each perimeter
// point of every drawn patch is used by it: a point used by one patch and on another's perimeter
// (of the same terrain or a neighbour) but unused there is a T-junction.
int CountTJunctions(std::initializer_list<PlacedRenderer> placed)
{
    std::map<std::pair<int, int>, int> usedBy;  // sample point -> patches using it on their perimeter
    struct Perimeter
    {
        int x0, y0, x1, y1;
        std::set<std::pair<int, int> > used;
    };
    std::vector<Perimeter> perimeters;
    for (const PlacedRenderer& place : placed)
    {
        for (int i = 0; i < place.renderer->GetPatchCount(); ++i)
        {
            const TerrainPatch& p = place.renderer->GetPatch(i);
            if (p.state != TerrainPatch::kDrawn)
                continue;
            const int step = 1 << p.level;
            const int x0 = place.sampleX + 16 * p.x * step;
            Perimeter per = { x0, 16 * p.y * step, x0 + 16 * step, 16 * (p.y + 1) * step, {} };
            const PatchIndexStrip strip = GetPatchIndexStrip(p.edgeMask);
            EXPECT_EQ(strip.length, p.mesh->GetSubMesh(0).indexCount);
            for (UInt32 k = 0; k < strip.length; ++k)
            {
                const int vi = strip.indices[k] / 17, vj = strip.indices[k] % 17;
                if (vi == 0 || vi == 16 || vj == 0 || vj == 16)
                    per.used.insert(std::make_pair(per.x0 + vi * step, per.y0 + vj * step));
            }
            perimeters.push_back(per);
        }
    }
    int junctions = 0;
    for (const Perimeter& a : perimeters)
        for (const auto& point : a.used)
            for (const Perimeter& b : perimeters)
            {
                const bool onEdgeX = (point.first == b.x0 || point.first == b.x1) && point.second >= b.y0 && point.second <= b.y1;
                const bool onEdgeY = (point.second == b.y0 || point.second == b.y1) && point.first >= b.x0 && point.first <= b.x1;
                if ((onEdgeX || onEdgeY) && b.used.count(point) == 0)
                    ++junctions;
            }
    return junctions;
}
}  // namespace

TEST_F(TerrainRendererTest, SeededHeightmapsDrawWithoutTJunctions)
{
    for (unsigned seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE(seed);
        TerrainNoise noise(seed);
        TerrainData* data = MakeTerrain(129, Vector3f(128, 30, 128), [&](int, int) { return noise.Next(); });
        renderers.clear();
        TerrainRenderer& r = Renderer(data);
        const Vector3f spots[] = { Vector3f(float(seed * 37 % 128), 35, float(seed * 53 % 128)), Vector3f(-20, 40, 64) };
        for (const Vector3f& spot : spots)
        {
            Frame(Camera_(spot), 0, 1.0f + float(seed), 1000.0f);
            EXPECT_EQ(0, CountTJunctions({ { &r, 0 } })) << spot.x << "," << spot.z;
        }
    }
}

TEST_F(TerrainRendererTest, TwoNeighbouringTerrainsShareTheirBorderWithoutCracks)
{
    // One rolling surface over both terrains: B's first sample column is A's last, so the border
    // is closed when both draw the same points along it.
    const auto height = [](int x, int z) { return 0.5f + 0.02f * std::sin(float(x) / 6.0f) * std::cos(float(z) / 5.0f); };
    TerrainRenderer& a = Renderer(MakeTerrain(129, Vector3f(128, 40, 128), [&](int x, int z) { return height(x, z); }));
    TerrainRenderer& b = Renderer(MakeTerrain(129, Vector3f(128, 40, 128), [&](int x, int z) { return height(x + 128, z); }),
                                  Vector3f(128, 0, 0));
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    // Cameras just beside the border on either side, and far off over A, where B, holding no
    // camera, would draw its root beside A's finer border if it were not linked.
    const Vector3f spots[] = { Vector3f(127.5f, 21, 3), Vector3f(128.5f, 21, 70), Vector3f(127.9f, 21, 125), Vector3f(10, 45, 120) };
    for (const Vector3f& spot : spots)
    {
        Frame(Camera_(spot), 0, 8.0f, 1000.0f);
        EXPECT_EQ(0, CountTJunctions({ { &a, 0 }, { &b, 128 } })) << spot.x << "," << spot.z;
    }
}

TEST_F(TerrainRendererTest, ANeighbourWithFewerLevelsCountsAsNone)
{
    struct Case
    {
        const char* what;
        int neighborSide;  // 0: no neighbour
        bool rightBitSet;
    };
    const Case cases[] = { { "no neighbour", 0, true }, { "same levels", 129, false }, { "fewer levels", 33, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderers.clear();
        TerrainRenderer& a = Renderer(Flat(129, 128));
        TerrainRenderer* b = nullptr;
        if (c.neighborSide != 0)
        {
            b = &Renderer(Flat(c.neighborSide, 128), Vector3f(128, 0, 0));
            a.SetNeighbors(nullptr, nullptr, b, nullptr);
            b->SetNeighbors(&a, nullptr, nullptr, nullptr);
        }
        // The camera in A's left half: A's right patches of level 2 are drawn; B (away) draws its root.
        Frame(Camera_(Vector3f(10, 0, 10)), 0, 5.0f, 1000.0f);
        const TerrainPatch& edge = a.GetPatch(a.GetPatchIndex(1, 0, 2));
        ASSERT_EQ(TerrainPatch::kDrawn, edge.state);
        EXPECT_EQ(c.rightBitSet, (edge.edgeMask & TerrainRenderer::kEdgeRight) != 0) << edge.edgeMask;
    }
}

TEST_F(TerrainRendererTest, TheConstraintReachesIntoTheLinkedTerrain)
{
    TerrainRenderer& a = Renderer(Flat(129, 128));
    TerrainRenderer& b = Renderer(Flat(129, 128), Vector3f(128, 0, 0));
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    // The camera just inside A's right edge: A goes down to level 0 there, so B must split down
    // to level 1 beside it although nothing of B holds the camera.
    Frame(Camera_(Vector3f(127.5f, 0, 3)), 0, 5.0f, 1000.0f);
    EXPECT_EQ(TerrainPatch::kDrawn, a.GetPatch(a.GetPatchIndex(7, 0, 0)).state);
    EXPECT_EQ(TerrainPatch::kDrawn, b.GetPatch(b.GetPatchIndex(0, 0, 1)).state);
    EXPECT_EQ(TerrainPatch::kSplit, b.GetPatch(b.GetPatchCount() - 1).state);
    EXPECT_EQ(0, a.GetPatch(a.GetPatchIndex(7, 0, 0)).edgeMask & TerrainRenderer::kEdgeRight);
    EXPECT_NE(0, b.GetPatch(b.GetPatchIndex(0, 0, 1)).edgeMask & TerrainRenderer::kEdgeLeft);
}

TEST_F(TerrainRendererTest, MeshesStayFromFrameToFrameAndPendingPatchesRefill)
{
    TerrainData* data = MakeTerrain(65, Vector3f(64, 10, 64), [](int x, int) { return float(x % 5) / 10.0f; });
    TerrainRenderer& r = Renderer(data);
    Camera* camera = Camera_(Vector3f(2, 20, 2));
    Frame(camera, 0, 3.0f, 1000.0f);
    const std::vector<int> drawn = Drawn(r);
    ASSERT_FALSE(drawn.empty());
    const int watched = drawn.front();
    Mesh* mesh = r.GetPatch(watched).mesh;
    ASSERT_NE(nullptr, mesh);
    const float before = (*mesh->GetVertexBegin()).y;
    // Heights change without a reload: the same selection keeps the mesh, unfilled.
    std::vector<float> raised(65 * 65, 0.9f);
    data->GetHeightmap().SetHeights(0, 0, 65, 65, raised.data(), false);
    Frame(camera, 0, 3.0f, 1000.0f);
    EXPECT_EQ(mesh, r.GetPatch(watched).mesh);
    EXPECT_EQ(before, (*mesh->GetVertexBegin()).y);

    // Delayed: the reloaded errors are pending, selection reaches level 0 everywhere and every
    // kept mesh is filled again each frame.
    std::vector<float> lowered(65 * 65, 0.2f);
    data->GetHeightmap().SetHeights(0, 0, 65, 65, lowered.data(), true);
    r.ReloadPrecomputedError();
    Frame(camera, 0, 3.0f, 1000.0f);
    EXPECT_EQ(16u, Drawn(r).size());
    const int corner = r.GetPatchIndex(0, 0, 0);
    Mesh* cornerMesh = r.GetPatch(corner).mesh;
    ASSERT_NE(nullptr, cornerMesh);
    data->GetHeightmap().SetHeights(0, 0, 65, 65, raised.data(), true);
    Frame(camera, 0, 3.0f, 1000.0f);
    EXPECT_EQ(cornerMesh, r.GetPatch(corner).mesh);
    EXPECT_NEAR(9.0f, (*cornerMesh->GetVertexBegin()).y, 1e-3f);
    // Recomputed and reloaded: drawn at level 0 by a tiny tolerance, the mesh kept and no longer refilled.
    std::vector<float> pattern(65 * 65);
    for (int z = 0; z < 65; ++z)
        for (int x = 0; x < 65; ++x)
            pattern[size_t(z) * 65 + size_t(x)] = float(x % 5) / 10.0f;
    data->GetHeightmap().SetHeights(0, 0, 65, 65, pattern.data(), true);
    Heightmap::PatchIndices recomputed;
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(size_t(data->GetHeightmap().GetPatchCount()), recomputed.size());
    r.ReloadPrecomputedError();
    r.ReloadBounds();
    Frame(camera, 0, 0.001f, 1000.0f);
    // The kept mesh still holds the last refill's heights (9), not the pattern's 0 at its corner.
    Mesh* kept = r.GetPatch(corner).mesh;
    ASSERT_EQ(cornerMesh, kept);
    EXPECT_NEAR(9.0f, (*kept->GetVertexBegin()).y, 1e-3f);
    data->GetHeightmap().SetHeights(0, 0, 65, 65, lowered.data(), false);
    Frame(camera, 0, 0.001f, 1000.0f);
    EXPECT_EQ(kept, r.GetPatch(corner).mesh);
    EXPECT_NEAR(9.0f, (*kept->GetVertexBegin()).y, 1e-3f);
}

// Two cameras that see the terrain at different levels split and join patches every frame: the
// meshes of patches given up serve the next patches drawn, refilled whole. A patch is made before
// its children give theirs up, so the spares grow over the first two rounds; after them no mesh
// is made, and every drawn mesh holds what a fresh renderer draws for its patch.
TEST_F(TerrainRendererTest, PatchMeshesGivenUpServeTheNextPatchesDrawn)
{
    TerrainData* data = MakeTerrain(65, Vector3f(64, 10, 64), [](int x, int z) { return 0.5f + 0.1f * std::sin(float(x) * 0.3f) * std::sin(float(z) * 0.3f); });
    TerrainRenderer& r = Renderer(data);
    Camera* nearCamera = Camera_(Vector3f(2, 20, 2));
    Camera* farCamera = Camera_(Vector3f(62, 20, 62));
    std::set<int> made;
    for (int round = 0; round < 6; ++round)
        for (Camera* camera : { nearCamera, farCamera })
        {
            Frame(camera, 0, 3.0f, 1000.0f);
            for (int index : Drawn(r))
            {
                Mesh* mesh = r.GetPatch(index).mesh;
                ASSERT_NE(nullptr, mesh);
                if (round < 2)
                    made.insert(mesh->GetInstanceID());
                else
                    EXPECT_EQ(1u, made.count(mesh->GetInstanceID())) << "round " << round << " patch " << index;
            }
        }
    // The far camera's patches against a renderer that never drew for the near camera.
    TerrainRenderer fresh(PPtr<TerrainData>(data), Vector3f(0, 0, 0), -1);
    fresh.RenderStep1(farCamera, 0, 3.0f, 1000.0f);
    fresh.RenderStep2();
    fresh.RenderStep3(farCamera, 0, false, nullptr);
    ASSERT_EQ(Drawn(fresh), Drawn(r));
    for (int index : Drawn(r))
    {
        const Mesh& a = *r.GetPatch(index).mesh;
        const Mesh& b = *fresh.GetPatch(index).mesh;
        ASSERT_EQ(b.GetVertexCount(), a.GetVertexCount());
        StrideIterator<Vector3f> va = a.GetVertexBegin();
        int different = 0;
        for (StrideIterator<Vector3f> vb = b.GetVertexBegin(); vb != b.GetVertexEnd(); ++vb, ++va)
            different += *va == *vb ? 0 : 1;
        EXPECT_EQ(0, different) << "patch " << index;
        const Mesh::IndexContainer& ia = a.GetIndexBuffer();
        const Mesh::IndexContainer& ib = b.GetIndexBuffer();
        EXPECT_TRUE(ia.size() == ib.size() && std::equal(ib.begin(), ib.end(), ia.begin())) << "patch " << index;
    }
    ClearIntermediateRenderers(farCamera->GetIntermediateRenderers());
}

TEST_F(TerrainRendererTest, NearPatchesQueueOnePassEachAndFarOnesTheBasemap)
{
    TerrainData* data = Flat(33, 32);
    data->GetSplatDatabase().SetBaseMapResolution(16);
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetSplatPrototypes(SplatDatabase::SplatPrototypes(5));
    TerrainRenderer& r = Renderer(data, Vector3f(10, 20, 30), 3);
    Camera* camera = Camera_(Vector3f(0, 500, 0));
    // The root alone, near: two pass materials.
    EXPECT_EQ(2u, Frame(camera, 0, 5.0f, 10000.0f));
    const IntermediateRenderers& queued = camera->GetIntermediateRenderers();
    int passCount = 0;
    Material* const* passes = r.GetSplatMaterials().GetSplatMaterials(nullptr, passCount);
    EXPECT_EQ(PPtr<Material>(passes[0]), queued[0]->GetMaterial(0));
    EXPECT_EQ(PPtr<Material>(passes[1]), queued[1]->GetMaterial(0));
    EXPECT_EQ(3, queued[0]->GetLightmapIndexInt());
    EXPECT_EQ(r.GetPatch(r.GetPatchCount() - 1).mesh, queued[0]->GetMesh());
    // Far: the basemap material only.
    EXPECT_EQ(1u, Frame(camera, 0, 5.0f, 1.0f));
    EXPECT_EQ(PPtr<Material>(r.GetSplatMaterials().GetBasemapMaterial(nullptr)), queued[0]->GetMaterial(0));
    // An index of 256 or more is refused by the renderer with the documented error.
    r.SetLightmapIndex(300);
    LogCapture log;
    Frame(camera, 0, 5.0f, 1.0f);
    EXPECT_TRUE(log.Contains("Lightmap index must be less than 256"));
    EXPECT_EQ(255, queued[0]->GetLightmapIndex());
}

TEST_F(TerrainRendererTest, ANullCameraDrawsNothingAndDisposalUnlinksEveryNeighbour)
{
    TerrainRenderer& a = Renderer(Flat(33, 32));
    a.RenderStep1(nullptr, 0, 5.0f, 10.0f);
    a.RenderStep2();
    a.RenderStep3(nullptr, 0, false, nullptr);
    EXPECT_TRUE(Drawn(a).empty());

    auto b = std::make_unique<TerrainRenderer>(PPtr<TerrainData>(Flat(33, 32)), Vector3f(32, 0, 0), -1);
    auto c = std::make_unique<TerrainRenderer>(PPtr<TerrainData>(Flat(33, 32)), Vector3f(0, 0, 32), -1);
    a.SetNeighbors(nullptr, c.get(), b.get(), nullptr);
    b->SetNeighbors(&a, nullptr, nullptr, nullptr);
    // c links a, a links c; b links a and a links b.
    c->SetNeighbors(nullptr, nullptr, nullptr, &a);
    b.reset();
    EXPECT_EQ(nullptr, a.GetNeighbor(TerrainRenderer::kRight));
    EXPECT_EQ(c.get(), a.GetNeighbor(TerrainRenderer::kTop));
    a.Dispose();
    EXPECT_EQ(nullptr, c->GetNeighbor(TerrainRenderer::kBottom));
    EXPECT_EQ(nullptr, a.GetNeighbor(TerrainRenderer::kTop));
    // A disposed renderer draws nothing; reloaded, it draws its terrain again.
    Camera* camera = Camera_(Vector3f(0, 100, 0));
    EXPECT_EQ(0u, Frame(camera, 0, 5.0f, 10.0f));
    a.ReloadAll();
    Frame(camera, 0, 5.0f, 10.0f);
    EXPECT_EQ(1u, Drawn(a).size());
}
}  // namespace TerrainRendererTests
