// 100,000 GL.Vertex3 calls from C# against the same ImmediateVertex calls in C++ (both on the null
// device), and 10,000 ParticleSystem.GetParticles round trips of 1000 particles from C# against a
// memcpy of the same records.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
const int kVertices = 100000;
const int kParticles = 1000;
const int kRounds = 10000;

// Gives null until StartBenchmarkRuntime has succeeded, because GetBenchmarkClass has no manager
// to ask before that; it does not start the runtime itself.
MonoMethod* LoopOf(const char* className, const char* name, int parameters)
{
    MonoClass* loops = GetBenchmarkClass(className);
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, parameters) : nullptr;
}

// The null device, current for the benchmark's lifetime.
class NullDeviceScope
{
public:
    NullDeviceScope() : m_Scope(&m_Device) {}

private:
    // Declared before m_Scope on purpose: members are built in this order and destroyed in
    // reverse, so the scope receives a constructed device and ends before that device is
    // destroyed.
    NullGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
};

void BM_GLVertex3FromScript(benchmark::State& state)
{
    MonoMethod* loop = StartBenchmarkRuntime() ? LoopOf("ImmediateLoops", "Vertices", 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    // Made after the early return and before the loop, so the script's vertices reach the null
    // device and the previous device state comes back when the function ends.
    NullDeviceScope device;
    int count = kVertices;
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_GLVertex3FromScript)->Unit(benchmark::kMillisecond);

void BM_ImmediateVertexNative(benchmark::State& state)
{
    NullDeviceScope scope;
    for (auto _ : state)
    {
        GfxDevice& device = GetGfxDevice();
        device.ImmediateBegin(kPrimitiveTriangles);
        // The device is fetched again for each vertex instead of through the reference above, so
        // the 100,000 lookups are part of the measured time.
        for (int i = 0; i < kVertices; ++i)
            GetGfxDevice().ImmediateVertex(float(i), 1.0f, 2.0f);
        device.ImmediateEnd();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_ImmediateVertexNative)->Unit(benchmark::kMillisecond);

void BM_GetParticlesFromScript(benchmark::State& state)
{
    MonoMethod* makeRecords = StartBenchmarkRuntime() ? LoopOf("ParticleLoops", "MakeRecords", 1) : nullptr;
    // Called even when the start failed: LoopOf then returns null, and the one check below covers
    // a failed start and a missing method alike.
    MonoMethod* loop = LoopOf("ParticleLoops", "GetParticles", 3);
    if (makeRecords == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    Vorna::GameObject& go = CreateGameObjectWithHideFlags("Particles", true, 0, { "Transform", "ParticleSystem" });
    ParticleSystem& system = *go.QueryComponentExactType<ParticleSystem>();
    std::vector<ParticleSystemScriptParticle> records(static_cast<size_t>(kParticles));
    for (ParticleSystemScriptParticle& r : records)
        r.lifetime = r.startLifetime = r.size = 1.0f;
    system.SetParticles(records.data(), kParticles);
    int count = kParticles, rounds = kRounds;
    void* countArgument[] = { &count };
    MonoObject* array = mono_runtime_invoke(makeRecords, nullptr, countArgument, nullptr);
    // The second argument asks for a pinned handle. The arguments array below holds the managed
    // array's raw address for the whole run, so the collector must neither free nor move it.
    const uint32_t arrayHandle = mono_gchandle_new(array, 1);
    // Reference arguments are passed as the object pointers themselves, while the int is passed by
    // address, as mono_runtime_invoke expects.
    void* arguments[] = { ObjectToScriptingObjectImpl2(&system), mono_gchandle_get_target(arrayHandle), &rounds };
    InvokeBenchmarkLoop(state, loop, arguments);
    // An item is one round trip of 1000 particles, not one particle, which keeps the rate
    // comparable with the memcpy benchmark.
    state.SetItemsProcessed(int64_t(state.iterations()) * kRounds);
    // Reached after a raise too, since InvokeBenchmarkLoop just returns then, so the handle and
    // the game object are released either way.
    mono_gchandle_free(arrayHandle);
    DestroyObjectImmediate(&go);
}
BENCHMARK(BM_GetParticlesFromScript)->Unit(benchmark::kMillisecond);

void BM_GetParticlesMemcpy(benchmark::State& state)
{
    std::vector<ParticleSystemScriptParticle> source(static_cast<size_t>(kParticles)), copy(static_cast<size_t>(kParticles));
    for (auto _ : state)
    {
        // One iteration makes 10,000 copies of 1000 records, the same amount of work as one call
        // of the script loop.
        for (int i = 0; i < kRounds; ++i)
        {
            std::memcpy(copy.data(), source.data(), kParticles * sizeof(ParticleSystemScriptParticle));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRounds);
}
BENCHMARK(BM_GetParticlesMemcpy)->Unit(benchmark::kMillisecond);
}  // namespace
