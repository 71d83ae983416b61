using System;
using VornaEngine;

// Sits on the sample's character controller, which walks by SimpleMove towards a wall. It logs
// the first hit of every collider other than the ground and, after 100 fixed steps, reports the
// check "Walker": that the controller stands at the wall's face minus its radius and skin width
// within 0.01 and that the wall was hit (by this controller).
public class WallWalker : MonoBehaviour
{
    const int kCheckStep = 100;

    public float speed = 2.0f;
    public float wallFaceX = -3.5f;
    public float skinWidth = 0.08f;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;
    string m_WallHit;
    bool m_OtherController;

    void FixedUpdate()
    {
        CharacterController controller = GetComponent<CharacterController>();
        int steps = m_Calls++;
        if (steps < kCheckStep)
        {
            controller.SimpleMove(new Vector3(speed, 0, 0));
            return;
        }
        if (steps != kCheckStep)
            return;
        float expected = wallFaceX - controller.radius - skinWidth;
        float x = transform.position.x;
        string problems = m_WallHit == null ? "; the walker hit no wall" : "";
        if (m_OtherController)
            problems += "; a hit named another controller";
        SampleChecks.Report("Walker", Math.Abs(x - expected) <= 0.01f && problems.Length == 0,
                            String.Format("Walker after {0} steps at x {1:F3} (expected {2:F3}), grounded {3}", steps, x, expected,
                                          controller.isGrounded) + problems);
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        string name = hit.collider != null ? hit.collider.name : "nothing";
        if (name == "Ground" || m_WallHit == name)
            return;
        if (hit.controller != GetComponent<CharacterController>())
            m_OtherController = true;
        m_WallHit = name;
        Debug.Log(String.Format("Walker hit {0}, normal ({1:F3}, {2:F3}, {3:F3})", name, hit.normal.x, hit.normal.y, hit.normal.z));
    }
}
