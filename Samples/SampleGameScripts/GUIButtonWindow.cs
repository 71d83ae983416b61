using VornaEngine;

// A button and a draggable window drawn by OnGUI in the skin's styles (plain styles without a
// skin). Each click of the button is logged as it comes, and the window's place each time a drag
// of its title bar (the top 20 pixels) moved it; the 30th frame after a drop is saved as
// kPicture beside the data folder and logged (window tests compare it).
public class GUIButtonWindow : MonoBehaviour
{
    const string kPicture = "GUIButtonWindow.png";
    int m_Clicks;
    int m_FramesSinceDrop = -1;
    Rect m_Window = new Rect(200, 100, 160, 90);
    Rect m_Logged = new Rect(200, 100, 160, 90);

    void OnGUI()
    {
        GUISkin skin = GUI.skin;
        if (GUI.Button(new Rect(10, 10, 120, 30), new GUIContent("Click me"), skin != null ? skin.button : GUIStyle.none))
        {
            ++m_Clicks;
            Debug.Log("GUI button clicked " + m_Clicks);
        }
        m_Window = GUI.Window(1, m_Window, DrawWindow, new GUIContent("Drag me"), skin != null ? skin.window : GUIStyle.none);
        // The window's own title bar takes the mouse-up, so the drop shows on the next repaint.
        if (Event.current.type == EventType.Repaint && GUIUtility.hotControl == 0 &&
            (m_Window.x != m_Logged.x || m_Window.y != m_Logged.y))
        {
            m_Logged = m_Window;
            m_FramesSinceDrop = 0;
            Debug.Log("GUI window dropped at " + m_Window.x + ", " + m_Window.y);
        }
    }

    void Update()
    {
        if (m_FramesSinceDrop < 0 || ++m_FramesSinceDrop != 30)
            return;
        Application.CaptureScreenshot(Application.dataPath + "/../" + kPicture);
        Debug.Log("GUI button window frame 30 after the drop: " + m_Clicks + " clicks, window at " + m_Window.x + ", " +
                  m_Window.y);
    }

    void DrawWindow(int id)
    {
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }
}
