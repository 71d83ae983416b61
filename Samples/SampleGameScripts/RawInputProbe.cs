using VornaEngine;

// Logs the first raw mouse movement it sees ("Mouse X" and "Mouse Y" come from the raw mouse)
// and, at frame 30, how many joysticks the input backend opened. The windowed run has the input
// backend; the headless run has none: no movement and no joysticks.
public class RawInputProbe : MonoBehaviour
{
    int m_Frames;
    bool m_Moved;

    void Update()
    {
        float x = Input.GetAxis("Mouse X");
        float y = Input.GetAxis("Mouse Y");
        if (!m_Moved && (x != 0 || y != 0))
        {
            m_Moved = true;
            Debug.Log("Raw mouse moved: Mouse X " + x + ", Mouse Y " + y);
        }
        if (++m_Frames == 30)
            Debug.Log("Joysticks by frame 30: " + Input.GetJoystickNames().Length);
    }
}
