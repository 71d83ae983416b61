using VornaEngine;

// Sits on the level's particle system: switches the profiler on at its first frame, with its log
// "particles-profile.txt" and binary log in the data folder, and off at frame 303, so that the
// frames 2 to 301 are written (the last two recorded frames never are); each holds the frame
// loop's "ParticleSystem.Update" sample. Once the log is complete it reports the check "Particle
// profile" (the binary log holds records), so that the run does not end before it.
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
        // Frame 301's record is written at the end of frame 303.
        if (m_Frames == 305)
        {
            string data = Profiler.logFile + ".data";
            long bytes = System.IO.File.Exists(data) ? new System.IO.FileInfo(data).Length : 0;
            SampleChecks.Report("Particle profile", bytes > 0,
                                "Profiler log of frames 2 to 301: " + bytes + " bytes in " + System.IO.Path.GetFileName(data));
        }
    }
}
