// Lookup of built-in vector parameter names (linear scan over the sorted list) against
// std::unordered_map<std::string, int> holding the same names.
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
// A mix of early, late and missing names, as a program's declarations give them.
std::vector<std::string> QueryNames()
{
    InitializeBuiltinShaderParamNames();
    std::vector<std::string> names;
    for (int i = 0; i < kShaderVecCount; i += 7)
        names.push_back(GetBuiltinVectorParamName(i));
    names.push_back("_MainTex_ST");
    names.push_back("_Color");
    return names;
}

void BM_BuiltinVectorLookup(benchmark::State& state)
{
    const std::vector<std::string> names = QueryNames();
    for (auto _ : state)
        for (const std::string& n : names)
        {
            int index = -1;
            benchmark::DoNotOptimize(FindBuiltinVectorParam(n.c_str(), &index));
            benchmark::DoNotOptimize(index);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_BuiltinVectorLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    const std::vector<std::string> names = QueryNames();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kShaderVecCount; ++i)
        map.emplace(GetBuiltinVectorParamName(i), i);
    for (auto _ : state)
        for (const std::string& n : names)
        {
            auto it = map.find(n.c_str()); // from a C string, as the engine's callers pass names
            benchmark::DoNotOptimize(it);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_UnorderedMapLookup);
}
