using VornaEngine;

// Sits on the level's particle system: switches the profiler on at its first frame, with its log
// "particles-profile.txt" and binary log in the data folder, and off at frame 303, so that the
// frames 2 to 301 are written (the last two recorded frames never are); each holds the frame
// loop's "ParticleSystem.Update" sample.
public class ParticleProfileRecorder : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
        {
            Profiler.logFile = Application.dataPath + "/particles-profile.txt";
            Profiler.enableBinaryLog = true;
            Profiler.enabled = true;
        }
        if (m_Frames == 303)
            Profiler.enabled = false;
    }
}
