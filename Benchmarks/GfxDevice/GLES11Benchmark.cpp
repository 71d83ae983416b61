// The OpenGL ES 1.1 device on Mesa (llvmpipe, client-version-1 context on surfaceless EGL):
// 10,000 material state changes through the state caches against the same changes sent
// straight to the driver, and 10,000 immediate-mode quads against one client-array
// glDrawArrays of the same triangles. The driver calls of each are counted.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/GfxDevice/gles11/ImmediateModeGLES11.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"

namespace
{
const int kChanges = 10000;
const int kQuads = 10000;
const float kWhite[4] = {1, 1, 1, 1};

// Members are constructed in the order declared, and that order is needed: the context comes
// before what may use it, fog before the state that takes it, and state and stats before the
// immediate mode that takes both.
struct Bench
{
    GLES11TestContext context;
    GfxFogParams fog;
    GfxFrameStatistics stats;
    DeviceStateGLES11 state{fog};
    ImmediateModeGLES11 immediate{state, stats};
    GfxBlendStateObject* blends[3] = {};
    GfxDepthStateObject* depth = nullptr;
    GfxRasterStateObject* raster = nullptr;
    float diffuse[3][4];
};

// The objects are constructed on the first call, but bench stays null until the context proves
// valid. The set-up below then runs once, and all four benchmarks share the result. Callers must
// handle null, which they do by skipping.
Bench* GetBench()
{
    static Bench instance;
    static Bench* bench = nullptr;
    if (bench == nullptr)
    {
        if (!instance.context.IsValid())
            return nullptr;
        bench = &instance;
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.maxLights = 8;
        bench->state.InvalidateState();
        // Three materials: 0 keeps the default blend state, 1 blends by source alpha, 2 tests
        // alpha with "greater". Their diffuse greys are 0.25, 0.5 and 0.75.
        // BM_GLES11MaterialChangesStraight spells out the same three in its branches, so the two
        // must be changed together.
        for (int i = 0; i < 3; ++i)
        {
            GfxBlendState blend;
            if (i == 1)
            {
                blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
                blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
            }
            else if (i == 2)
                blend.alphaTest = kFuncGreater;
            // All four channel bits, the counterpart of glColorMask with four GL_TRUE.
            blend.renderTargetWriteMask = 15;
            bench->blends[i] = bench->state.CreateBlendState(blend);
            const float value = 0.25f * float(i + 1);
            for (int c = 0; c < 3; ++c)
                bench->diffuse[i][c] = value;
            bench->diffuse[i][3] = 1;
        }
        bench->depth = bench->state.CreateDepthState(GfxDepthState());
        bench->raster = bench->state.CreateRasterState(GfxRasterState());
    }
    return bench;
}

// Runs of the same material, as sorted draws give.
int MaterialOfChange(int change) { return (change / 4) % 3; }

void BM_GLES11MaterialChangesThroughCaches(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    GLES11CallCounter counter;
    for (auto _ : state)
    {
        // Forgets the cached state at the start of each frame, so a frame does not profit from
        // what the previous one left set.
        bench->state.InvalidateState();
        for (int change = 0; change < kChanges; ++change)
        {
            // Materials come in runs of four: changes 0 to 3 use material 0, 4 to 7 material 1, 8
            // to 11 material 2, then 0 again. The 10,000 changes are thus 2500 runs, and three
            // changes in four repeat the material before them, which is where caches can save
            // calls.
            const int i = MaterialOfChange(change);
            bench->state.SetBlendState(bench->blends[i], 0.5f);
            bench->state.SetDepthState(bench->depth);
            bench->state.SetRasterState(bench->raster);
            bench->state.SetFixedFunctionLighting(true, 0);
            // Shininess 0.5 is matched by 64 in the straight version, half of OpenGL's range of 0
            // to 128.
            bench->state.SetMaterial(kWhite, bench->diffuse[i], kWhite, kWhite, 0.5f);
        }
        gGLES11.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}

void BM_GLES11MaterialChangesStraight(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    const GLES11Functions& gl = gGLES11;
    GLES11CallCounter counter;
    for (auto _ : state)
    {
        // Nothing is remembered between changes, so repeats are sent in full: 17 calls for
        // material 0 and 18 for materials 1 and 2, which set a function besides the enable. With
        // 3336 changes of material 0 and 6664 of the others, that is 176,664 calls a frame plus
        // the glFinish.
        for (int change = 0; change < kChanges; ++change)
        {
            const int i = MaterialOfChange(change);
            if (i == 1)
            {
                gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl.glEnable(GL_BLEND);
            }
            else
                gl.glDisable(GL_BLEND);
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (i == 2)
            {
                gl.glAlphaFunc(GL_GREATER, 0.5f);
                gl.glEnable(GL_ALPHA_TEST);
            }
            else
                gl.glDisable(GL_ALPHA_TEST);
            gl.glDepthFunc(GL_LESS);
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthMask(GL_TRUE);
            gl.glCullFace(GL_BACK);
            gl.glEnable(GL_CULL_FACE);
            gl.glPolygonOffset(0, 0);
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
            gl.glEnable(GL_LIGHTING);
            gl.glDisable(GL_COLOR_MATERIAL);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, bench->diffuse[i]);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kWhite);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kWhite);
            gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
        }
        gl.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}

// Small quads spread over the pbuffer.
void QuadCorner(int quad, int corner, float out[3])
{
    // A grid of 100 x 100 with a step of 0.02 and quads 0.01 wide, so neighbours do not touch.
    // Quad 250 is column 50, row 2, which puts its corner 0 at (0, -0.96).
    const float x = float(quad % 100) / 50.0f - 1.0f, y = float(quad / 100 % 100) / 50.0f - 1.0f;
    const float d = 0.01f;
    // Corners run around the quad: 0 at (x, y), 1 adds d to x, 2 adds it to both, 3 to y only. The
    // triangle order in BM_GLES11ClientArrayTriangles relies on this.
    out[0] = x + ((corner == 1 || corner == 2) ? d : 0.0f);
    out[1] = y + (corner >= 2 ? d : 0.0f);
    out[2] = 0.0f;
}

void BM_GLES11ImmediateQuads(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    // The straight benchmark changes driver state without telling the caches, so they are dropped
    // before anything relies on them.
    bench->state.InvalidateState();
    GLES11CallCounter counter;
    for (auto _ : state)
    {
        // One Begin and End pair encloses all 40,000 vertices. The corners are computed inside the
        // timed loop, unlike in the client-array benchmark, which prepares them beforehand.
        bench->immediate.Begin(kPrimitiveQuads);
        for (int quad = 0; quad < kQuads; ++quad)
            for (int corner = 0; corner < 4; ++corner)
            {
                float p[3];
                QuadCorner(quad, corner, p);
                bench->immediate.Vertex(p[0], p[1], p[2]);
            }
        bench->immediate.End();
        gGLES11.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}

void BM_GLES11ClientArrayTriangles(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    bench->state.InvalidateState();
    const int order[6] = {1, 2, 0, 2, 3, 0}; // the quad pattern's triangles
    std::vector<float> vertices;
    // Six corners of three floats make 18 per quad, 180,000 in all.
    vertices.reserve(size_t(kQuads) * 18);
    for (int quad = 0; quad < kQuads; ++quad)
        for (int corner : order)
        {
            float p[3];
            QuadCorner(quad, corner, p);
            vertices.insert(vertices.end(), p, p + 3);
        }
    const GLES11Functions& gl = gGLES11;
    GLES11CallCounter counter;
    for (auto _ : state)
    {
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        // No copy is made here: the driver reads the vector's memory when drawing, so it must
        // neither grow nor go away while the loop runs. The stride of 12 is three packed floats.
        gl.glVertexPointer(3, GL_FLOAT, 12, vertices.data());
        gl.glDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
        gl.glDisableClientState(GL_VERTEX_ARRAY);
        gl.glFinish();
    }
    // The frame above makes five driver calls however many quads there are: enable, pointer, draw,
    // disable and finish.
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}
}

BENCHMARK(BM_GLES11MaterialChangesThroughCaches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES11MaterialChangesStraight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES11ImmediateQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES11ClientArrayTriangles)->Unit(benchmark::kMicrosecond);
