using System;
using System.Globalization;
using VornaEngine;

// On a cube whose Animation loops the clip "ShowcaseWave" (the clip filler's: its event at 0.5 s
// calls OnClipEvent with the string "half"). Each call must come with the clip's event (its
// string and time) and in the update where the looping state's time passes the event, once per
// pass; once the state's time has passed 2.5 (three passes over the event) the count of calls
// must be 3. The check "Animation event" reports.
public class AnimationEventWatch : MonoBehaviour
{
    int m_Calls;
    string m_Problem;
    bool m_Reported;

    void OnClipEvent(AnimationEvent e)
    {
        ++m_Calls;
        AnimationState state = e.animationState;
        double time = state != null ? state.time : -1;
        double within = time - Math.Floor(time);
        // The state has already advanced by this update's step when its events fire.
        if (m_Problem == null && (e.stringParameter != "half" || Math.Abs(e.time - 0.5f) > 1e-6 || state == null ||
                                  within < 0.5 - 1e-4 || within > 0.5 + Time.deltaTime + 1e-4 || Math.Floor(time) != m_Calls - 1))
            m_Problem = String.Format(CultureInfo.InvariantCulture, "call {0} came with \"{1}\" at {2}, the state at {3:F4}",
                                      m_Calls, e.stringParameter, e.time, time);
    }

    void LateUpdate()
    {
        if (m_Reported)
            return;
        Animation clip = GetComponent<Animation>();
        AnimationState state = clip != null ? clip["ShowcaseWave"] : null;
        if (state == null)
        {
            m_Reported = true;
            SampleChecks.Report("Animation event", false, "Animation event: the cube plays no clip \"ShowcaseWave\"");
            return;
        }
        if (state.time < 2.5f && m_Problem == null && Time.timeSinceLevelLoad < 8.0f)
            return;
        m_Reported = true;
        bool held = m_Problem == null && m_Calls == 3;
        SampleChecks.Report("Animation event", held, String.Format(CultureInfo.InvariantCulture,
            "Animation event: {0} calls of OnClipEvent by the state's time {1:F3}{2}", m_Calls, state.time,
            m_Problem != null ? "; " + m_Problem : ", each with \"half\" as the state passed 0.5 in its loop"));
    }
}
