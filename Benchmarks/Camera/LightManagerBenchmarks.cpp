// The forward light choice of 10,000 objects among 8, 32 and 128 point lights against a brute-force
// scorer (every light scored by the same importance, std::partial_sort of the best eight), and the
// per-camera culling of 1,000 lights at once against the same culling as one job.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// The light benchmarks share one lazily built World: a camera, a 100 by 100 grid of renderer
// records and a pool of lights that grows but never shrinks. Each benchmark first sets how many
// lights are enabled. Those that measure LightManager then call Cull, whose result
// FindForwardLightsForObject and GetVisibleLights work from, while the brute-force scorer takes
// its lights straight from the pool. World and LightManager outlive a single benchmark, so the
// ones that cull clear the culled lights when they end.
void RegisterBenchClasses()
{
    RegisterCameraClass();
    RegisterLightClass();
    RegisterRenderSettingsClass();
    RegisterRenderManagerClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
}

// Gives the records a valid renderer to point at without any materials or drawing behind it.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(0) {}
    void Render(int, const ShaderChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// Returns an active object that holds only a transform; the callers attach a camera or a light
// afterwards.
Vorna::GameObject* MakeObject(const Vector3f& position)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    go->AddComponentInternal(transform);
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->Activate();
    transform->SetPosition(position);
    return go;
}

struct World
{
    World()
    {
        // Both statics run once per process, and the comma expression lets SetUp run as part of an
        // initializer.
        static ObjectModelTestEnvironment environment(&RegisterBenchClasses);
        static bool started = (environment.SetUp(), true);
        (void)started;
        // Cull(true) asks for a job, so a scheduler has to exist; one that is already there is
        // kept.
        if (GetJobScheduler() == nullptr)
            CreateJobScheduler();
        device = CreateNullGfxDevice();
        SetGfxDevice(device);
        manager = CreateObjectFromCode<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 640, 480));
        Vorna::GameObject* go = MakeObject(Vector3f(50, 10, -60));
        camera = CreateObjectFromCode<Camera>();
        camera->Reset();
        camera->SetFar(400.0f);
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        for (int i = 0; i < 10000; ++i)
        {
            VisibleRendererRecord record;
            // One record per unit step of the grid at height 0: i = 4250 lands at x = 50, z = 42.
            const Vector3f p(float(i % 100), 0.0f, float(i / 100));
            record.placement.worldMatrix.SetTranslate(p);
            record.placement.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            record.placement.worldAABB = AABB(p, Vector3f(0.5f, 0.5f, 0.5f));
            record.placement.invScale = 1.0f;
            record.placement.transformType = 0;
            // The records hold the address of a World member, which stays valid because the World
            // is a function static and is never moved.
            record.renderer = &renderer;
            record.lodFade = 0.999f;
            objects.push_back(record);
        }
    }
    // Exactly count enabled point lights spread over the objects.
    void SetLightCount(int count)
    {
        // Lights made by an earlier call are reused. Each light's settings depend on its index
        // alone, so a given count means the same scene in whatever order the benchmarks run.
        while (int(lights.size()) < count)
        {
            const int i = int(lights.size());
            // 37 and 61 share no factor with 100, so x and z each pass through 100 different
            // values before repeating; light 3 lands at (11, 2, 83). Light i + 100 has the
            // position, range and colour of light i, so 1,000 lights are ten copies of 100.
            Vorna::GameObject* go = MakeObject(Vector3f(float((i * 37) % 100), 2.0f, float((i * 61) % 100)));
            Light* light = CreateObjectFromCode<Light>();
            light->Reset();
            light->SetRange(15.0f + float(i % 5));
            light->SetColor(ColorRGBAf(0.5f + 0.1f * float(i % 5), 0.7f, 0.9f, 1.0f));
            go->AddComponentInternal(light);
            light->SetEnabled(true);
            lights.push_back(light);
        }
        // Walks the whole pool, not just the new lights: going from 1,000 lights down to 8 has to
        // switch off lights 8 to 999, and going up again has to switch them back on.
        for (size_t i = 0; i < lights.size(); ++i)
            lights[i]->SetEnabled(int(i) < count);
    }
    // One complete culling pass that can be repeated. The old result is cleared first, the cull
    // data is rebuilt from the camera, and the pass is finished before returning, so callers can
    // read the visible lights whether or not a job was used.
    void Cull(bool asJob)
    {
        LightManager& m = GetLightManager();
        m.ClearCulledLights();
        SetupShadowCullData(*camera, camera->GetPosition(), cullData);
        m.StartLightCulling(cullData, asJob);
        m.FinishLightCulling();
    }

    GfxDevice* device;
    RenderManager* manager;
    Camera* camera;
    BenchRenderer renderer;
    std::vector<VisibleRendererRecord> objects;
    std::vector<Light*> lights;
    ShadowCullData cullData;
};

// The first caller pays for building the world; the benchmarks call this before their timed loops,
// so that cost is not measured.
World& GetWorld()
{
    static World world;
    return world;
}

void BM_FindForwardLightsForObject(benchmark::State& state)
{
    World& w = GetWorld();
    w.SetLightCount(int(state.range(0)));
    // Culling happens once, outside the timed loop, so only the choice per object is measured.
    w.Cull(false);
    ForwardLightBlockBytes blocks(kMemPoolAlloc), scratch(kMemPoolAlloc);
    const ColorRGBAf ambient(0.2f, 0.2f, 0.2f, 1.0f);
    LightManager& m = GetLightManager();
    for (auto _ : state)
    {
        // Emptied on each iteration, otherwise the output of 10,000 objects would pile up from one
        // iteration to the next.
        blocks.resize_uninitialized(0);
        for (const VisibleRendererRecord& object : w.objects)
            m.FindForwardLightsForObject(object, false, false, false, 4, false, ambient, blocks, scratch);
        benchmark::DoNotOptimize(blocks.data());
    }
    // An item is one object served, the same unit as in the brute-force benchmark, so the two
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(w.objects.size()));
    m.ClearCulledLights();
}
BENCHMARK(BM_FindForwardLightsForObject)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

// Every light scored at every object by the same importance, best eight kept with partial_sort.
void BM_BruteForceScorer(benchmark::State& state)
{
    World& w = GetWorld();
    w.SetLightCount(int(state.range(0)));
    // SetLightCount must come first: it makes the pool long enough for this range, and the first
    // lights of the pool are exactly the enabled ones.
    std::vector<Light*> active(w.lights.begin(), w.lights.begin() + state.range(0));
    std::vector<LightCandidate> scored;
    std::vector<const Light*> chosen;
    for (auto _ : state)
    {
        chosen.clear();
        for (const VisibleRendererRecord& object : w.objects)
        {
            scored.clear();
            // Nothing is culled beforehand, so the work grows with the light count: 128 lights
            // make 1.28 million scores per iteration.
            for (Light* light : active)
                scored.push_back(LightCandidate{light, LightIntensityAtBounds(object.placement.worldAABB, *light), 1});
            // The middle iterator of partial_sort must not pass the end. With 8 lights keep equals
            // the whole list, which is then sorted completely.
            const size_t keep = std::min<size_t>(8, scored.size());
            std::partial_sort(scored.begin(), scored.begin() + keep, scored.end(),
                              [](const LightCandidate& a, const LightCandidate& b) { return a.importance > b.importance; });
            for (size_t i = 0; i < keep; ++i)
                chosen.push_back(scored[i].light);
        }
        benchmark::DoNotOptimize(chosen.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w.objects.size()));
}
BENCHMARK(BM_BruteForceScorer)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_CullLights(benchmark::State& state)
{
    World& w = GetWorld();
    w.SetLightCount(1000);
    const bool asJob = state.range(0) != 0;
    for (auto _ : state)
    {
        // Clearing and the setup of the cull data are timed too, in both variants alike.
        w.Cull(asJob);
        benchmark::DoNotOptimize(GetLightManager().GetVisibleLights().data());
    }
    // The 1000 has to match the count given to SetLightCount above.
    state.SetItemsProcessed(state.iterations() * 1000);
    GetLightManager().ClearCulledLights();
}
BENCHMARK(BM_CullLights)->ArgName("job")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace
BENCHMARK_MAIN();
