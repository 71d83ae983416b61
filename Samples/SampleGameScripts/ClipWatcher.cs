using System;
using System.Globalization;
using VornaEngine;

// Watches its own object, which its Animation loops through the level's clip "SampleLoop" from
// the level's start. The clip's keys at 0, 0.5 and 1 s: x 0, 0.5, 1 (the slopes make it the
// straight line x = t), y and z 0, and a rotation about y whose y and w components run 0,
// sin 22.5°, sin 45° and 1, cos 22.5°, cos 45° through Hermite segments with the neighbours'
// quotients as slopes (the pose is the normalised quaternion). At frames 10, 20 and 30, after the
// animation's step, it reads the time of its Animation's state "SampleLoop", works the pose out in
// double at that time within the loop, checks the object against it and logs time, position and
// rotation; the three poses are the check "Clip watcher".
public class ClipWatcher : MonoBehaviour
{
    static readonly double[] kTimes = { 0.0, 0.5, 1.0 };
    static readonly double[] kY = { 0.0, Math.Sin(Math.PI / 8), Math.Sqrt(0.5) };
    static readonly double[] kW = { 1.0, Math.Cos(Math.PI / 8), Math.Sqrt(0.5) };
    int m_Frames;

    static double Slope(double[] v, int i)
    {
        int l = Math.Max(i - 1, 0), r = Math.Min(i + 1, v.Length - 1);
        return (v[r] - v[l]) / (kTimes[r] - kTimes[l]);
    }

    static double Hermite(double[] v, double t)
    {
        int i = t < kTimes[1] ? 0 : 1;
        double dt = kTimes[i + 1] - kTimes[i], s = (t - kTimes[i]) / dt;
        double s2 = s * s, s3 = s2 * s;
        return (2 * s3 - 3 * s2 + 1) * v[i] + (s3 - 2 * s2 + s) * dt * Slope(v, i) + (-2 * s3 + 3 * s2) * v[i + 1] +
               (s3 - s2) * dt * Slope(v, i + 1);
    }

    void LateUpdate()
    {
        ++m_Frames;
        if (m_Frames != 10 && m_Frames != 20 && m_Frames != 30)
            return;
        AnimationState state = animation != null ? animation["SampleLoop"] : null;
        if (state == null)
        {
            SampleChecks.Report("Clip watcher", false, "Clip watcher found no state \"SampleLoop\" on its Animation");
            return;
        }
        double time = state.time;
        double t = time - Math.Floor(time);
        double y = Hermite(kY, t), w = Hermite(kW, t), length = Math.Sqrt(y * y + w * w);
        Vector3 p = transform.localPosition;
        Quaternion q = transform.localRotation;
        if (Math.Abs(p.x - t) > 1e-4 || Math.Abs(p.y) > 1e-6 || Math.Abs(p.z) > 1e-6 || Math.Abs(q.x) > 1e-6 ||
            Math.Abs(q.z) > 1e-6 || Math.Abs(q.y - y / length) > 1e-4 || Math.Abs(q.w - w / length) > 1e-4)
        {
            SampleChecks.Report("Clip watcher", false, String.Format(CultureInfo.InvariantCulture,
                "Clip watched at frame {0} (time {1}) stands at ({2}, {3}, {4}) turned ({5}, {6}, {7}, {8}), expected x {9}, y {10}, w {11}",
                m_Frames, time, p.x, p.y, p.z, q.x, q.y, q.z, q.w, t, y / length, w / length));
            return;
        }
        string seen = String.Format(CultureInfo.InvariantCulture,
                                    "Clip watched at frame {0}: time {1:F4}, position ({2:F4}, {3:F4}, {4:F4}), rotation ({5:F4}, {6:F4}, {7:F4}, {8:F4})",
                                    m_Frames, time, p.x, p.y, p.z, q.x, q.y, q.z, q.w);
        if (m_Frames == 30)
            SampleChecks.Report("Clip watcher", true, seen);
        else
            Debug.Log(seen);
    }
}
