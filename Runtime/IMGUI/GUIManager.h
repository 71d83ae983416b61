#pragma once
// GUIEventDispatcher: the spine of the immediate-mode GUI. It queues the platform's GUI events,
// dispatches each queued event once per frame to every OnGUI behaviour, the GUI windows, the
// pending authorization dialog and the development console (a layout pass, then an input pass
// front to back by GUI depth), sends one repaint pass back to front, moves keyboard focus on
// Tab, and records and replays each frame's events in the reproduction log ("Events").
// One global instance (GetGUIManager) between InitGUIManager and CleanupGUIManager. Main thread.
#include <deque>
#include <iosfwd>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/BaseClasses/BehaviourUpdateList.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Utilities/LinkedList.h"

// What lives in the frame state while one event is dispatched and here between events.
struct GUIKeyboardState
{
    int keyboardControl = 0;
    int showKeyboardFocus = 1;
    GUIWindowState* windows = nullptr;
    GUINamedControls* namedControls = nullptr;
};

// One GUI target of an event: a behaviour or the dialog (by instance ID, resolved before each
// call so that a target destroyed by an earlier one is skipped) or the console (by address).
struct GUIBehaviourEntry
{
    int depth;
    int instanceID;
    void* object;
    // Runs the target's GUI for the current event (layout type, skin mode); whether it was used.
    bool (*doGUI)(void* object, int layoutType, int skinMode);
    ControlIDList* (*getControlIDList)(void* object);
};

class GUIEventDispatcher
{
public:
    GUIEventDispatcher();
    ~GUIEventDispatcher();
    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

    // Mouse moves only update the last event; ignored events are dropped; others are queued.
    void QueueEvent(const GUIEventRecord& event);
    // Dispatches the queued events in order (the player loop, once per frame).
    void ProcessInputEvents();
    // Clears the text-field flag and dispatches a repaint of the last event.
    void RepaintAll();
    // Dispatches one event: inputPass for queued events, false for repaint.
    void DoGUIEvent(GUIEventRecord& event, bool inputPass);

    // The reproduction log's "Events" section of one frame. Reading a label other than "Events"
    // or damaged data ends playback through the log's error path, the queue unchanged.
    void WriteEvents(std::ostream& out, int version);
    bool ReadEvents(std::istream& in, int version);

    // Appends a behaviour's GUI link (list order is the order of adding).
    void AddGUIBehaviour(BehaviourListNode& node) { m_GUIBehaviours.push_back(node); }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // The time manager's real time when the last input event was queued (0 before any); text
    // cursors start their flash cycle there.
    double GetLastInputEventTime() const { return m_LastInputEventTime; }
    void SetMouseUsed(bool used) { m_MouseUsed = used; }
    const GUIEventRecord& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_Queue.size(); }
    const GUIKeyboardState& GetKeyboardState() const { return m_KeyboardState; }
    // The GUI depth order of the last dispatched event.
    const std::vector<GUIBehaviourEntry, stl_allocator<GUIBehaviourEntry, kMemUtilityId> >& GetSortedTargets() const
    {
        return m_SortedTargets;
    }

private:
    void MoveKeyboardStateToFrame();
    void MoveKeyboardStateFromFrame();
    bool RunTarget(const GUIBehaviourEntry& entry, int layoutType);

    List m_GUIBehaviours;
    std::deque<GUIEventRecord, stl_allocator<GUIEventRecord, kMemUtilityId> > m_Queue;
    unsigned m_QueueGeneration;  // counts emptyings of the queue by playback
    bool m_MouseUsed;
    double m_LastInputEventTime;
    std::vector<GUIBehaviourEntry, stl_allocator<GUIBehaviourEntry, kMemUtilityId> > m_SortedTargets;
    std::vector<GUIBehaviourEntry, stl_allocator<GUIBehaviourEntry, kMemUtilityId> > m_Candidates;
    std::vector<ControlIDList*, stl_allocator<ControlIDList*, kMemUtilityId> > m_FocusLists;
    GUIEventRecord m_LastEvent;
    GUIEventRecord m_DispatchedEvent;
    GUIKeyboardState m_KeyboardState;
};

GUIEventDispatcher& GetGUIManager();
GUIEventDispatcher* GetGUIManagerPtr();
// Creates the dispatcher, the frame state and the development console; cleanup destroys them
// in the reverse order.
void InitGUIManager();
void CleanupGUIManager();
// Fills the seams the lower layers call the GUI through: the GUI windows (with the input layer's
// modal-window query), the engine's create and delete of the
// GUI manager, the input layer's event queue, the player loop's dispatch, repaint and
// mouse-used entries, the script behaviours' GUI entries, the console's GUI pass, and the
// reproduction log's "Events" record (start-up).
void InstallGUIManagerServices();
