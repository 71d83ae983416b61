using System;
using VornaEngine;

// Sits on the sample's door, which turns on a hinge to the world driven by its motor. After
// 200 fixed steps it reports the check "Door": the hinge's angle and speed, and that the angle is
// the motor's speed times the time passed, within 5%.
public class DoorWatcher : MonoBehaviour
{
    const int kCheckStep = 200;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;

    void FixedUpdate()
    {
        int steps = m_Calls++;
        if (steps != kCheckStep)
            return;
        HingeJoint hinge = GetComponent<HingeJoint>();
        if (hinge == null)
        {
            SampleChecks.Report("Door", false, "The door has no hinge");
            return;
        }
        float expected = hinge.motor.targetVelocity * steps * Time.fixedDeltaTime;
        SampleChecks.Report("Door", Math.Abs(hinge.angle - expected) <= 0.05f * Math.Abs(expected),
                            String.Format("Door after {0} steps: angle {1:F3} (expected {2:F3}), speed {3:F3} deg/s", steps,
                                          hinge.angle, expected, hinge.velocity));
    }
}
