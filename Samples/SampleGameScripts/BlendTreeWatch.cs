using System;
using System.Globalization;
using VornaEngine;

// Its animator plays a looping 1D blend tree by the float "Blend" of two clips moving the box in x:
// "SampleIdle" (0 to 0.5 over the second, threshold 0) and "SampleMove" (1 to 2, threshold 1). It
// sets Blend to kBlend at the start; from the level's second second, for kFrames frames away from
// the loop's seam, it checks the state's clips and weights (1 - kBlend and kBlend) and the box at
// the blend of the two clips at the state's time; the check "Blend tree" reports.
public class BlendTreeWatch : MonoBehaviour
{
    public Animator animator;
    public Transform box;

    const float kBlend = 0.25f;
    const int kFrames = 10;
    int m_Checked;
    bool m_Failed;

    void Start()
    {
        if (animator != null)
            animator.SetFloat("Blend", kBlend);
    }

    void LateUpdate()
    {
        if (m_Failed || m_Checked >= kFrames || Time.timeSinceLevelLoad < 1.0f)
            return;
        if (animator == null || box == null)
        {
            m_Failed = true;
            SampleChecks.Report("Blend tree", false, "Blend tree: the scene has no animator or box");
            return;
        }
        double t = animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
        double f = t - Math.Floor(t);
        if (f < 0.05 || f > 0.95)
            return;
        ++m_Checked;
        AnimationInfo[] clips = animator.GetCurrentAnimationClipState(0);
        double idle = -1, move = -1;
        foreach (AnimationInfo info in clips)
        {
            string name = info.clip != null ? info.clip.name : "";
            if (name == "SampleIdle")
                idle = info.weight;
            else if (name == "SampleMove")
                move = info.weight;
        }
        double expected = (1 - kBlend) * 0.5 * f + kBlend * (1 + f);
        double x = box.localPosition.x;
        string seen = String.Format(CultureInfo.InvariantCulture,
            "Blend tree at state time {0:F3}: Blend {1}, {2} clips, SampleIdle weight {3:F3}, SampleMove weight {4:F3}, the box at x {5:F4}, expected {6:F4}",
            t, animator.GetFloat("Blend"), clips.Length, idle, move, x, expected);
        bool held = clips.Length == 2 && Math.Abs(idle - (1 - kBlend)) < 1e-4 && Math.Abs(move - kBlend) < 1e-4 &&
                    Math.Abs(x - expected) < 1e-3;
        if (!held)
        {
            m_Failed = true;
            SampleChecks.Report("Blend tree", false, seen);
        }
        else if (m_Checked == kFrames)
            SampleChecks.Report("Blend tree", true, seen);
    }
}
