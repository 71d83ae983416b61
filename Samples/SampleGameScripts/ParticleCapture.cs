using System;
using System.Globalization;
using VornaEngine;

// Runs the game at a capture frame rate of 30 and captures frame 60 into "frame60.png" beside the
// data folder. In the next frame, before the particles move again, it logs every particle of the
// legacy emitter named by emitterName as it was drawn ("Legacy particle x y size rotation r g b",
// rotation in degrees, colour bytes) and stops that emitter; when systemName names a particle
// system it logs that system's particles likewise ("System particle x y size rotation r g b",
// rotation in radians as the particle holds it) and pauses it, so the picture no longer changes.
// Two frames later it logs kFrameLine (window tests wait for it).
public class ParticleCapture : MonoBehaviour
{
    public string emitterName = "Legacy Emitter";
    public string systemName = "";

    const string kFrameLine = "Particles captured";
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
            LogLegacyParticles();
            if (systemName.Length > 0)
                LogSystemParticles();
        }
        if (m_Frames == kCaptureFrame + 3)
            Debug.Log(kFrameLine);
    }

    void LogLegacyParticles()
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

    void LogSystemParticles()
    {
        ParticleSystem system = GameObject.Find(systemName).GetComponent<ParticleSystem>();
        ParticleSystemParticle[] particles = new ParticleSystemParticle[system.particleCount];
        int count = system.GetParticles(particles);
        system.Pause();
        Debug.Log(String.Format("System particles drawn: {0}", count));
        for (int i = 0; i < count; ++i)
        {
            ParticleSystemParticle p = particles[i];
            Debug.Log(String.Format(CultureInfo.InvariantCulture, "System particle {0:R} {1:R} {2:R} {3:R} {4} {5} {6}",
                                    p.position.x, p.position.y, p.size, p.rotation, p.color.r, p.color.g, p.color.b));
        }
    }

    static int ToByte(float channel)
    {
        return (int)Math.Round(channel * 255.0f);
    }
}
