// HaloManager::RenderHalos of 3,120 halos (the 65,520 vertices of one chunk) on the null device
// against a memcpy of the same vertices; FlareManager::RenderFlares of 100 visible flares of 8
// elements against writing the same 3,200 quads straight into the dynamic buffer's chunks, one
// chunk per flare.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

namespace
{
// Measures how fast the halo and flare managers turn their stored effects into vertices, next to
// loops that only move or write vertex data. World does all the preparation once: it supplies the
// shaders, fills the halo manager to capacity, and places a camera with flares in front of it. The
// timed functions then render that unchanging state repeatedly. Visibility is worked out during
// preparation, so the flare figure covers rendering alone.
void RegisterBenchClasses()
{
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
    RegisterHaloClasses();
    RegisterFlareClasses();
}

// The built-in shader under its resource's instance ID, as the player would have loaded it.
void ProvideBuiltinShader(const char* name, const char* text)
{
    // The resource table has to be initialised before it is searched. An object is produced under
    // the ID listed there, so code that looks the shader up by that ID finds it. If an object
    // already has the ID, it is left alone and the text is not applied.
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    for (const BuiltinResourceManager::Resource& r : builtins.GetResources())
        if (std::string(r.name) == name && Object::IDToPointer(r.instanceID) == nullptr)
            static_cast<Shader*>(Object::Produce(ClassID(Shader), r.instanceID))->SetScript(EngineString(text));
}

// The shared state of all four benchmarks, built once and kept until the process ends. Its
// constructor has a strict order: object model, device, render manager, shaders, and then the halo
// material and managers that depend on them.
struct World
{
    World()
    {
        static ObjectModelTestEnvironment environment(&RegisterBenchClasses);
        static bool started = (environment.SetUp(), true);
        (void)started;
        SetGfxDevice(CreateNullGfxDevice());
        SetWorldPlaying(false);
        renderManager = CreateObjectFromCode<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, renderManager);
        ProvideBuiltinShader("Internal-Halo.shader", "Shader \"Hidden/Internal-Halo\" { SubShader { Pass { } } }");
        ProvideBuiltinShader("Internal-Flare.shader",
                             "Shader \"Hidden/Internal-Flare\" { SubShader { Pass { SetTexture [_FlareTexture] { combine texture } } } }");
        // Comes after both ProvideBuiltinShader calls, so that the shader is there when the
        // material is created.
        CreateHaloMaterialIfMissing();
        GetFlareManager();

        halos = CreateObjectFromCode<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, halos);
        // AddHalo returns the handle that UpdateHalo fills in. Halos form rows of 60 at a spacing
        // of 0.1, so i = 125 lies at (0.5, 0.2, 10).
        for (int i = 0; i < HaloManager::kMaxHalos; ++i)
            halos->UpdateHalo(halos->AddHalo(), Vector3f(float(i % 60) * 0.1f, float(i / 60) * 0.1f, 10.0f),
                              PackedColor32(255, 200, 100, 255), 0.5f, 1);

        // A camera at the origin looking along +z with the flare sources spread in front of it.
        Vorna::GameObject* go = MakeGameObject("Camera");
        camera = CreateObjectFromCode<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        renderManager->SetCurrentCamera(camera);
        atlas = CreateObjectFromCode<Texture2D>();
        atlas->InitTexture(64, 64, kTexFormatRGBA32, 0, 1);
        FlareManager& flares = GetFlareManager();
        // The camera is made known to the flare manager before UpdateVisibility is called for it
        // below.
        flares.AddCamera(*camera);
        for (int i = 0; i < kFlares; ++i)
        {
            Flare* flare = CreateObjectFromCode<Flare>();
            flare->Reset();
            flare->SetTexture(atlas);
            flare->SetUseFog(false);
            flare->GetElements().resize(kElements);
            // Spreads the eight elements over positions 0 to 1.75 in steps of 0.25.
            for (int e = 0; e < kElements; ++e)
                flare->GetElements()[size_t(e)].m_Position = float(e) * 0.25f;
            // Ten flares per row, centred on the view axis at a depth of 30: i = 37 gives x = 7 -
            // 4.5 = 2.5 and y = 3 - 4.5 = -1.5.
            flares.UpdateFlare(flares.AddFlare(), flare, Vector3f(float(i % 10) - 4.5f, float(i / 10) - 4.5f, 30.0f),
                               false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 0);
        }
        // Runs once all flares are in place. The timed loop does not repeat it, so a flare added
        // later would need another call.
        flares.UpdateVisibility(*camera);
    }
    static constexpr int kFlares = 100, kElements = 8;
    RenderManager* renderManager;
    HaloManager* halos;
    Camera* camera;
    Texture2D* atlas;
};

World& GetWorld()
{
    static World world;
    return world;
}

// Position, colour and one texture coordinate pair, 12 + 4 + 8 = 24 bytes.
// BM_FlareQuadsStraightIntoChunks writes through this type into raw chunk memory, so it has to
// agree with the channels requested there.
struct Vertex
{
    Vector3f position;
    UInt8 color[4];
    float uv[2];
};

void BM_RenderHalos(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.halos->RenderHalos(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * HaloManager::kMaxHalos);
}

void BM_HaloVerticesMemcpy(benchmark::State& state)
{
    const size_t bytes = size_t(HaloManager::kMaxHalos) * HaloManager::kVerticesPerHalo * sizeof(Vertex);
    // Both buffers are filled on construction, so their memory has been touched before the first
    // timed copy.
    std::vector<UInt8> in(bytes, 1), out(bytes);
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), bytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * HaloManager::kMaxHalos);
}

void BM_RenderFlares(benchmark::State& state)
{
    // Called only for its side effect of building the scene; the flares are then reached through
    // the global manager.
    GetWorld();
    for (auto _ : state)
        GetFlareManager().RenderFlares();
    state.SetItemsProcessed(int64_t(state.iterations()) * World::kFlares);
}

void BM_FlareQuadsStraightIntoChunks(benchmark::State& state)
{
    GetWorld();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    for (auto _ : state)
    {
        for (int f = 0; f < World::kFlares; ++f)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // Without a chunk there is no memory to write to, so this flare is skipped and the
            // next one is tried.
            if (!vbo.GetChunk(13, World::kElements * 4, 0, kDrawQuads, &vertices, &indices))
                continue;
            Vertex* v = static_cast<Vertex*>(vertices);
            // q counts vertices, not quads: 8 elements * 4 corners = 32 per chunk.
            for (int q = 0; q < World::kElements * 4; ++q)
            {
                v[q].position = Vector3f(float(q), float(f), -30.0f);
                std::memset(v[q].color, 255, 4);
                v[q].uv[0] = v[q].uv[1] = 0.5f;
            }
            // Gives back the chunk with the number of vertices really written, and 0 indices since
            // quads are drawn without them. This has to happen before DrawChunk.
            vbo.ReleaseChunk(World::kElements * 4, 0);
            vbo.DrawChunk(ShaderChannelBindings());
        }
    }
    // Counts flares, as BM_RenderFlares does, so the two rates can be compared directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * World::kFlares);
}
}  // namespace

BENCHMARK(BM_RenderHalos);
BENCHMARK(BM_HaloVerticesMemcpy);
BENCHMARK(BM_RenderFlares);
BENCHMARK(BM_FlareQuadsStraightIntoChunks);
BENCHMARK_MAIN();
