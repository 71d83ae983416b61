// The basemap blend (16.16 fixed point, byte products) at 512 x 512 with 4 splats and 2048 x 2048
// with 8 against a plain float blend of the same samples, with a memcpy of the output as the
// floor; the patch renderer's steady frame (RenderStep1-3 for a still camera) over a 2049 x 2049
// heightmap against a brute-force error test of every patch, with the process's allocations per
// frame (malloc, calloc and realloc counted); a detail layer written over a 1024 x 1024 map
// (64 x 64 patches of 16) against a plain clamp-and-store of the same values into one byte array;
// the wind of 100 zones at 10,000 boxes through the manager against the same arithmetic in a flat
// loop over arrays; a detail patch mesh of 16 x 16 cells and 4 grass layers built against a memcpy
// of its vertices; the detail renderer's steady frame over 225 cached patches, and its cache's
// bookkeeping with the map nodes from the shared pool against a std::map on the system allocator;
// the per-frame tree walk over 100,000 trees against a brute-force distance loop.
#include <benchmark/benchmark.h>
#include <map>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/DetailPatchMesh.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TreeBSP.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// Constant-initialized, so it is ready even for allocations made by other static constructors
// before main.
std::atomic<long> gTerrainBenchAllocations{ 0 };
}
// The glibc entry points behind the public names. Calling them directly avoids looking the
// originals up at run time, which could itself allocate and recurse.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
// Replaces malloc for the whole process, so allocations by the engine, the standard library and
// the benchmark library are all counted. The memory still comes from glibc, so its own free, which
// is not replaced, can release it.
extern "C" void* malloc(size_t size)
{
    // Relaxed order is enough: the number is a plain tally and orders no other memory.
    gTerrainBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    gTerrainBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
// Counts one per call, whether the block moves or grows in place.
extern "C" void* realloc(void* pointer, size_t size)
{
    gTerrainBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace
{
void RegisterTerrainBenchClasses()
{
    RegisterPhysicsClasses();
    RegisterTerrainClasses();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTimeManagerClass();
}

// The engine state the terrain benchmarks share: object environment, null device, shader system,
// script mapper and render manager. The managers are put in the context as soon as they exist,
// since engine code reaches them from there.
struct TerrainBenchWorld
{
    TerrainBenchWorld()
    {
        static ObjectModelTestEnvironment environment(&RegisterTerrainBenchClasses);
        environment.SetUp();
        SetGfxDevice(CreateNullGfxDevice());
        Prismel::InitPrismel();
        mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        // A template whose %s becomes the shader's name. The passes are empty, so the null device
        // is given no shading work, while the properties and the SplatCount tag are there to be
        // found.
        const char* const splatShader =
            "Shader \"%s\" { Properties { _Control (\"c\", 2D) = \"red\" {} _Splat0 (\"0\", 2D) = \"white\" {} "
            "_MainTex (\"m\", 2D) = \"white\" {} } SubShader { Tags { \"SplatCount\" = \"4\" } Pass { } } }";
        // Each shader is stored in the mapper under the full name it declares, so that a lookup by
        // name finds it. The filled text must fit the buffer: snprintf would cut a longer one and
        // leave a shader that does not parse.
        for (const char* name : { "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" })
        {
            char text[512];
            std::snprintf(text, sizeof(text), splatShader, name);
            mapper->AddShader(CreateShaderFromText(text, 0), name);
        }
        mapper->AddShader(CreateShaderFromText("Shader \"Diffuse\" { Properties { _MainTex (\"m\", 2D) = \"white\" {} } "
                                               "SubShader { Pass { } } }", 0), "Diffuse");
        for (const char* name : { "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
                                  "Hidden/TerrainEngine/Details/WavingDoublePass" })
        {
            char text[256];
            std::snprintf(text, sizeof(text), "Shader \"%s\" { Properties { _MainTex (\"m\", 2D) = \"white\" {} } SubShader { Pass { } } }", name);
            mapper->AddShader(CreateShaderFromText(text, 0), name);
        }
        manager = CreateObjectFromCode<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        // The height of 720 appears again in the error factor of BM_TerrainBruteForceErrorTest;
        // change both together.
        manager->SetWindowRect(Rectf(0, 0, 1280, 720));
    }
    ScriptMapper* mapper;
    RenderManager* manager;
};

// Made on the first call and kept for the process, so any benchmark can run alone or in any order.
TerrainBenchWorld& GetTerrainBenchWorld()
{
    static TerrainBenchWorld world;
    return world;
}

// Fills the top level from a linear congruential generator, so the same seed gives the same
// texels. The unsigned arithmetic wraps modulo 2 to the 32nd by design. The lowest eight bits are
// left out, as they repeat with short periods in such a generator.
Texture2D* NoiseTexture(int side, unsigned seed)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad);
    texture->InitTexture(side, side, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
    std::vector<PackedColor32> texels(size_t(side) * size_t(side));
    for (PackedColor32& t : texels)
    {
        seed = seed * 1664525u + 1013904223u;
        t = PackedColor32(UInt8(seed >> 8), UInt8(seed >> 16), UInt8(seed >> 24), 255);
    }
    texture->SetPixels32(0, texels.data(), int(texels.size()));
    // Only level 0 was written, so the smaller levels are derived from it here.
    texture->RebuildMipMap();
    return texture;
}

// A terrain whose basemap and alphamaps are side x side, with n noise splats of 512 texels.
TerrainData* BasemapTerrain(int side, int n)
{
    // The object system has to be up before the first object is created.
    GetTerrainBenchWorld();
    TerrainData* data = CreateObjectFromCode<TerrainData>();
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(1000, 100, 1000));
    SplatDatabase& splats = data->GetSplatDatabase();
    // Both maps get the same side, so the blend has one alphamap sample for each basemap texel.
    splats.SetAlphamapResolution(side);
    splats.SetBaseMapResolution(side);
    SplatDatabase::SplatPrototypes prototypes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        prototypes[size_t(i)].texture = PPtr<Texture2D>(NoiseTexture(512, unsigned(i + 1)));
        // The tile size differs per splat and per axis, so splats do not share texel positions.
        // Splat 0 repeats about 66.7 times along x of the 1000-unit terrain and 58.8 times along
        // z.
        prototypes[size_t(i)].tileSize = Vector2f(float(15 + i), float(17 + i));
    }
    splats.SetSplatPrototypes(prototypes);
    return data;
}

void BM_TerrainRecalculateBasemap(benchmark::State& state)
{
    const int side = int(state.range(0)), n = int(state.range(1));
    TerrainData* data = BasemapTerrain(side, n);
    for (auto _ : state)
        data->GetSplatDatabase().RecalculateBasemap(false);
    // Items are output texels, not texels times splats, so the 4-splat and 8-splat rows give the
    // cost of a finished texel.
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
    DestroySingleObject(data);
}
BENCHMARK(BM_TerrainRecalculateBasemap)->Args({ 512, 4 })->Args({ 2048, 8 })->Unit(benchmark::kMillisecond);

// The same blend in floats: weights / 255 times colours, each splat's texel found by float
// tiling coordinates, the result rounded to bytes.
void BM_TerrainPlainFloatBlend(benchmark::State& state)
{
    const int side = int(state.range(0)), n = int(state.range(1));
    // Equal weights that sum to 1 over colours of 0.5: every output byte comes to 0.5 * 255 + 0.5
    // = 128.
    std::vector<float> weights(size_t(side) * size_t(side) * size_t(n), 1.0f / float(n));
    std::vector<std::vector<float> > textures(size_t(n), std::vector<float>(size_t(512) * 512 * 3, 0.5f));
    std::vector<UInt8> out(size_t(side) * size_t(side) * 4);
    for (auto _ : state)
    {
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
            {
                float rgb[3] = { 0, 0, 0 };
                // The n weights of one texel lie side by side, so the inner loop reads them in
                // sequence.
                const float* w = &weights[(size_t(z) * size_t(side) + size_t(x)) * size_t(n)];
                for (int l = 0; l < n; ++l)
                {
                    const float tiles = 1000.0f / float(15 + l);
                    // The fraction of the tiling coordinate picks the texel. For x = 10, side 512
                    // and splat 0, 10 * 66.667 / 512 = 1.302, and 0.302 * 512 gives texel 154. The
                    // fraction stays below 1, so the index is at most 511.
                    const int u = int(std::fmod(float(x) * tiles / float(side), 1.0f) * 512.0f);
                    const int v = int(std::fmod(float(z) * tiles / float(side), 1.0f) * 512.0f);
                    const float* t = &textures[size_t(l)][(size_t(v) * 512 + size_t(u)) * 3];
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += w[l] * t[c];
                }
                UInt8* o = &out[(size_t(z) * size_t(side) + size_t(x)) * 4];
                // Clamped before scaling, so rounding peaks at 255.5 and truncates to 255 instead
                // of passing the byte range.
                for (int c = 0; c < 3; ++c)
                    o[c] = UInt8(std::min(rgb[c], 1.0f) * 255.0f + 0.5f);
                o[3] = 0;
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_TerrainPlainFloatBlend)->Args({ 512, 4 })->Args({ 2048, 8 })->Unit(benchmark::kMillisecond);

// A copy depends on the side alone. The splat count in Args just pairs each row with the blend of
// the same arguments.
void BM_TerrainBasemapMemcpyFloor(benchmark::State& state)
{
    const int side = int(state.range(0));
    std::vector<UInt8> from(size_t(side) * size_t(side) * 4, 1), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_TerrainBasemapMemcpyFloor)->Args({ 512, 4 })->Args({ 2048, 8 })->Unit(benchmark::kMillisecond);

// A large terrain and a camera over it, shared by the patch renderer benchmark and its brute-force
// peer.
struct RenderBench
{
    TerrainData* data;
    Camera* camera;
    RenderBench()
    {
        GetTerrainBenchWorld();
        data = CreateObjectFromCode<TerrainData>();
        Heightmap& h = data->GetHeightmap();
        // 2049 samples span 2048 intervals, so with this size neighbouring samples are one unit
        // apart.
        h.SetResolution(2049);
        h.SetSize(Vector3f(2048, 200, 2048));
        // Smooth hills in row order, z * 2049 + x. The values stay between 0.1 and 0.9, and a wave
        // is about 628 samples long in x and 483 in z.
        std::vector<float> values(size_t(2049) * 2049);
        for (int z = 0; z < 2049; ++z)
            for (int x = 0; x < 2049; ++x)
                values[size_t(z) * 2049 + size_t(x)] = 0.5f + 0.4f * std::sin(float(x) * 0.01f) * std::cos(float(z) * 0.013f);
        h.SetHeights(0, 0, 2049, 2049, values.data(), false);
        Vorna::GameObject* go = MakeGameObject("Camera");
        go->QueryComponent<Transform>()->SetPosition(Vector3f(700, 190, 900));
        camera = NewTestObject<Camera>();
        // Defaults first, then attachment, then awake, so the camera wakes up with its game object
        // and transform in place.
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
};

// Filling four million samples is slow, so it is done once for both users.
RenderBench& GetRenderBench()
{
    static RenderBench bench;
    return bench;
}

void BM_TerrainSteadyRenderSteps(benchmark::State& state)
{
    RenderBench& bench = GetRenderBench();
    TerrainRenderer renderer(PPtr<TerrainData>(bench.data), Vector3f(0, 0, 0), -1);
    // Emptying the queue comes first: otherwise each frame would add to the last one's renderers
    // and the queue would grow without end. The three steps then run in the order of their
    // numbers.
    auto frame = [&]() {
        ClearIntermediateRenderers(bench.camera->GetIntermediateRenderers());
        renderer.RenderStep1(bench.camera, 0, 5.0f, 600.0f);
        renderer.RenderStep2();
        renderer.RenderStep3(bench.camera, 0, false, nullptr);
    };
    // Warm: the meshes of this view exist, the queue has its capacity.
    frame();
    frame();
    // Read after the warm frames, so their mesh building and queue growth do not count towards the
    // steady frame.
    const long before = gTerrainBenchAllocations.load();
    for (auto _ : state)
        frame();
    // The difference covers the whole process during the loop, including allocations by other
    // threads.
    state.counters["allocs/frame"] = double(gTerrainBenchAllocations.load() - before) / double(state.iterations());
    // The queue was emptied at the start of the last frame, so this is the count of one frame.
    state.counters["queued"] = double(bench.camera->GetIntermediateRenderers().size());
    // The camera outlives this function but the renderer does not, so nothing queued by it is left
    // behind.
    ClearIntermediateRenderers(bench.camera->GetIntermediateRenderers());
}
BENCHMARK(BM_TerrainSteadyRenderSteps)->Unit(benchmark::kMicrosecond);

// Every patch of every level: squared distance to its bounds and the error test.
void BM_TerrainBruteForceErrorTest(benchmark::State& state)
{
    RenderBench& bench = GetRenderBench();
    const Heightmap& h = bench.data->GetHeightmap();
    // The same position as the camera in RenderBench; the two must move together for the
    // comparison to hold.
    const Vector3f eye(700, 190, 900);
    // 1 / tan(30 degrees) is 1.732, divided by 2 * 5 / 720 gives about 124.7. A patch with an
    // error of 1 therefore passes the test from about 124.7 units away.
    const float factor = (1.0f / std::tan(30.0f / 180.0f * 3.14159265f)) / (2.0f * 5.0f / 720.0f);
    std::vector<AABB> bounds;
    std::vector<float> errors;
    // Level 0 is the finest, and each level up halves the patches per side until one is left. With
    // GetLevels() at 2 that makes 16 + 4 + 1 = 21 patches. Bounds and errors are gathered here so
    // that only the test itself is timed.
    for (int level = 0; level <= h.GetLevels(); ++level)
        for (int y = 0; y < (1 << (h.GetLevels() - level)); ++y)
            for (int x = 0; x < (1 << (h.GetLevels() - level)); ++x)
            {
                bounds.push_back(h.GetPatchBounds(x, y, level));
                errors.push_back(h.GetPrecomputedError(x, y, level));
            }
    for (auto _ : state)
    {
        int leaves = 0;
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            float d = 0;
            for (int a = 0; a < 3; ++a)
            {
                // Per axis, the eye's offset from the centre is compared with the half size, and
                // just the part outside counts. With a half size of 10, an offset of -13 adds 9
                // and an offset of 4 adds nothing.
                const float q = eye[a] - bounds[i].GetCenter()[a], e = bounds[i].GetExtent()[a];
                d += q < -e ? (q + e) * (q + e) : q > e ? (q - e) * (q - e) : 0.0f;
            }
            // Both sides are squared, which spares a square root per patch. The comparison is
            // strict, so a patch whose bounds contain the eye, with a distance of 0, is not
            // counted.
            leaves += (factor * errors[i]) * (factor * errors[i]) < d;
        }
        benchmark::DoNotOptimize(leaves);
    }
    state.counters["patches"] = double(bounds.size());
}
BENCHMARK(BM_TerrainBruteForceErrorTest)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- detail layers

const int kDetailBenchSide = 1024;

void BM_TerrainSetDetailLayer(benchmark::State& state)
{
    GetTerrainBenchWorld();
    TerrainData* data = CreateObjectFromCode<TerrainData>();
    DetailDatabase& details = data->GetDetailDatabase();
    // Layer 0 needs a prototype before values can be written to it.
    details.GetDetailPrototypes().assign(1, DetailPrototype());
    // 1024 cells in patches of 16 make 64 patches a side.
    details.SetDetailResolution(kDetailBenchSide, 16);
    std::vector<int> values[2];
    for (int v = 0; v < 2; ++v)
    {
        values[v].resize(size_t(kDetailBenchSide) * kDetailBenchSide);
        // Values run from 1 to 17, so no cell is empty. The second map is shifted by 3 modulo 17,
        // which makes it differ from the first in every cell.
        for (size_t i = 0; i < values[v].size(); ++i)
            values[v][i] = int((i * 7 + size_t(v) * 3) % 17) + 1;
    }
    int which = 0;
    for (auto _ : state)
    {
        // Alternating between two maps: every sample is rewritten.
        details.SetLayers(0, 0, kDetailBenchSide, kDetailBenchSide, 0, values[which].data());
        which ^= 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDetailBenchSide * kDetailBenchSide);
    DestroySingleObject(data);
}
BENCHMARK(BM_TerrainSetDetailLayer)->Unit(benchmark::kMillisecond);

// The flat counterpart of BM_TerrainSetDetailLayer, with the values of its first map and no
// patches.
void BM_TerrainPlainByteCopy(benchmark::State& state)
{
    std::vector<int> values(size_t(kDetailBenchSide) * kDetailBenchSide);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int((i * 7) % 17) + 1;
    std::vector<UInt8> bytes(values.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int v = values[i];
            // The values of 1 to 17 do not reach either limit, but the compare is part of the cost
            // being measured.
            bytes[i] = UInt8(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDetailBenchSide * kDetailBenchSide);
}
BENCHMARK(BM_TerrainPlainByteCopy)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- wind

const int kWindBenchZones = 100;
// Boxes times zones is one million pairs per iteration, which both wind benchmarks report as
// items.
const int kWindBenchBoxes = 10000;

struct WindBenchScene
{
    std::vector<Vorna::GameObject*> objects;
    std::vector<AABB> boxes;
};

// Half directional zones facing around the compass, half spherical ones of radius 40 over a
// 200 x 200 area, and boxes spread over it.
WindBenchScene& GetWindBenchScene()
{
    // Kept for the life of the process, so both wind benchmarks see the same zones and boxes.
    static WindBenchScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    GetTerrainBenchWorld();
    scene = new WindBenchScene();
    for (int i = 0; i < kWindBenchZones; ++i)
    {
        Vorna::GameObject* go = MakeGameObject("Wind");
        Transform* t = go->QueryComponent<Transform>();
        // A 10 x 10 grid 20 units apart: zone 57 stands at x = 140, z = 100.
        t->SetPosition(Vector3f(float(i % 10) * 20.0f, 0.0f, float(i / 10) * 20.0f));
        // Steps of 36 degrees repeat after ten zones. As the even ones are directional, those face
        // five headings, 0, 72, 144, 216 and 288 degrees.
        t->SetLocalEulerAngles(Vector3f(0.0f, float(i) * 36.0f, 0.0f));
        WindZone* zone = static_cast<WindZone*>(Object::Produce(CLASS_WindZone));
        zone->Reset();
        go->AddComponentInternal(zone);
        zone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        zone->SetMode(i % 2 == 0 ? WindZone::kDirectional : WindZone::kSpherical);
        zone->SetRadius(40.0f);
        scene->objects.push_back(go);
    }
    for (int i = 0; i < kWindBenchBoxes; ++i)
        scene->boxes.push_back(AABB(Vector3f(float(i % 100) * 2.0f, 1.0f, float(i / 100) * 2.0f), Vector3f(1.0f, 3.0f, 1.0f)));
    return *scene;
}

void BM_TerrainWindManager(benchmark::State& state)
{
    // Fetched before the loop, since the zones have to exist before the manager is asked for their
    // force.
    WindBenchScene& scene = GetWindBenchScene();
    const WindManager& wind = WindManager::GetInstance();
    for (auto _ : state)
    {
        Vector4f sum(0, 0, 0, 0);
        // Summing the forces and handing the sum to DoNotOptimize keeps every call needed.
        for (const AABB& box : scene.boxes)
            sum = sum + wind.ComputeWindForce(box, 3.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWindBenchZones * kWindBenchBoxes);
}
BENCHMARK(BM_TerrainWindManager)->Unit(benchmark::kMillisecond);

// The same zones as flat arrays: directions and positions taken once, the same float formula.
void BM_TerrainWindFlatLoop(benchmark::State& state)
{
    WindBenchScene& scene = GetWindBenchScene();
    struct FlatZone
    {
        int mode;
        Vector3f position, direction;
        float radius, main, turbulence, magnitude, frequency;
    };
    std::vector<FlatZone> zones;
    for (Vorna::GameObject* go : scene.objects)
    {
        const WindZone* z = go->QueryComponent<WindZone>();
        const Transform* t = go->QueryComponent<Transform>();
        // Everything a zone contributes is read here, before timing, so the loop below touches no
        // object or transform. The direction is the transform's forward axis, normalized.
        zones.push_back({ z->GetMode(), t->GetPosition(), NormalizeSafe(t->TransformDirection(Vector3f(0, 0, 1))),
                          z->GetRadius(), z->GetWindMain(), z->GetWindTurbulence(), z->GetWindPulseMagnitude(),
                          z->GetWindPulseFrequency() });
    }
    // The same time that BM_TerrainWindManager passes, so both evaluate the same point of the
    // pulse.
    const float time = 3.0f;
    for (auto _ : state)
    {
        Vector4f sum(0, 0, 0, 0);
        for (const AABB& box : scene.boxes)
        {
            const Vector3f& c = box.GetCenter();
            const Vector3f& e = box.GetExtent();
            // The pulse and the outward direction are taken at a point above the centre by half
            // the extent: for these boxes y = 1 + 1.5 = 2.5.
            const Vector3f p(c.x, c.y + 0.5f * e.y, c.z);
            for (const FlatZone& z : zones)
            {
                // The position shifts the phase, so boxes in different places pulse at different
                // moments: x = 10 and z = 20 add 3 radians.
                const float phase = z.frequency * time * 3.14159265f + 0.1f * p.x + 0.1f * p.z;
                // Three cosines of different speed are averaged by the 0.333 and scaled, so the
                // strength swings around 1 by at most about the magnitude.
                const float s =
                    1.0f + (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * z.magnitude;
                Vector3f d = z.direction;
                float k = s;
                // Mode 0 blows everywhere with its fixed direction. Any other mode is handled as a
                // sphere with falloff.
                if (z.mode != 0)
                {
                    float d2 = 0.0f;
                    // The distance runs from the zone to the nearest point of the box, not to its
                    // centre, so a box that contains the zone gets a distance of 0.
                    const float offset[3] = { z.position.x - c.x, z.position.y - c.y, z.position.z - c.z };
                    const float ext[3] = { e.x, e.y, e.z };
                    for (int a = 0; a < 3; ++a)
                    {
                        const float o =
                            offset[a] < -ext[a] ? offset[a] + ext[a] : (offset[a] > ext[a] ? offset[a] - ext[a] : 0.0f);
                        d2 += o * o;
                    }
                    // Falls from 1 at the zone to 0 at the radius, by squared distance: 20 units
                    // away with radius 40 gives 1 - 400 / 1600 = 0.75.
                    const float reach = 1.0f - d2 / (z.radius * z.radius);
                    // Written as a negation so that a NaN, which a zero radius at zero distance
                    // yields, is skipped as well.
                    if (!(reach > 0.0f))
                        continue;
                    d = NormalizeSafe(p - z.position);
                    k = reach * s;
                }
                // The first three components carry the directed force and the fourth the
                // turbulence, all scaled by pulse and falloff.
                sum = sum + Vector4f(z.main * d.x * k, z.main * d.y * k, z.main * d.z * k, z.turbulence * k);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWindBenchZones * kWindBenchBoxes);
}
BENCHMARK(BM_TerrainWindFlatLoop)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- detail patch meshes and trees

// A terrain of heightmapResolution samples over side x side units with four grass layers of one
// object in every detail cell of a resolution x resolution map (16 cells a patch).
struct DetailBenchTerrain
{
    DetailBenchTerrain(int heightmapResolution, float side, int resolution)
    {
        GetTerrainBenchWorld();
        data = CreateObjectFromCode<TerrainData>();
        data->GetHeightmap().SetResolution(heightmapResolution);
        data->GetHeightmap().SetSize(Vector3f(side, 20.0f, side));
        DetailDatabase& details = data->GetDetailDatabase();
        DetailDatabase::DetailPrototypes prototypes(4);
        // Taken by reference, so the texture is stored in the list handed to the database below.
        // The pointers are also kept for the destructor.
        for (DetailPrototype& p : prototypes)
        {
            Texture2D* texture = CreateObjectFromCode<Texture2D>();
            texture->InitTexture(8, 8, kTexFormatARGB32, 0, 1);
            textures.push_back(texture);
            p.prototypeTexture = PPtr<Texture2D>(texture);
        }
        // Prototypes, then resolution, then layers: a layer's values need both its prototype and a
        // map of the right size.
        details.SetDetailPrototypes(prototypes);
        details.SetDetailResolution(resolution, 16);
        std::vector<int> ones(size_t(resolution) * size_t(resolution), 1);
        for (int layer = 0; layer < 4; ++layer)
            details.SetLayers(0, 0, resolution, resolution, layer, ones.data());
    }
    // The terrain goes before the textures its prototypes refer to.
    ~DetailBenchTerrain()
    {
        DestroySingleObject(data);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }
    TerrainData* data;
    std::vector<Texture2D*> textures;
};

void BM_TerrainBuildPatchMesh(benchmark::State& state)
{
    // 64 cells in patches of 16 give 4 x 4 patches, so patch (1, 1) has neighbours on all sides.
    DetailBenchTerrain terrain(33, 32.0f, 64);
    const Vector3f size = terrain.data->GetHeightmap().GetSize();
    size_t vertices = 0;
    for (auto _ : state)
    {
        // The mesh is created and destroyed inside the loop, so the time includes both.
        Mesh* mesh = BuildPatchMesh(*terrain.data, 1, 1, size, DetailDatabase::kDetailModeWaving, 1.0f);
        // A null mesh counts as 0 vertices. A full patch of one quad per cell and layer has 16 *
        // 16 * 4 * 4 = 4096, the count that the memcpy peer assumes.
        vertices = mesh != nullptr ? mesh->GetVertexCount() : 0;
        DestroySingleObject(mesh);
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_TerrainBuildPatchMesh)->Unit(benchmark::kMicrosecond);

// The same vertex count (16 x 16 cells x 4 layers x 4 quad corners) of the mesh's channels copied.
void BM_TerrainPatchVertexMemcpy(benchmark::State& state)
{
    const size_t vertices = 16 * 16 * 4 * 4;
    // With tightly packed members a vertex takes 24 + 4 + 16 = 44 bytes, or 180224 bytes for the
    // patch.
    const size_t bytes = vertices * (sizeof(Vector3f) * 2 + sizeof(PackedColor32) + sizeof(Vector2f) * 2);
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TerrainPatchVertexMemcpy)->Unit(benchmark::kMicrosecond);

// The detail renderer's frame for a still camera in the middle of a 512-unit terrain of 32 x 32
// patches: view distance 96 gives a reach of 7, so 15 x 15 patches stay cached and are culled and
// queued every frame, none built.
void BM_TerrainDetailSteadyRender(benchmark::State& state)
{
    // 512 cells over 512 units make patches 16 units wide. The camera at 256 is in patch 16, so a
    // reach of 7 covers patches 9 to 23 and the terrain's edge cuts none off.
    DetailBenchTerrain terrain(129, 512.0f, 512);
    Vorna::GameObject* go = MakeGameObject("Detail Camera");
    go->QueryComponent<Transform>()->SetPosition(Vector3f(256, 30, 256));
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    go->AddComponentInternal(camera);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    DetailRenderer renderer(PPtr<TerrainData>(terrain.data), Vector3f(0, 0, 0), 0);
    auto frame = [&]() {
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        renderer.Render(camera, 96.0f, 0, 1.0f);
    };
    // One untimed frame builds the patch meshes, so the loop finds them in the cache.
    frame();
    for (auto _ : state)
        frame();
    state.counters["cached"] = double(renderer.GetRenderCache(DetailDatabase::kDetailModeWaving).size());
    state.counters["queued"] = double(camera->GetIntermediateRenderers().size());
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
}
BENCHMARK(BM_TerrainDetailSteadyRender)->Unit(benchmark::kMicrosecond);

// One frame of a detail cache's bookkeeping as the renderer does it: every patch of a 15 x 15
// range found or inserted and marked, the cache walked for the visible ones, the rest pruned. The
// range moves one patch column a frame (back to the start after 16), so entries come and go.
template<class Cache>
void DetailCacheFrames(benchmark::State& state)
{
    // Lives across all frames, as a frame's cost depends on the entries left by the one before.
    Cache cache;
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        // Runs from 1 to 15 and then back to 0. A normal step replaces one column of 15 entries.
        // The jump from 15 to 0 moves from columns 15-29 to columns 0-14, so all 225 are replaced.
        const int shift = frame % 16;
        for (int z = 0; z < 15; ++z)
            for (int x = shift; x < shift + 15; ++x)
            {
                // Inserts a default entry when the key is new. Columns reach 29 at most, so 32
                // keys per row keep rows from colliding.
                DetailRenderCacheEntry& entry = cache[z * 32 + x];
                if (!entry.built)
                {
                    entry.built = true;
                    entry.px = x;
                    entry.py = z;
                }
                entry.lastUsedFrame = frame;
                entry.visible = true;
            }
        size_t visible = 0;
        for (const auto& cached : cache)
            visible += cached.second.visible && cached.second.lastUsedFrame == frame ? 1 : 0;
        // Pruning comes after the marking, so just the entries this frame did not touch are older
        // than it. erase returns the next iterator; advancing an erased one would be invalid.
        for (auto it = cache.begin(); it != cache.end();)
            it = it->second.lastUsedFrame < frame ? cache.erase(it) : std::next(it);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["cached"] = double(cache.size());
}

void BM_TerrainDetailCachePool(benchmark::State& state) { DetailCacheFrames<DetailRenderer::RenderCache>(state); }
BENCHMARK(BM_TerrainDetailCachePool)->Unit(benchmark::kMicrosecond);

void BM_TerrainDetailCacheStdMap(benchmark::State& state) { DetailCacheFrames<std::map<int, DetailRenderCacheEntry> >(state); }
BENCHMARK(BM_TerrainDetailCacheStdMap)->Unit(benchmark::kMicrosecond);

const int kTreeBenchCount = 100000;

// The input for the tree walk and its brute-force peer. The context points into this object and
// the prototype list holds the address of its member, so it must stay where it was built; both
// users keep it static.
struct TreeBench
{
    TreeBench()
    {
        // Two units wide and four tall, standing on the ground, in agreement with the width and
        // height below.
        prototype.bounds = AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1));
        prototype.treeWidth = 2.0f;
        prototype.treeHeight = 4.0f;
        prototypes.push_back(&prototype);
        context.prototypes = &prototypes;
        context.terrainSize = Vector3f(2000, 100, 2000);
        // Distances are held squared, so that trees can be compared without a square root.
        context.treeDistanceSqr = 600.0f * 600.0f;
        context.fadeEndSqr = 60.0f * 60.0f;
        unsigned seed = 7;
        for (int i = 0; i < kTreeBenchCount; ++i)
        {
            TreeInstance t;
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2 to the 24th fit a float exactly and give a position
            // from 0 up to but not including 1, as a fraction of the terrain.
            t.position.x = float(seed >> 8) / float(1u << 24);
            seed = seed * 1664525u + 1013904223u;
            t.position.z = float(seed >> 8) / float(1u << 24);
            trees.push_back(t);
        }
        for (int i = 0; i < 6; ++i)
        {
            const Vector3f n = Vector3f(i == 0 ? 1.0f : i == 1 ? -1.0f : 0.0f, i == 2 ? 1.0f : i == 3 ? -1.0f : 0.0f,
                                        i == 4 ? 1.0f : i == 5 ? -1.0f : 0.0f);
            // One plane per axis direction, a million units out, far beyond the 2000-unit terrain,
            // so none of them cuts through it.
            planes[i] = Plane(n, 1.0e6f);
        }
    }
    TreeDatabase::Prototype prototype;
    TreeDatabase::Prototypes prototypes;
    TreeBSPContext context;
    TreeInstanceList trees;
    Plane planes[6];
};

void BM_TerrainCollectVisibleTrees(benchmark::State& state)
{
    GetTerrainBenchWorld();
    static TreeBench bench;
    // Built once and untimed, as only the walk is measured. The root belongs to this function,
    // which deletes it at the end.
    TreeBSPNode* root = BuildTreeBSP(bench.trees, bench.context, kTreeLeafSize);
    TreeCollection out;
    size_t drawn = 0;
    for (auto _ : state)
    {
        // Emptied before each walk, so the lists and the drawn counter hold the result of one
        // walk.
        out.meshTrees.clear();
        out.singleBillboards.clear();
        out.billboardLeaves.clear();
        CollectVisibleTrees(*root, bench.planes, out, Vector3f(1000, 10, 1000), bench.context);
        drawn = out.meshTrees.size() + out.singleBillboards.size() + out.billboardLeaves.size();
    }
    state.counters["drawn"] = double(drawn);
    delete root;
}
BENCHMARK(BM_TerrainCollectVisibleTrees)->Unit(benchmark::kMicrosecond);

void BM_TerrainBruteForceTreeDistances(benchmark::State& state)
{
    // Its own copy, but the fixed seed makes the trees the same as in
    // BM_TerrainCollectVisibleTrees.
    static TreeBench bench;
    TreeInstanceList near, far;
    // Room for every tree in both lists, so no push_back allocates inside the loop.
    near.reserve(kTreeBenchCount);
    far.reserve(kTreeBenchCount);
    for (auto _ : state)
    {
        near.clear();
        far.clear();
        // Copied on purpose: the distance is written into the copy and the shared list stays
        // unchanged.
        for (TreeInstance t : bench.trees)
        {
            // Scales the fraction to units and measures from the middle of the terrain, leaving
            // height out. A tree at x = 0.75, z = 0.5 is 500 units away, and 250000 is under
            // 360000, so it goes to far.
            const float dx = t.position.x * 2000.0f - 1000.0f, dz = t.position.z * 2000.0f - 1000.0f;
            t.temporaryDistance = dx * dx + dz * dz;
            if (t.temporaryDistance < bench.context.fadeEndSqr)
                near.push_back(t);
            else if (t.temporaryDistance < bench.context.treeDistanceSqr)
                far.push_back(t);
        }
        benchmark::DoNotOptimize(near.data());
        benchmark::DoNotOptimize(far.data());
    }
}
BENCHMARK(BM_TerrainBruteForceTreeDistances)->Unit(benchmark::kMicrosecond);
}  // namespace
// No engine set-up is needed here: the benchmarks that use engine objects start the shared world
// themselves.
BENCHMARK_MAIN();
