using VornaEngine;

// Asks the player to quit at its fifth frame, after logging kFrameLine: window tests wait for the
// player to end by itself, with no window closed for it.
public class QuitOnFrame : MonoBehaviour
{
    const string kFrameLine = "Quitting at frame 5";
    int m_Frames;

    void Update()
    {
        if (++m_Frames == 5)
        {
            Debug.Log(kFrameLine);
            Application.Quit();
        }
    }
}
