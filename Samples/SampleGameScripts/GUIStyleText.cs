using VornaEngine;

// Draws text through GUI styles of the built-in font over the camera's clear colour: an orange
// label at (100, 100), the same label inside a window at (300, 200) (its content at (10, 30) in
// the window), and a clipping label whose 40-pixel-wide rectangle at (100, 300) cuts the text at
// its right edge. At its fifth repaint it logs kFrameLine (window tests wait for it before they
// look).
public class GUIStyleText : MonoBehaviour
{
    const string kFrameLine = "GUI style text frame 5";
    GUIStyle m_Label;
    GUIStyle m_Clipped;
    int m_Repaints;

    void OnGUI()
    {
        if (m_Label == null)
        {
            m_Label = new GUIStyle();
            m_Label.normal.textColor = new Color(1f, 0.5f, 0.25f, 1f);
            m_Clipped = new GUIStyle(m_Label);
            m_Clipped.clipping = TextClipping.Clip;
        }
        GUI.Label(new Rect(100, 100, 200, 40), new GUIContent("Styled text"), m_Label);
        GUI.Label(new Rect(100, 300, 40, 40), new GUIContent("Styled text"), m_Clipped);
        GUI.Window(1, new Rect(300, 200, 200, 100), DrawWindow, new GUIContent(""), GUIStyle.none);
        if (Event.current.type == EventType.Repaint && ++m_Repaints == 5)
            Debug.Log(kFrameLine);
    }

    void DrawWindow(int id)
    {
        GUI.Label(new Rect(10, 30, 180, 40), new GUIContent("Styled text"), m_Label);
    }
}
