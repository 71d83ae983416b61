// GeometryUtility.TestPlanesAABB on 1,000,000 boxes from C# against the same test in a C++ loop,
// and Mesh.vertices of a 65,000-vertex mesh against memcpy of its positions into a kept buffer
// and into fresh pages (mapped, copied into and unmapped each time, as each call's new array is;
// and mapped, zeroed whole and then copied into, as the runtime zeroes each new array first), and
// into a kept buffer zeroed first, as it would cost were the runtime to reuse mapped memory.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/FreshPages.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace MeshBindingBenchmarks
{

namespace
{
const int kBoxes = 1000000;
const int kVertices = 65000;

MonoMethod* Loop(const char* name, int parameters)
{
    MonoClass* loops = GetBenchmarkClass("MeshLoops");
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, parameters) : nullptr;
}

void BM_TestPlanesAABBFromScript(benchmark::State& state)
{
    MonoMethod* loop = StartBenchmarkRuntime() ? Loop("PlanesAABB", 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kBoxes;
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_TestPlanesAABBFromScript)->Unit(benchmark::kMillisecond);

void BM_TestPlanesAABBScalar(benchmark::State& state)
{
    const Plane planes[6] = { Plane(1, 0, 0, 100), Plane(-1, 0, 0, 100), Plane(0, 1, 0, 100),
                              Plane(0, -1, 0, 100), Plane(0, 0, 1, 100), Plane(0, 0, -1, 100) };
    for (auto _ : state)
    {
        int inside = 0;
        for (int i = 0; i < kBoxes; ++i)
        {
            const AABB box(Vector3f(float(i % 250 - 125), 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            for (int p = 0; p < 6; ++p)
                if (!IntersectAABBPlaneBounds(box, planes + p, 1))
                {
                    --inside;
                    break;
                }
            ++inside;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
}
BENCHMARK(BM_TestPlanesAABBScalar)->Unit(benchmark::kMillisecond);

Mesh* GetBenchmarkMesh()
{
    static Mesh* s_Mesh = nullptr;
    if (s_Mesh != nullptr || !StartBenchmarkRuntime())
        return s_Mesh;
    s_Mesh = static_cast<Mesh*>(Object::Produce(CLASS_Mesh));
    s_Mesh->Reset();
    s_Mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    std::vector<Vector3f> positions(kVertices);
    for (int i = 0; i < kVertices; ++i)
        positions[size_t(i)] = Vector3f(float(i), float(i % 7), 1.0f);
    s_Mesh->SetVertices(positions.data(), kVertices);
    return s_Mesh;
}

void BM_MeshVerticesFromScript(benchmark::State& state)
{
    Mesh* mesh = GetBenchmarkMesh();
    MonoMethod* loop = Loop("ReadVertices", 1);
    if (mesh == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    void* arguments[] = { ObjectToScriptingObjectImpl2(mesh) };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(Vector3f)));
}
BENCHMARK(BM_MeshVerticesFromScript)->Unit(benchmark::kMicrosecond);

void BM_MeshVerticesMemcpy(benchmark::State& state)
{
    std::vector<Vector3f> source(kVertices, Vector3f(1, 2, 3)), copy(kVertices);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), source.data(), kVertices * sizeof(Vector3f));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(Vector3f)));
}
BENCHMARK(BM_MeshVerticesMemcpy)->Unit(benchmark::kMicrosecond);

// A kept buffer zeroed whole and then copied into: what Mesh.vertices would cost if the runtime
// handed out already mapped memory for each new array (it still zeroes it first).
void BM_MeshVerticesMemcpyToZeroedKeptBuffer(benchmark::State& state)
{
    std::vector<Vector3f> source(kVertices, Vector3f(1, 2, 3)), copy(kVertices);
    for (auto _ : state)
    {
        std::memset(static_cast<void*>(copy.data()), 0, kVertices * sizeof(Vector3f));
        benchmark::ClobberMemory();
        std::memcpy(copy.data(), source.data(), kVertices * sizeof(Vector3f));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(Vector3f)));
}
BENCHMARK(BM_MeshVerticesMemcpyToZeroedKeptBuffer)->Unit(benchmark::kMicrosecond);

// Each iteration maps fresh pages and copies the positions into them; with zeroFirst the pages
// are zeroed whole first, as the runtime zeroes each new array before the engine writes it.
void MemcpyIntoFreshPages(benchmark::State& state, bool zeroFirst)
{
    std::vector<Vector3f> source(kVertices, Vector3f(1, 2, 3));
    for (auto _ : state)
    {
        FreshPages copy(kVertices * sizeof(Vector3f));
        if (copy.Data() == nullptr)
            return state.SkipWithError("mmap failed");
        if (zeroFirst)
        {
            std::memset(copy.Data(), 0, kVertices * sizeof(Vector3f));
            benchmark::ClobberMemory();
        }
        std::memcpy(copy.Data(), source.data(), kVertices * sizeof(Vector3f));
        benchmark::DoNotOptimize(copy.Data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(Vector3f)));
}

void BM_MeshVerticesMemcpyToFreshPages(benchmark::State& state) { MemcpyIntoFreshPages(state, false); }
BENCHMARK(BM_MeshVerticesMemcpyToFreshPages)->Unit(benchmark::kMicrosecond);

void BM_MeshVerticesMemcpyToZeroedFreshPages(benchmark::State& state) { MemcpyIntoFreshPages(state, true); }
BENCHMARK(BM_MeshVerticesMemcpyToZeroedFreshPages)->Unit(benchmark::kMicrosecond);
}
}  // namespace MeshBindingBenchmarks
