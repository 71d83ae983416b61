using VornaEngine;

namespace VornaTests
{
    // Logs every event its OnGUI sees with the ids of its two controls, and uses clicks.
    public class GUIEventCounter : MonoBehaviour
    {
        void OnGUI()
        {
            int first = GUIUtility.GetControlID(1, FocusType.Keyboard);
            int second = GUIUtility.GetControlID(2, FocusType.Passive);
            Event e = Event.current;
            ScriptHooks.Log(e.type + " " + first + " " + second);
            if (e.type == EventType.MouseDown)
                e.Use();
        }
    }

    // Leaves its OnGUI through the GUI's own exit signal.
    public class GUIExiter : MonoBehaviour
    {
        void OnGUI()
        {
            ScriptHooks.Log("exit " + Event.current.type);
            GUIUtility.ExitGUI();
        }
    }
}
