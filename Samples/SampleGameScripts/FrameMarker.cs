using VornaEngine;

// Logs "Scene frame 5" at its fifth frame, by when the player has drawn the scene on several
// frames (window tests wait for the line before they look).
public class FrameMarker : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames == 5)
            Debug.Log("Scene frame 5");
    }
}
