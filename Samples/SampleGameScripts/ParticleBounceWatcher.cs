using System;
using VornaEngine;

// Sits on the particle system "Falling Sparks", whose particles are born at rest above the ground
// and fall under gravity: logs the first frame in which one of them moves up (it bounced off the
// ground through the system's world collision) and, at frame 120, reports the check "Particle
// bounce": one bounced, more than 5 live and the lowest is not below the ground (its top is
// y = 0; without collisions they would fall far below it).
public class ParticleBounceWatcher : MonoBehaviour
{
    int m_Frames;
    bool m_Bounced;
    ParticleSystemParticle[] m_Particles = new ParticleSystemParticle[64];

    void Update()
    {
        ++m_Frames;
        int count = GetComponent<ParticleSystem>().GetParticles(m_Particles);
        float lowest = float.MaxValue;
        for (int i = 0; i < count; ++i)
        {
            if (!m_Bounced && m_Particles[i].velocity.y > 0.0f)
            {
                m_Bounced = true;
                Debug.Log(String.Format("Particle system bounced off the ground at frame {0}", m_Frames));
            }
            lowest = Math.Min(lowest, m_Particles[i].position.y);
        }
        if (m_Frames == 120)
            SampleChecks.Report("Particle bounce", m_Bounced && count > 5 && lowest > -0.01f,
                                String.Format(System.Globalization.CultureInfo.InvariantCulture,
                                              "Particle system at frame 120: {0} particles, the lowest at {1:F4}", count, lowest) +
                                (m_Bounced ? "" : "; none bounced"));
    }
}
