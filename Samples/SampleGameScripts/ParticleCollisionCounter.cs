using System;
using VornaEngine;

// Sits on the legacy particle emitter behind the camera: counts the "OnParticleCollision" messages
// its world collider sends when a particle bounces off the ground, logs the first one (with the
// frame it came in) and, at frame kTotalFrame, reports the total as the check "Legacy particles"
// (at least one, none naming another GameObject). At frame 40 it reports the check "Particle
// counts": how many particles the particle system "Sparks" and this emitter hold, with the time,
// against their rates and lifetimes (the system 20 a second, the emitter 10, both living 2 s; a
// frame's emission either side of the read).
public class ParticleCollisionCounter : MonoBehaviour
{
    const int kTotalFrame = 120;
    int m_Frames;
    int m_Collisions;
    string m_Stranger;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == kTotalFrame)
            SampleChecks.Report("Legacy particles", m_Collisions > 0 && m_Stranger == null,
                                String.Format("Legacy particle collisions: {0} by frame {1}", m_Collisions, m_Frames) +
                                (m_Stranger == null ? "" : "; one hit " + m_Stranger));
        if (m_Frames != 40)
            return;
        ParticleSystem sparks = GameObject.Find("Sparks").GetComponent<ParticleSystem>();
        ParticleEmitter emitter = GetComponent<ParticleEmitter>();
        float living = Math.Min(Time.time, 2.0f);
        bool counted = Math.Abs(sparks.particleCount - 20.0f * living) <= 2.5f && Math.Abs(emitter.particleCount - 10.0f * living) <= 2.5f;
        SampleChecks.Report("Particle counts", counted,
                            String.Format("Particles at frame 40: system {0}, legacy {1}, time {2:F4}", sparks.particleCount,
                                          emitter.particleCount, Time.time));
    }

    void OnParticleCollision(GameObject other)
    {
        if (other == null || other.name != "Ground")
            m_Stranger = other == null ? "nothing" : other.name;
        if (++m_Collisions == 1)
            Debug.Log(String.Format("Legacy particles hit the ground at frame {0}", m_Frames));
    }
}
