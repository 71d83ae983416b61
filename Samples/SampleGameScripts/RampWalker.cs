using System;
using VornaEngine;

// Sits on the sample's second character controller, which walks by SimpleMove up a ramp whose
// collider is a MeshCollider over a stretched, tilted cube, onto a platform level with the ramp's
// top. After its walk it reports the check "Ramp walker": where it stands, that it stands on the
// platform, at the ramp's top plus half its height and its skin width within 0.05, and that it
// touched the ramp's mesh.
public class RampWalker : MonoBehaviour
{
    public float speed = 4.0f;
    public int walkSteps = 140;
    public float topY = 2.0521f;
    public float skinWidth = 0.08f;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;
    string m_RampHit;

    void FixedUpdate()
    {
        CharacterController controller = GetComponent<CharacterController>();
        int steps = m_Calls++;
        if (steps < walkSteps)
        {
            controller.SimpleMove(new Vector3(speed, 0, 0));
            return;
        }
        if (steps != walkSteps)
            return;
        float expected = topY + controller.height * 0.5f + skinWidth;
        Vector3 p = transform.position;
        SampleChecks.Report("Ramp walker", Math.Abs(p.y - expected) <= 0.05f && m_RampHit != null,
                            String.Format("Ramp walker after {0} steps at ({1:F2}, {2:F2}) (expected y {3:F2}), it touched {4}",
                                          steps, p.x, p.y, expected, m_RampHit ?? "no mesh"));
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (m_RampHit == null && hit.collider is MeshCollider)
            m_RampHit = hit.collider.name;
    }
}
