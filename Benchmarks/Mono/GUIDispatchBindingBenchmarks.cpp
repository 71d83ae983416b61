// The GUI dispatch to script behaviours on the runtime: 1,000 queued events through the GUI
// manager to 100 behaviours whose OnGUI takes two control ids (each event runs every behaviour's
// layout and input pass: 200,000 OnGUI calls) against the bare cost of the same 200,000
// MonoBehaviour::DoGUI calls made directly, a layout and an input call per event and behaviour.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace GUIDispatchBindingBenchmarksLocal
{
enum { kTargetCount = 100, kEventCount = 1000, kLayoutPass = 1 };

// 100 active game objects with one GUITarget each, made once behind the GUI manager.
std::vector<MonoBehaviour*>* GetGUITargets()
{
    static std::vector<MonoBehaviour*>* s_Targets = nullptr;
    if (s_Targets != nullptr || !StartBenchmarkRuntime())
        return s_Targets;
    InstallGUIManagerServices();
    InitGUIManager();
    MonoScript* script = MakeBenchmarkScript("GUITarget");
    if (script == nullptr)
        return nullptr;
    s_Targets = new std::vector<MonoBehaviour*>();
    for (int i = 0; i < kTargetCount; ++i)
        s_Targets->push_back(MakeBenchmarkBehaviour(*script));
    return s_Targets;
}

// OnGUI passes of all behaviours so far (their "passes" fields).
long CountPasses(const std::vector<MonoBehaviour*>& targets)
{
    long total = 0;
    for (MonoBehaviour* target : targets)
    {
        MonoObject* instance = target->GetInstance();
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "passes");
        int passes = 0;
        mono_field_get_value(instance, field, &passes);
        total += passes;
    }
    return total;
}

// Reports the OnGUI passes a benchmark iteration ran (200,000 when every call reached the script).
void ReportPasses(benchmark::State& state, const std::vector<MonoBehaviour*>& targets, long before)
{
    state.counters["onGUI_per_iteration"] = double(CountPasses(targets) - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kEventCount * kTargetCount * 2);
}

GUIEventRecord KeyEvent()
{
    GUIEventRecord key;
    key.type = GUIEventRecord::kKeyDown;
    key.character = 'a';
    return key;
}

void BM_ScriptGUIDispatch1000EventsTo100Behaviours(benchmark::State& state)
{
    std::vector<MonoBehaviour*>* targets = GetGUITargets();
    if (targets == nullptr)
        return state.SkipWithError("behaviours not built");
    const GUIEventRecord key = KeyEvent();
    const long before = CountPasses(*targets);
    for (auto _ : state)
    {
        for (int i = 0; i < kEventCount; ++i)
            GetGUIManager().QueueEvent(key);
        GetGUIManager().ProcessInputEvents();
    }
    ReportPasses(state, *targets, before);
}
BENCHMARK(BM_ScriptGUIDispatch1000EventsTo100Behaviours)->Unit(benchmark::kMillisecond);

void BM_ScriptBareDoGUICalls(benchmark::State& state)
{
    std::vector<MonoBehaviour*>* targets = GetGUITargets();
    if (targets == nullptr)
        return state.SkipWithError("behaviours not built");
    GUIEventRecord layout;
    layout.type = GUIEventRecord::kLayout;
    const GUIEventRecord key = KeyEvent();
    GUIFrameState& gui = GetGUIState();
    const long before = CountPasses(*targets);
    for (auto _ : state)
        for (int i = 0; i < kEventCount; ++i)
        {
            gui.SetEvent(layout);
            for (MonoBehaviour* target : *targets)
                benchmark::DoNotOptimize(target->DoGUI(kLayoutPass, 0));
            gui.SetEvent(key);
            for (MonoBehaviour* target : *targets)
                benchmark::DoNotOptimize(target->DoGUI(kLayoutPass, 0));
        }
    ReportPasses(state, *targets, before);
}
BENCHMARK(BM_ScriptBareDoGUICalls)->Unit(benchmark::kMillisecond);
}  // namespace GUIDispatchBindingBenchmarksLocal
