using VornaEngine;

// Turns its camera into an inset over the main view: at Start it takes the middle half of the
// screen (viewport rect (0.25, 0.25, 0.5, 0.5)), clears to its own colour and draws after the
// main camera (depth 1). At its fifth frame it logs kFrameLine, by when the player has drawn the
// inset on several frames (window tests wait for the line before they look).
public class CameraInset : MonoBehaviour
{
    const string kFrameLine = "Inset frame 5";
    int m_Frames;

    void Start()
    {
        Camera inset = GetComponent<Camera>();
        inset.rect = new Rect(0.25f, 0.25f, 0.5f, 0.5f);
        inset.backgroundColor = new Color(0.9f, 0.6f, 0.1f, 1.0f);
        inset.depth = 1.0f;
    }

    void Update()
    {
        if (++m_Frames == 5)
            Debug.Log(kFrameLine);
    }
}
