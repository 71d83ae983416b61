using System;
using System.Globalization;
using VornaEngine;

// Poses its own object with the sample clip at three times through GameObject.SampleAnimation
// and checks each position against the clip's keys (x = 0, 0.5, 1 at times 0, 0.5, 1, y and z
// 0; the keys' slopes make the curve the straight line through them), worked out in double.
// The clip's wrap mode is the default: times past its end sample the last key. The clip is the
// level's "SampleSlide", given to the serialized field. The three poses are the check "Clip
// sampler".
public class ClipSampler : MonoBehaviour
{
    public AnimationClip clip;

    static readonly double[] kKeyTimes = { 0.0, 0.5, 1.0 };
    static readonly double[] kKeyX = { 0.0, 0.5, 1.0 };

    static double ExpectedX(double time)
    {
        double t = Math.Max(kKeyTimes[0], Math.Min(kKeyTimes[kKeyTimes.Length - 1], time));
        for (int i = 1; i < kKeyTimes.Length; ++i)
            if (t <= kKeyTimes[i])
                return kKeyX[i - 1] + (kKeyX[i] - kKeyX[i - 1]) * (t - kKeyTimes[i - 1]) / (kKeyTimes[i] - kKeyTimes[i - 1]);
        return kKeyX[kKeyX.Length - 1];
    }

    void Start()
    {
        if (clip == null)
        {
            SampleChecks.Report("Clip sampler", false, "The clip field holds no clip");
            return;
        }
        foreach (float time in new float[] { 0.25f, 0.5f, 2.5f })
        {
            gameObject.SampleAnimation(clip, time);
            Vector3 p = transform.localPosition;
            double expected = ExpectedX(time);
            if (Math.Abs(p.x - expected) > 1e-5 || Math.Abs(p.y) > 1e-6 || Math.Abs(p.z) > 1e-6)
            {
                SampleChecks.Report("Clip sampler", false, String.Format(CultureInfo.InvariantCulture,
                    "Clip sampled at {0} stands at ({1}, {2}, {3}), expected x {4}", time, p.x, p.y, p.z, expected));
                return;
            }
            Debug.Log(String.Format(CultureInfo.InvariantCulture, "Clip sampled at {0}: position ({1:F4}, {2:F4}, {3:F4})",
                                    time, p.x, p.y, p.z));
        }
        SampleChecks.Report("Clip sampler", true, "Clip sampler posed its object at 0.25, 0.5 and 2.5 s as the clip's keys say");
    }
}
