// Building the render-queue entries of 10,000 visible renderers with two materials each against a
// loop pushing the same precomputed entries into a std::vector; Camera::Render of an empty scene
// on the null device against a bare GfxDevice::Clear.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterBenchClasses()
{
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
}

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

struct World
{
    World()
    {
        static ObjectModelTestEnvironment environment(&RegisterBenchClasses);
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

void BM_BuildEntries(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<BenchRenderer> renderers(10000, BenchRenderer(w.opaque, w.transparent));
    VisibleRendererRecords visible;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        VisibleRendererRecord record;
        record.placement.worldAABB = AABB(Vector3f(float(i % 100), 0, float(i / 100)), Vector3f(1, 1, 1));
        record.placement.invScale = 1.0f;
        record.placement.transformType = 0;
        record.renderer = &renderers[i];
        record.lodFade = 0.999f;
        visible.push_back(record);
    }
    RenderLoop& loop = w.camera->GetRenderLoop();
    for (auto _ : state)
    {
        loop.PrepareFrame(false, false);
        for (size_t i = 0; i < visible.size(); ++i)
            AddRenderQueueEntries(loop, visible[i]);
        benchmark::DoNotOptimize(loop.opaqueEntries.data());
    }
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
}  // namespace

BENCHMARK_MAIN();
