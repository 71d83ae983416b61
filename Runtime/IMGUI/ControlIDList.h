#pragma once
// ControlIDList: the control ids one GUI object (a behaviour with OnGUI, a window, the console)
// handed out, in request order, kept from pass to pass so that the same control gets the same id
// in every event; and the Tab-focus bookkeeping of the current pass. Main thread only.
#include "Runtime/Math/Rectf.h"
#include "Runtime/Utilities/dynamic_array.h"

class GUIFrameState;

struct ControlIDEntry
{
    int hint;
    int id;
    bool focusable;
    Rectf rect;
};

class ControlIDList
{
public:
    // Where the focus search of a pass stands.
    enum { kBeforeFocusedControl = 1, kAfterFocusedControl = 2, kFoundNextControl = 3 };

    ControlIDList();
    // Resets the search position and the focus bookkeeping; the entries stay.
    void BeginOnGUI();
    // The id for the next control with this hint (-1 during a used event, nothing consumed); a
    // rectangle, when given, is stored for focusable controls outside layout and used events.
    int GetControlID(GUIFrameState& state, int hint, int focusType, const Rectf* rect = nullptr);

    int GetFirstKeyboardControl() const { return m_FirstKeyboardControl; }
    int GetLastKeyboardControl() const { return m_LastKeyboardControl; }
    int GetPreviousKeyboardControl() const { return m_PreviousKeyboardControl; }
    int GetNextKeyboardControl() const { return m_NextKeyboardControl; }
    bool HasKeyboardFocus() const { return m_HasKeyboardFocus; }
    const dynamic_array<ControlIDEntry>& GetEntries() const { return m_IDs; }
    int GetPosition() const { return m_Position; }

private:
    int m_FocusSearch;
    int m_FirstKeyboardControl;
    int m_LastKeyboardControl;
    int m_PreviousKeyboardControl;
    int m_NextKeyboardControl;
    bool m_HasKeyboardFocus;
    dynamic_array<ControlIDEntry> m_IDs;
    int m_Position;
};

// Focus type 0 and 2 cannot take keyboard focus; any other value can.
inline bool IsKeyboardFocusable(int focusType) { return focusType != 0 && focusType != 2; }
