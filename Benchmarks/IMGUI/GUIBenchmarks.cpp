// The GUI core's hot paths against their peers in the same run:
// - control ids: one pass of 10,000 controls through a ControlIDList in the steady state of a
//   frame (every id found again at the search position) against Dear ImGui's id hashing
//   (ImHashStr) of the same 10,000 labels;
// - dispatch: 1,000 queued events through the dispatcher to 100 OnGUI targets (native stand-ins
//   for scripts, each running its GUI pass) against the bare 100,000 virtual DoGUI calls the
//   same targets take when called directly;
// - a frame (layout and repaint, no device: nothing reaches a renderer) of 20 windows holding 25
//   buttons each, the text-layout cache warm and flushed before every frame, against a Dear ImGui
//   frame of the same 20 windows and 500 buttons without rendering.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "imgui_internal.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Filters/Misc/FixedMetricFont.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace GUIBenchmarksLocal
{
// Measures control ids, event dispatch and whole window frames, each beside a cheaper or foreign
// equivalent that reports the same item count, so items per second compare directly. The engine
// benchmarks share one global GUI state, so each sets up what it needs and tears it down before
// returning. GUIDispatchWorld and GUIWindowFrame do this in their constructors and destructors. In
// the window frames, control passes from Frame through two events into the window code, which
// calls back into WindowFunction for the buttons.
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

// The ids' hints are hashed before timing starts, so the loop measures only the list search. One
// untimed layout pass fills the list; the timed passes then ask for the same hints in the same
// order, which is what lets each be found at the search position.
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
        // Every iteration is a complete pass: BeginOnGUI and EndOnGUI bracket it, and their cost
        // is part of the result. Asking without a new BeginOnGUI would continue from the end of
        // the previous pass.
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
    // Opens the pass through the host services, asks for two ids with different hints, then closes
    // the state pass before the clip pass, the same closing order as in GUIWindowFrame::Event.
    // Both arguments are ignored and the result is always false.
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
    // Node built with a pointer back to this behaviour; it is what gets handed to the GUI manager,
    // so it must live exactly as long as the target.
    BehaviourListNode m_Link;
};

void RegisterGUIBenchClasses()
{
    RegisterMonoBehaviourClass();
    RegisterFontClass();
    RegisterMeshClass();
}

// Owns the manager and 100 registered targets for one benchmark call.
struct GUIDispatchWorld
{
    GUIDispatchWorld()
    {
        // Google Benchmark may call a benchmark function several times while it settles the
        // iteration count, so the environment is static and the comma expression runs SetUp only
        // on the first construction.
        static ObjectModelTestEnvironment environment(&RegisterGUIBenchClasses);
        static bool started = (environment.SetUp(), true);
        (void)started;
        InstallGUIManagerServices();
        InitGUIManager();
        for (int i = 0; i < kTargetCount; ++i)
        {
            BenchGUIBehaviour* target = VORNA_NEW(BenchGUIBehaviour, kMemBaseObject)();
            // The target is built directly with VORNA_NEW, not through Object::Produce, so its
            // instance ID is assigned here as a separate step.
            Object::AllocateAndAssignInstanceID(target);
            GetGUIManager().AddGUIBehaviour(target->m_Link);
            targets.push_back(target);
        }
    }
    ~GUIDispatchWorld()
    {
        // Targets go before the manager, because their links were added to it and it should still
        // exist while they are destroyed.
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
        // Queueing is timed along with processing. All 1,000 events are queued first and then
        // handled in one call, giving 1,000 * 100 * 2 = 200,000 items per iteration.
        for (int i = 0; i < kEventCount; ++i)
            GetGUIManager().QueueEvent(key);
        GetGUIManager().ProcessInputEvents();
    }
    // Every event runs each target twice: its layout and its input pass.
    state.SetItemsProcessed(state.iterations() * kEventCount * kTargetCount * 2);
}
BENCHMARK(BM_GUIDispatch1000EventsTo100Targets)->Unit(benchmark::kMillisecond);

// Runs 2,000 rounds over 100 targets to match the two passes per event of the dispatcher. The
// event is set once, and the cast to MonoBehaviour* makes the call through the base class.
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

const int kWindowCount = 20;
const int kButtonsPerWindow = 25;

// 20 windows of 25 labelled buttons; the window functions are native (the script calls replaced).
struct GUIWindowFrame
{
    GUIWindowFrame()
    {
        static ObjectModelTestEnvironment environment(&RegisterGUIBenchClasses);
        static bool started = (environment.SetUp(), true);
        (void)started;
        InitGUIState();
        font = static_cast<Font*>(Object::Produce(CLASS_Font));
        font->Reset();
        SetFixedMetrics(*font);
        style.m_Font = PPtr<Object>(font);
        style.m_Padding = RectOffset{4, 4, 2, 2};
        for (int i = 0; i < kWindowCount * kButtonsPerWindow; ++i)
            labels.emplace_back(("Button " + std::to_string(i)).c_str());
        // The callbacks below capture nothing and find the frame through s_Frame, so it is set
        // before they are installed, and only one GUIWindowFrame may be in use at a time.
        s_Frame = this;
        GUIWindowScriptCalls calls;
        // The handle is just the low 32 bits of the address. No callback turns it back into a
        // pointer: getStyle ignores it, releaseHandle does nothing and callDelegate goes by the
        // window's id.
        calls.newHandle = [](void* object) { return uint32_t(reinterpret_cast<uintptr_t>(object)); };
        calls.releaseHandle = [](uint32_t) {};
        calls.getStyle = [](uint32_t) { return static_cast<const GUIStyle*>(&s_Frame->style); };
        calls.callDelegate = [](const GUIWindow& window) { s_Frame->WindowFunction(window.id); };
        SetGUIWindowScriptCalls(calls);
    }
    ~GUIWindowFrame()
    {
        SetGUIWindowScriptCalls(GUIWindowScriptCalls());
        GUIFrameState& gui = GetGUIState();
        if (gui.m_Windows != nullptr)
            VORNA_DELETE(gui.m_Windows, kMemUtility);
        // The GUI state is global, so the pointer is cleared to keep it from referring to the
        // deleted windows.
        gui.m_Windows = nullptr;
        // Flushed while the font still exists, so no cached layout made with it outlives it or
        // warms the next run.
        TextMeshGenerator2::Flush();
        DestroySingleObject(font);
        CleanupGUIState();
    }
    void WindowFunction(int id)
    {
        GUIFrameState& gui = GetGUIState();
        GUIContent content;
        for (int i = 0; i < kButtonsPerWindow; ++i)
        {
            // Labels are numbered across windows: window 3, button 4 uses label 3 * 25 + 4 = 79.
            // The last button spans y 548 to 568, inside the 580 high window.
            const UTF16String& label = labels[size_t(id * kButtonsPerWindow + i)];
            content.text.text = label.text;
            content.text.length = label.length;
            benchmark::DoNotOptimize(DoButton(gui, Rectf(5, 20 + 22 * float(i), 110, 20), content, style));
        }
        // content only borrowed the label's buffer, which labels owns, so the reference is dropped
        // before content is destroyed.
        content.text.text = nullptr;
        content.text.length = 0;
    }
    // One event through the windows as the dispatcher runs it around one script's pass.
    void Event(int type)
    {
        GUIFrameState& gui = GetGUIState();
        GUIEventRecord event;
        event.type = type;
        // The point (5, 5) lies in window 0 but above its first button, which starts at y 20.
        event.mousePosition[0] = event.mousePosition[1] = 5.0f;
        gui.SetEvent(event);
        BeginWindows(gui, true, true);
        gui.m_ClipStack.BeginOnGUI(gui.GetCurrentEvent());
        gui.BeginOnGUI(list);
        GUIContent title;
        // Five columns and four rows: window 7 lands at x 260, y 600. The frame's own address
        // stands in for the script objects.
        for (int w = 0; w < kWindowCount; ++w)
            DoWindow(gui, w, Rectf(float(w % 5) * 130, float(w / 5) * 600, 120, 580), this, title, this, nullptr, false, false);
        gui.EndOnGUI();
        gui.m_ClipStack.EndOnGUI(gui.GetCurrentEvent());
        // EndWindows runs in a clip pass of its own, opened after the one around the DoWindow
        // calls has closed.
        gui.m_ClipStack.BeginOnGUI(gui.GetCurrentEvent());
        EndWindows(gui, true);
        gui.m_ClipStack.EndOnGUI(gui.GetCurrentEvent());
        gui.m_Windows->ReleaseScriptReferences();
    }
    void Frame()
    {
        Event(GUIEventRecord::kLayout);
        Event(GUIEventRecord::kRepaint);
    }

    static GUIWindowFrame* s_Frame;
    Font* font = nullptr;
    GUIStyle style;
    ControlIDList list;
    std::vector<UTF16String> labels;
};
GUIWindowFrame* GUIWindowFrame::s_Frame = nullptr;

void BM_GUIFrame500Buttons20WindowsWarm(benchmark::State& state)
{
    GUIWindowFrame frame;
    // An untimed frame, so that the windows exist and the text layouts are cached before
    // measuring.
    frame.Frame();
    for (auto _ : state)
        frame.Frame();
    state.SetItemsProcessed(state.iterations() * kWindowCount * kButtonsPerWindow);
}
BENCHMARK(BM_GUIFrame500Buttons20WindowsWarm)->Unit(benchmark::kMicrosecond);

void BM_GUIFrame500Buttons20WindowsCold(benchmark::State& state)
{
    GUIWindowFrame frame;
    frame.Frame();
    for (auto _ : state)
    {
        // The flush itself is timed. It comes once per frame, before the layout event, and not
        // between layout and repaint.
        TextMeshGenerator2::Flush();
        frame.Frame();
    }
    state.SetItemsProcessed(state.iterations() * kWindowCount * kButtonsPerWindow);
}
BENCHMARK(BM_GUIFrame500Buttons20WindowsCold)->Unit(benchmark::kMicrosecond);

void BM_DearImGuiFrame500Buttons20Windows(benchmark::State& state)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Tall enough for the same grid, whose last row ends at 3 * 600 + 580 = 2380.
    io.DisplaySize = ImVec2(1280, 2400);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Fetching the pixels builds the font atlas, which no renderer backend does here; the returned
    // data is not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const std::vector<std::string> labels = Labels();
    std::vector<std::string> windows;
    for (int w = 0; w < kWindowCount; ++w)
        windows.push_back("Window " + std::to_string(w));
    auto frame = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        for (int w = 0; w < kWindowCount; ++w)
        {
            ImGui::SetNextWindowPos(ImVec2(float(w % 5) * 130, float(w / 5) * 600));
            ImGui::SetNextWindowSize(ImVec2(120, 580));
            ImGui::Begin(windows[size_t(w)].c_str());
            for (int i = 0; i < kButtonsPerWindow; ++i)
                benchmark::DoNotOptimize(ImGui::Button(labels[size_t(w * kButtonsPerWindow + i)].c_str()));
            ImGui::End();
        }
        // EndFrame closes the frame without ImGui::Render, so no draw data is assembled.
        ImGui::EndFrame();
    };
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kWindowCount * kButtonsPerWindow);
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_DearImGuiFrame500Buttons20Windows)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
