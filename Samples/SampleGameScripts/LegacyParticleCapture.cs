using System;
using System.Globalization;
using VornaEngine;

// Runs the game at a capture frame rate of 30 and captures frame 60 into "frame60.png" beside the
// data folder. In the next frame, before the legacy particles move again, it logs every particle
// of the emitter named by emitterName as it was drawn ("Legacy particle x y size rotation r g b",
// rotation in degrees, colour bytes), stops that emitter so the picture no longer changes, and two
// frames later logs kFrameLine (window tests wait for it).
public class LegacyParticleCapture : MonoBehaviour
{
    public string emitterName = "Legacy Emitter";

    const string kFrameLine = "Legacy particles captured";
    const int kCaptureFrame = 60;
    int m_Frames;

    void Start()
    {
        Time.captureFramerate = 30;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kCaptureFrame)
            Application.CaptureScreenshot(Application.dataPath + "/../frame60.png");
        if (m_Frames == kCaptureFrame + 1)
        {
            ParticleEmitter emitter = GameObject.Find(emitterName).GetComponent<ParticleEmitter>();
            Particle[] particles = emitter.particles;
            emitter.enabled = false;
            Debug.Log(String.Format("Legacy particles drawn: {0}", particles.Length));
            foreach (Particle p in particles)
                Debug.Log(String.Format(CultureInfo.InvariantCulture, "Legacy particle {0:R} {1:R} {2:R} {3:R} {4} {5} {6}",
                                        p.position.x, p.position.y, p.size, p.rotation, ToByte(p.color.r),
                                        ToByte(p.color.g), ToByte(p.color.b)));
        }
        if (m_Frames == kCaptureFrame + 3)
            Debug.Log(kFrameLine);
    }

    static int ToByte(float channel)
    {
        return (int)Math.Round(channel * 255.0f);
    }
}
