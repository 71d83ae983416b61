// World position of the deepest transform of a chain: the walk up the parents
// (GetPosition) against reading the translation of the cached world matrix.
// This file holds the main of the scene benchmarks.
#include <map>
#include <vector>
#include <benchmark/benchmark.h>
#include "Benchmarks/BaseClasses/SceneBenchmarkSupport.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
Transform* Chain(int depth)
{
    static std::map<int, Transform*> chains;
    Transform*& leaf = chains[depth];
    if (leaf != nullptr)
        return leaf;
    SceneBenchmarkStartUp();
    Transform* parent = nullptr;
    for (int i = 0; i < depth; ++i)
    {
        Transform* t = static_cast<Transform*>(Object::Produce(CLASS_Transform));
        t->Reset();
        t->SetLocalTRS(Vector3f(0.5f, 1.0f, -0.25f), NormalizeSafe(Quaternionf(0.05f, 0.1f, -0.02f, 1.0f)),
                       Vector3f(1.01f, 1.01f, 1.01f));
        if (parent != nullptr)
            t->SetParent(parent, 0);
        parent = t;
    }
    leaf = parent;
    return leaf;
}

void BM_GetPosition(benchmark::State& state)
{
    Transform* leaf = Chain(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}
BENCHMARK(BM_GetPosition)->Arg(10)->Arg(30)->Arg(100);

void BM_CachedMatrixPosition(benchmark::State& state)
{
    Transform* leaf = Chain(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrix().GetPosition());
}
BENCHMARK(BM_CachedMatrixPosition)->Arg(10)->Arg(30)->Arg(100);

// The cache rebuilt after the root moved (every transform of the chain recomputed).
void BM_MatrixAfterRootMoved(benchmark::State& state)
{
    Transform* leaf = Chain(int(state.range(0)));
    Transform& root = leaf->GetRoot();
    for (auto _ : state)
    {
        root.SetCacheDirty();
        benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrix().GetPosition());
    }
}
BENCHMARK(BM_MatrixAfterRootMoved)->Arg(10)->Arg(30)->Arg(100);
}
BENCHMARK_MAIN();
