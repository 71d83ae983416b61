using VornaEngine;

// Logs, every frame, what a reproduction log records and replays: the frame time, the real
// time, a key and the scripts' random numbers (seeded by the log). After 12 frames it asks for
// the reproduction screenshot, after 20 it quits.
public class ReproductionProbe : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        Debug.Log("Probe " + m_Frames + " " + Time.deltaTime.ToString("R") + " " +
                  Time.realtimeSinceStartup.ToString("R") + " " + Input.GetKey("space") + " " +
                  Random.value.ToString("R"));
        if (m_Frames == 12)
            VornaEngineInternal.Reproduction.CaptureScreenshot();
        if (m_Frames == 20)
            Application.Quit();
    }
}
