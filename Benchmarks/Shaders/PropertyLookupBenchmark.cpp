// Interning known property names against std::unordered_map<std::string, int> lookups of
// the same names; a vector parameter lookup falling through the sheet to the global sheet
// or to the built-ins against one std::unordered_map<int, Vector4f> lookup.
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/PropertyValueSheet.h"

namespace
{
// 200 user names and a few built-in ones, all interned before the timed loop.
std::vector<std::string> KnownNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("_BenchProperty" + std::to_string(i));
    names.push_back("_MainTex");
    names.push_back("white_TexelSize");
    names.push_back("_Color");
    for (const std::string& n : names)
        FastPropertyName warm(n.c_str());
    return names;
}

void BM_FastPropertyNameInitKnown(benchmark::State& state)
{
    const std::vector<std::string> names = KnownNames();
    for (auto _ : state)
        for (const std::string& n : names)
        {
            FastPropertyName name(n.c_str());
            benchmark::DoNotOptimize(name.index);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_FastPropertyNameInitKnown);

void BM_UnorderedMapStringLookup(benchmark::State& state)
{
    const std::vector<std::string> names = KnownNames();
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i], int(i));
    for (auto _ : state)
        for (const std::string& n : names)
        {
            auto it = map.find(n.c_str());  // from a C string, as callers pass names
            benchmark::DoNotOptimize(it);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_UnorderedMapStringLookup);

// A material sheet of 30 entries, a global sheet of 30 more; the queried names live in the
// global sheet (range 0) or are built-in vectors (range 1).
void BM_GetVectorPropertyFallThrough(benchmark::State& state)
{
    NullGfxDevice device;
    SetGfxDevice(&device);
    Prismel::PropertyValueSheet sheet, global;
    std::vector<int> queries;
    for (int i = 0; i < 30; ++i)
    {
        sheet.SetVectorFromFloats(FastPropertyName(("_BenchLocal" + std::to_string(i)).c_str()), 1, 2, 3, 4);
        const FastPropertyName g(("_BenchGlobal" + std::to_string(i)).c_str());
        global.SetVectorFromFloats(g, 5, 6, 7, 8);
        if (state.range(0) == 0)
            queries.push_back(g.index);
    }
    if (state.range(0) == 1)
        for (int i = 0; i < 30; ++i)
            queries.push_back(kShaderPropBuiltinVectorMask | (i * 3));
    Prismel::PropertyValueSheet* saved = Prismel::GetGlobalProperties();
    Prismel::SetGlobalProperties(&global);
    for (auto _ : state)
        for (int id : queries)
            benchmark::DoNotOptimize(Prismel::GetVectorProperty(&sheet, id));
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
    Prismel::SetGlobalProperties(saved);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_GetVectorPropertyFallThrough)->Arg(0)->Arg(1);

void BM_UnorderedMapVectorLookup(benchmark::State& state)
{
    std::unordered_map<int, Vector4f> map;
    std::vector<int> queries;
    for (int i = 0; i < 60; ++i)
        map.emplace(i * 7, Vector4f(1, 2, 3, 4));
    for (int i = 0; i < 30; ++i)
        queries.push_back((30 + i) * 7);
    for (auto _ : state)
        for (int id : queries)
        {
            auto it = map.find(id);
            benchmark::DoNotOptimize(it);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
BENCHMARK(BM_UnorderedMapVectorLookup);
}
