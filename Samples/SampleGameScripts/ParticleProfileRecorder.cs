using VornaEngine;

// Sits on the level's particle system: switches the profiler on at its first frame, with its log
// "particles-profile.txt" and binary log in the data folder, and off at frame 303, so that the
// frames 2 to 301 are written (the last two recorded frames never are); each holds the frame
// loop's "ParticleSystem.Update" sample. Recording stays true until the log is complete, so that a script that
// quits the player can wait for the log on a slow machine, where the level's checks may end in
// fewer frames.
public class ParticleProfileRecorder : MonoBehaviour
{
    public static bool Recording;
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
        {
            Profiler.logFile = Application.dataPath + "/particles-profile.txt";
            Profiler.enableBinaryLog = true;
            Profiler.enabled = true;
            Recording = true;
        }
        if (m_Frames == 303)
            Profiler.enabled = false;
        // Frame 301's record is written at the end of frame 303.
        if (m_Frames == 305)
            Recording = false;
    }
}
