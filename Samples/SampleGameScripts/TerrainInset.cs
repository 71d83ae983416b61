using VornaEngine;

// Turns its camera into an inset over the top-right quarter of the main view (viewport rect
// (0.75, 0.75, 0.25, 0.25)) that looks straight down on the sample's terrain: orthographic, 80
// units from its bottom to its top edge, its own background, drawn after the main camera (depth 1).
public class TerrainInset : MonoBehaviour
{
    void Start()
    {
        Camera inset = GetComponent<Camera>();
        inset.rect = new Rect(0.75f, 0.75f, 0.25f, 0.25f);
        inset.orthographic = true;
        inset.orthographicSize = 40.0f;
        inset.backgroundColor = new Color(0.9f, 0.6f, 0.1f, 1.0f);
        inset.depth = 1.0f;
    }
}
