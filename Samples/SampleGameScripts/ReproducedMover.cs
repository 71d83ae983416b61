using VornaEngine;

// A square drawn after its camera renders, moved by what a reproduction log records: the mouse's
// axis and the frame time move it along x, each space press lifts it by an amount taken from the
// frame it came in (so a press one frame later keeps the square elsewhere for the rest of the run),
// and the scripts' random numbers tint it every frame. The camera is orthographic with one world
// unit a pixel. It logs kStartLine at its first frame and kRecordedLine once 5 s of game time have
// passed (window tests end a recording there).
public class ReproducedMover : MonoBehaviour
{
    const string kStartLine = "Reproduced mover started";
    const string kRecordedLine = "Reproduced mover ran 5 s";
    const int kWidth = 640, kHeight = 480;  // the player settings' window
    const float kSize = 80f;

    Texture2D m_White;
    float m_X = 280f, m_Lift;
    Color m_Tint = new Color(1f, 1f, 1f, 1f);
    bool m_Started, m_Recorded;

    void Start()
    {
        Camera view = GetComponent<Camera>();
        view.orthographic = true;
        view.orthographicSize = kHeight * 0.5f;
        transform.position = new Vector3(kWidth * 0.5f, kHeight * 0.5f, -10f);
        m_White = new Texture2D(4, 4, TextureFormat.RGBA32, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                m_White.SetPixel(x, y, new Color(1f, 1f, 1f, 1f));
        m_White.Apply();
    }

    void Update()
    {
        m_X = (m_X + Input.GetAxis("Mouse X") * 8f + Time.deltaTime * 40f) % (kWidth - kSize);
        if (m_X < 0f)
            m_X += kWidth - kSize;
        if (Input.GetKeyDown("space"))
            m_Lift = (m_Lift + 37f * Time.frameCount) % (kHeight - kSize - 40f);
        m_Tint = new Color(Random.value, Random.value, Random.value, 1f);
        if (!m_Started)
        {
            m_Started = true;
            Debug.Log(kStartLine);
        }
        if (!m_Recorded && Time.time >= 5f)
        {
            m_Recorded = true;
            Debug.Log(kRecordedLine);
        }
    }

    void OnPostRender()
    {
        if (m_White != null)
            Graphics.DrawTexture(new Rect(m_X, 20f + m_Lift, kSize, kSize), m_White, new Rect(0, 0, 1, 1), 0, 0, 0, 0,
                                 m_Tint);
    }
}
