using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's light probe scene: a box inside the scene's baked probes (one tetrahedron of four
// coloured probes). Check "Light probes": the box uses probes, the scene's probe set is the
// lightmap settings' one with 4 probes, and the coefficients interpolated at the box (through its
// renderer) and at each probe are the blend of the four probes' coefficients with the position's
// barycentric weights in the tetrahedron, computed here from the probe positions.
public class LightProbeCheck : ShowcaseJudge
{
    public const string kCheck = "Light probes";
    const float kTolerance = 1e-3f;

    protected override string CheckName { get { return kCheck; } }

    protected override string Judge(List<string> problems)
    {
        Renderer box = GetComponent<Renderer>();
        LightProbes probes = LightmapSettings.lightProbes;
        string seen = "no probes";
        if (!box.useLightProbes)
            problems.Add("the box does not use light probes");
        if (probes == null || probes.count != 4)
            problems.Add("the scene has " + (probes == null ? "no probe set" : probes.count + " probes") + ", not 4");
        else
        {
            Vector3[] p = probes.positions;
            float[] baked = probes.coefficients;
            float[] got = new float[27];
            List<Vector3> at = new List<Vector3>(p);
            at.Insert(0, transform.position);
            for (int i = 0; i < at.Count; ++i)
            {
                probes.GetInterpolatedLightProbe(at[i], i == 0 ? box : null, got);
                float[] w = Weights(p, at[i]);
                for (int j = 0; j < 27; ++j)
                {
                    float want = 0;
                    for (int k = 0; k < 4; ++k)
                        want += w[k] * baked[27 * k + j];
                    if (Math.Abs(got[j] - want) > kTolerance * (1 + Math.Abs(want)))
                    {
                        problems.Add(String.Format("coefficient {0} at {1} is {2}, the blend gives {3}", j, i == 0 ? "the box" : "probe " + (i - 1), got[j], want));
                        break;
                    }
                }
                if (i == 0)
                    seen = String.Format("the box takes weights {0:0.00} {1:0.00} {2:0.00} {3:0.00}, colour ({4:0.00}, {5:0.00}, {6:0.00})",
                                         w[0], w[1], w[2], w[3], got[0] * 0.2820948f, got[1] * 0.2820948f, got[2] * 0.2820948f);
                if (i == 0 && (w[0] <= 0 || w[1] <= 0 || w[2] <= 0 || w[3] <= 0))
                    problems.Add("the box is not inside the probes' tetrahedron");
            }
        }
        return seen;
    }

    // Barycentric weights of x in the tetrahedron p[0..3] (Cramer's rule on x - p3).
    static float[] Weights(Vector3[] p, Vector3 x)
    {
        double[] a = Sub(p[0], p[3]), b = Sub(p[1], p[3]), c = Sub(p[2], p[3]), d = Sub(x, p[3]);
        double det = Det(a, b, c);
        double w0 = Det(d, b, c) / det, w1 = Det(a, d, c) / det, w2 = Det(a, b, d) / det;
        return new float[] { (float)w0, (float)w1, (float)w2, (float)(1 - w0 - w1 - w2) };
    }

    static double[] Sub(Vector3 u, Vector3 v) { return new double[] { u.x - v.x, u.y - v.y, u.z - v.z }; }

    static double Det(double[] a, double[] b, double[] c)
    {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) + c[0] * (a[1] * b[2] - a[2] * b[1]);
    }
}
