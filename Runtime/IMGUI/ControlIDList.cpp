/*
 * Hands out control ids during a GUI pass by matching each request's hint against the entries kept
 * from earlier passes, searching onward from m_Position. BeginOnGUI has to run before a pass's
 * requests, because it rewinds that position and clears the focus results. During a key-down event
 * GetControlID also notes which focusable controls come first, last, just before and just after
 * the focused one.
 */
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/GUIState.h"

ControlIDList::ControlIDList()
    : m_FocusSearch(kBeforeFocusedControl), m_FirstKeyboardControl(-1), m_LastKeyboardControl(-1),
      m_PreviousKeyboardControl(-1), m_NextKeyboardControl(-1), m_HasKeyboardFocus(false), m_IDs(kMemUtility),
      m_Position(0)
{
}

void ControlIDList::BeginOnGUI()
{
    m_Position = 0;
    m_FocusSearch = kBeforeFocusedControl;
    m_FirstKeyboardControl = m_LastKeyboardControl = m_PreviousKeyboardControl = m_NextKeyboardControl = -1;
    m_HasKeyboardFocus = false;
}

int ControlIDList::GetControlID(GUIFrameState& state, int hint, int focusType, const Rectf* rect)
{
    const GUIEventRecord& event = state.GetCurrentEvent();
    if (event.type == GUIEventRecord::kUsed)
        return -1;
    const bool focusable = IsKeyboardFocusable(focusType);

    // Only forward from the position: controls added or removed at the end of a pass keep the
    // ids before them; one added in the middle takes a fresh id and the later ones match again.
    int index = -1;
    for (size_t i = size_t(m_Position); i < m_IDs.size(); ++i)
        if (m_IDs[i].hint == hint)
        {
            index = int(i);
            break;
        }
    // A match moves the position past it and skips what lies between: with hints 10, 20, 30
    // stored, requests for 10 and 30 take indexes 0 and 2 and leave the position at 3.
    if (index >= 0 && m_IDs[size_t(index)].id != 0)
        m_Position = index + 1;
    else
    {
        ControlIDEntry entry;
        entry.hint = hint;
        entry.id = state.GetPermanentControlID();
        entry.focusable = focusable;
        entry.rect = Rectf(-1.0f, -1.0f, -1.0f, -1.0f);
        m_IDs.push_back(entry);
        index = int(m_IDs.size()) - 1;
        m_Position = int(m_IDs.size());
    }
    const int id = m_IDs[size_t(index)].id;

    // With ids 5, 6, 7 and focus on 6, first and previous end as 5, next and last as 7. If no
    // control has the focus, previous ends equal to last and next stays -1.
    if (event.type == GUIEventRecord::kKeyDown && state.m_OnGUIState.enabled == 1 && focusable)
    {
        if (m_FocusSearch == kBeforeFocusedControl)
        {
            if (m_FirstKeyboardControl == -1)
                m_FirstKeyboardControl = id;
            if (id == state.m_KeyboardControl)
            {
                m_FocusSearch = kAfterFocusedControl;
                m_HasKeyboardFocus = true;
            }
            else
                m_PreviousKeyboardControl = id;
        }
        else if (m_FocusSearch == kAfterFocusedControl)
        {
            m_NextKeyboardControl = id;
            m_FocusSearch = kFoundNextControl;
        }
        m_LastKeyboardControl = id;
    }
    if (rect != nullptr && focusable && event.type != GUIEventRecord::kLayout && event.type != GUIEventRecord::kUsed)
        m_IDs[size_t(index)].rect = *rect;
    return id;
}
