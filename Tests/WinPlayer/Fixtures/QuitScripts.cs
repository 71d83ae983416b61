using VornaEngine;

// Asks the player to quit twice: the first quit it cancels from OnApplicationQuit, so the
// player keeps running frames; the second it lets go.
public class QuitCanceller : MonoBehaviour
{
    int m_Frames;
    int m_QuitsAsked;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 5 || m_Frames == 10)
        {
            Debug.Log("Quit asked in frame " + m_Frames);
            Application.Quit();
        }
    }

    void OnApplicationQuit()
    {
        ++m_QuitsAsked;
        Debug.Log("OnApplicationQuit " + m_QuitsAsked + " after frame " + m_Frames);
        if (m_QuitsAsked == 1)
            Application.CancelQuit();
    }
}
