using System;
using System.Globalization;
using VornaEngine;

// Moves its trail's head to and fro along x (from its place 3 units at 1.5 units a second, then
// back) and, after a second and a half, checks the trail's world bounds: the trail records the
// head's place whenever it moved more than the trail's minimum vertex distance, so its points run
// from the head's first place to within that distance of where it is, each point grown by half the
// wider of the two widths (no point has outlived the trail's time yet). The check "Trail renderer"
// reports.
public class TrailWatch : MonoBehaviour
{
    public Transform head;
    public TrailRenderer trail;

    const float kSpeed = 1.5f;
    const float kSpan = 3.0f;
    const float kCheckAt = 1.5f;
    float m_StartX;
    bool m_Started, m_Reported;

    void Update()
    {
        if (head == null)
            return;
        float t = Time.timeSinceLevelLoad;
        float run = kSpeed * t % (2 * kSpan);
        Vector3 p = head.localPosition;
        head.localPosition = new Vector3(-1.5f + (run < kSpan ? run : 2 * kSpan - run), p.y, p.z);
        if (!m_Started)
        {
            m_Started = true;
            m_StartX = head.position.x;
        }
    }

    void LateUpdate()
    {
        if (m_Reported || !m_Started || Time.timeSinceLevelLoad < kCheckAt)
            return;
        m_Reported = true;
        if (trail == null)
        {
            SampleChecks.Report("Trail renderer", false, "Trail renderer: the scene has no trail");
            return;
        }
        float half = 0.5f * Math.Max(trail.startWidth, trail.endWidth);
        Vector3 at = head.position;
        Bounds b = trail.bounds;
        Vector3 c = b.center, e = b.extents;
        float minX = c.x - e.x, maxX = c.x + e.x;
        // The newest point lies behind the head by at most the minimum vertex distance (0.1) and
        // this frame's move (the trail records after the scripts' updates).
        float behind = 0.1f + kSpeed * Time.deltaTime + 1e-3f;
        bool held = Math.Abs(minX - (m_StartX - half)) < 1e-3 && maxX <= at.x + half + 1e-3 && maxX >= at.x + half - behind &&
                    Math.Abs(c.y - at.y) < 1e-3 && Math.Abs(e.y - half) < 1e-3 && Math.Abs(c.z - at.z) < 1e-3 &&
                    Math.Abs(e.z - half) < 1e-3 && at.x - m_StartX > 1.0f;
        SampleChecks.Report("Trail renderer", held, String.Format(CultureInfo.InvariantCulture,
            "Trail renderer at {0:F2} s: the head moved from x {1:F3} to {2:F3}, the trail spans x {3:F3} to {4:F3}, y {5:F3} to {6:F3} (half width {7:F2})",
            Time.timeSinceLevelLoad, m_StartX, at.x, minX, maxX, c.y - e.y, c.y + e.y, half));
    }
}
