using System;
using System.Globalization;
using VornaEngine;

// Its animator plays the looping "Idle" of the sway controller (the box at x = 0.5 times the
// state's time within its loop). It records from the start; once 1.2 s are recorded it stops and
// plays back, choosing the recorded times kPlayAt in turn, one a frame: each must restore the box
// to where the state stood at that time of the recording (the first recorded frame's state time
// plus the chosen time), while the animator's own time no longer advances. The check "Recorder"
// reports, with the recorder's start and stop times.
public class RecorderWatch : MonoBehaviour
{
    public Animator animator;
    public Transform box;

    static readonly float[] kPlayAt = { 0.3f, 0.9f, 0.45f };
    const float kRecordFor = 1.2f;
    double m_FirstTime = -1;
    int m_Step = -1;
    string m_Seen = "";
    bool m_Done, m_Failed;

    void Start()
    {
        if (animator != null)
            animator.StartRecording(0);
    }

    static double Fraction(double t) { return t - Math.Floor(t); }

    void LateUpdate()
    {
        if (m_Done)
            return;
        if (animator == null || box == null)
        {
            m_Done = true;
            SampleChecks.Report("Recorder", false, "Recorder: the scene has no animator or box");
            return;
        }
        if (m_FirstTime < 0)
        {
            m_FirstTime = animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
            return;
        }
        if (m_Step < 0)
        {
            if (animator.recorderStopTime < kRecordFor)
                return;
            animator.StopRecording();
            animator.StartPlayback();
            m_Step = 0;
            animator.playbackTime = kPlayAt[0];
            return;
        }
        // The chosen time was played in this frame's evaluation.
        float at = kPlayAt[m_Step];
        double expected = 0.5 * Fraction(m_FirstTime + at), x = box.localPosition.x;
        m_Seen += String.Format(CultureInfo.InvariantCulture, "{0}played {1} with the box at {2:F4} (expected {3:F4})",
                                m_Step > 0 ? ", " : "", at, x, expected);
        if (Math.Abs(x - expected) > 1e-3 || Math.Abs(animator.playbackTime - at) > 1e-6)
            m_Failed = true;
        if (++m_Step < kPlayAt.Length && !m_Failed)
        {
            animator.playbackTime = kPlayAt[m_Step];
            return;
        }
        m_Done = true;
        float start = animator.recorderStartTime, stop = animator.recorderStopTime;
        animator.StopPlayback();
        bool held = !m_Failed && start == 0 && stop >= kRecordFor && stop < kRecordFor + 0.5f;
        SampleChecks.Report("Recorder", held, String.Format(CultureInfo.InvariantCulture,
            "Recorder: recorded {0:F3} to {1:F3} s from the state's time {2:F4}; {3}", start, stop, m_FirstTime, m_Seen));
    }
}
