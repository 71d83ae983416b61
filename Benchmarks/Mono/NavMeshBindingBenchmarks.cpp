// NavMesh.CalculatePath from C# with the path's corners read (the binding's checks, the search,
// the corner walk and the managed corner array) against the native CalculatePolygonPath plus
// CalculateCorners of the same path, across a 40 x 40 grid of walkable cells.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

namespace NavMeshBindingBenchmarks
{
namespace
{
const int kPathsPerCall = 100;

// The scene's navigation settings with a mesh of one 40 x 40 grid tile, made once.
NavMesh* BenchmarkNavMesh()
{
    // Both benchmarks share this mesh. The function does not start the runtime itself, so callers
    // must have done that before the first call.
    static NavMesh* mesh = nullptr;
    if (mesh != nullptr)
        return mesh;
    NavMeshSettings* settings = CreateObjectFromCode<NavMeshSettings>(kDefaultAwakeFromLoad);
    // The settings become current in the context first and are given the mesh below, which is how
    // a script query gets to it without being passed a mesh.
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, settings);
    // The grid is 40 strings of 40 '#' characters, so 1600 cells, all in a single tile.
    const std::vector<unsigned char> blob = WriteNavTileSet(
        NavTileSetParams(100.0f, 1, 2048),
        {{1u << 11, WriteNavTile(NavQuadGridTile(std::vector<std::string>(40, std::string(40, '#')), 1.0f,
                                                 Vector3f(0, 0, 0)))}});
    mesh = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
    // The tile bytes are copied into the mesh, so blob can go at the end of the function. They
    // must be there before AwakeFromLoad, which is told to treat the mesh as loaded from disk.
    mesh->GetMeshData().assign(blob.data(), blob.data() + blob.size());
    settings->SetNavMesh(mesh);
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    return mesh;
}

void BM_NavMeshCalculatePathFromScript(benchmark::State& state)
{
    MonoClass* loops = StartBenchmarkRuntime() ? GetBenchmarkClass("NavLoops") : nullptr;
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, "CalculatePath", 2) : nullptr;
    // GetBenchmarkMonoManager needs a started runtime; a non-null loop proves that, so the manager
    // is touched only in that case.
    MonoClass* pathClass = loop != nullptr ? GetBenchmarkMonoManager().GetEngineClass("NavMeshPath") : nullptr;
    if (loop == nullptr || pathClass == nullptr)
        return state.SkipWithError("runtime did not start");
    BenchmarkNavMesh();
    MonoObject* path = mono_object_new(mono_domain_get(), pathClass);
    // mono_object_new only allocates the object; this call runs its parameterless constructor,
    // which has to happen before the script uses the path.
    mono_runtime_object_init(path);
    // Pinned because the arguments array keeps the path's raw address through the whole run; the
    // handle is freed after the loop, also when the script raised.
    const uint32_t pin = mono_gchandle_new(path, true);
    int count = kPathsPerCall;
    void* arguments[] = { path, &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPathsPerCall);
    mono_gchandle_free(pin);
}
BENCHMARK(BM_NavMeshCalculatePathFromScript)->Unit(benchmark::kMicrosecond);

void BM_NavMeshCalculatePathNative(benchmark::State& state)
{
    if (!StartBenchmarkRuntime())
        return state.SkipWithError("runtime did not start");
    NavMesh& mesh = *BenchmarkNavMesh();
    NavMeshPath path;
    // Sized from the polygon limit of a path, and the call below passes the element count, so the
    // corner walk knows where the buffer ends.
    Vector3f corners[NavMeshPath::kMaxPolygons + 2];
    for (auto _ : state)
    {
        int total = 0;
        for (int i = 0; i < kPathsPerCall; ++i)
        {
            // The search fills path and the corner walk then reads it, so the order is fixed. One
            // path object is reused for all queries, and its construction is not timed. Each query
            // runs diagonally from (0.5, 0.5) to (38.5, 38.5).
            mesh.CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(38.5f, 0, 38.5f), NavMeshQueryFilter(), path);
            total += mesh.CalculateCorners(path, corners, int(sizeof(corners) / sizeof(corners[0])));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPathsPerCall);
}
BENCHMARK(BM_NavMeshCalculatePathNative)->Unit(benchmark::kMicrosecond);
}  // namespace
}  // namespace NavMeshBindingBenchmarks
