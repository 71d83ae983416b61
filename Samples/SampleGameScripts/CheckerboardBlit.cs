using System.IO;
using VornaEngine;

// Fills a 4 x 4 point-filtered checkerboard texture (white and blue cells, white at the bottom
// left), applies it and blits it over the whole screen after its camera renders. At its fifth frame
// it also reads the screen back into a texture, writes it as "screen.png" beside the data folder
// and logs kFrameLine (window tests wait for it).
public class CheckerboardBlit : MonoBehaviour
{
    const string kFrameLine = "Checkerboard frame 5";
    const int kWidth = 640, kHeight = 480;  // the player settings' window
    Texture2D m_Board;
    int m_Frames;

    void Start()
    {
        m_Board = new Texture2D(4, 4, TextureFormat.RGB24, false);
        m_Board.filterMode = FilterMode.Point;
        Color white = new Color(1, 1, 1, 1), blue = new Color(0.2f, 0.4f, 0.8f, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                m_Board.SetPixel(x, y, ((x + y) & 1) == 0 ? white : blue);
        m_Board.Apply();
    }

    void OnPostRender()
    {
        Graphics.Blit(m_Board, (RenderTexture)null);
        if (++m_Frames != 5)
            return;
        Texture2D screen = new Texture2D(kWidth, kHeight, TextureFormat.RGB24, false);
        screen.ReadPixels(new Rect(0, 0, kWidth, kHeight), 0, 0);
        screen.Apply();
        File.WriteAllBytes(Application.dataPath + "/../screen.png", screen.EncodeToPNG());
        Debug.Log(kFrameLine);
    }
}
