// On Mesa's llvmpipe (surfaceless EGL, desktop OpenGL): one 256 x 256 frame of a scene with a
// terrain, against the same scene without it. The scene: a floor and a cube with the built-in
// diffuse shader, a directional light and the ambient, seen from 12 units above the terrain's
// near edge, pitched 20 degrees down. The terrain: 513 x 513 samples of a sine over 128 x 8 x 128
// units, two splats blended half and half by its alphamap, a 16 x 8 patch of waving grass (3 in
// each cell) and 200 trees of one prototype (the built-in cube on the built-in tree shader):
// 20 near, 20 cross-fading and 160 billboards from the imposter atlas. A terrain frame is the
// managed driver's per-camera steps (the patch renderer's three steps at a pixel error of 1, the
// detail renderer and the tree renderer) followed by the camera's cull and render, ended by
// glFinish.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Benchmarks/Camera/CameraBenchClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DetailShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/SplatShaderFiller.h"
#include "Tools/DataFolderBuilder/TreeShaderFiller.h"

namespace
{
const int kFrameSize = 256;
const int kSide = 513;
const float kPi = 3.14159265f;

// Drives the GL test fixture by hand instead of through a test runner. On one instance the order
// is Begin, then Frame as often as wanted, then End, because Begin runs the fixture's SetUp and
// End its TearDown. End must also follow a Begin that returned false.
class TerrainScene : public CameraPipelineGLTest
{
public:
    // gtest leaves TestBody pure virtual; without this empty body the class could not be
    // instantiated.
    void TestBody() override {}
    // False when the device or a shader is missing.
    bool Begin(bool withTerrain)
    {
        SetUp();
        if (!gl.IsValid())
            return false;
        InstallReferencedShaderLookup();
        AddMappedShader(GetBuiltinDiffuseShaderText());
        RenderSettings* settings = NewTestObject<RenderSettings>();
        objects.push_back(settings);
        settings->Reset();
        settings->SetAmbientLight(ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        Material* diffuse = MakeMaterial(GetBuiltinDiffuseShaderText());
        if (diffuse == nullptr)
            return false;
        // The quaternion holds the sine and cosine of 45 degrees, a 90 degree turn about x, which
        // lays the quad flat as a floor at height 4.
        MakeMeshObject(MakeQuadMesh(40, 0, 88, 40), diffuse, Vector3f(0, 4, 0), Quaternionf(0.70710678f, 0, 0, 0.70710678f));
        cube = CreateObjectFromCode<Mesh>();
        objects.push_back(cube);
        std::string error;
        if (!FillCubeMesh(*cube, error))
            return false;
        MakeMeshObject(cube, diffuse, Vector3f(64, 6, 20), Quaternionf(0, 0, 0, 1));
        light = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), Quaternionf(0.507773911f, -0.406219129f, 0.0f, 0.759704992f),
                          10.0f, ColorRGBAf(1, 1, 1, 1), 0.35f);
        camera = MakeCamera(ColorRGBAf(0.1f, 0.2f, 0.4f, 1.0f), 2, kFrameSize);
        Transform* eye = camera->GetGameObject().QueryComponent<Transform>();
        // At x = 64, half the width, the sine is zero, so the ground is 0.5 * 8 = 4 units high and
        // an eye at 16 stands 12 above it.
        eye->SetLocalPosition(Vector3f(64, 16, 2));
        // Sine and cosine of 10 degrees, half of the 20 degree pitch.
        eye->SetLocalRotation(Quaternionf(0.173648178f, 0, 0, 0.984807753f));
        camera->SetFov(60.0f);
        // With withTerrain false the three renderer pointers stay null, so Frame must be given the
        // same flag as Begin; passing true there would dereference them.
        return !withTerrain || MakeTerrain();
    }
    // The renderers the terrain's patches, details and trees queued on the camera for the frame.
    struct Queued
    {
        size_t patches = 0, details = 0, trees = 0;
    };
    // Queues the terrain's renderers on the camera, then culls and draws. The queueing has to come
    // first for this frame's cull and render to find them.
    Queued Frame(bool withTerrain)
    {
        Queued queued;
        if (withTerrain)
        {
            patches->RenderStep1(camera, 0, 1.0f, 1000.0f);
            patches->RenderStep2();
            patches->RenderStep3(camera, 0, false, nullptr);
            // The three counts are differences of one growing list. If its size reads 10, then 14,
            // then 60, the result is 10 patches, 4 details and 46 trees. This patch count is the
            // whole size, so it is right only when the list is empty as the frame starts.
            queued.patches = camera->GetIntermediateRenderers().size();
            details->Render(camera, 80.0f, 0, 1.0f);
            queued.details = camera->GetIntermediateRenderers().size() - queued.patches;
            const Light* lights[1] = {light};
            TreeRenderSettings settings;
            // Distances are in world units. Trees nearer than 40 are meshes, the next 20 units are
            // the cross-fade, and beyond 60 only billboards remain. The limit of 50 mesh trees
            // leaves room for the 40 that MakeTerrain puts within 60 units.
            settings.billboardDistance = 40.0f;
            settings.treeDistance = 5000.0f;
            settings.crossFadeLength = 20.0f;
            settings.maximumMeshTrees = 50;
            trees->Render(*camera, lights, 1, settings);
            queued.trees = camera->GetIntermediateRenderers().size() - queued.patches - queued.details;
        }
        camera->Cull();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
        // GL may return before its commands have run; waiting here keeps the drawing inside the
        // iteration that issued it.
        GetGfxDevice().FinishRendering();
        return queued;
    }
    // Undoes Begin from any point it reached: the null checks cover a terrain or prefab that was
    // never made. The renderers go first because they were built on the terrain data. The terrain
    // is not listed in objects, so it is destroyed here by hand.
    void End()
    {
        trees.reset();
        details.reset();
        patches.reset();
        if (terrain != nullptr)
            DestroySingleObject(terrain);
        if (prefab != nullptr)
            DestroyHierarchy(prefab);
        Prismel::SetReferencedShaderLookup(nullptr);
        TearDown();
    }

private:
    // Makes an opaque 8 x 8 texture of one colour. The 64 texels fill level 0 only, so
    // RebuildMipMap must follow SetPixels32 to derive the smaller levels, and UpdateImageData
    // comes last to pass on the finished chain.
    Texture2D* SolidTexture(unsigned char r, unsigned char g, unsigned char b)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad);
        objects.push_back(texture);
        texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
        std::vector<PackedColor32> texels(64, PackedColor32(r, g, b, 255));
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        texture->RebuildMipMap();
        texture->UpdateImageData();
        return texture;
    }
    // Fills the height, splat, detail and tree data first and creates the renderers last, so that
    // they start from complete data. Needs the cube mesh from Begin, which the tree prefab shares.
    bool MakeTerrain()
    {
        AddMappedShader(GetBuiltinSplatAddPassShaderText());
        AddMappedShader(GetBuiltinSplatFirstPassShaderText());
        for (int mode = 0; mode < 3; ++mode)
            AddMappedShader(GetBuiltinDetailShaderText(mode));
        AddMappedShader(GetBuiltinBillboardTreeShaderText());
        AddMappedShader(GetBuiltinTreeImposterShaderText());
        // The tree material is later created from a reference to this shader, hence the null check
        // here.
        Shader* treeShader = AddMappedShader(GetBuiltinTreeShaderText());
        if (treeShader == nullptr)
            return false;

        terrain = CreateObjectFromCode<TerrainData>();
        Heightmap& heightmap = terrain->GetHeightmap();
        heightmap.SetResolution(kSide);
        heightmap.SetSize(Vector3f(128, 8, 128));
        // Stored row by row along z. Values run from 0.1 to 0.9 of the 8 unit height, so the
        // ground lies between 0.8 and 7.2 units; sample x = 128, z = 0 has sine and cosine 1 and
        // gives 0.9, or 7.2 units.
        std::vector<float> heights(size_t(kSide) * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                heights[size_t(z) * kSide + size_t(x)] =
                    0.5f + 0.4f * std::sin(2.0f * kPi * float(x) / float(kSide - 1)) * std::cos(2.0f * kPi * float(z) / float(kSide - 1));
        heightmap.SetHeights(0, 0, kSide, kSide, heights.data(), false);

        SplatDatabase& splats = terrain->GetSplatDatabase();
        const int alphamapSide = 64;
        splats.SetAlphamapResolution(alphamapSide);
        splats.SetBaseMapResolution(64);
        SplatDatabase::SplatPrototypes splatPrototypes(2);
        splatPrototypes[0].texture = PPtr<Texture2D>(SolidTexture(90, 160, 60));
        splatPrototypes[1].texture = PPtr<Texture2D>(SolidTexture(150, 140, 130));
        for (SplatPrototype& s : splatPrototypes)
            s.tileSize = Vector2f(16, 16);
        splats.SetSplatPrototypes(splatPrototypes);
        // Two weights per texel, side by side. Each texel gives its full weight to one splat:
        // columns 0 to 31 to the first, 32 to 63 to the second. In row 0, x = 31 sets index 62 and
        // x = 32 sets index 65; the others stay 0.
        std::vector<float> weights(size_t(alphamapSide) * alphamapSide * 2);
        for (int z = 0; z < alphamapSide; ++z)
            for (int x = 0; x < alphamapSide; ++x)
                weights[(size_t(z) * alphamapSide + size_t(x)) * 2 + (x < alphamapSide / 2 ? 0 : 1)] = 1.0f;
        if (!splats.SetAlphamaps(0, 0, alphamapSide, alphamapSide, weights.data()))
            return false;

        DetailDatabase& detailData = terrain->GetDetailDatabase();
        DetailPrototype grass;
        grass.renderMode = DetailDatabase::kDetailModeWaving;
        grass.prototypeTexture = splatPrototypes[0].texture;
        detailData.SetDetailPrototypes(DetailDatabase::DetailPrototypes(1, grass));
        detailData.SetDetailResolution(128, 16);
        // With 128 cells over 128 units a cell is one unit wide, so the patch covers x 56 to 72
        // and z 14 to 22, starting 12 units ahead of the eye and well within the detail distance
        // of 80. It holds 16 * 8 * 3 = 384 tufts.
        std::vector<int> tufts(16 * 8, 3);
        detailData.SetLayers(56, 14, 16, 8, 0, tufts.data());

        prefab = MakeGameObject("Tree");
        MeshFilter* filter = NewTestObject<MeshFilter>();
        prefab->AddComponentInternal(filter);
        filter->SetSharedMesh(PPtr<Mesh>(cube));
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        prefab->AddComponentInternal(renderer);
        Material* bark = Material::CreateMaterial(*treeShader, 0);
        objects.push_back(bark);
        bark->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.6f, 0.25f, 0.1f, 1.0f));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(bark), 0);
        TreePrototype prototype;
        prototype.prefab = PPtr<Vorna::GameObject>(prefab);
        TreeDatabase& treeData = terrain->GetTreeDatabase();
        treeData.SetTreePrototypes(TreeDatabase::TreePrototypes(1, prototype));
        // Spreads count trees evenly from firstX to lastX, both ends included. Positions are
        // fractions of the terrain's size, so z = 0.19 is about 24.3 units. count must be at least
        // 2, as the step divides by count - 1.
        const auto row = [&](int count, float z, float firstX, float lastX) {
            for (int i = 0; i < count; ++i)
            {
                TreeInstance tree;
                tree.position = Vector3f(firstX + (lastX - firstX) * float(i) / float(count - 1), 0.0f, z);
                tree.widthScale = 2.0f;
                tree.heightScale = 4.0f;
                treeData.AddTree(tree);
            }
        };
        // The eye is at z = 2, so this row is about 22 units ahead and stays nearer than 40 even
        // at its ends. The next is about 50 ahead, inside the 40 to 60 cross-fade. Rows widen with
        // distance but stay within the 60 degree view.
        row(20, 0.19f, 0.39f, 0.61f);
        row(20, 0.41f, 0.33f, 0.67f);
        // The nearest of these rows is about 90 units ahead, past the end of the cross-fade; 4 *
        // 40 gives the 160 billboards.
        for (float z : {0.72f, 0.80f, 0.88f, 0.96f})
            row(40, z, 0.16f, 0.84f);

        const PPtr<TerrainData> data(terrain);
        patches.reset(new TerrainRenderer(data, Vector3f(0, 0, 0), -1));
        details.reset(new DetailRenderer(data, Vector3f(0, 0, 0), -1));
        trees.reset(new TreeRenderer(data, Vector3f(0, 0, 0), -1));
        // A tree renderer without a root makes Begin fail, so no frames are timed.
        return trees->GetRoot() != nullptr;
    }

    Camera* camera = nullptr;
    Light* light = nullptr;
    // Shared by the cube in the scene and the tree prefab.
    Mesh* cube = nullptr;
    TerrainData* terrain = nullptr;
    Vorna::GameObject* prefab = nullptr;
    std::unique_ptr<TerrainRenderer> patches;
    std::unique_ptr<DetailRenderer> details;
    std::unique_ptr<TreeRenderer> trees;
};

// Builds a fresh scene on each call and runs one untimed frame before the loop, so setup work
// stays out of the result. End runs on every path, since Begin may fail after SetUp has already
// run.
void RunFrames(benchmark::State& state, bool withTerrain)
{
    TerrainScene scene;
    if (!scene.Begin(withTerrain))
        state.SkipWithError("the device or a shader is missing");
    else
    {
        // The first frame builds the patches, the details and the imposter atlas. The trees are
        // 40 mesh trees and at least one billboard draw.
        const TerrainScene::Queued first = scene.Frame(withTerrain);
        // 40 mesh trees alone would give a count of 40, so only 41 or more shows that billboards
        // were queued too. The check uses the first frame; counts of the timed frames are dropped.
        if (withTerrain && (first.patches == 0 || first.details == 0 || first.trees <= 40))
            state.SkipWithError("the terrain queued too few renderers");
        else
            for (auto _ : state)
                scene.Frame(withTerrain);
    }
    scene.End();
}

void BM_FrameWithTerrainGrassAndTrees(benchmark::State& state) { RunFrames(state, true); }
void BM_FrameWithoutTerrain(benchmark::State& state) { RunFrames(state, false); }
// Each of the five repetitions times 100 frames, and only their aggregates, such as mean and
// median, are printed. Keep both registrations alike so that their difference is the terrain's
// cost.
BENCHMARK(BM_FrameWithTerrainGrassAndTrees)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutTerrain)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void RegisterTerrainFrameClasses()
{
    RegisterCameraBenchClasses();
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterTimeManagerClass();
}
}  // namespace

int main(int argc, char** argv)
{
    // No gtest runner is at work here, so the environment is set up and torn down by hand. It must
    // enclose the benchmark run, because the scenes create their engine objects during it.
    ObjectModelTestEnvironment environment(&RegisterTerrainFrameClasses);
    environment.SetUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    environment.TearDown();
    return 0;
}
