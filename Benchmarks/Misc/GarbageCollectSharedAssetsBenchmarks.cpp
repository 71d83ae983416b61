// One unused-asset pass over 100,000 live objects (25,000 scene game objects,
// their transforms and components, and 25,000 assets that a managed static
// field keeps alive, so nothing is destroyed and every pass does the same
// work) against one enumeration of the same instance-ID map: the ratio is what
// classifying, indexing, marking and visiting cost on top of walking the map.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "Benchmarks/BaseClasses/SceneBenchmarkSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectScriptingServices.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kGroupCount = 25000;  // game object, transform, component, asset

struct Wrapper
{
    int instanceID;
};
std::vector<Wrapper> s_AssetWrappers;
GarbageCollectLivenessCallback* s_Callback = nullptr;
void* s_CallbackData = nullptr;
int s_WalkHandle = 0;

// The managed statics reach every asset, reported in arrays of 256.
void InstallManagedStatics()
{
    GarbageCollectScriptingServices s;
    s.livenessBegin = [](MonoClass*, int, GarbageCollectLivenessCallback* callback, void* data) -> void* {
        s_Callback = callback;
        s_CallbackData = data;
        return &s_WalkHandle;
    };
    s.livenessFromStatics = [](void*) {
        MonoObject* chunk[256];
        int n = 0;
        for (Wrapper& w : s_AssetWrappers)
        {
            chunk[n++] = reinterpret_cast<MonoObject*>(&w);
            if (n == 256)
            {
                s_Callback(chunk, n, s_CallbackData);
                n = 0;
            }
        }
        if (n > 0)
            s_Callback(chunk, n, s_CallbackData);
    };
    s.livenessEnd = [](void*) { s_Callback = nullptr; };
    s.getInstanceID = [](MonoObject* o) { return reinterpret_cast<Wrapper*>(o)->instanceID; };
    SetGarbageCollectScriptingServices(s);
}

void StartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SceneBenchmarkStartUp();
    InstallBaseClassTransferSlots();
    InstallSceneClassTransferSlots();
    for (int i = 0; i < kGroupCount; ++i)
    {
        Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
        Object* transform = Object::Produce(CLASS_Transform);
        Object* filter = Object::Produce(CLASS_MeshFilter);
        Vorna::GameObject::AddComponentInternal(*go, *static_cast<Vorna::Component*>(transform));
        Vorna::GameObject::AddComponentInternal(*go, *static_cast<Vorna::Component*>(filter));
        Object* asset = Object::Produce(CLASS_Material);
        s_AssetWrappers.push_back(Wrapper{asset->GetInstanceID()});
    }
    InstallManagedStatics();
}

// Log lines of the pass go to /dev/null while it is timed.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_Saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_Saved, 1);
        close(m_Saved);
    }

private:
    int m_Saved;
};

void BM_EnumerateLiveObjects(benchmark::State& state)
{
    StartUp();
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        objects.clear();
        Object::FindObjectsOfType(CLASS_Object, &objects);
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Object::GetLoadedObjectCount()));
}

void BM_GarbageCollectSharedAssets(benchmark::State& state)
{
    StartUp();
    const unsigned before = Object::GetLoadedObjectCount();
    {
        QuietStdout quiet;
        for (auto _ : state)
            GarbageCollectSharedAssets(true);
    }
    if (Object::GetLoadedObjectCount() != before)
        state.SkipWithError("the pass destroyed objects");
    state.SetItemsProcessed(state.iterations() * int64_t(before));
}
}

BENCHMARK(BM_EnumerateLiveObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GarbageCollectSharedAssets)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
