#pragma once
// GUIFrameState: the one global state every GUI call of the current pass reads and writes: the
// current event, the per-pass colours and flags, the control-id list of the running object, the
// hot and keyboard controls, named controls, tooltips and the clip stack. Created by
// InitGUIState when the GUI manager starts, destroyed by CleanupGUIState. Main thread only.
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Utilities/EngineString.h"

struct UTF16String;
class GUIWindowState;

// The values reset at each pass start.
struct GUIOnGUIState
{
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    int enabled;
    int changed;
    int depth;
    int showKeyboardFocus;
    EngineString* nextControlName;
    UTF16String* mouseTooltip;
    UTF16String* keyboardTooltip;
};

// One per program run, made with the first frame state and kept thereafter.
struct GUISharedControlState
{
    int nextPermanentID = 1;
    int hotControl = 0;    // 0: none; the control that captured the mouse
    int hoverAllowed = 1;  // cleared by the windows while the mouse is over one
};

// The one instance of the run (exists without a frame state).
GUISharedControlState& GetSharedGUIControlState();

struct NamedControl
{
    int id;
    int windowID;  // -1 outside windows
};
typedef std::map<EngineString, NamedControl, std::less<EngineString>,
                 stl_allocator<std::pair<const EngineString, NamedControl>, kMemUtilityId> > GUINamedControls;

// What the GUI core asks of the GUI windows, installed by the window code; null entries: there
// are no windows (nothing to begin, end or draw, no modal or focused window).
struct GUIWindowCalls
{
    bool (*hasModalWindow)() = nullptr;
    void (*beginWindows)(bool setupClip, bool ignoreModal) = nullptr;
    void (*endWindows)(bool ignoreModal) = nullptr;
    void (*drawModalWindow)() = nullptr;
    // The focused window's control ids, null when no window has focus.
    ControlIDList* (*getFocusedWindowControlIDList)() = nullptr;
    void (*releaseScriptReferences)() = nullptr;
    int (*getCurrentWindowID)() = nullptr;  // null: -1
    void (*focusWindow)(int windowID) = nullptr;
    // Frees a windows state the GUI manager still holds when it is destroyed.
    void (*destroyWindowState)(GUIWindowState* windows) = nullptr;
};
void SetGUIWindowCalls(const GUIWindowCalls& calls);
const GUIWindowCalls& GetGUIWindowCalls();

// The rectangle contains the point (its right and bottom edges excluded).
inline bool GUIRectContains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

class GUIFrameState
{
public:
    GUIFrameState();
    ~GUIFrameState();
    GUIFrameState(const GUIFrameState&) = delete;
    GUIFrameState& operator=(const GUIFrameState&) = delete;

    // Open and close one object's pass (passes nest).
    void BeginOnGUI(ControlIDList& list);
    void EndOnGUI();
    // Makes the managed master event current, then copies the event into the current record.
    void SetEvent(const GUIEventRecord& event);
    // The Event binding points the current event at another record (null: the state's own).
    void SetCurrentEventObject(GUIEventRecord* event) { m_CurrentEvent = event != nullptr ? event : &m_OwnEvent; }
    GUIEventRecord& GetCurrentEvent() { return *m_CurrentEvent; }
    // The current event's mouse position (local to the top clip).
    Vector2f GetEventMousePosition() const
    {
        return Vector2f(m_CurrentEvent->mousePosition[0], m_CurrentEvent->mousePosition[1]);
    }

    // Outside a pass a fresh permanent id; inside, the current list's id (see ControlIDList).
    int GetControlID(int hint, int focusType);
    int GetControlIDWithRect(int hint, int focusType, const Rectf& rect);
    int GetPermanentControlID() { return m_Shared->nextPermanentID++; }

    void SetNextControlName(const EngineString& name);
    void FocusControl(const EngineString& name);
    EngineString GetNameOfFocusedControl() const;
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyboardTooltip(const UTF16String& tooltip);

    // The event type GUI code sees (disabled GUI and clicks outside the clip read Ignore), and
    // the type one control sees (a hot control keeps the mouse; the keyboard control its keys).
    int GetEffectiveEventType() const;
    int GetEventTypeForControl(const GUIEventRecord& event, int controlID) const;
    // keyboardControl becomes FindNextKeyboardControl(lists, forward).
    void CycleKeyboardFocus(ControlIDList* const* lists, int count, bool forward);

    int m_KeyboardControl;
    GUINamedControls* m_NamedControls;  // created on first use
    GUIWindowState* m_Windows;
    GUIOnGUIState m_OnGUIState;
    ControlIDList* m_CurrentList;
    GUIClipStack m_ClipStack;
    int m_MouseUsed;
    GUISharedControlState* m_Shared;
    int m_Nesting;

private:
    void NameControl(int id, int focusType);
    GUIEventRecord* m_CurrentEvent;
    GUIEventRecord m_OwnEvent;
};

// The next keyboard-focusable control after (forward) or before the focused one, over the lists
// front to back, wrapping around; 0 when no list has a focusable control.
int FindNextKeyboardControl(ControlIDList* const* lists, int count, bool forward);

void InitGUIState();
void CleanupGUIState();
GUIFrameState& GetGUIState();
GUIFrameState* GetGUIStatePtr();
