// 1,000 binds of an unchanged GLSL program with one vector uniform from a property sheet on the
// desktop OpenGL device (Mesa llvmpipe, surfaceless EGL): SetShaders (value preparation, the
// stage cache, the upload) against raw glUseProgramObjectARB and glUniform4fvARB calls with the
// same value.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"

namespace
{
// Two benchmarks bind the same GLSL program and tint value 1,000 times per iteration, one through
// SetShaders and one through the raw entry points. GetPrograms builds the program, its property
// sheet and the raw handle once, and both use that one set. Each benchmark cleans up its binding
// at the end, so the other can run before or after it.
const int kBinds = 1000;
// Both stages live in one source, selected by the VERTEX and FRAGMENT defines. Adjacent literals
// join with nothing between them, so the line ends that preprocessor directives need are written
// out.
const char kProgram[] =
    "!!GLSL"
    "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Tint;\nvoid main() { gl_FragColor = _Tint; }\n#endif\n";

struct Programs
{
    Prismel::ProgramVariant* variant = nullptr;
    Prismel::PropertyValueSheet* sheet = nullptr;
    GLhandleARB handle = 0;
    // -1 is OpenGL's answer for a uniform that is not active, and uploads to it are silently
    // ignored.
    GLint tintLocation = -1;
};

Programs* GetPrograms()
{
    static Programs* s_Programs = nullptr;
    if (s_Programs != nullptr)
        return s_Programs;
    // The device is asked for first, so the GLSL capability is read only once a device exists. On
    // failure the static stays null and the next call tries again.
    if (GetBenchmarkGLDevice() == nullptr || !gGraphicsCaps.gl.hasGLSL)
        return nullptr;
    // Kept to the end of the process with the device.
    s_Programs = VORNA_NEW(Programs, kMemShader)();
    GpuProgramCreationOutput output;
    s_Programs->variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)(kProgram, output);
    s_Programs->sheet = VORNA_NEW(Prismel::PropertyValueSheet, kMemShader)();
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    s_Programs->sheet->SetVector(FastPropertyName("_Tint"), tint);
    auto* program = static_cast<GlslGpuProgram*>(s_Programs->variant->GetGpuProgram());
    // A uniform location belongs to one linked program, so the location below is valid for this
    // handle alone.
    s_Programs->handle = program->GetForFog(0);
    s_Programs->tintLocation = gGL.glGetUniformLocationARB(s_Programs->handle, "_Tint");
    return s_Programs;
}

void BM_SetShadersUnchanged(benchmark::State& state)
{
    Programs* programs = GetPrograms();
    if (programs == nullptr)
    {
        state.SkipWithError("no OpenGL context with GLSL");
        return;
    }
    GLGfxDevice& device = *GetBenchmarkGLDevice();
    // Only the vertex slot is filled: the one GLSL program holds both stages.
    Prismel::ProgramVariant* stages[kShaderTypeCount] = {};
    stages[kShaderVertex] = programs->variant;
    // The first bind is done ahead of the counter and the timing, so the loop measures binds that
    // change nothing.
    device.SetShaders(stages, programs->sheet);
    GLCallCounter counter;
    for (auto _ : state)
    {
        for (int i = 0; i < kBinds; ++i)
            device.SetShaders(stages, programs->sheet);
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
    Prismel::ProgramVariant* const none[kShaderTypeCount] = {};
    device.SetShaders(none, nullptr);
}

void BM_UseProgramObjectRaw(benchmark::State& state)
{
    Programs* programs = GetPrograms();
    if (programs == nullptr)
    {
        state.SkipWithError("no OpenGL context with GLSL");
        return;
    }
    // This points at the sheet's value, which GetPrograms has set and nothing changes during the
    // loop.
    const float* tint = programs->sheet->FindVector(FastPropertyName("_Tint").index);
    GLCallCounter counter;
    for (auto _ : state)
    {
        for (int i = 0; i < kBinds; ++i)
        {
            // glUniform4fvARB writes to the program in use, so the bind must come first. The binds
            // alone make 2,000 calls per iteration.
            gGL.glUseProgramObjectARB(programs->handle);
            gGL.glUniform4fvARB(programs->tintLocation, 1, tint);
        }
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
    gGL.glUseProgramObjectARB(0);
    // The device's stage cache no longer matches what was bound here.
    GetBenchmarkGLDevice()->InvalidateState();
}
}

// With 1,000 binds per iteration, the microseconds reported equal nanoseconds per bind.
BENCHMARK(BM_SetShadersUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UseProgramObjectRaw)->Unit(benchmark::kMicrosecond);
