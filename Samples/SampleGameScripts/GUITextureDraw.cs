using VornaEngine;

// Draws two textures with Graphics.DrawTexture and no material (the built-in GUI texture material)
// after its camera renders. The camera is orthographic with one world unit a pixel, looking along
// +z from the window's centre, so the rectangles are in window pixels from the bottom left:
// (100, 100, 200, 150) a half-transparent orange texture in the default tint, and
// (400, 250, 120, 80) an opaque white texture tinted with a quarter grey. At its fifth frame it
// logs which element its GUI layer finds at the centre of the GUITexture's pixel inset
// (20, 20, 100, 60) and just beside it, then kFrameLine (window tests wait for it before they look).
// Its line, when one is given, becomes a yellow segment 0.2 wide from (-1.5, 0.2) to (1.5, 0.9) in
// the world (another camera shows it).
public class GUITextureDraw : MonoBehaviour
{
    const string kFrameLine = "GUI texture frame 5";
    const int kWidth = 640, kHeight = 480;  // the player settings' window

    public LineRenderer line;

    Texture2D m_Orange;
    Texture2D m_White;
    int m_Frames;

    static Texture2D Solid(Color color)
    {
        Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture.SetPixel(x, y, color);
        texture.Apply();
        return texture;
    }

    void Start()
    {
        Camera view = GetComponent<Camera>();
        view.orthographic = true;
        view.orthographicSize = kHeight * 0.5f;
        transform.position = new Vector3(kWidth * 0.5f, kHeight * 0.5f, -10f);
        m_Orange = Solid(new Color(1f, 0.5f, 0.25f, 0.5f));
        m_White = Solid(new Color(1f, 1f, 1f, 1f));
        if (line != null)
        {
            line.SetVertexCount(2);
            line.SetPosition(0, new Vector3(-1.5f, 0.2f, 0f));
            line.SetPosition(1, new Vector3(1.5f, 0.9f, 0f));
            line.SetWidth(0.2f, 0.2f);
            line.SetColors(new Color(1f, 1f, 0f, 1f), new Color(1f, 1f, 0f, 1f));
        }
    }

    void OnPostRender()
    {
        Graphics.DrawTexture(new Rect(100, 100, 200, 150), m_Orange);
        Graphics.DrawTexture(new Rect(400, 250, 120, 80), m_White, new Rect(0, 0, 1, 1), 0, 0, 0, 0,
                             new Color(0.25f, 0.25f, 0.25f, 1f));
        if (++m_Frames == 5)
        {
            GUILayer layer = GetComponent<GUILayer>();
            GUIElement atInset = layer.HitTest(new Vector3(70, 50, 0));
            GUIElement outside = layer.HitTest(new Vector3(130, 50, 0));
            Debug.Log("GUI layer hit: " + (atInset == null ? "none" : atInset.name) + ", beside it: " +
                      (outside == null ? "none" : outside.name));
            Debug.Log(kFrameLine);
        }
    }
}
