using VornaEngine;

// A button and a draggable window drawn by OnGUI. Each click of the button is logged as it
// comes, and the window's place each time a drag of its title bar (the top 20 pixels) moved it.
public class GUIButtonWindow : MonoBehaviour
{
    int m_Clicks;
    Rect m_Window = new Rect(200, 100, 160, 90);
    Rect m_Logged = new Rect(200, 100, 160, 90);
    GUIStyle m_Style;

    void OnGUI()
    {
        if (m_Style == null)
            m_Style = GUI.skin != null ? GUI.skin.button : new GUIStyle();
        if (GUI.Button(new Rect(10, 10, 120, 30), new GUIContent("Click me"), m_Style))
        {
            ++m_Clicks;
            Debug.Log("GUI button clicked " + m_Clicks);
        }
        m_Window = GUI.Window(1, m_Window, DrawWindow, new GUIContent("Drag me"), GUI.skin != null ? GUI.skin.window : m_Style);
        // The window's own title bar takes the mouse-up, so the drop shows on the next repaint.
        if (Event.current.type == EventType.Repaint && GUIUtility.hotControl == 0 &&
            (m_Window.x != m_Logged.x || m_Window.y != m_Logged.y))
        {
            m_Logged = m_Window;
            Debug.Log("GUI window dropped at " + m_Window.x + ", " + m_Window.y);
        }
    }

    void DrawWindow(int id)
    {
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }
}
