using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's halo scene: a cyan point light that draws a halo (radius = range x the halo
// strength, 1 unit) and beside it a yellow Halo component of radius 1, in front of the check's
// orthographic camera (black background, nothing else in view). Check "Halo" (window only): the
// script renders its camera; around each source the halo's colour brightens the pixels, strongest
// at the centre and weaker at 0.3, 0.6 and 0.9 radii, only in the halo's own colour, and nothing
// past its radius; with the light disabled its halo is gone and the component's stays as it was.
public class HaloCheck : ShowcasePixelCheck
{
    public const string kCheck = "Halo";
    static readonly float[] kRadii = { 0, 0.3f, 0.6f, 0.9f, 1.2f };

    public Light lamp;
    public Transform glow;

    protected override string CheckName { get { return kCheck; } }

    protected override void Step()
    {
        List<string> problems = new List<string>();
        RenderView();
        string lampSeen = JudgeHalo("the light's halo", lamp.transform, 0, problems);
        int[] glowCentre = PixelAt(View.WorldToViewportPoint(glow.position), 0, 0);
        string glowSeen = JudgeHalo("the Halo component's", glow, 2, problems);

        lamp.enabled = false;
        RenderView();
        lamp.enabled = true;
        foreach (float r in kRadii)
        {
            int[] got = Sample(lamp.transform, r);
            if (Math.Max(got[0], Math.Max(got[1], got[2])) > 3)
                problems.Add("with the light disabled its halo still showed " + Show(got) + " at " + r + " radii");
        }
        int[] glowAfter = PixelAt(View.WorldToViewportPoint(glow.position), 0, 0);
        for (int c = 0; c < 3; ++c)
            if (Math.Abs(glowAfter[c] - glowCentre[c]) > 3)
                problems.Add("with the light disabled the Halo component's centre changed from " + Show(glowCentre) + " to " + Show(glowAfter));
        Finish(problems, "the light's halo " + lampSeen + "; the component's " + glowSeen + "; none with the light disabled");
    }

    // The pixel r radii (1 unit each) above the source's centre.
    int[] Sample(Transform source, float r)
    {
        Vector3 p = source.position;
        return PixelAt(View.WorldToViewportPoint(new Vector3(p.x, p.y + r, p.z)), 0, 0);
    }

    // The halo's channel `dark` (0 red, 2 blue) stays black; the others fall off from the centre.
    string JudgeHalo(string what, Transform source, int dark, List<string> problems)
    {
        int lit = dark == 0 ? 1 : 0;
        List<string> values = new List<string>();
        int previous = 256;
        for (int i = 0; i < kRadii.Length; ++i)
        {
            int[] got = Sample(source, kRadii[i]);
            values.Add(Show(got));
            bool last = i == kRadii.Length - 1;
            if (got[dark] > 3)
                problems.Add(what + " showed another colour " + Show(got) + " at " + kRadii[i] + " radii");
            if (last ? got[lit] > 3 : (got[lit] <= 3 || got[lit] > previous || (i > 1 && got[lit] == previous)))
                problems.Add(what + " did not fall off with distance: " + Show(got) + " at " + kRadii[i] + " radii after " + previous);
            if (i == 0 && got[lit] < 200)
                problems.Add(what + " centre was only " + Show(got));
            previous = got[lit];
        }
        return string.Join(" ", values.ToArray());
    }
}
