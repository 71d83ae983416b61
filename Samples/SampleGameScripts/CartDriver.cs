using System;
using VornaEngine;

// Sits on the sample's four-wheel cart. Every fixed step it drives each wheel with a small
// motor torque; after 200 fixed steps it reports the check "Cart": how far the cart went and what
// each spring carries, and that the cart moved forward with every wheel on the ground.
public class CartDriver : MonoBehaviour
{
    const int kCheckStep = 200;
    const float kTorque = 2.0f;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;
    Vector3 m_Start;
    WheelCollider[] m_Wheels;

    void Start()
    {
        m_Start = transform.position;
        m_Wheels = gameObject.GetComponentsInChildren<WheelCollider>();
    }

    void FixedUpdate()
    {
        int steps = m_Calls++;
        if (m_Wheels == null)
            return;
        foreach (WheelCollider wheel in m_Wheels)
            wheel.motorTorque = kTorque;
        if (steps != kCheckStep)
            return;
        if (m_Wheels.Length != 4)
        {
            SampleChecks.Report("Cart", false, String.Format("The cart has {0} wheels, expected 4", m_Wheels.Length));
            return;
        }
        float forward = transform.position.z - m_Start.z;
        string loads = "", problems = "";
        foreach (WheelCollider wheel in m_Wheels)
        {
            WheelHit hit;
            if (!wheel.GetGroundHit(out hit))
                problems += "; the wheel " + wheel.name + " is off the ground";
            loads += String.Format(" {0} {1:F1} N", wheel.name, hit.force);
        }
        if (forward <= 0.1f)
            problems += "; expected more than 0.1 forward";
        SampleChecks.Report("Cart", problems.Length == 0,
                            String.Format("Cart after {0} steps: forward {1:F3}, wheels at {2:F1} rpm;{3}", steps, forward,
                                          m_Wheels[0].rpm, loads) + problems);
    }
}
