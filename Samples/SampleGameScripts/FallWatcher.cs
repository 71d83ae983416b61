using System;
using VornaEngine;

// The sample's physics level: two boxes fall onto a static ground and stack, a ball falls
// through a trigger volume onto the ground. This script sits on the trigger volume. It logs
// the bodies' positions at fixed step counts, logs who enters the volume, checks the fall
// against semi-implicit Euler and the resting heights, casts a ray down onto the resting
// stack, and in batch mode quits the player after its last check (once the level's profile log
// is complete); a wrong result is an exception in the log.
public class FallWatcher : MonoBehaviour
{
    const int kEarlyStep = 20;
    const int kLastStep = 300;
    const float kGravity = -9.81f;

    // FixedUpdate runs before the physics step: call n sees n - 1 steps done.
    int m_Calls;
    int m_Entries;
    bool m_QuitWhenProfiled;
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
        Debug.Log(String.Format("Physics after {0} steps: LowerBox {1}, UpperBox {2}, Ball {3}", steps,
                                Text(m_Lower.position), Text(m_Upper.position), Text(m_Ball.position)));
        if (steps == kEarlyStep)
        {
            float dt = Time.fixedDeltaTime;
            // Semi-implicit Euler from rest: v_k = k g dt, y_n = y_0 + g dt^2 n (n + 1) / 2.
            float drop = kGravity * dt * dt * steps * (steps + 1) / 2.0f;
            Expect("LowerBox", m_Lower.position.y, m_LowerStart.y + drop, 0.0001f);
            Expect("UpperBox", m_Upper.position.y, m_UpperStart.y + drop, 0.0001f);
            return;
        }
        Expect("LowerBox", m_Lower.position.y, 0.5f, 0.02f);
        Expect("UpperBox", m_Upper.position.y, 1.5f, 0.03f);
        Expect("Ball", m_Ball.position.y, 0.5f, 0.02f);
        ExpectNoDrift("LowerBox", m_Lower.position, m_LowerStart);
        ExpectNoDrift("UpperBox", m_Upper.position, m_UpperStart);
        ExpectNoDrift("Ball", m_Ball.position, m_BallStart);
        // The small box on the mesh collider's cube rests on its top face.
        Debug.Log(String.Format("MeshBox rests at {0}", Text(m_MeshBox.position)));
        Expect("MeshBox", m_MeshBox.position.y, 1.25f, 0.02f);
        // Landing on the faces' shared diagonal edge nudges it sideways a little.
        ExpectNoDrift("MeshBox", m_MeshBox.position, m_MeshBoxStart, 0.1);
        // From above the stack a ray down meets the upper box's top face at y = 2.
        RaycastHit hit;
        if (!Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -1, 0), out hit))
            throw new InvalidOperationException("The ray down met nothing");
        Debug.Log(String.Format("Raycast down hit {0} at distance {1:F3}", hit.collider.name, hit.distance));
        Expect("The ray's hit", 10.0f - hit.distance, 2.0f, 0.02f);
        if (m_Entries != 1)
            throw new InvalidOperationException(String.Format("The trigger was entered {0} times, expected once", m_Entries));
        m_QuitWhenProfiled = Array.IndexOf(Environment.GetCommandLineArgs(), "-batchmode") >= 0;
    }

    void Update()
    {
        if (m_QuitWhenProfiled && !ParticleProfileRecorder.Recording)
            Application.Quit();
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

    static void Expect(string name, float actual, float expected, float tolerance)
    {
        if (Math.Abs(actual - expected) > tolerance)
            throw new InvalidOperationException(String.Format("{0} is at y = {1}, expected {2} within {3}", name, actual,
                                                              expected, tolerance));
    }

    static void ExpectNoDrift(string name, Vector3 now, Vector3 start, double tolerance = 0.01)
    {
        float dx = now.x - start.x, dz = now.z - start.z;
        if (Math.Sqrt(dx * dx + dz * dz) >= tolerance)
            throw new InvalidOperationException(String.Format("{0} drifted by ({1}, {2})", name, dx, dz));
    }
}
