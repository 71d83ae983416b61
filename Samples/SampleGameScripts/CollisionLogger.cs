using System;
using VornaEngine;

// Sits on the physics level's upper box: reports the first collision it enters as the check
// "Collision" (the other collider, the contact count and the first contact's normal, which must
// point up at the box).
public class CollisionLogger : MonoBehaviour
{
    bool m_Logged;

    void OnCollisionEnter(Collision c)
    {
        if (m_Logged)
            return;
        m_Logged = true;
        Vector3 n = c.contacts.Length > 0 ? c.contacts[0].normal : new Vector3(0, 0, 0);
        bool up = c.contacts.Length > 0 && Math.Abs(n.x) <= 0.001f && Math.Abs(n.y - 1.0f) <= 0.001f && Math.Abs(n.z) <= 0.001f;
        SampleChecks.Report("Collision", up,
                            String.Format("Collision entered by {0}: {1} contacts, normal ({2:F3}, {3:F3}, {4:F3})", c.collider.name,
                                          c.contacts.Length, n.x, n.y, n.z) + (up ? "" : "; the first contact's normal does not point up"));
    }
}
