// Instance-ID lookup against std::unordered_map, the class test against
// dynamic_cast, and produce + destroy.
#include <unordered_map>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"

namespace
{
// Registers the classes once, before they are initialized. Later calls return at once, so a
// benchmark can call it without knowing which one ran first.
void StartUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

// Builds 10,000 objects on the first call, 5,000 of each class in turn, so neighbouring steps of a
// loop meet different classes. They are kept for the whole run.
std::vector<Object*>& Objects()
{
    static std::vector<Object*> objects;
    if (objects.empty())
    {
        StartUp();
        for (int i = 0; i < 10000; ++i)
            objects.push_back(Object::Produce(i % 2 ? CLASS_Mesh : CLASS_EditorExtension));
    }
    return objects;
}

void BM_IDToPointer(benchmark::State& state)
{
    std::vector<Object*>& objects = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointer(objects[i]->GetInstanceID()));
        // Walks the objects in order and wraps from 9999 to 0. The lookup and class test loops all
        // step this way, so its cost is the same in each.
        i = (i + 1) % objects.size();
    }
}
BENCHMARK(BM_IDToPointer);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::vector<Object*>& objects = Objects();
    std::unordered_map<int, Object*> map;
    for (Object* o : objects)
        map[o->GetInstanceID()] = o;
    size_t i = 0;
    for (auto _ : state)
    {
        // The result of find is used without a check against end, because the map was filled with
        // the id of each object looked up.
        benchmark::DoNotOptimize(map.find(objects[i]->GetInstanceID())->second);
        i = (i + 1) % objects.size();
    }
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_IsDerivedFrom(benchmark::State& state)
{
    std::vector<Object*>& objects = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(objects[i]->IsDerivedFrom(CLASS_NamedObject));
        i = (i + 1) % objects.size();
    }
}
BENCHMARK(BM_IsDerivedFrom);

void BM_DynamicCast(benchmark::State& state)
{
    std::vector<Object*>& objects = Objects();
    size_t i = 0;
    for (auto _ : state)
    {
        // The pointer form gives null when the object isn't a NamedObject, so a mismatch costs no
        // exception.
        benchmark::DoNotOptimize(dynamic_cast<NamedObject*>(objects[i]));
        i = (i + 1) % objects.size();
    }
}
BENCHMARK(BM_DynamicCast);

void BM_ProduceAndDestroy(benchmark::State& state)
{
    // Called directly because this benchmark doesn't use Objects(), and it may be the only one
    // selected.
    StartUp();
    for (auto _ : state)
        DestroySingleObject(Object::Produce(CLASS_Mesh));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProduceAndDestroy);
}

BENCHMARK_MAIN();
