// The per-draw fixed-function set-up (key completion, the shader-cache lookup and the generated
// shader's constants, a lit draw with two lights and one texture unit) against a draw whose GPU
// program writes the same registers through the constant cache; the fixed pipeline's set-up
// with nothing changed against the same draw with a vertex program bound. Calls go to the
// recording layer, whose log is emptied every iteration.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
void SetUpLitDraw(D3D9GfxDevice& device)
{
    device.SetFixedFunctionLighting(true, false, 0);
    GfxVertexLight light;
    light.type = kLightPoint;
    light.position[0] = 1, light.position[1] = 2, light.position[2] = 3, light.position[3] = 1;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1;
    light.range = 10, light.quadAtten = 0.25f;
    device.SetLight(0, light);
    light.type = kLightDirectional;
    light.position[3] = 0;
    device.SetLight(1, light);
    device.DisableLights(2);
    device.SetTexture(kShaderFragment, 0, 0, 0, kTexDim2D, 0.0f);
}

// A vertex program bound through SetShadersThreadable (or unbound with null).
void BindVertexProgram(D3D9GfxDevice& device, GpuProgram* program, const GpuProgramParamList* params)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamList* lists[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = program, lists[kShaderVertex] = params;
    device.SetShadersThreadable(programs, lists, buffers);
}

float s_World[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BM_FixedFunctionGeneratedShaderDraw(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    gGraphicsCaps.d3d.emulateFixedFunction = true;
    SetUpLitDraw(*setup.device);
    for (auto _ : state)
    {
        s_World[12] += 0.001f;  // a new object every draw
        setup.device->SetWorldMatrix(s_World);
        setup.device->BeforeDrawCall(false);
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_FixedFunctionGeneratedShaderDraw);

void BM_ProgramDrawWritingTheSameRegisters(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    ScopedGfxDevice current(setup.device);
    D3D9VertexShader program{EngineString("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n")};
    GpuProgramParamList params;
    BindVertexProgram(*setup.device, &program, &params);
    D3D9ShaderConstantCache& cache = setup.device->GetVertexShaderConstantCache();
    float values[12][4] = {};
    for (auto _ : state)
    {
        s_World[12] += 0.001f;
        setup.device->SetWorldMatrix(s_World);
        // The registers the generated program gets: c0-c11, c44-c48, two light records.
        values[0][0] = s_World[12];
        cache.SetValues(0, values[0], 12);
        cache.SetValues(44, values[0], 5);
        cache.SetValues(60, values[0], 8);
        setup.device->BeforeDrawCall(false);
        GetD3D9Layer().calls.clear();
    }
    BindVertexProgram(*setup.device, nullptr, nullptr);
}
BENCHMARK(BM_ProgramDrawWritingTheSameRegisters);

void BM_FixedPipelineDrawNothingChanged(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    gGraphicsCaps.d3d.emulateFixedFunction = false;
    SetUpLitDraw(*setup.device);
    for (auto _ : state)
    {
        setup.device->BeforeDrawCall(false);
        GetD3D9Layer().calls.clear();
    }
}
BENCHMARK(BM_FixedPipelineDrawNothingChanged);

void BM_FixedPipelineDrawWithAProgramBound(benchmark::State& state)
{
    D3D9BenchmarkDevice setup;
    if (setup.device == nullptr)
        return state.SkipWithError("no device");
    gGraphicsCaps.d3d.emulateFixedFunction = false;
    SetUpLitDraw(*setup.device);
    ScopedGfxDevice current(setup.device);
    D3D9VertexShader program{EngineString("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n")};
    GpuProgramParamList params;
    BindVertexProgram(*setup.device, &program, &params);
    for (auto _ : state)
    {
        setup.device->BeforeDrawCall(false);
        GetD3D9Layer().calls.clear();
    }
    BindVertexProgram(*setup.device, nullptr, nullptr);
}
BENCHMARK(BM_FixedPipelineDrawWithAProgramBound);
}  // namespace
