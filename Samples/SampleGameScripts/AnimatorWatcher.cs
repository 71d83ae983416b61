using System;
using System.Globalization;
using VornaEngine;

// Watches its own object, whose Animator plays the controller from the level's start: the looping
// state "Idle" (its clip moves the child "Box" in x from 0 to 0.5 in a straight line over one
// second), and once the bool "Go" is set a transition of 0.25 into the looping "Move" (x from 1
// to 2). Box's y stays at its stored 1 (no curve drives it). At frame 10 it logs the avatar's
// isValid and isHuman and checks the layer and the float parameter "Speed" (default 1, set to 0.5
// and read back); once 0.5 s have played (or at frame goFrame when that is set) it sets "Go".
// Every frame, after the animators' step, it checks Box against the clips at the states' reported
// times, blended by the transition's weight in a transition (C# double, 1e-4; the check "Animator"
// fails otherwise), and logs the first frame in transition and "Animator went Idle -> Move" when Move
// is the current state; it logs Box at frames 10, 20 and 30, and reports the check held at the
// first frame past 1.5 in Move's time (its second cycle); it goes on checking until frame 30. With a screenshot name it runs the game at a capture frame rate
// of 30, captures frame captureFrame into "<name>.png" beside the data folder, stops the Animator
// there (speed 0: its later steps keep the pose, so the window goes on showing that frame) and
// logs kCaptureLine two frames later.

public class AnimatorWatcher : MonoBehaviour
{
    public int goFrame = 0;
    public string screenshot = "";
    public int captureFrame = 20;

    const string kCaptureLine = "Animator capture done";
    int m_Frames;
    double m_Played;
    bool m_Go, m_Transited, m_Moved, m_Looped, m_Failed;

    // Reports the check "Animator" failed and ends the watch.
    void Fail(string what)
    {
        m_Failed = true;
        SampleChecks.Report("Animator", false, what);
    }

    static double Fraction(double t) { return t - Math.Floor(t); }
    static double IdleX(double t) { return 0.5 * Fraction(t); }
    static double MoveX(double t) { return 1.0 + Fraction(t); }

    void Start()
    {
        if (screenshot.Length != 0)
            Time.captureFramerate = 30;
    }

    void LateUpdate()
    {
        ++m_Frames;
        m_Played += Time.deltaTime;
        if (screenshot.Length != 0 && m_Frames == captureFrame)
        {
            Application.CaptureScreenshot(Application.dataPath + "/../" + screenshot + ".png");
            GetComponent<Animator>().speed = 0.0f;
        }
        if (screenshot.Length != 0 && m_Frames == captureFrame + 2)
            Debug.Log(kCaptureLine);
        if (m_Failed || (m_Looped && m_Frames > 30))
            return;
        Animator animator = GetComponent<Animator>();
        if (animator == null)
            { Fail("Animator watcher found no Animator"); return; }
        if (m_Frames == 10)
        {
            if (animator.isHuman || animator.avatar == null || !animator.avatar.isValid || animator.layerCount != 1 ||
                animator.GetLayerName(0) != "Base Layer")
                { Fail("Animator watcher found another rig: human " + animator.isHuman + ", layers " +
                                    animator.layerCount); return; }
            Debug.Log("Animator avatar isValid " + animator.avatar.isValid + ", isHuman " + animator.isHuman);
            float speed = animator.GetFloat("Speed");
            animator.SetFloat(Animator.StringToHash("Speed"), 0.5f);
            if (speed != 1.0f || animator.GetFloat("Speed") != 0.5f)
                { Fail("Animator watcher read Speed " + speed + " then " + animator.GetFloat("Speed")); return; }
            Debug.Log("Animator parameter Speed: 1 set to 0.5");
        }
        Transform box = transform.Find("Box");
        if (box == null)
            { Fail("Animator watcher found no child \"Box\""); return; }
        Vector3 p = box.localPosition;
        AnimatorStateInfo current = animator.GetCurrentAnimatorStateInfo(0);
        double expected;
        string where;
        if (animator.IsInTransition(0))
        {
            AnimatorStateInfo next = animator.GetNextAnimatorStateInfo(0);
            AnimatorTransitionInfo transition = animator.GetAnimatorTransitionInfo(0);
            if (!current.IsName("Idle") || !next.IsName("Move"))
                { Fail("Animator watcher found a transition other than Idle -> Move"); return; }
            double w = transition.normalizedTime;
            expected = (1.0 - w) * IdleX(current.normalizedTime) + w * MoveX(next.normalizedTime);
            where = String.Format(CultureInfo.InvariantCulture, "Idle at {0:F4} -> Move at {1:F4}, weight {2:F4}",
                                  current.normalizedTime, next.normalizedTime, w);
            if (!m_Transited)
            {
                m_Transited = true;
                Debug.Log("Animator in transition at frame " + m_Frames + ": " + where);
            }
        }
        else if (current.IsName("Move"))
        {
            expected = MoveX(current.normalizedTime);
            where = String.Format(CultureInfo.InvariantCulture, "Move at {0:F4}", current.normalizedTime);
            if (!m_Moved)
            {
                m_Moved = true;
                Debug.Log("Animator went Idle -> Move");
            }
        }
        else if (current.IsName("Idle"))
        {
            expected = IdleX(current.normalizedTime);
            where = String.Format(CultureInfo.InvariantCulture, "Idle at {0:F4}", current.normalizedTime);
        }
        else
            { Fail("Animator watcher found its layer in neither Idle nor Move"); return; }
        // Across a loop's seam x may stand at either end of the clip.
        double off = Math.Abs(p.x - expected);
        if (current.IsName("Idle") && !animator.IsInTransition(0))
            off = Math.Min(off, Math.Abs(0.5 - off));
        else if (current.IsName("Move"))
            off = Math.Min(off, Math.Abs(1.0 - off));
        if (off > 1e-4 || Math.Abs(p.y - 1.0) > 1e-6 || Math.Abs(p.z) > 1e-6)
            { Fail(String.Format(CultureInfo.InvariantCulture,
                "Animator watched at frame {0} ({1}): Box stands at ({2}, {3}, {4}), expected x {5}", m_Frames,
                where, p.x, p.y, p.z, expected)); return; }
        if (m_Frames == 10 || m_Frames == 20 || m_Frames == 30)
            Debug.Log(String.Format(CultureInfo.InvariantCulture, "Animator watched at frame {0}: {1}, Box at ({2:F4}, {3:F4}, {4:F4})",
                                    m_Frames, where, p.x, p.y, p.z));
        if (m_Moved && !m_Looped && current.normalizedTime >= 1.5)
        {
            m_Looped = true;
            SampleChecks.Report("Animator", true, String.Format(CultureInfo.InvariantCulture, "Animator looped at frame {0}: {1}, Box x {2:F4}",
                                                                m_Frames, where, p.x));
        }
        if (!m_Go && (goFrame > 0 ? m_Frames >= goFrame : m_Played >= 0.5))
        {
            m_Go = true;
            animator.SetBool("Go", true);
        }
    }
}
