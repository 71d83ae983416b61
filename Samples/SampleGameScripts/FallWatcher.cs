using System;
using VornaEngine;

// The sample's physics level: two boxes fall onto a static ground and stack, a ball falls
// through a trigger volume onto the ground. This script sits on the trigger volume. It logs
// the bodies' positions at fixed step counts and who enters the volume, and reports the checks
// "Fall" (after 20 steps, the fall against semi-implicit Euler), "Stack" (after 300, the resting
// heights without drift), "Mesh box" (the box on the mesh collider rests on its top), "Ray" (a
// ray down onto the resting stack meets the upper box's top) and "Trigger" (entered once).
public class FallWatcher : MonoBehaviour
{
    const int kEarlyStep = 20;
    const int kLastStep = 300;
    const float kGravity = -9.81f;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;
    int m_Entries;
    Transform m_Lower, m_Upper, m_Ball, m_MeshBox;
    Vector3 m_LowerStart, m_UpperStart, m_BallStart, m_MeshBoxStart;

    void FixedUpdate()
    {
        if (m_Calls == 0)
        {
            m_Lower = GameObject.Find("LowerBox").transform;
            m_Upper = GameObject.Find("UpperBox").transform;
            m_Ball = GameObject.Find("Ball").transform;
            m_MeshBox = GameObject.Find("MeshBox").transform;
            m_MeshBoxStart = m_MeshBox.position;
            m_LowerStart = m_Lower.position;
            m_UpperStart = m_Upper.position;
            m_BallStart = m_Ball.position;
        }
        int steps = m_Calls++;
        if (steps != kEarlyStep && steps != kLastStep)
            return;
        string positions = String.Format("Physics after {0} steps: LowerBox {1}, UpperBox {2}, Ball {3}", steps,
                                         Text(m_Lower.position), Text(m_Upper.position), Text(m_Ball.position));
        string problems = "";
        if (steps == kEarlyStep)
        {
            float dt = Time.fixedDeltaTime;
            // Semi-implicit Euler from rest: v_k = k g dt, y_n = y_0 + g dt^2 n (n + 1) / 2.
            float drop = kGravity * dt * dt * steps * (steps + 1) / 2.0f;
            problems += Expect("LowerBox", m_Lower.position.y, m_LowerStart.y + drop, 0.0001f);
            problems += Expect("UpperBox", m_Upper.position.y, m_UpperStart.y + drop, 0.0001f);
            SampleChecks.Report("Fall", problems.Length == 0, positions + problems);
            return;
        }
        problems += Expect("LowerBox", m_Lower.position.y, 0.5f, 0.02f);
        problems += Expect("UpperBox", m_Upper.position.y, 1.5f, 0.03f);
        problems += Expect("Ball", m_Ball.position.y, 0.5f, 0.02f);
        problems += ExpectNoDrift("LowerBox", m_Lower.position, m_LowerStart);
        problems += ExpectNoDrift("UpperBox", m_Upper.position, m_UpperStart);
        problems += ExpectNoDrift("Ball", m_Ball.position, m_BallStart);
        SampleChecks.Report("Stack", problems.Length == 0, positions + problems);
        // The small box on the mesh collider's cube rests on its top face; landing on the faces'
        // shared diagonal edge nudges it sideways a little.
        problems = Expect("MeshBox", m_MeshBox.position.y, 1.25f, 0.02f) +
                   ExpectNoDrift("MeshBox", m_MeshBox.position, m_MeshBoxStart, 0.1);
        SampleChecks.Report("Mesh box", problems.Length == 0, String.Format("MeshBox rests at {0}", Text(m_MeshBox.position)) + problems);
        // From above the stack a ray down meets the upper box's top face at y = 2.
        RaycastHit hit;
        if (!Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -1, 0), out hit))
            SampleChecks.Report("Ray", false, "The ray down met nothing");
        else
        {
            problems = Expect("The ray's hit", 10.0f - hit.distance, 2.0f, 0.02f);
            SampleChecks.Report("Ray", problems.Length == 0,
                                String.Format("Raycast down hit {0} at distance {1:F3}", hit.collider.name, hit.distance) + problems);
        }
        SampleChecks.Report("Trigger", m_Entries == 1,
                            String.Format("Trigger volume entered {0} times in {1} steps, expected once", m_Entries, steps));
    }

    void OnTriggerEnter(Collider other)
    {
        ++m_Entries;
        Debug.Log("Trigger entered by " + other.name);
    }

    static string Text(Vector3 v)
    {
        return String.Format("({0:F9}, {1:F9}, {2:F9})", v.x, v.y, v.z);
    }

    // Empty when actual is within tolerance of expected, otherwise what is wrong.
    static string Expect(string name, float actual, float expected, float tolerance)
    {
        if (Math.Abs(actual - expected) <= tolerance)
            return "";
        return String.Format("; {0} is at y = {1}, expected {2} within {3}", name, actual, expected, tolerance);
    }

    static string ExpectNoDrift(string name, Vector3 now, Vector3 start, double tolerance = 0.01)
    {
        float dx = now.x - start.x, dz = now.z - start.z;
        if (Math.Sqrt(dx * dx + dz * dz) < tolerance)
            return "";
        return String.Format("; {0} drifted by ({1}, {2})", name, dx, dz);
    }
}
