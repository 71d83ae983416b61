using System;
using System.Collections.Generic;
using VornaEngine;

// The showcase's lens flare scene: a source with a LensFlare (the showcase flare: a white sprite
// of half-width 10 x 0.01 x brightness of the view at the source, zoomed, and a green one of
// half-width 5 x 0.01 on the view axis) in front of the check's camera, which has a FlareLayer, and
// a box collider that comes between them. Check "Lens flare" (window only): the script renders its
// camera every frame and predicts the visibility (up by 3 x the frame's delta per render until 1;
// once the box is there down by 1.5 x the delta until 0). The first render shows the axis sprite
// at the first step's brightness; at full visibility the white sprite sits on the source's pixel
// with the predicted size and the green one on the view axis, black elsewhere; the first render
// with the box in the way shows the axis sprite dimmed by one fade-out step, the first after 0.3 s
// behind the box at the predicted brightness (about half), and once the visibility reached 0 both
// sprites are gone.
public class FlareCheck : ShowcasePixelCheck
{
    public const string kCheck = "Lens flare";
    const float kSourceSize = 10;  // the flare's first element
    const int kTolerance = 26;     // a tenth of full brightness

    public Transform source;
    public GameObject blocker;

    float m_Visibility;
    float m_Seconds;
    int m_Renders;
    bool m_Hidden;
    bool m_MidFadeSeen;
    readonly List<string> m_Problems = new List<string>();
    string m_Seen = "";

    protected override string CheckName { get { return kCheck; } }

    protected override void Step()
    {
        float dt = Time.deltaTime;
        m_Visibility = m_Hidden ? Math.Max(0, m_Visibility - 1.5f * dt) : Math.Min(1, m_Visibility + 3 * dt);
        m_Seconds += dt;
        RenderView();
        ++m_Renders;
        Vector3 axis = new Vector3(0.5f, 0.5f, 0);
        if (!m_Hidden && m_Renders == 1)
            ExpectAxisBrightness("the first render", m_Visibility);
        if (!m_Hidden && m_Seconds >= 0.5f)
        {
            JudgeFullFlare(axis);
            blocker.SetActive(true);
            m_Hidden = true;
            m_Seconds = 0;
            m_Renders = 0;
            return;
        }
        if (m_Hidden && m_Renders == 1)
            ExpectAxisBrightness("the first render behind the box", m_Visibility);
        if (m_Hidden && !m_MidFadeSeen && m_Seconds >= 0.3f)
        {
            m_MidFadeSeen = true;
            ExpectAxisBrightness("after " + m_Seconds.ToString("0.00") + " s behind the box", m_Visibility);
        }
        if (m_Hidden && m_Seconds >= 0.9f)
        {
            int[] atSource = PixelAt(View.WorldToViewportPoint(source.position), 0, 0), atAxis = PixelAt(axis, 0, 0);
            if (Brightest(atSource) > 3 || Brightest(atAxis) > 3)
                m_Problems.Add("behind the box the flare did not fade out: source " + Show(atSource) + ", axis " + Show(atAxis));
            m_Seen += "; gone behind the box after " + m_Renders + " renders";
            Finish(m_Problems, m_Seen);
        }
    }

    static int Brightest(int[] rgb) { return Math.Max(rgb[0], Math.Max(rgb[1], rgb[2])); }

    // The axis sprite is green, scaled by the visibility (not zoomed).
    void ExpectAxisBrightness(string when, float visibility)
    {
        int[] got = PixelAt(new Vector3(0.5f, 0.5f, 0), 0, 0);
        int expected = (int)(visibility * 255 + 0.5f);
        if (Math.Abs(got[1] - expected) > kTolerance || got[0] > 3 || got[2] > 3)
            m_Problems.Add(when + " showed the axis sprite as " + Show(got) + ", expected green " + expected);
        else
            m_Seen += (m_Seen.Length > 0 ? "; " : "") + when + ": axis green " + got[1] + " (" + expected + " predicted)";
    }

    void JudgeFullFlare(Vector3 axis)
    {
        Vector3 at = View.WorldToViewportPoint(source.position);
        // The zoomed sprite's half-width in pixels: size x 0.01 x the projection's scale.
        float halfWidth = kSourceSize * 0.01f * View.projectionMatrix.m11 * kSide * 0.5f;
        float inside = halfWidth * 0.6f, outside = halfWidth * 1.4f;
        List<float[]> white = new List<float[]> { new[] { 0f, 0 }, new[] { inside, 0 }, new[] { -inside, 0 }, new[] { 0, inside }, new[] { 0, -inside } };
        foreach (float[] d in white)
        {
            int[] got = PixelAt(at, d[0], d[1]);
            if (Math.Min(got[0], Math.Min(got[1], got[2])) < 240)
                m_Problems.Add("at full visibility the source's sprite at offset (" + d[0] + ", " + d[1] + ") was " + Show(got) + ", not white");
        }
        List<float[]> black = new List<float[]> { new[] { outside, 0 }, new[] { 0, -outside } };
        foreach (float[] d in black)
        {
            int[] got = PixelAt(at, d[0], d[1]);
            if (Brightest(got) > 3)
                m_Problems.Add("at full visibility the pixel " + d[0] + ", " + d[1] + " from the source was " + Show(got) + ", not black");
        }
        int[] middle = PixelAt(new Vector3((at.x + axis.x) * 0.5f, (at.y + axis.y) * 0.5f, 0), 0, 0);
        int[] corner = PixelAt(new Vector3(0, 0, 0), 2, 2);
        if (Brightest(middle) > 3 || Brightest(corner) > 3)
            m_Problems.Add("at full visibility the flare drew between its sprites " + Show(middle) + " or in the corner " + Show(corner));
        ExpectAxisBrightness("full visibility", 1);
        m_Seen += "; white sprite of half-width " + halfWidth.ToString("0.0") + " px at pixel (" + (int)(at.x * kSide) + ", " + (int)(at.y * kSide) + ")";
    }
}
