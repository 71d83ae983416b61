// The OpenGL ES 2.0 loader (two libraries by name, 2 x 279 lookups, a log call per name found)
// against a bare dlopen / dlsym loop over the same libraries and the same 558 lookups. Log
// lines go to a callback that drops them.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void DropLine(int, const char*, va_list) {}

void BM_LoadGLES2Libraries(benchmark::State& state)
{
    SetConsoleOutputCallback(DropLine);
    for (auto _ : state)
    {
        ResetGLESEntryPointsForTesting();
        benchmark::DoNotOptimize(LoadGLES2Libraries());
    }
    ResetGLESEntryPointsForTesting();
    SetConsoleOutputCallback(nullptr);
}
BENCHMARK(BM_LoadGLES2Libraries);

void BM_BareDlsymLoop(benchmark::State& state)
{
    void* table[kGLESEntryPointCount];
    for (auto _ : state)
    {
        void* gles = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
        void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        void* const libraries[2] = {egl, gles};
        for (void* library : libraries)
        {
            for (int slot = 0; slot < kGLESEntryPointCount; ++slot)
            {
                if (void* address = dlsym(library, GetGLESEntryPointName(slot)))
                    table[slot] = address;
            }
        }
        benchmark::DoNotOptimize(table);
        dlclose(egl);
        dlclose(gles);
    }
}
BENCHMARK(BM_BareDlsymLoop);
}

BENCHMARK_MAIN();
