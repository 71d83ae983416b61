// Material::SetPass per call against applying the same pass directly: on the null device (which
// records nothing, so every call applies the pass) and on a device that records command lists
// the way the threaded client device does (so an unchanged material replays its recording). The
// recording device's replay does no work of its own: the ratio is the cache's bookkeeping.
#include <benchmark/benchmark.h>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ShaderServices.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The pass takes its colour and its texture from properties, so applying it has to look up both in
// the material's sheet.
const char kShaderText[] =
    "Shader \"Bench/Color\" { Properties { _Color (\"Color\", Color) = (1, 0, 0, 1) _MainTex (\"Tex\", 2D) = \"white\" { } } "
    "SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture * primary } } } }";

// Stands for a recorded pass. Call only stops the compiler from assuming memory is unchanged, so a
// replay costs next to nothing.
class ReplayList : public GfxDisplayList
{
public:
    void Call() override { benchmark::ClobberMemory(); }

protected:
    // Frees with the label that EndRecording allocated under; the two must stay the same.
    void Destroy() override { VORNA_DELETE(this, kMemGfxDevice); }
};

// Accepts every recording and hands out a new list at its end, which then belongs to the caller.
// Everything else behaves as on the null device.
class ListRecordingNullDevice : public NullGfxDevice
{
public:
    bool BeginRecording(UInt32) override { return true; }
    bool EndRecording(GfxDisplayList** out) override
    {
        *out = VORNA_NEW(ReplayList, kMemGfxDevice)();
        return true;
    }
};

// A device made current with a material of the benchmark's shader; both go at the end.
class Scene
{
public:
    // Takes over the device. It is made current before the material is created, so the shader is
    // built against it.
    explicit Scene(GfxDevice* device) : m_Device(device)
    {
        SetGfxDevice(device);
        material = Material::CreateMaterialFromShaderText(kShaderText, 0);
    }
    ~Scene()
    {
        // Fetched first because the shader is reached through the material, which goes next. The
        // device is deleted last, after the shaders made under it are gone.
        Shader* shader = material->GetShader();
        DestroySingleObject(material);
        DestroySingleObject(shader);
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        SetGfxDevice(nullptr);
        VORNA_DELETE(m_Device, kMemGfxDevice);
    }
    Prismel::Pass& Pass() { return *material->GetShader()->GetShader()->GetSubShader(0).GetPass(0); }
    Material* material;

private:
    GfxDevice* m_Device;
};

// Device, shader and material are made before the loop, so only SetPass is timed.
void MaterialSetPass(benchmark::State& state, GfxDevice* device)
{
    Scene scene(device);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
}

void ApplyPass(benchmark::State& state, GfxDevice* device)
{
    Scene scene(device);
    Prismel::Pass& pass = scene.Pass();
    // The material's own sheet, so this applies the same values as SetPass but without its
    // recording cache.
    const Prismel::PropertyValueSheet* sheet = &scene.material->GetProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(pass.ApplyPass(sheet));
}

void BM_MaterialSetPass_NullDevice(benchmark::State& state)
{
    MaterialSetPass(state, VORNA_NEW(NullGfxDevice, kMemGfxDevice)());
}
BENCHMARK(BM_MaterialSetPass_NullDevice);

void BM_ApplyPass_NullDevice(benchmark::State& state) { ApplyPass(state, VORNA_NEW(NullGfxDevice, kMemGfxDevice)()); }
BENCHMARK(BM_ApplyPass_NullDevice);

void BM_MaterialSetPass_RecordingDeviceReplay(benchmark::State& state)
{
    MaterialSetPass(state, VORNA_NEW(ListRecordingNullDevice, kMemGfxDevice)());
}
BENCHMARK(BM_MaterialSetPass_RecordingDeviceReplay);

void BM_ApplyPass_RecordingDevice(benchmark::State& state)
{
    ApplyPass(state, VORNA_NEW(ListRecordingNullDevice, kMemGfxDevice)());
}
BENCHMARK(BM_ApplyPass_RecordingDevice);

void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
}
}

// Written out instead of BENCHMARK_MAIN because the engine must be running before the first
// benchmark. Classes are registered before they are initialized, and the shader system starts
// last.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    InstallBaseClassTransferSlots();
    // The benchmark's shader has just fixed-function commands, so the capability is set before the
    // shader system starts and any shader is parsed.
    gGraphicsCaps.hasFixedFunction = true;
    Prismel::InitPrismel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
