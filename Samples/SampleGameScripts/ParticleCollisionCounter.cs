using System;
using VornaEngine;

// Sits on the legacy particle emitter behind the camera: counts the "OnParticleCollision" messages
// its world collider sends when a particle bounces off the ground, logs the first one (with the
// frame it came in) and, when the player quits, the total. A message naming another GameObject is
// an exception in the log.
public class ParticleCollisionCounter : MonoBehaviour
{
    int m_Frames;
    int m_Collisions;

    void Update()
    {
        ++m_Frames;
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
