// One update pass over 10,000 behaviours: the update list (safe against changes
// during the pass) against a plain loop of virtual calls over an array.
#include <memory>
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/Behaviour.h"

namespace
{
// Counts the updates of both benchmarks and is never reset. It gives the otherwise empty Update a
// visible effect.
int s_Calls = 0;

// The manager hooks do nothing, so an instance is updated only by the list or array a benchmark
// puts it in. The node points back to its own behaviour, so an instance must stay at its address.
class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault), node(this) {}
    void Update() override { ++s_Calls; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    BehaviourListNode node;
};

const int kCount = 10000;

// Created on the first call and shared by both benchmarks. The unique_ptrs keep each behaviour in
// place when the vector grows.
std::vector<std::unique_ptr<CountingBehaviour> >& Behaviours()
{
    static std::vector<std::unique_ptr<CountingBehaviour> > behaviours;
    if (behaviours.empty())
        for (int i = 0; i < kCount; ++i)
            behaviours.emplace_back(new CountingBehaviour());
    return behaviours;
}

void BM_UpdateListPass(benchmark::State& state)
{
    BehaviourUpdateList list(&Behaviour::Update);
    for (auto& b : Behaviours())
        list.AddBehaviour(b->node, 0);
    for (auto _ : state)
        list.Update();
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UpdateListPass);

void BM_PlainVirtualLoop(benchmark::State& state)
{
    // Holds base pointers, so the call below goes through the virtual table as in the list's pass.
    std::vector<Behaviour*> array;
    for (auto& b : Behaviours())
        array.push_back(b.get());
    for (auto _ : state)
        for (Behaviour* b : array)
            b->Update();
    benchmark::DoNotOptimize(s_Calls);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualLoop);
}
