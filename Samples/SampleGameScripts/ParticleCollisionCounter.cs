using System;
using VornaEngine;

// Sits on the legacy particle emitter behind the camera: counts the "OnParticleCollision" messages
// its world collider sends when a particle bounces off the ground, logs the first one (with the
// frame it came in) and, when the player quits, the total. A message naming another GameObject is
// an exception in the log. At frame 40 it logs how many particles the particle system "Sparks"
// and this emitter hold, with the time, so that the counts can be checked against the rates.
public class ParticleCollisionCounter : MonoBehaviour
{
    int m_Frames;
    int m_Collisions;

    void Update()
    {
        if (++m_Frames != 40)
            return;
        ParticleSystem sparks = GameObject.Find("Sparks").GetComponent<ParticleSystem>();
        ParticleEmitter emitter = GetComponent<ParticleEmitter>();
        Debug.Log(String.Format("Particles at frame 40: system {0}, legacy {1}, time {2:F4}", sparks.particleCount,
                                emitter.particleCount, Time.time));
    }

    void OnParticleCollision(GameObject other)
    {
        if (other == null || other.name != "Ground")
            throw new InvalidOperationException("A legacy particle hit something other than the ground");
        if (++m_Collisions == 1)
            Debug.Log(String.Format("Legacy particles hit the ground at frame {0}", m_Frames));
    }

    void OnApplicationQuit()
    {
        Debug.Log(String.Format("Legacy particle collisions: {0} by frame {1}", m_Collisions, m_Frames));
    }
}
