using VornaEngine;

// Slides its object along x at a constant speed (units per second of game time) from where the
// scene put it, for a number of frames; from then on it stands still. The instance that takes the
// screenshot runs the game at a capture frame rate of 30, so its frame k (from 1) comes
// (k - 1) / 30 s after its first, captures the screen at its last sliding frame into
// "<name>.png" beside the data folder and logs kFrameLine two frames later (window tests wait for
// it, by then the file is written and the picture no longer changes).
public class TimedSlide : MonoBehaviour
{
    public float speed = 0.0f;
    public int frames = 30;
    public string screenshot = "";

    const string kFrameLine = "Timed slide done";
    Vector3 m_Start;
    float m_StartTime;
    int m_Frames;

    void Start()
    {
        if (screenshot.Length != 0)
            Time.captureFramerate = 30;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
        {
            m_Start = transform.position;
            m_StartTime = Time.time;
        }
        if (m_Frames <= frames)
            transform.position = new Vector3(m_Start.x + speed * (Time.time - m_StartTime), m_Start.y, m_Start.z);
        if (screenshot.Length == 0)
            return;
        if (m_Frames == frames)
            Application.CaptureScreenshot(Application.dataPath + "/../" + screenshot + ".png");
        if (m_Frames == frames + 2)
            Debug.Log(kFrameLine);
    }
}
