// 10,000 material state changes on the desktop OpenGL device (Mesa llvmpipe, surfaceless EGL):
// through the device's state caches against the same changes sent straight to OpenGL, with the
// OpenGL calls of each counted.
#include <benchmark/benchmark.h>
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Platform/Win32/Window.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"

namespace
{
// A frame of 10,000 material changes is applied through the device's state objects or as plain
// OpenGL calls. SetUpDevice fills the shared device pointer and the three materials, and both
// benchmarks must call it before using them. MaterialOfChange gives both the same sequence, so
// their times and call counts can be compared directly.
const int kChanges = 10000;

// Three materials that share depth, culling and lighting and differ in blending and colour.
struct Material
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    float diffuse[4];
    float shininess;
};

Material MakeMaterial(int index)
{
    Material m;
    if (index == 1)
    {
        m.blend.srcBlend = m.blend.srcBlendAlpha = kBlendSrcAlpha;
        m.blend.dstBlend = m.blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    }
    else if (index == 2)
        m.blend.alphaTest = kFuncGreater;
    const float value = 0.25f * float(index + 1);
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = value;
    m.diffuse[3] = 1.0f;
    m.shininess = value;
    return m;
}

// The sequence of a frame: runs of the same material, as sorted draws give.
int MaterialOfChange(int change) { return (change / 4) % 3; }

GLGfxDevice* s_Device = nullptr;
Material s_Materials[3];

// Succeeds at once when the device is already there. A failure leaves the pointer null, so each
// later benchmark asks again and then skips.
bool SetUpDevice()
{
    if (s_Device != nullptr)
        return true;
    s_Device = GetBenchmarkGLDevice();
    if (s_Device == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        s_Materials[i] = MakeMaterial(i);
    return true;
}

const float kWhite[4] = {1, 1, 1, 1};

void ApplyCached(GLGfxDevice& device, const Material& m, GfxBlendStateObject* blend, GfxDepthStateObject* depth,
                 GfxRasterStateObject* raster)
{
    // The alpha reference of 0.5 is the one ApplyStraight gives to glAlphaFunc; the two must stay
    // equal for the comparison to hold.
    device.SetBlendState(blend, 0.5f);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    device.SetFixedFunctionLighting(true, false, 0);
    // Every colour but the diffuse one is white, so between materials just the diffuse colour and
    // the shininess change.
    device.SetMaterial(kWhite, m.diffuse, kWhite, kWhite, m.shininess);
}

// What a device without caches sends for the same material.
void ApplyStraight(const Material& m)
{
    // Blending is judged by the source factor alone, and the factors sent below are fixed to those
    // of material 1. Another kind of blended material would need its own factors here. The alpha
    // test is tied to GL_GREATER in the same way.
    const bool blending = m.blend.srcBlend != kBlendOne;
    if (blending)
    {
        gGL.glEnable(GL_BLEND);
        gGL.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gGL.glBlendEquationSeparateEXT(GL_FUNC_ADD, GL_FUNC_ADD);
    }
    else
        gGL.glDisable(GL_BLEND);
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (m.blend.alphaTest != 0)
    {
        gGL.glAlphaFunc(GL_GREATER, 0.5f);
        gGL.glEnable(GL_ALPHA_TEST);
    }
    else
        gGL.glDisable(GL_ALPHA_TEST);
    // From here to the colour material switch the calls are the same for every material, yet are
    // sent each time. In all a material takes 17 calls with neither blending nor alpha test, 19
    // with blending and 18 with the alpha test.
    gGL.glDepthFunc(GL_LESS);
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthMask(GL_TRUE);
    gGL.glCullFace(GL_BACK);
    gGL.glEnable(GL_CULL_FACE);
    gGL.glPolygonOffset(0, 0);
    gGL.glDisable(GL_POLYGON_OFFSET_FILL);
    gGL.glEnable(GL_LIGHTING);
    gGL.glDisable(GL_COLOR_MATERIAL);
    gGL.glMaterialfv(GL_FRONT, GL_AMBIENT, kWhite);
    gGL.glMaterialfv(GL_FRONT, GL_DIFFUSE, m.diffuse);
    gGL.glMaterialfv(GL_FRONT, GL_SPECULAR, kWhite);
    gGL.glMaterialfv(GL_FRONT, GL_EMISSION, kWhite);
    // OpenGL takes exponents from 0 to 128, so the 0 to 1 value is scaled: 0.25 becomes 32 and
    // 0.75 becomes 96.
    gGL.glMaterialf(GL_FRONT, GL_SHININESS, m.shininess * 128.0f);
}

void BM_MaterialChangesThroughCaches(benchmark::State& state)
{
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GfxBlendStateObject* blends[3];
    GfxDepthStateObject* depths[3];
    GfxRasterStateObject* rasters[3];
    for (int i = 0; i < 3; ++i)
    {
        // State objects are made once per material ahead of the loop, so their creation is not
        // timed.
        blends[i] = s_Device->CreateBlendState(s_Materials[i].blend);
        depths[i] = s_Device->CreateDepthState(s_Materials[i].depth);
        rasters[i] = s_Device->CreateRasterState(s_Materials[i].raster);
    }
    GLCallCounter counter;
    for (auto _ : state)
    {
        s_Device->InvalidateState(); // each frame starts from unknown state, as after a context switch
        for (int change = 0; change < kChanges; ++change)
        {
            // Changes 0 to 3 use material 0, 4 to 7 material 1, 8 to 11 material 2, and 12 starts
            // over. Three changes in four thus repeat the material before them, which is where a
            // cache can save calls.
            const int i = MaterialOfChange(change);
            ApplyCached(*s_Device, s_Materials[i], blends[i], depths[i], rasters[i]);
        }
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}

void BM_MaterialChangesStraight(benchmark::State& state)
{
    // The device itself is not called in this benchmark, but its set-up provides the context and
    // the materials.
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GLCallCounter counter;
    for (auto _ : state)
    {
        for (int change = 0; change < kChanges; ++change)
            ApplyStraight(s_Materials[MaterialOfChange(change)]);
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}
}

BENCHMARK(BM_MaterialChangesThroughCaches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialChangesStraight)->Unit(benchmark::kMicrosecond);
