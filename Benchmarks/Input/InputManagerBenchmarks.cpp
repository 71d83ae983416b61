// GetAxis by name (a walk over every axis comparing names) against an std::unordered_map
// index of the same names, over the fifteen default axes and over 200 axes.
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Input/InputManager.h"

namespace
{
// The manager with n axes: the defaults, then "Axis 15" ... "Axis n-1".
void FillAxes(InputManager& input, int n)
{
    InputManager::Axes& axes = input.GetAxes();
    for (int i = int(axes.size()); i < n; ++i)
        axes.push_back(InputAxis(("Axis " + std::to_string(i)).c_str()));
    axes.resize(size_t(n));
}

// Names asked: every axis name in turn (the shared names of the defaults included).
std::vector<EngineString> Queries(const InputManager& input)
{
    std::vector<EngineString> names;
    for (const InputAxis& axis : input.GetAxes())
        names.push_back(axis.m_Name);
    return names;
}

void GetAxisByWalk(benchmark::State& state)
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    FillAxes(input, int(state.range(0)));
    const std::vector<EngineString> names = Queries(input);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(input.GetAxis(names[i]));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(GetAxisByWalk)->Arg(15)->Arg(200);

// The peer: a hash index from name to the axes of that name, the larger magnitude kept.
void GetAxisByHashIndex(benchmark::State& state)
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    FillAxes(input, int(state.range(0)));
    const std::vector<EngineString> names = Queries(input);
    std::unordered_map<std::string, std::vector<const InputAxis*> > index;
    for (const InputAxis& axis : input.GetAxes())
        index[axis.m_Name.c_str()].push_back(&axis);
    std::vector<std::string> keys(names.begin(), names.end());
    size_t i = 0;
    for (auto _ : state)
    {
        float value = 0.0f;
        auto it = index.find(keys[i]);
        if (it != index.end())
            for (const InputAxis* axis : it->second)
                if (std::fabs(axis->GetValue()) > std::fabs(value))
                    value = axis->GetValue();
        benchmark::DoNotOptimize(value);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
BENCHMARK(GetAxisByHashIndex)->Arg(15)->Arg(200);
}

BENCHMARK_MAIN();
