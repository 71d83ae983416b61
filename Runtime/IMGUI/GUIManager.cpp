// The GUI event dispatcher. Sections: queue and frame entry points; one event's dispatch (the
// targets, layout, input and repaint passes, Tab focus); the reproduction log's "Events"
// section; the manager's lifetime; the seams it fills.
#include "Runtime/IMGUI/GUIManager.h"
#include <algorithm>
#include <istream>
#include <ostream>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
GUIEventDispatcher* gGUIManager = nullptr;

ProfilerInformation gGUIRepaintMarker("GUI.Repaint", kProfilerGUI);
ProfilerInformation gGUIProcessEventsMarker("GUI.ProcessEvents", kProfilerGUI);

const int kGUILayoutTypeSorted = 1;
const int kGUILayoutTypeNone = 0;
const int kGUISkinModeGame = 0;
// Eleven fields of at least a digit and a blank each.
const std::streamoff kMinimumGUIEventRecordChars = 22;

// ---- targets

MonoBehaviour* ResolveGUIBehaviour(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->IsDerivedFrom(ClassID(MonoBehaviour)) ? static_cast<MonoBehaviour*>(object)
                                                                              : nullptr;
}

bool CallBehaviourDoGUI(void* object, int layoutType, int skinMode)
{
    return static_cast<MonoBehaviour*>(object)->DoGUI(layoutType, skinMode);
}

ControlIDList* ControlIDListOfSlot(void*& slot)
{
    if (slot == nullptr)
        slot = VORNA_NEW(ControlIDList, kMemUtility)();
    return static_cast<ControlIDList*>(slot);
}

ControlIDList* GetBehaviourControlIDList(void* object)
{
    return ControlIDListOfSlot(static_cast<MonoBehaviour*>(object)->GetGUIObjectStateSlot());
}

bool CallDeveloperConsoleDoGUI(void* object, int, int)
{
    return static_cast<DeveloperConsole*>(object)->DoGUI();
}

ControlIDList* GetDeveloperConsoleControlIDList(void* object)
{
    return ControlIDListOfSlot(static_cast<DeveloperConsole*>(object)->GetGUIObjectStateSlot());
}

GUIBehaviourEntry BehaviourGUITarget(MonoBehaviour& behaviour)
{
    return GUIBehaviourEntry{0, behaviour.GetInstanceID(), nullptr, &CallBehaviourDoGUI, &GetBehaviourControlIDList};
}

GUIBehaviourEntry ConsoleGUITarget(DeveloperConsole& console)
{
    return GUIBehaviourEntry{0, 0, &console, &CallDeveloperConsoleDoGUI, &GetDeveloperConsoleControlIDList};
}

// The target's object now: null for a behaviour destroyed meanwhile.
void* GUITargetObject(const GUIBehaviourEntry& entry)
{
    return entry.instanceID != 0 ? static_cast<void*>(ResolveGUIBehaviour(entry.instanceID)) : entry.object;
}

bool IsGUIEventUsed()
{
    return GetGUIState().GetCurrentEvent().type == GUIEventRecord::kUsed;
}

// ---- windows

bool GUIHasModalWindow()
{
    const GUIWindowCalls& windows = GetGUIWindowCalls();
    return windows.hasModalWindow != nullptr && windows.hasModalWindow();
}

void GUIBeginWindows(bool ignoreModal)
{
    if (GetGUIWindowCalls().beginWindows != nullptr)
        GetGUIWindowCalls().beginWindows(true, ignoreModal);
}

void GUIEndWindows(bool ignoreModal)
{
    if (GetGUIWindowCalls().endWindows != nullptr)
        GetGUIWindowCalls().endWindows(ignoreModal);
}

// Window drawing outside any target's pass, in a clip pass of its own.
void GUIEndWindowsInClipPass(bool ignoreModal)
{
    GUIFrameState& state = GetGUIState();
    state.m_ClipStack.BeginOnGUI(state.GetCurrentEvent());
    GUIEndWindows(ignoreModal);
    state.m_ClipStack.EndOnGUI(state.GetCurrentEvent());
}

void WriteGUIEventRecord(std::ostream& out, GUIEventRecord& e)
{
    out << e.type << ' ';
    WriteReproductionFloat(out, e.mousePosition[0]);
    out << ' ';
    WriteReproductionFloat(out, e.mousePosition[1]);
    out << ' ';
    WriteReproductionFloat(out, e.delta[0]);
    out << ' ';
    WriteReproductionFloat(out, e.delta[1]);
    out << ' ' << e.button << ' ' << e.modifiers << ' ';
    WriteReproductionFloat(out, e.pressure);
    out << ' ' << e.clickCount << ' ' << int(e.character) << ' ' << int(e.keyCode) << ' ';
}

bool ReadGUIEventRecord(std::istream& in, GUIEventRecord& e)
{
    e = GUIEventRecord();
    int character = 0, keyCode = 0;
    const bool ok = bool(in >> e.type) && ReadReproductionFloat(in, e.mousePosition[0]) &&
                    ReadReproductionFloat(in, e.mousePosition[1]) && ReadReproductionFloat(in, e.delta[0]) &&
                    ReadReproductionFloat(in, e.delta[1]) && bool(in >> e.button) && bool(in >> e.modifiers) &&
                    ReadReproductionFloat(in, e.pressure) && bool(in >> e.clickCount) && bool(in >> character) &&
                    bool(in >> keyCode);
    e.character = uint16_t(character);
    e.keyCode = uint16_t(keyCode);
    return ok;
}

// The characters left in the stream, or -1 when it cannot tell.
std::streamoff GUIEventCharsLeft(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::streamoff left = in.tellg() - here;
    in.seekg(here);
    return left;
}
}

// ---- queue and frame entry points

GUIEventDispatcher::GUIEventDispatcher() : m_QueueGeneration(0), m_MouseUsed(false), m_LastInputEventTime(0.0)
{
    m_SortedTargets.reserve(64);
    m_Candidates.reserve(64);
    m_FocusLists.reserve(64);
}

GUIEventDispatcher::~GUIEventDispatcher()
{
    while (!m_GUIBehaviours.empty())
        m_GUIBehaviours.front()->RemoveFromList();
    if (m_KeyboardState.namedControls != nullptr)
        VORNA_DELETE(m_KeyboardState.namedControls, kMemUtility);
    if (m_KeyboardState.windows != nullptr && GetGUIWindowCalls().destroyWindowState != nullptr)
        GetGUIWindowCalls().destroyWindowState(m_KeyboardState.windows);
}

void GUIEventDispatcher::QueueEvent(const GUIEventRecord& event)
{
    if (event.type == GUIEventRecord::kMouseMove)
    {
        m_LastEvent = event;
        return;
    }
    if (event.type == GUIEventRecord::kIgnore)
        return;
    // The frame's own real-time reading: a new clock reading here would add an entry to a
    // reproduction log being recorded, which its replay (whose events arrive another way) would
    // not read back at the same place.
    if (TimeManager* time = GetTimeManagerPtr())
        m_LastInputEventTime = time->GetRealtimeStartOfFrame();
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIEventDispatcher::ProcessInputEvents()
{
    while (!m_Queue.empty())
    {
        // A copy: the scripts may queue events or playback may empty the queue meanwhile.
        m_DispatchedEvent = m_Queue.front();
        const unsigned generation = m_QueueGeneration;
        DoGUIEvent(m_DispatchedEvent, true);
        if (m_Queue.empty() || generation != m_QueueGeneration)
            break;
        m_Queue.pop_front();
    }
}

void GUIEventDispatcher::RepaintAll()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    GUIEventRecord repaint(m_LastEvent);
    repaint.type = GUIEventRecord::kRepaint;
    DoGUIEvent(repaint, false);
}

// ---- one event

void GUIEventDispatcher::MoveKeyboardStateToFrame()
{
    GUIFrameState& state = GetGUIState();
    state.m_KeyboardControl = m_KeyboardState.keyboardControl;
    state.m_OnGUIState.showKeyboardFocus = m_KeyboardState.showKeyboardFocus;
    state.m_Windows = m_KeyboardState.windows;
    state.m_NamedControls = m_KeyboardState.namedControls;
    m_KeyboardState.windows = nullptr;
    m_KeyboardState.namedControls = nullptr;
}

void GUIEventDispatcher::MoveKeyboardStateFromFrame()
{
    GUIFrameState& state = GetGUIState();
    m_KeyboardState.keyboardControl = state.m_KeyboardControl;
    m_KeyboardState.showKeyboardFocus = state.m_OnGUIState.showKeyboardFocus;
    m_KeyboardState.windows = state.m_Windows;
    m_KeyboardState.namedControls = state.m_NamedControls;
    state.m_Windows = nullptr;
    state.m_NamedControls = nullptr;
}

bool GUIEventDispatcher::RunTarget(const GUIBehaviourEntry& entry, int layoutType)
{
    void* object = GUITargetObject(entry);
    return object != nullptr && entry.doGUI(object, layoutType, kGUISkinModeGame);
}

void GUIEventDispatcher::DoGUIEvent(GUIEventRecord& event, bool inputPass)
{
    ProfilerInformation& marker = event.type == GUIEventRecord::kRepaint ? gGUIRepaintMarker : gGUIProcessEventsMarker;
    profiler_begin(&marker, nullptr);
    GUIFrameState& state = GetGUIState();
    state.SetEvent(event);
    MoveKeyboardStateToFrame();
    GUIEventRecord& current = state.GetCurrentEvent();

    Vorna::Component* dialog = GetUserAuthorizationManager().GetAuthorizationDialog();
    MonoBehaviour* dialogBehaviour = dialog != nullptr ? static_cast<MonoBehaviour*>(dialog) : nullptr;
    DeveloperConsole* console = GetDeveloperConsole();
    if (m_GUIBehaviours.empty() && dialogBehaviour == nullptr && (console == nullptr || !console->IsVisible()))
    {
        m_MouseUsed = false;
        MoveKeyboardStateFromFrame();
        profiler_end();
        return;
    }

    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->GetLockCursor())
        current.mousePosition[0] = current.mousePosition[1] = -10000.0f;

    int focusStep = 0;
    if (current.type == GUIEventRecord::kKeyDown && (current.character == 9 || current.character == 25))
        focusStep = (current.modifiers & GUIEventRecord::kShift) != 0 ? -1 : 1;

    // Candidates. Behaviours without GUI layout run at once; the list is walked from a snapshot,
    // since an OnGUI may enable, disable or destroy behaviours.
    m_Candidates.clear();
    if (dialogBehaviour != nullptr)
        m_Candidates.push_back(BehaviourGUITarget(*dialogBehaviour));
    else
    {
        for (const ListNode* node = m_GUIBehaviours.front(); node != m_GUIBehaviours.end(); node = node->GetNext())
        {
            Behaviour* owner = static_cast<const BehaviourListNode*>(node)->GetOwner();
            GUIBehaviourEntry entry = BehaviourGUITarget(*static_cast<MonoBehaviour*>(owner));
            entry.depth = static_cast<MonoBehaviour*>(owner)->GetUseGUILayout() ? 1 : 0;
            m_Candidates.push_back(entry);
        }
        size_t kept = 0;
        bool usedByUnsorted = false;
        for (size_t i = 0; i < m_Candidates.size(); ++i)
        {
            if (m_Candidates[i].depth == 1)
            {
                m_Candidates[kept++] = m_Candidates[i];
                continue;
            }
            if (!usedByUnsorted)
                usedByUnsorted = RunTarget(m_Candidates[i], kGUILayoutTypeNone);
        }
        m_Candidates.resize(kept);
    }
    // A hidden console draws nothing and uses no event: as a target it would only take a place
    // in the depth order (at the depth the target before it left).
    if (console != nullptr && console->IsVisible())
        m_Candidates.push_back(ConsoleGUITarget(*console));

    const bool hasModal = GUIHasModalWindow();
    const bool ignoreModal = !hasModal;
    m_SortedTargets.clear();

    if (!m_Candidates.empty())
    {
        const int typeBeforeLayout = current.type;
        current.type = GUIEventRecord::kLayout;
        GUIBeginWindows(ignoreModal);
        for (const GUIBehaviourEntry& candidate : m_Candidates)
        {
            // A target destroyed by an earlier one's GUI takes no place in the order.
            if (GUITargetObject(candidate) == nullptr)
                continue;
            RunTarget(candidate, kGUILayoutTypeSorted);
            GUIBehaviourEntry entry = candidate;
            entry.depth = state.m_OnGUIState.depth;
            m_SortedTargets.push_back(entry);
        }
        GUIEndWindowsInClipPass(ignoreModal);
        // By depth, keeping the order of equal depths: an insertion sort, which needs no
        // buffer (a handful of targets).
        for (size_t i = 1; i < m_SortedTargets.size(); ++i)
        {
            const GUIBehaviourEntry entry = m_SortedTargets[i];
            size_t j = i;
            for (; j > 0 && entry.depth < m_SortedTargets[j - 1].depth; --j)
                m_SortedTargets[j] = m_SortedTargets[j - 1];
            m_SortedTargets[j] = entry;
        }
        GetGUIState().GetCurrentEvent().type = typeBeforeLayout;
    }

    const size_t count = m_SortedTargets.size();
    if (inputPass)
    {
        state.m_MouseUsed = m_MouseUsed ? 1 : 0;
        bool windowsServed = false;
        for (size_t i = 0; i < count && !IsGUIEventUsed(); ++i)
        {
            const GUIBehaviourEntry entry = m_SortedTargets[i];
            bool servedNow = false;
            if (!windowsServed && (hasModal || i + 1 == count || entry.depth >= 1))
            {
                GUIBeginWindows(ignoreModal);
                windowsServed = servedNow = true;
            }
            RunTarget(entry, kGUILayoutTypeSorted);
            if (servedNow)
                GUIEndWindows(ignoreModal);
        }
        const GUIEventRecord& after = state.GetCurrentEvent();
        if (after.type == GUIEventRecord::kMouseDown)
            state.m_KeyboardControl = 0;
        if (after.type == GUIEventRecord::kUsed && (event.type == GUIEventRecord::kMouseDown || event.type == GUIEventRecord::kMouseUp))
            state.m_MouseUsed = 1;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsed = false;
        GUIBeginWindows(ignoreModal);
        bool windowsDrawn = false;
        for (size_t k = count; k-- > 0;)
        {
            RunTarget(m_SortedTargets[k], kGUILayoutTypeSorted);
            if (!windowsDrawn && (k == 0 || m_SortedTargets[k - 1].depth <= 0))
            {
                GUIEndWindowsInClipPass(ignoreModal);
                windowsDrawn = true;
            }
        }
        if (hasModal && GetGUIWindowCalls().drawModalWindow != nullptr)
        {
            state.m_ClipStack.BeginOnGUI(state.GetCurrentEvent());
            GetGUIWindowCalls().drawModalWindow();
            state.m_ClipStack.EndOnGUI(state.GetCurrentEvent());
        }
    }

    if (focusStep != 0 && !IsGUIEventUsed() && count != 0)
    {
        m_FocusLists.clear();
        ControlIDList* windowList = GetGUIWindowCalls().getFocusedWindowControlIDList != nullptr
                                        ? GetGUIWindowCalls().getFocusedWindowControlIDList()
                                        : nullptr;
        if (windowList != nullptr)
            m_FocusLists.push_back(windowList);
        else
            for (const GUIBehaviourEntry& entry : m_SortedTargets)
                if (void* object = GUITargetObject(entry))
                    m_FocusLists.push_back(entry.getControlIDList(object));
        if (!m_FocusLists.empty())
            state.CycleKeyboardFocus(m_FocusLists.data(), int(m_FocusLists.size()), focusStep == 1);
    }

    MoveKeyboardStateFromFrame();
    if (GetGUIWindowCalls().releaseScriptReferences != nullptr)
        GetGUIWindowCalls().releaseScriptReferences();
    m_MouseUsed = state.m_MouseUsed != 0;
    profiler_end();
}

// ---- reproduction log

void GUIEventDispatcher::WriteEvents(std::ostream& out, int version)
{
    out << "Events" << '\n' << m_Queue.size() << '\n';
    for (GUIEventRecord& record : m_Queue)
        WriteGUIEventRecord(out, record);
    WriteGUIEventRecord(out, m_LastEvent);
    if (version > 5)
    {
        const InputManager* input = GetInputManagerPtr();
        WriteReproductionString(out, input != nullptr ? input->GetInputString() : EngineString());
        out << (input != nullptr && input->GetTextFieldInput() ? 1 : 0) << ' ';
    }
    out << '\n';
    out.flush();
}

bool GUIEventDispatcher::ReadEvents(std::istream& in, int version)
{
    if (!ReadReproductionTagOrAbort("Events", in))
        return false;
    long long count = -1;
    // The queued records and the last event must fit in what the section has left.
    const std::streamoff left = (in >> count) ? GUIEventCharsLeft(in) : -1;
    bool ok = count >= 0 && left >= 0 && (count + 1) <= left / kMinimumGUIEventRecordChars;
    if (ok)
    {
        m_Queue.clear();
        ++m_QueueGeneration;
    }
    GUIEventRecord record;
    for (long long i = 0; ok && i < count; ++i)
    {
        ok = ReadGUIEventRecord(in, record);
        if (ok)
            m_Queue.push_back(record);
    }
    ok = ok && ReadGUIEventRecord(in, record);
    if (ok)
        m_LastEvent = record;
    EngineString typed;
    int textFieldInput = 0;
    if (ok && version >= 6)
    {
        ok = ReadReproductionString(in, typed) && bool(in >> textFieldInput);
        InputManager* input = GetInputManagerPtr();
        if (ok && input != nullptr)
        {
            input->SetInputString(typed);
            input->SetTextFieldInput(textFieldInput != 0);
        }
    }
    if (!ok)
        AbortReproduction("Error reading reproduce log");
    return ok;
}

// ---- lifetime

GUIEventDispatcher& GetGUIManager()
{
    return *gGUIManager;
}

GUIEventDispatcher* GetGUIManagerPtr()
{
    return gGUIManager;
}

void InitGUIManager()
{
    if (gGUIManager == nullptr)
        gGUIManager = VORNA_NEW(GUIEventDispatcher, kMemUtility)();
    InitGUIState();
    InitializeDeveloperConsole();
}

void CleanupGUIManager()
{
    CleanupDeveloperConsole();
    CleanupGUIState();
    if (gGUIManager != nullptr)
        VORNA_DELETE(gGUIManager, kMemUtility);
    gGUIManager = nullptr;
}

// ---- seams

namespace
{
void QueueGUIEventFromInput(const GUIEventRecord& event)
{
    if (gGUIManager != nullptr)
        gGUIManager->QueueEvent(event);
}

void DispatchQueuedGUIEvents()
{
    if (gGUIManager != nullptr && GetGUIStatePtr() != nullptr)
        gGUIManager->ProcessInputEvents();
}

void RepaintAllGUI()
{
    if (gGUIManager != nullptr && GetGUIStatePtr() != nullptr)
        gGUIManager->RepaintAll();
}

bool GUIMouseUsed()
{
    return gGUIManager != nullptr && gGUIManager->GetMouseUsed();
}

void AppendGUIBehaviourNode(BehaviourListNode& node)
{
    if (gGUIManager != nullptr)
        gGUIManager->AddGUIBehaviour(node);
}

void BeginGUIObjectPass(void*& slot)
{
    GUIFrameState& state = GetGUIState();
    state.m_ClipStack.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(*ControlIDListOfSlot(slot));
}

void BeginBehaviourGUIPass(MonoBehaviour& behaviour)
{
    BeginGUIObjectPass(behaviour.GetGUIObjectStateSlot());
}

void BeginConsoleGUIPass(void** objectState)
{
    BeginGUIObjectPass(*objectState);
}

void EndGUIClipPass()
{
    GUIFrameState& state = GetGUIState();
    state.m_ClipStack.EndOnGUI(state.GetCurrentEvent());
}

void ClearGUIClipStack()
{
    GUIFrameState& state = GetGUIState();
    state.m_ClipStack.Clear(state.GetCurrentEvent());
}

void EndGUIStatePass()
{
    GetGUIState().EndOnGUI();
}

void EndConsoleGUIPass()
{
    EndGUIStatePass();
    EndGUIClipPass();
}

int CurrentGUIEventType()
{
    return GetGUIStatePtr() != nullptr ? GetGUIState().GetCurrentEvent().type : int(GUIEventRecord::kIgnore);
}

void ReleaseGUIObjectState(void* objectState)
{
    ControlIDList* list = static_cast<ControlIDList*>(objectState);
    VORNA_DELETE(list, kMemUtility);
}

// The console's texts as borrowed content for one call.
GUIContent ConsoleContent(const WideString& text)
{
    GUIContent content;
    content.text.text = const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(text.data()));
    content.text.length = int32_t(text.size());
    return content;
}

float ConsoleCalcHeight(const GUIStyle& style, const WideString& text, float width)
{
    return style.CalcHeight(ConsoleContent(text), width);
}

void ConsoleBox(const Rectf& position, const WideString& text, const GUIStyle& style)
{
    GUIFrameState& state = GetGUIState();
    const int id = state.GetControlID(0, 2);
    if (state.GetCurrentEvent().type == GUIEventRecord::kRepaint)
        style.DrawWithControlID(state, position, ConsoleContent(text), id, false);
}

bool ConsoleButton(const Rectf& position, const WideString& text, const GUIStyle& style)
{
    return DoButton(GetGUIState(), position, ConsoleContent(text), style);
}

void WriteGUIEventsToLog(std::ostream& out)
{
    if (gGUIManager != nullptr)
        gGUIManager->WriteEvents(out, GetReproductionVersion());
}

void ReadGUIEventsFromLog(std::istream& in, int version)
{
    if (gGUIManager != nullptr)
        gGUIManager->ReadEvents(in, version);
}
}

void InstallGUIManagerServices()
{
    InstallGUIWindowServices();

    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.createGUIManager = &InitGUIManager;
    engine.deleteGUIManager = &CleanupGUIManager;
    SetEngineInitializationServices(engine);

    InputServices input = GetInputServices();
    input.queueGUIEvent = &QueueGUIEventFromInput;
    SetInputServices(input);

    PlayerLoopGUIServices loop = GetPlayerLoopServices().gui;
    loop.dispatchQueuedEvents = &DispatchQueuedGUIEvents;
    loop.getMouseUsed = &GUIMouseUsed;
    loop.repaintAll = &RepaintAllGUI;
    SetPlayerLoopServices(loop);

    MonoBehaviourHostServices host = GetMonoBehaviourHostServices();
    host.appendGUINode = &AppendGUIBehaviourNode;
    host.beginGUIPass = &BeginBehaviourGUIPass;
    host.endGUIClipPass = &EndGUIClipPass;
    host.clearGUIClipStack = &ClearGUIClipStack;
    host.endGUIStatePass = &EndGUIStatePass;
    host.getCurrentEventType = &CurrentGUIEventType;
    host.releaseGUIObjectState = &ReleaseGUIObjectState;
    SetMonoBehaviourHostServices(host);

    DeveloperConsoleGUIServices console = GetDeveloperConsoleGUIServices();
    console.beginOnGUI = &BeginConsoleGUIPass;
    console.endOnGUI = &EndConsoleGUIPass;
    console.releaseObjectState = &ReleaseGUIObjectState;
    console.currentEventType = &CurrentGUIEventType;
    console.calcHeight = &ConsoleCalcHeight;
    console.box = &ConsoleBox;
    console.button = &ConsoleButton;
    SetDeveloperConsoleGUIServices(console);

    ReproductionLogServices log = GetReproductionLogServices();
    log.writeGUIEvents = &WriteGUIEventsToLog;
    log.readGUIEvents = &ReadGUIEventsFromLog;
    SetReproductionLogServices(log);
}
