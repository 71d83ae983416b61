// Intermediate renderers through their pool against glibc malloc/free and mimalloc for the same
// block size (10,000 made, then all destroyed), and Camera::WorldToScreenPoint over 1M points
// against a glm matrix product with the divide and the viewport mapping.
#include <benchmark/benchmark.h>
#include <mimalloc.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <glm/glm.hpp>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"

namespace
{
// Measures two separate things: the cost of making and destroying many small renderer objects
// under three allocators, and the cost of projecting points to the screen. The allocator
// benchmarks build identical objects in identical order, so the source of the blocks is what
// differs. The projection benchmarks share MakePoints and take their matrix from equally reset
// cameras, so both work on the same input.
const int kRendererCount = 10000;
const size_t kPointCount = 1000000;

void BM_IntermediateRendererPool(benchmark::State& state)
{
    std::vector<IntermediateRenderer*> made(kRendererCount);
    const Matrix4x4f identity;
    for (auto _ : state)
    {
        for (IntermediateRenderer*& r : made)
            r = new IntermediateRenderer(identity, nullptr, PPtr<Material>(), 0, true, true, 0);
        benchmark::DoNotOptimize(made.data());
        for (IntermediateRenderer* r : made)
            delete r;
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_IntermediateRendererPool);

// The same objects constructed in blocks of another allocator.
template<void* (*Allocate)(size_t), void (*Free)(void*)>
void BM_IntermediateRendererWith(benchmark::State& state)
{
    // The pointer array is sized before timing starts, so its own allocation is not part of the
    // result.
    std::vector<IntermediateRenderer*> made(kRendererCount);
    const Matrix4x4f identity;
    for (auto _ : state)
    {
        // The global placement form constructs in the given block and passes over any operator new
        // the class declares, which would otherwise bring its pool back in.
        for (IntermediateRenderer*& r : made)
            r = ::new (Allocate(sizeof(IntermediateRenderer)))
                IntermediateRenderer(identity, nullptr, PPtr<Material>(), 0, true, true, 0);
        benchmark::DoNotOptimize(made.data());
        for (IntermediateRenderer* r : made)
        {
            // Destruction and release are separate steps here. A plain delete would hand the block
            // to the class's own operator delete instead of the allocator it came from.
            r->~IntermediateRenderer();
            Free(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
void* GlibcMalloc(size_t size) { return std::malloc(size); }
void GlibcFree(void* p) { std::free(p); }
void* MiMalloc(size_t size) { return mi_malloc(size); }
void MiFree(void* p) { mi_free(p); }
BENCHMARK_TEMPLATE(BM_IntermediateRendererWith, &GlibcMalloc, &GlibcFree)->Name("BM_IntermediateRendererMalloc");
BENCHMARK_TEMPLATE(BM_IntermediateRendererWith, &MiMalloc, &MiFree)->Name("BM_IntermediateRendererMimalloc");

std::vector<Vector3f> MakePoints()
{
    std::vector<Vector3f> points(kPointCount);
    // The remainders keep x in [-50, 50], y in [-18, 18] and z in [5, 215]; i = 0 gives (-50, -18,
    // 5). With z at least 5, each point lies in front of the camera.
    for (size_t i = 0; i < kPointCount; ++i)
        points[i] = Vector3f(float(i % 101) - 50.0f, float(i % 37) - 18.0f, 5.0f + float(i % 211));
    return points;
}

// A camera without a game object: at the origin, looking down +z, in the 128 x 128 window.
void BM_WorldToScreenPoint(benchmark::State& state)
{
    Camera camera(kMemBaseObject, kCreateObjectDefault);
    camera.Reset();
    const std::vector<Vector3f> points = MakePoints();
    std::vector<Vector3f> out(kPointCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPointCount; ++i)
            out[i] = camera.WorldToScreenPoint(points[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_WorldToScreenPoint)->Unit(benchmark::kMillisecond);

void BM_GlmWorldToScreen(benchmark::State& state)
{
    Camera camera(kMemBaseObject, kCreateObjectDefault);
    camera.Reset();
    glm::mat4 clip;
    // Copies 16 floats as they lie in memory, which relies on both matrix types storing their
    // elements in the same order.
    std::memcpy(&clip[0][0], camera.GetWorldToClipMatrix().GetPtr(), sizeof(clip));
    const glm::vec3 forward(0.0f, 0.0f, 1.0f);
    const std::vector<Vector3f> points = MakePoints();
    std::vector<glm::vec3> out(kPointCount);
    const float width = 128.0f, height = 128.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPointCount; ++i)
        {
            const glm::vec3 p(points[i].x, points[i].y, points[i].z);
            const glm::vec4 q = clip * glm::vec4(p, 1.0f);
            // A w this close to zero would make the divides below blow up, so the point becomes
            // (0, 0, 0).
            if (std::fabs(q.w) <= 1e-7f)
            {
                out[i] = glm::vec3(0.0f);
                continue;
            }
            // Maps -1..1 to 0..128: a divided x of 0 gives (0 + 1) * 128 * 0.5 = 64. The third
            // component is the distance along the view direction, not a clip-space depth.
            out[i] = glm::vec3((q.x / q.w + 1.0f) * width * 0.5f, (q.y / q.w + 1.0f) * height * 0.5f, glm::dot(forward, p));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_GlmWorldToScreen)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
