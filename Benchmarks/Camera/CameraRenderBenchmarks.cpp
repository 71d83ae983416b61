// Building the render-queue entries of 10,000 visible renderers with two materials each against a
// loop pushing the same precomputed entries into a std::vector; Camera::Render of an empty scene
// on the null device against a bare GfxDevice::Clear; the forward loop over 10,000 objects on the
// null device against issuing the same passes and draws straight to it; std::sort of 20,000 forward
// pass records with the opaque comparator against an LSD radix sort of packed 64-bit keys.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// Times stages of the camera's rendering path on a null device, each next to a simpler loop that
// sets a floor for its cost. World holds the device, manager, camera and materials for the whole
// process, and ForwardScene adds the renderers and fills the camera's render loop. The forward and
// sorting benchmarks read the entries left in that loop, so GetForwardScene has to run before they
// are used. Both objects are built on first request, which lets a filtered run start with
// whichever benchmark was chosen.
void RegisterBenchClasses()
{
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
}

// A renderer whose draw and transform update do nothing, so timings show the cost of the
// surrounding loops. It stores bare material pointers and does not own them; index 0 yields the
// first and any other index the second.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(Material* a, Material* b) : BaseRenderer(0), m_A(a), m_B(b) {}
    void Render(int, const ShaderChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 2; }
    PPtr<Material> GetMaterial(int index) const override { return PPtr<Material>(index == 0 ? m_A : m_B); }

private:
    Material* m_A;
    Material* m_B;
};

// Everything the benchmarks share. The constructor order matters: the object model has to be
// running before objects are created, and the device and render manager are installed before the
// camera is made.
struct World
{
    World()
    {
        static ObjectModelTestEnvironment environment(&RegisterBenchClasses);
        // The comma expression runs SetUp for its effect and yields true, so the static
        // initialiser performs the start-up exactly once.
        static bool started = (environment.SetUp(), true);
        (void)started;
        device = CreateNullGfxDevice();
        SetGfxDevice(device);
        manager = CreateObjectFromCode<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        camera = CreateObjectFromCode<Camera>();
        camera->Reset();
        opaque = Material::CreateMaterialFromShaderText("Shader \"A\" { SubShader { Pass { } } }", 0);
        transparent = Material::CreateMaterialFromShaderText("Shader \"B\" { SubShader { Pass { } } }", 0);
        // The two shaders differ in nothing but their names, so the queue number is what sets the
        // second material apart when entries are sorted into lists.
        transparent->SetRenderQueue(3000);
    }
    GfxDevice* device;
    RenderManager* manager;
    Camera* camera;
    Material* opaque;
    Material* transparent;
};

World& GetWorld()
{
    static World world;
    return world;
}

// One visible record per renderer, on a 100 x 100 grid.
VisibleRendererRecords MakeVisible(std::vector<BenchRenderer>& renderers)
{
    VisibleRendererRecords visible;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        VisibleRendererRecord record;
        // The index becomes a column and a row: i = 257 lands at x = 57, z = 2.
        record.placement.worldAABB = AABB(Vector3f(float(i % 100), 0, float(i / 100)), Vector3f(1, 1, 1));
        record.placement.invScale = 1.0f;
        record.placement.transformType = 0;
        // Points into the caller's vector, which must therefore outlive the records and not be
        // resized while they are in use.
        record.renderer = &renderers[i];
        record.lodFade = 0.999f;
        visible.push_back(record);
    }
    return visible;
}

void BM_BuildEntries(benchmark::State& state)
{
    World& w = GetWorld();
    // All 10,000 renderers are copies of one and share the same two materials.
    std::vector<BenchRenderer> renderers(10000, BenchRenderer(w.opaque, w.transparent));
    VisibleRendererRecords visible = MakeVisible(renderers);
    RenderLoop& loop = w.camera->GetRenderLoop();
    for (auto _ : state)
    {
        // Each iteration starts a new frame on the shared render loop before adding to it, inside
        // the timed part.
        loop.PrepareFrame(false, false);
        for (size_t i = 0; i < visible.size(); ++i)
            AddRenderQueueEntries(loop, visible[i]);
        benchmark::DoNotOptimize(loop.opaqueEntries.data());
    }
    // 10,000 renderers with two materials each make 20,000 entries per iteration.
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_BuildEntries);

void BM_PushPrecomputedEntries(benchmark::State& state)
{
    World& w = GetWorld();
    RenderQueueEntry entry = {};
    entry.material = w.opaque;
    std::vector<RenderQueueEntry> opaque, transparent;
    for (auto _ : state)
    {
        // clear keeps the capacity, so after the first iteration the pushes no longer allocate and
        // the loop measures plain copying.
        opaque.clear();
        transparent.clear();
        for (int i = 0; i < 10000; ++i)
        {
            opaque.push_back(entry);
            transparent.push_back(entry);
        }
        benchmark::DoNotOptimize(opaque.data());
        benchmark::DoNotOptimize(transparent.data());
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_PushPrecomputedEntries);

void BM_CameraRenderEmptyScene(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        w.camera->Render(Camera::kRenderFlagStandalone | Camera::kRenderFlagSetRenderTarget);
}
BENCHMARK(BM_CameraRenderEmptyScene);

void BM_BareClear(benchmark::State& state)
{
    GfxDevice& device = *GetWorld().device;
    const float color[4] = {0.2f, 0.3f, 0.5f, 0.0f};
    for (auto _ : state)
        device.Clear(kGfxClearAll, color, 1.0f, 0);
}
BENCHMARK(BM_BareClear);

// 10,000 renderers with one forward material each, their opaque entries built once.
struct ForwardScene
{
    // Leaves its result in the camera's own render loop as well as in its members. Nothing may
    // refill that loop between this constructor and the benchmarks that read the entries.
    ForwardScene()
    {
        World& w = GetWorld();
        material = Material::CreateMaterialFromShaderText(
            "Shader \"F\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }", 0);
        renderers.assign(kObjects, BenchRenderer(material, material));
        visible = MakeVisible(renderers);
        RenderLoop& loop = w.camera->GetRenderLoop();
        loop.PrepareFrame(false, false);
        for (size_t i = 0; i < visible.size(); ++i)
            AddRenderQueueEntries(loop, visible[i]);
    }
    static const size_t kObjects = 10000;
    Material* material;
    std::vector<BenchRenderer> renderers;
    VisibleRendererRecords visible;
};

ForwardScene& GetForwardScene()
{
    static ForwardScene scene;
    return scene;
}

void BM_ForwardLoop10000(benchmark::State& state)
{
    // Fetched first for its side effect too: the first call fills opaqueEntries, which is copied a
    // few lines below.
    ForwardScene& scene = GetForwardScene();
    RenderLoop& loop = GetWorld().camera->GetRenderLoop();
    GetRenderManager().SetCurrentCamera(GetWorld().camera);
    // One copy made before timing, passed to the forward loop again in each iteration.
    RenderQueueEntries entries(loop.opaqueEntries);
    for (auto _ : state)
        DoForwardRenderLoop(loop, entries, true, false, nullptr, false);
    state.SetItemsProcessed(state.iterations() * int64_t(scene.renderers.size()));
}
BENCHMARK(BM_ForwardLoop10000)->Unit(benchmark::kMillisecond);

void BM_StraightDraws10000(benchmark::State& state)
{
    ForwardScene& scene = GetForwardScene();
    GfxDevice& device = *GetWorld().device;
    Shader* shader = scene.material->GetShader();
    Matrix4x4f world;
    world.SetIdentity();
    for (auto _ : state)
    {
        for (BenchRenderer& renderer : scene.renderers)
        {
            // The pass is set anew for every object although the material is the same, so no
            // saving from batching enters this figure. A null result means there are no channels
            // to draw with, and the draw is skipped.
            const ShaderChannelBindings* channels = scene.material->SetPassWithShader(0, shader, 0);
            device.SetWorldMatrix(world.GetPtr());
            if (channels != nullptr)
                renderer.Render(0, *channels);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.renderers.size()));
}
BENCHMARK(BM_StraightDraws10000)->Unit(benchmark::kMillisecond);

// Two pass records (base and additive) per object of the forward scene, in a scrambled order.
std::vector<ForwardPassRecord> ScrambledPasses()
{
    // Asking for the scene here also makes sure that the entries the records refer to have been
    // built.
    const size_t objects = GetForwardScene().renderers.size();
    std::vector<ForwardPassRecord> passes;
    for (size_t i = 0; i < objects; ++i)
    {
        // The data word combines a first or multiple flag, a shifted light mode and, in the lowest
        // bits, the pass index: 0 for this record and 1 for the next.
        passes.push_back({UInt32(i), kForwardPassFirstBit | (4u << kForwardPassLightModeShift)});
        passes.push_back({UInt32(i), kForwardPassMultipleBit | (5u << kForwardPassLightModeShift) | 1u});
    }
    UInt32 seed = 12345;
    // A Fisher-Yates shuffle from the end. The fixed seed gives the same order in every run, and
    // the unsigned arithmetic wraps by definition. In the first step the seed becomes 87,628,868,
    // and modulo 20,000 that swaps record 19,999 with record 8,868.
    for (size_t i = passes.size(); i > 1; --i)
    {
        seed = seed * 1664525u + 1013904223u;
        std::swap(passes[i - 1], passes[seed % i]);
    }
    return passes;
}

void BM_SortPassRecords20000(benchmark::State& state)
{
    // Taken by reference, so it also sees entries that ScrambledPasses causes to be built on the
    // next line.
    const RenderQueueEntries& entries = GetWorld().camera->GetRenderLoop().opaqueEntries;
    const std::vector<ForwardPassRecord> scrambled = ScrambledPasses();
    std::vector<ForwardPassRecord> passes;
    for (auto _ : state)
    {
        // Restores the scrambled order each time; otherwise every iteration after the first would
        // sort data that is already in order.
        passes = scrambled;
        std::sort(passes.begin(), passes.end(),
                  [&](const ForwardPassRecord& a, const ForwardPassRecord& b) { return ForwardOpaqueLess(entries, a, b); });
        benchmark::DoNotOptimize(passes.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scrambled.size()));
}
BENCHMARK(BM_SortPassRecords20000);

// The same order packed into one key per record: queue, additive bit, material, entry index.
void BM_RadixSortPackedKeys20000(benchmark::State& state)
{
    const RenderQueueEntries& entries = GetWorld().camera->GetRenderLoop().opaqueEntries;
    const std::vector<ForwardPassRecord> scrambled = ScrambledPasses();
    std::vector<UInt64> keys(scrambled.size()), scratch(scrambled.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < scrambled.size(); ++i)
        {
            const RenderQueueEntry& e = entries[scrambled[i].entryIndex];
            // A clear first-pass flag gives 1, so within a queue the additive records sort after
            // the base ones.
            const UInt64 additive = (scrambled[i].data & kForwardPassFirstBit) == 0 ? 1 : 0;
            // Bits 48 to 63 hold the queue, bit 47 the additive flag, bits 32 to 46 the material
            // and bits 0 to 31 the entry index. The mask 0x7FFF keeps the instance ID to 15 bits
            // so that it cannot spill into the flag above it.
            keys[i] = (UInt64(UInt16(e.queue)) << 48) | (additive << 47) |
                      (UInt64(UInt32(e.material->GetInstanceID()) & 0x7FFF) << 32) | scrambled[i].entryIndex;
        }
        // Four passes of 16 bits, lowest digit first. Each pass keeps the order of equal digits,
        // so the order set by the lower digits survives the later ones.
        for (int shift = 0; shift < 64; shift += 16)
        {
            // Counting one slot too high makes the running sum yield start positions directly. For
            // digits 2, 0, 2 the counts are slot 1 = 1 and slot 3 = 2; after summing, digit 0
            // starts at 0 and digit 2 at 1. The table takes about half a megabyte of stack.
            size_t counts[65537] = {};
            for (UInt64 key : keys)
                ++counts[((key >> shift) & 0xFFFF) + 1];
            for (size_t d = 1; d < 65537; ++d)
                counts[d] += counts[d - 1];
            // Walking the keys from front to back is what keeps equal digits in order; the
            // increment moves that digit's next free place along.
            for (UInt64 key : keys)
                scratch[counts[(key >> shift) & 0xFFFF]++] = key;
            // The freshly ordered keys always end up in keys, ready for the next pass or for the
            // end of the sort.
            keys.swap(scratch);
        }
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scrambled.size()));
}
BENCHMARK(BM_RadixSortPackedKeys20000);
}  // namespace

BENCHMARK_MAIN();
