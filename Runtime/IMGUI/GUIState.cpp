// The GUI frame state: pass bracket, control ids, named controls, tooltips, event filtering and
// the Tab focus search.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Null until InitGUIState and again after CleanupGUIState, so code that may run outside that span
// has to use GetGUIStatePtr and test the result.
GUIFrameState* gGUIFrameState = nullptr;
GUIWindowCalls gGUIWindowCalls;

// Taking the pointer by reference lets the slot be nulled with the delete, so freeing the same
// slot twice does nothing the second time.
void FreeGUIPassString(EngineString*& text)
{
    if (text != nullptr)
        VORNA_DELETE(text, kMemUtility);
    text = nullptr;
}

void FreeGUITooltip(UTF16String*& text)
{
    if (text != nullptr)
        VORNA_DELETE(text, kMemUTF16String);
    text = nullptr;
}

void ReplaceGUITooltip(UTF16String*& slot, const UTF16String& tooltip)
{
    // The old string is deleted before the copy is made, so the new tooltip must not refer to the
    // string held in this slot.
    FreeGUITooltip(slot);
    slot = VORNA_NEW(UTF16String, kMemUTF16String)(tooltip);
}

// Scroll wheel and key events are not in this set, so a mouse outside the clip does not hide them.
bool IsGUIMouseClickType(int type)
{
    return type == GUIEventRecord::kMouseDown || type == GUIEventRecord::kMouseUp ||
           type == GUIEventRecord::kDragUpdated || type == GUIEventRecord::kDragPerform;
}

bool PassesDisabledGUI(int type)
{
    return type == GUIEventRecord::kRepaint || type == GUIEventRecord::kLayout || type == GUIEventRecord::kUsed;
}
}

GUISharedControlState& GetSharedGUIControlState()
{
    // Kept for the whole run: permanent ids never repeat across GUI managers.
    static GUISharedControlState s_Shared;
    return s_Shared;
}

void SetGUIWindowCalls(const GUIWindowCalls& calls) { gGUIWindowCalls = calls; }
const GUIWindowCalls& GetGUIWindowCalls() { return gGUIWindowCalls; }

GUIFrameState::GUIFrameState()
    : m_KeyboardControl(0), m_NamedControls(nullptr), m_Windows(nullptr), m_CurrentList(nullptr), m_MouseUsed(0),
      m_Shared(&GetSharedGUIControlState()), m_Nesting(0), m_CurrentEvent(&m_OwnEvent)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    m_OnGUIState.color = m_OnGUIState.backgroundColor = m_OnGUIState.contentColor = white;
    m_OnGUIState.enabled = 1;
    m_OnGUIState.changed = 0;
    m_OnGUIState.depth = 0;
    m_OnGUIState.showKeyboardFocus = 1;
    // These slots are freed before they are refilled, so they need a defined null from the start.
    m_OnGUIState.nextControlName = nullptr;
    m_OnGUIState.mouseTooltip = nullptr;
    m_OnGUIState.keyboardTooltip = nullptr;
}

// Frees what the state allocated itself; the current list and the windows pointer are left alone.
GUIFrameState::~GUIFrameState()
{
    FreeGUIPassString(m_OnGUIState.nextControlName);
    FreeGUITooltip(m_OnGUIState.mouseTooltip);
    FreeGUITooltip(m_OnGUIState.keyboardTooltip);
    if (m_NamedControls != nullptr)
        VORNA_DELETE(m_NamedControls, kMemUtility);
}

// Resets colours and flags so one object's settings do not reach the next. The keyboard control,
// the named controls and showKeyboardFocus carry over. The list is held by address and must
// outlive the pass.
void GUIFrameState::BeginOnGUI(ControlIDList& list)
{
    m_CurrentList = &list;
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    m_OnGUIState.color = m_OnGUIState.backgroundColor = m_OnGUIState.contentColor = white;
    m_OnGUIState.enabled = 1;
    m_OnGUIState.changed = 0;
    m_OnGUIState.depth = 1;
    list.BeginOnGUI();
    ++m_Nesting;
}

void GUIFrameState::EndOnGUI()
{
    // A name that no control claimed is dropped here; otherwise the first control of the next
    // object's pass would take it.
    FreeGUIPassString(m_OnGUIState.nextControlName);
    FreeGUITooltip(m_OnGUIState.mouseTooltip);
    FreeGUITooltip(m_OnGUIState.keyboardTooltip);
    --m_Nesting;
    // From here until the next BeginOnGUI, GetControlID hands out permanent ids.
    m_CurrentList = nullptr;
}

void GUIFrameState::SetEvent(const GUIEventRecord& event)
{
    // The managed master event points the current record at its own one first.
    if (const ScriptingMethod* makeCurrent = GetCommonScriptingClasses().makeMasterEventCurrent)
    {
        // This call has to come before the copy below, or the event would land in the record that
        // was current before.
        ScriptingInvocation invocation(makeCurrent);
        invocation.Invoke();
    }
    *m_CurrentEvent = event;
}

int GUIFrameState::GetControlID(int hint, int focusType)
{
    // The permanent path skips NameControl, so a pending control name stays pending.
    if (m_CurrentList == nullptr)
        return GetPermanentControlID();
    const int id = m_CurrentList->GetControlID(*this, hint, focusType);
    NameControl(id, focusType);
    return id;
}

int GUIFrameState::GetControlIDWithRect(int hint, int focusType, const Rectf& rect)
{
    if (m_CurrentList == nullptr)
        return GetPermanentControlID();
    const int id = m_CurrentList->GetControlID(*this, hint, focusType, &rect);
    NameControl(id, focusType);
    return id;
}

// Ties the pending name to the control that just got its id. The map outlives the pass, so
// FocusControl can find controls of earlier passes; a repeated name overwrites the earlier entry.
void GUIFrameState::NameControl(int id, int focusType)
{
    // Controls of focus type 2 never take keyboard focus, so the name waits for the next one.
    if (focusType == 2 || m_OnGUIState.nextControlName == nullptr)
        return;
    if (m_NamedControls == nullptr)
        m_NamedControls = VORNA_NEW(GUINamedControls, kMemUtility)();
    const int window = gGUIWindowCalls.getCurrentWindowID != nullptr ? gGUIWindowCalls.getCurrentWindowID() : -1;
    (*m_NamedControls)[*m_OnGUIState.nextControlName] = NamedControl{id, window};
    // The name is used up, so the next control does not receive it as well.
    FreeGUIPassString(m_OnGUIState.nextControlName);
}

void GUIFrameState::SetNextControlName(const EngineString& name)
{
    FreeGUIPassString(m_OnGUIState.nextControlName);
    m_OnGUIState.nextControlName = VORNA_NEW(EngineString, kMemUtility)(name);
}

// Moves keyboard focus and window focus together. A name that was not recorded clears both: the
// keyboard control becomes 0 and the window call gets -1.
void GUIFrameState::FocusControl(const EngineString& name)
{
    if (m_NamedControls != nullptr)
    {
        GUINamedControls::const_iterator found = m_NamedControls->find(name);
        if (found != m_NamedControls->end())
        {
            m_KeyboardControl = found->second.id;
            if (gGUIWindowCalls.focusWindow != nullptr)
                gGUIWindowCalls.focusWindow(found->second.windowID);
            return;
        }
    }
    m_KeyboardControl = 0;
    if (gGUIWindowCalls.focusWindow != nullptr)
        gGUIWindowCalls.focusWindow(-1);
}

// The map is keyed by name, so this searches by id and returns the first match in name order, or
// an empty string when nothing matches.
EngineString GUIFrameState::GetNameOfFocusedControl() const
{
    if (m_NamedControls != nullptr)
        for (const GUINamedControls::value_type& named : *m_NamedControls)
            if (named.second.id == m_KeyboardControl)
                return named.first;
    return EngineString();
}

void GUIFrameState::SetMouseTooltip(const UTF16String& tooltip) { ReplaceGUITooltip(m_OnGUIState.mouseTooltip, tooltip); }
void GUIFrameState::SetKeyboardTooltip(const UTF16String& tooltip) { ReplaceGUITooltip(m_OnGUIState.keyboardTooltip, tooltip); }

int GUIFrameState::GetEffectiveEventType() const
{
    const int type = m_CurrentEvent->type;
    // The disabled test comes first, so a disabled GUI sees nothing but repaint, layout and used
    // events, wherever the mouse is.
    if (m_OnGUIState.enabled == 0)
        return PassesDisabledGUI(type) ? type : int(GUIEventRecord::kIgnore);
    if (!m_ClipStack.GetMouseInClip() && IsGUIMouseClickType(type))
        return GUIEventRecord::kIgnore;
    return type;
}

int GUIFrameState::GetEventTypeForControl(const GUIEventRecord& event, int id) const
{
    const int type = event.type;
    const bool enabled = m_OnGUIState.enabled != 0;
    const bool inClip = m_ClipStack.GetMouseInClip();
    const int hot = m_Shared->hotControl;
    // While a control is hot it receives mouse input even outside the clip. With hot 7 and the
    // mouse outside, a mouse-up reaches control 7 and reads Ignore for control 8; inside the clip
    // both see it.
    if (hot != 0)
    {
        // Types 0..6 are the input events; the others pass unchanged.
        if (type < 0 || type > GUIEventRecord::kScrollWheel)
            return type;
        // Keys and scrolling also reach the keyboard control outside the clip, so typing continues
        // while another control is hot.
        if (type == GUIEventRecord::kKeyDown || type == GUIEventRecord::kKeyUp || type == GUIEventRecord::kScrollWheel)
            return enabled && (inClip || id == hot || id == m_KeyboardControl) ? type : int(GUIEventRecord::kIgnore);
        return enabled && (inClip || id == hot) ? type : int(GUIEventRecord::kIgnore);
    }
    if (!enabled)
        return PassesDisabledGUI(type) ? type : int(GUIEventRecord::kIgnore);
    if (!inClip && IsGUIMouseClickType(type))
        return GUIEventRecord::kIgnore;
    return type;
}

void GUIFrameState::CycleKeyboardFocus(ControlIDList* const* lists, int count, bool forward)
{
    m_KeyboardControl = FindNextKeyboardControl(lists, count, forward);
}

// Tries the neighbour inside the focused list, then walks the other lists in a circle. The lists
// report -1 for no control, while this function reports 0.
int FindNextKeyboardControl(ControlIDList* const* lists, int count, bool forward)
{
    if (lists == nullptr || count <= 0)
        return 0;
    int focused = -1;
    for (int i = 0; i < count; ++i)
        if (lists[i]->HasKeyboardFocus())
        {
            focused = i;
            break;
        }
    if (forward)
    {
        if (focused >= 0 && lists[focused]->GetNextKeyboardControl() != -1)
            return lists[focused]->GetNextKeyboardControl();
        // With 3 lists and list 1 focused, the walk visits 2, 0, 1. The focused list comes last,
        // which wraps focus to its own first control when the others have none.
        const int start = focused >= 0 ? (focused + 1) % count : 0;
        for (int step = 0; step < count; ++step)
        {
            const int id = lists[(start + step) % count]->GetFirstKeyboardControl();
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (focused >= 0 && lists[focused]->GetPreviousKeyboardControl() != -1)
        return lists[focused]->GetPreviousKeyboardControl();
    // Backwards from the list before the focused one (the last when none), around to and
    // including the focused list (list 0 when none).
    const int start = focused >= 0 ? (focused + count - 1) % count : count - 1;
    for (int step = 0; step < count; ++step)
    {
        // Adding count keeps the index from going negative: start 0, step 2 and count 3 give list
        // 1.
        const int id = lists[(start - step + count) % count]->GetLastKeyboardControl();
        if (id != -1)
            return id;
    }
    return 0;
}

// A second call keeps the existing state and its contents.
void InitGUIState()
{
    if (gGUIFrameState == nullptr)
        gGUIFrameState = VORNA_NEW(GUIFrameState, kMemUtility)();
}

// The shared control state is not touched, so permanent ids go on counting after a restart.
void CleanupGUIState()
{
    if (gGUIFrameState != nullptr)
        VORNA_DELETE(gGUIFrameState, kMemUtility);
    gGUIFrameState = nullptr;
}

// Requires InitGUIState to have run, since the pointer is dereferenced without a test.
GUIFrameState& GetGUIState()
{
    return *gGUIFrameState;
}

GUIFrameState* GetGUIStatePtr()
{
    return gGUIFrameState;
}
