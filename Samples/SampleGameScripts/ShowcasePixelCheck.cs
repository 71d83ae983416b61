using System;
using System.Collections.Generic;
using VornaEngine;

// A showcase check that judges the pixels its own camera (disabled, on the check's object) renders
// into a render texture of the check's own. The batch player's null device draws no pixels, so
// such a check runs in a window only: it expects its check itself there, and does nothing in batch
// mode. A check that does not finish within kGiveUpSeconds of level time reports that.
public abstract class ShowcasePixelCheck : MonoBehaviour
{
    protected const int kSide = 128;
    protected const float kStartSeconds = 0.5f;
    const float kGiveUpSeconds = 10;

    RenderTexture m_Target;
    Texture2D m_Image;
    bool m_Done;

    protected abstract string CheckName { get; }

    // One step of the check, once a frame from kStartSeconds of level time until it finished.
    protected abstract void Step();

    protected static bool InBatchMode
    {
        get { return Array.IndexOf(Environment.GetCommandLineArgs(), "-batchmode") >= 0; }
    }

    protected Camera View { get { return GetComponent<Camera>(); } }

    protected void Awake()
    {
        if (!InBatchMode)
            SampleChecks.Expect(CheckName);
    }

    protected void Update()
    {
        if (m_Done || InBatchMode || Time.timeSinceLevelLoad < kStartSeconds)
            return;
        if (m_Target == null)
        {
            m_Target = new RenderTexture(kSide, kSide, 16);
            m_Image = new Texture2D(kSide, kSide, TextureFormat.RGB24, false);
            View.targetTexture = m_Target;
        }
        if (Time.timeSinceLevelLoad > kGiveUpSeconds)
            Finish(new List<string> { "the check did not finish within " + kGiveUpSeconds + " s" }, "");
        else
            Step();
    }

    // Renders the camera into the render texture and reads the image back.
    protected void RenderView()
    {
        View.Render();
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = m_Target;
        m_Image.ReadPixels(new Rect(0, 0, kSide, kSide), 0, 0);
        RenderTexture.active = previous;
    }

    // The read image's pixel at the viewport point's pixel, as bytes r, g, b.
    protected int[] PixelAt(Vector3 viewport, float dx, float dy)
    {
        int x = (int)(viewport.x * kSide + dx), y = (int)(viewport.y * kSide + dy);
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return new int[] { -1, -1, -1 };
        Color c = m_Image.GetPixel(x, y);
        return new int[] { (int)(c.r * 255 + 0.5f), (int)(c.g * 255 + 0.5f), (int)(c.b * 255 + 0.5f) };
    }

    protected static string Show(int[] rgb) { return "(" + rgb[0] + " " + rgb[1] + " " + rgb[2] + ")"; }

    protected void Finish(List<string> problems, string seen)
    {
        m_Done = true;
        View.targetTexture = null;
        m_Target.Release();
        SampleChecks.Report(CheckName, problems.Count == 0,
                            CheckName + ": " + (problems.Count == 0 ? seen : string.Join("; ", problems.ToArray())));
    }
}
