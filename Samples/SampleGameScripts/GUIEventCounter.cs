using VornaEngine;

// Counts the GUI events its OnGUI receives (layout, repaint and mouse clicks, with the id of one
// control, which stays the same through every event), logs each click as it comes and the counts
// at frame 30 as the check "GUI events" (the control id never changed). In the windowed run each frame brings a layout and a repaint; every queued event
// (a press, a release) adds a layout of its own. The headless run draws no GUI: its counts are 0.
// An event a window used first reaches it as Used and is not counted.
public class GUIEventCounter : MonoBehaviour
{
    int m_Frames;
    int m_Layouts;
    int m_Repaints;
    int m_MouseDowns;
    int m_ControlID = -1;
    bool m_IDChanged;

    void OnGUI()
    {
        int id = GUIUtility.GetControlID(7, FocusType.Passive);
        // An event used before this script's turn (by a window, say) hands out no ids.
        if (Event.current.type == EventType.Used)
            return;
        if (m_ControlID != -1 && id != m_ControlID)
            m_IDChanged = true;
        m_ControlID = id;
        switch (Event.current.type)
        {
            case EventType.Layout: ++m_Layouts; break;
            case EventType.Repaint: ++m_Repaints; break;
            case EventType.MouseDown:
                ++m_MouseDowns;
                Debug.Log("GUI MouseDown " + m_MouseDowns);
                break;
        }
    }

    void Update()
    {
        if (++m_Frames != 30)
            return;
        SampleChecks.Report("GUI events", !m_IDChanged,
                            "GUI events by frame 30: Layout " + m_Layouts + ", Repaint " + m_Repaints + ", MouseDown " + m_MouseDowns +
                            (m_IDChanged ? "; the control id changed between events" : ""));
    }
}
