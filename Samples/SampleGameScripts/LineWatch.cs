using System;
using System.Globalization;
using VornaEngine;

// Gives its line three points in the line's own space, (0, 0, 0), (1, 1, 0) and (2, 0, 0), and moves
// the line's object up and down and grows it. From the level's second second, each frame for
// kFrames frames, it checks the line's world bounds against the points carried by the object's
// current transform (the line's width does not enter them); the check "Line renderer" reports.
public class LineWatch : MonoBehaviour
{
    public LineRenderer line;

    static readonly Vector3[] kPoints = { new Vector3(0, 0, 0), new Vector3(1, 1, 0), new Vector3(2, 0, 0) };
    const int kFrames = 10;
    int m_Checked;
    bool m_Failed;

    void Start()
    {
        if (line == null)
            return;
        line.SetVertexCount(kPoints.Length);
        for (int i = 0; i < kPoints.Length; ++i)
            line.SetPosition(i, kPoints[i]);
        line.SetWidth(0.1f, 0.3f);
    }

    void Update()
    {
        if (line == null)
        {
            if (m_Checked++ == 0)
                SampleChecks.Report("Line renderer", false, "Line renderer: the scene has no line");
            return;
        }
        float t = Time.timeSinceLevelLoad;
        Transform carrier = line.transform;
        carrier.localPosition = new Vector3(-1, -0.5f + 0.3f * (float)Math.Sin(1.7 * t), 0);
        float s = 1.0f + 0.2f * (float)Math.Sin(1.1 * t);
        carrier.localScale = new Vector3(s, s, s);
    }

    // After the frame's moves the bounds are those of the transformed points.
    void LateUpdate()
    {
        if (line == null || m_Failed || m_Checked >= kFrames || Time.timeSinceLevelLoad < 1.0f)
            return;
        ++m_Checked;
        Transform carrier = line.transform;
        Vector3 min = carrier.TransformPoint(kPoints[0]), max = min;
        foreach (Vector3 p in kPoints)
        {
            Vector3 w = carrier.TransformPoint(p);
            min = new Vector3(Math.Min(min.x, w.x), Math.Min(min.y, w.y), Math.Min(min.z, w.z));
            max = new Vector3(Math.Max(max.x, w.x), Math.Max(max.y, w.y), Math.Max(max.z, w.z));
        }
        Bounds b = line.bounds;
        Vector3 c = b.center, e = b.extents;
        double off = Math.Max(Math.Max(Math.Abs(c.x - e.x - min.x), Math.Abs(c.y - e.y - min.y)),
                              Math.Max(Math.Abs(c.x + e.x - max.x), Math.Abs(c.y + e.y - max.y)));
        off = Math.Max(off, Math.Max(Math.Abs(c.z - e.z - min.z), Math.Abs(c.z + e.z - max.z)));
        string seen = String.Format(CultureInfo.InvariantCulture,
            "Line renderer at {0:F2} s: bounds ({1:F3}, {2:F3}, {3:F3}) to ({4:F3}, {5:F3}, {6:F3}), the points span ({7:F3}, {8:F3}) to ({9:F3}, {10:F3})",
            Time.timeSinceLevelLoad, c.x - e.x, c.y - e.y, c.z - e.z, c.x + e.x, c.y + e.y, c.z + e.z, min.x, min.y, max.x, max.y);
        if (off > 1e-3)
        {
            m_Failed = true;
            SampleChecks.Report("Line renderer", false, seen);
        }
        else if (m_Checked == kFrames)
            SampleChecks.Report("Line renderer", true, seen);
    }
}
