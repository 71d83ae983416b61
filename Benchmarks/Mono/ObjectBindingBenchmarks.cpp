// Script access to engine objects: 1,000,000 transform.position get-and-set pairs from C#
// against the same loop on a managed field, and GetComponent<T> on a game object with 50
// components (the match last) against the native query of the same class; a trivial getter
// through a bound wrapper (cached pointer) and an unbound one (instance ID and class test)
// against a managed field read.
#include <benchmark/benchmark.h>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "BenchmarkProbeBindings.gen.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// Times C# loops that reach native engine objects, and next to them the same work done on managed
// fields or in native code. The script benchmarks look up a method of ObjectLoops, pack its
// arguments and give both to InvokeBenchmarkLoop, then scale the item count by the loop length.
// The runtime must be up before a class is looked up, so they start it first, directly or through
// GetCrowdedGameObject. That function builds one game object, shared by the position, component
// and native query benchmarks, while RunGetter keeps a light of its own.
int32_t GetterProbe_get_ownID(Behaviour& self) { return self.GetInstanceID(); }

namespace ObjectBindingBenchmarks
{

namespace
{
// Each count goes both to the loop and into SetItemsProcessed, so changing it here keeps the
// reported rate per item right.
const int kPositionPairs = 1000000;
const int kGetterCalls = 1000000;
const int kQueriesPerLoop = 1000;
const int kComponentCount = 50;

// Finds the method by name and parameter count, so a changed C# signature gives null just as a
// missing class does; callers then skip the benchmark.
MonoMethod* Loop(const char* name, int parameters)
{
    MonoClass* loops = GetBenchmarkClass("ObjectLoops");
    return loops != nullptr ? mono_class_get_method_from_name(loops, name, parameters) : nullptr;
}

// A game object of its own: a transform, 48 script behaviours and, last, a light.
Vorna::GameObject* GetCrowdedGameObject()
{
    static Vorna::GameObject* s_GameObject = nullptr;
    // Covers two cases: the object built earlier, or null when the runtime did not start. The
    // pointer is still null then, so the next caller tries again.
    if (s_GameObject != nullptr || !StartBenchmarkRuntime())
        return s_GameObject;
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    const int classIDs[] = { CLASS_Transform, CLASS_MonoBehaviour, CLASS_Light };
    for (int i = 0; i < kComponentCount; ++i)
    {
        // Index 0 picks the transform, 49 the light and 1 to 48 script behaviours, so a search
        // from the front passes 49 components before it meets the light.
        const int classID = classIDs[i == 0 ? 0 : i == kComponentCount - 1 ? 2 : 1];
        Vorna::Component* component = static_cast<Vorna::Component*>(Object::Produce(classID));
        component->Reset();
        go->AddComponentInternal(component);
    }
    go->SetName("Crowded");
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->Activate();
    s_GameObject = go;
    return go;
}

void BM_TransformPositionFromScript(benchmark::State& state)
{
    Vorna::GameObject* go = GetCrowdedGameObject();
    MonoMethod* loop = Loop("TransformPosition", 2);
    if (go == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kPositionPairs;
    // Mono's invoke convention: an object argument is passed as the reference itself, an int as
    // the address of its value, so count must outlive the loop.
    void* arguments[] = { ObjectToScriptingObjectImpl2(go->QueryComponent<Transform>()), &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositionPairs);
}
BENCHMARK(BM_TransformPositionFromScript)->Unit(benchmark::kMillisecond);

void BM_ManagedFieldPosition(benchmark::State& state)
{
    // No game object is involved here, so the runtime is started directly.
    MonoMethod* loop = StartBenchmarkRuntime() ? Loop("FieldPosition", 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kPositionPairs;
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPositionPairs);
}
BENCHMARK(BM_ManagedFieldPosition)->Unit(benchmark::kMillisecond);

void BM_GetComponentFromScript(benchmark::State& state)
{
    Vorna::GameObject* go = GetCrowdedGameObject();
    MonoMethod* loop = Loop("GetLight", 2);
    if (go == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kQueriesPerLoop;
    void* arguments[] = { ObjectToScriptingObjectImpl2(go), &count };
    MonoObject* exception = nullptr;
    // One untimed call proves that the script finds the very component the native query returns;
    // otherwise the two timings would not describe the same search.
    if (ScriptingObjectToObject<Vorna::Component>(mono_runtime_invoke(loop, nullptr, arguments, &exception)) !=
        go->QueryComponentImplementation(CLASS_Light))
        return state.SkipWithError("the script did not find the light");
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueriesPerLoop);
}
BENCHMARK(BM_GetComponentFromScript);

void BM_QueryComponentNative(benchmark::State& state)
{
    Vorna::GameObject* go = GetCrowdedGameObject();
    if (go == nullptr)
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
        for (int i = 0; i < kQueriesPerLoop; ++i)
        {
            // Makes go opaque to the compiler on each pass, so that the query cannot be moved out
            // of the loop.
            benchmark::DoNotOptimize(go);
            benchmark::DoNotOptimize(go->QueryComponentImplementation(CLASS_Light));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueriesPerLoop);
}
BENCHMARK(BM_QueryComponentNative);

// Getter loops on one light (a behaviour), its wrapper bound (cached pointer) or naming it by ID only.
void RunGetter(benchmark::State& state, bool bound)
{
    MonoClass* probeClass = StartBenchmarkRuntime() ? GetBenchmarkClass("GetterProbe") : nullptr;
    MonoMethod* loop = Loop("GetterID", 2);
    if (probeClass == nullptr || loop == nullptr)
        return state.SkipWithError("runtime did not start");
    // Made once, on the first run that gets this far, and used by both the bound and the unbound
    // benchmark.
    static Object* s_Behaviour = Object::Produce(CLASS_Light);
    // mono_object_new runs no constructor, so the wrapper refers to no native object until one of
    // the branches below fills it.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), probeClass);
    if (bound)
        wrapper = ConnectScriptingWrapper(wrapper, s_Behaviour);
    else
        SetScriptingObjectInstanceID(wrapper, s_Behaviour->GetInstanceID());
    // A pinned handle: arguments holds a raw pointer to the wrapper, which must neither move nor
    // be collected until the loop is over.
    const uint32_t handle = mono_gchandle_new(wrapper, 1);
    int count = kGetterCalls;
    void* arguments[] = { wrapper, &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    mono_gchandle_free(handle);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGetterCalls);
}

void BM_GetterBoundWrapper(benchmark::State& state) { RunGetter(state, true); }
BENCHMARK(BM_GetterBoundWrapper)->Unit(benchmark::kMillisecond);

void BM_GetterUnboundWrapper(benchmark::State& state) { RunGetter(state, false); }
BENCHMARK(BM_GetterUnboundWrapper)->Unit(benchmark::kMillisecond);

void BM_ManagedFieldGetter(benchmark::State& state)
{
    MonoMethod* loop = StartBenchmarkRuntime() ? Loop("FieldID", 1) : nullptr;
    if (loop == nullptr)
        return state.SkipWithError("runtime did not start");
    int count = kGetterCalls;
    void* arguments[] = { &count };
    InvokeBenchmarkLoop(state, loop, arguments);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGetterCalls);
}
BENCHMARK(BM_ManagedFieldGetter)->Unit(benchmark::kMillisecond);
}
}  // namespace ObjectBindingBenchmarks
