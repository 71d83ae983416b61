// The GUI core's hot paths against their peers in the same run:
// - control ids: one pass of 10,000 controls through a ControlIDList in the steady state of a
//   frame (every id found again at the search position) against Dear ImGui's id hashing
//   (ImHashStr) of the same 10,000 labels;
// - dispatch: 1,000 queued events through the dispatcher to 100 OnGUI targets (native stand-ins
//   for scripts, each running its GUI pass) against the bare 100,000 virtual DoGUI calls the
//   same targets take when called directly.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "imgui_internal.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace GUIBenchmarksLocal
{
const int kControlCount = 10000;
const int kTargetCount = 100;
const int kEventCount = 1000;

std::vector<std::string> Labels()
{
    std::vector<std::string> labels;
    for (int i = 0; i < kControlCount; ++i)
        labels.push_back("Button " + std::to_string(i));
    return labels;
}

void BM_GUIGetControlID(benchmark::State& state)
{
    InitGUIState();
    GUIFrameState& gui = GetGUIState();
    std::vector<int> hints;
    for (const std::string& label : Labels())
        hints.push_back(int(ImHashStr(label.c_str())));
    ControlIDList list;
    GUIEventRecord layout;
    layout.type = GUIEventRecord::kLayout;
    gui.SetEvent(layout);
    gui.BeginOnGUI(list);
    for (int hint : hints)
        gui.GetControlID(hint, 1);
    gui.EndOnGUI();
    GUIEventRecord repaint;
    repaint.type = GUIEventRecord::kRepaint;
    gui.SetEvent(repaint);
    for (auto _ : state)
    {
        gui.BeginOnGUI(list);
        for (int hint : hints)
            benchmark::DoNotOptimize(gui.GetControlID(hint, 1));
        gui.EndOnGUI();
    }
    state.SetItemsProcessed(state.iterations() * kControlCount);
    CleanupGUIState();
}
BENCHMARK(BM_GUIGetControlID);

void BM_DearImGuiHashLabels(benchmark::State& state)
{
    const std::vector<std::string> labels = Labels();
    for (auto _ : state)
        for (const std::string& label : labels)
            benchmark::DoNotOptimize(ImHashStr(label.c_str()));
    state.SetItemsProcessed(state.iterations() * kControlCount);
}
BENCHMARK(BM_DearImGuiHashLabels);

// A script's OnGUI in C++: its GUI pass with two controls.
class BenchGUIBehaviour : public MonoBehaviour
{
public:
    BenchGUIBehaviour() : MonoBehaviour(kMemBaseObject, kCreateObjectDefault), m_Link(this) {}
    bool DoGUI(int, int) override
    {
        const MonoBehaviourHostServices& host = GetMonoBehaviourHostServices();
        host.beginGUIPass(*this);
        GUIFrameState& gui = GetGUIState();
        benchmark::DoNotOptimize(gui.GetControlID(1, 1));
        benchmark::DoNotOptimize(gui.GetControlID(2, 2));
        host.endGUIStatePass();
        host.endGUIClipPass();
        return false;
    }
    BehaviourListNode m_Link;
};

void RegisterGUIBenchClasses() { RegisterMonoBehaviourClass(); }

struct GUIDispatchWorld
{
    GUIDispatchWorld()
    {
        static ObjectModelTestEnvironment environment(&RegisterGUIBenchClasses);
        static bool started = (environment.SetUp(), true);
        (void)started;
        InstallGUIManagerServices();
        InitGUIManager();
        for (int i = 0; i < kTargetCount; ++i)
        {
            BenchGUIBehaviour* target = VORNA_NEW(BenchGUIBehaviour, kMemBaseObject)();
            Object::AllocateAndAssignInstanceID(target);
            GetGUIManager().AddGUIBehaviour(target->m_Link);
            targets.push_back(target);
        }
    }
    ~GUIDispatchWorld()
    {
        for (BenchGUIBehaviour* target : targets)
            DestroySingleObject(target);
        CleanupGUIManager();
    }
    std::vector<BenchGUIBehaviour*> targets;
};

void BM_GUIDispatch1000EventsTo100Targets(benchmark::State& state)
{
    GUIDispatchWorld world;
    GUIEventRecord key;
    key.type = GUIEventRecord::kKeyDown;
    key.character = 'a';
    for (auto _ : state)
    {
        for (int i = 0; i < kEventCount; ++i)
            GetGUIManager().QueueEvent(key);
        GetGUIManager().ProcessInputEvents();
    }
    // Every event runs each target twice: its layout and its input pass.
    state.SetItemsProcessed(state.iterations() * kEventCount * kTargetCount * 2);
}
BENCHMARK(BM_GUIDispatch1000EventsTo100Targets)->Unit(benchmark::kMillisecond);

void BM_BareDoGUICalls(benchmark::State& state)
{
    GUIDispatchWorld world;
    GUIEventRecord key;
    key.type = GUIEventRecord::kKeyDown;
    GetGUIState().SetEvent(key);
    for (auto _ : state)
        for (int i = 0; i < kEventCount * 2; ++i)
            for (BenchGUIBehaviour* target : world.targets)
                benchmark::DoNotOptimize(static_cast<MonoBehaviour*>(target)->DoGUI(1, 0));
    state.SetItemsProcessed(state.iterations() * kEventCount * kTargetCount * 2);
}
BENCHMARK(BM_BareDoGUICalls)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
