// Lending a temporary render texture from the pool and giving it back, against creating and
// destroying a render texture of the same description. Neither makes surfaces (the pool lends
// without creating them), so the ratio is the pool's bookkeeping against object creation.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
void BM_PoolGetAndRelease(benchmark::State& state)
{
    RenderBufferManager pool;
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTempBuffer(256, 256, 2, 0, 0, 0);
        benchmark::DoNotOptimize(texture);
        pool.ReleaseTempBuffer(texture);
    }
    pool.Cleanup();
}
BENCHMARK(BM_PoolGetAndRelease);

void BM_CreateAndDestroyRenderTexture(benchmark::State& state)
{
    for (auto _ : state)
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        texture->SetWidth(256);
        texture->SetHeight(256);
        benchmark::DoNotOptimize(texture);
        DestroySingleObject(texture);
    }
}
BENCHMARK(BM_CreateAndDestroyRenderTexture);
}

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(VORNA_NEW(NullGfxDevice, kMemGfxDevice)());
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.maxRenderTextureSize = 4096;
    gGraphicsCaps.supportsRenderTextureFormat[0] = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyGfxDevice();
    return 0;
}
