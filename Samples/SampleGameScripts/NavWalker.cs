using System;
using VornaEngine;

// Walks its NavMeshAgent across the sample's navigation mesh (far below the camera, its origin at
// the object's start): from the west end of a strip to the east end of a second strip that only an
// off-mesh link reaches. When the agent has come within its stopping distance it logs, once, where it
// stands relative to the mesh's origin and where it faces, as the check "NavMesh agent": that it
// stopped within its stopping distance of its target, beyond the gap only the link crosses (a
// refused destination fails it).
public class NavWalker : MonoBehaviour
{
    public Vector3 target = new Vector3(0.85f, 0.0f, 0.05f);

    NavMeshAgent m_Agent;
    Vector3 m_Origin;
    bool m_Done;
    int m_Frames;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        Vector3 start = transform.position;
        m_Origin = new Vector3(start.x - 0.05f, start.y, start.z - 0.05f);
        Vector3 goal = new Vector3(m_Origin.x + target.x, m_Origin.y + target.y, m_Origin.z + target.z);
        if (!m_Agent.SetDestination(goal))
        {
            m_Done = true;
            SampleChecks.Report("NavMesh agent", false, "The agent refused its destination");
        }
    }

    void Update()
    {
        ++m_Frames;
        if (m_Done || m_Agent.pathPending || !m_Agent.hasPath || m_Agent.remainingDistance > m_Agent.stoppingDistance)
            return;
        m_Done = true;
        Vector3 p = transform.position;
        Vector3 forward = transform.TransformDirection(new Vector3(0.0f, 0.0f, 1.0f));
        float dx = p.x - m_Origin.x - target.x, dy = p.y - m_Origin.y - target.y, dz = p.z - m_Origin.z - target.z;
        bool there = Math.Sqrt(dx * dx + dy * dy + dz * dz) <= m_Agent.stoppingDistance + 1e-3 && p.x - m_Origin.x >= 0.5f;
        SampleChecks.Report("NavMesh agent", there,
                            String.Format("NavMeshAgent arrived at ({0:F4}, {1:F4}, {2:F4}) facing ({3:F4}, {4:F4}) after {5} frames",
                                          p.x - m_Origin.x, p.y - m_Origin.y, p.z - m_Origin.z, forward.x, forward.z, m_Frames));
    }
}
