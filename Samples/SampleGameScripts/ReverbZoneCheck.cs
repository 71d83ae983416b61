using System;
using System.Collections.Generic;
using VornaEngine;

// The reverb zone's scene: a source whose only sound is a script filter (ReverbClicks: short
// bursts, silence between) beside a reverb zone. The check listens to the whole mix the listener
// hears (its output data, a snapshot each frame): first with the zone where the scene puts it,
// far from the touring camera's listener, then with the zone following the listener. It reports
// "Reverb zone": the script filter's bursts arrive in the mix, and with the listener inside the
// zone its reverb fills the silence between them, which stays (nearly) silent outside it. The
// zone then goes back to its place and the bursts stop.
public class ReverbZoneCheck : MonoBehaviour
{
    public AudioSource clicks;

    const string kCheck = "Reverb zone";
    // The far phase, then the near one; the near snapshots count once a burst has rung in the zone.
    const float kStart = 0.3f, kFarSeconds = 1.0f, kNearSeconds = 1.6f, kRingSeconds = 0.6f;
    internal static bool s_Reported;

    readonly float[] m_Samples = new float[1024];
    readonly List<float> m_Far = new List<float>(), m_Near = new List<float>();
    Vector3 m_Home;
    bool m_Playing;

    void Start()
    {
        s_Reported = false;
        m_Home = transform.position;
    }

    float SnapshotLevel()
    {
        AudioListener.GetOutputData(m_Samples, 0);
        double energy = 0;
        foreach (float v in m_Samples)
            energy += v * v;
        return (float)Math.Sqrt(energy / m_Samples.Length);
    }

    // The level below which the quietest third of the snapshots lies.
    static float Quiet(List<float> levels)
    {
        List<float> sorted = new List<float>(levels);
        sorted.Sort();
        return sorted.Count > 0 ? sorted[sorted.Count / 3] : 0;
    }

    static float Loudest(List<float> levels)
    {
        float loudest = 0;
        foreach (float level in levels)
            loudest = Math.Max(loudest, level);
        return loudest;
    }

    void Update()
    {
        if (s_Reported)
            return;
        float t = Time.timeSinceLevelLoad;
        if (t < kStart)
            return;
        if (!m_Playing)
        {
            m_Playing = true;
            if (clicks == null)
            {
                Finish(false, "The reverb zone's scene has no source for its script filter");
                return;
            }
            clicks.Play();
            return;
        }
        VornaEngine.Object[] listeners = FindObjectsOfType(typeof(AudioListener));
        AudioListener listener = listeners.Length > 0 ? (AudioListener)listeners[0] : null;
        if (listener == null)
        {
            Finish(false, "No listener hears the reverb zone's scene");
            return;
        }
        if (t < kStart + kFarSeconds)
            m_Far.Add(SnapshotLevel());
        else if (t < kStart + kFarSeconds + kNearSeconds)
        {
            transform.position = listener.transform.position;
            if (t >= kStart + kFarSeconds + kRingSeconds)
                m_Near.Add(SnapshotLevel());
        }
        else
        {
            float farQuiet = Quiet(m_Far), nearQuiet = Quiet(m_Near), burst = Loudest(m_Far);
            bool held = m_Far.Count > 10 && m_Near.Count > 10 && burst > 0.02f && nearQuiet > 4 * farQuiet + 0.001f;
            Finish(held, String.Format("Reverb zone: the script filter's bursts reach the mix at {0:F3}; between them the mix " +
                                       "stays at {1:F4} outside the zone and rings at {2:F4} inside it ({3} and {4} snapshots)",
                                       burst, farQuiet, nearQuiet, m_Far.Count, m_Near.Count));
        }
    }

    void Finish(bool held, string seen)
    {
        s_Reported = true;
        transform.position = m_Home;
        if (clicks != null)
            clicks.Stop();
        SampleChecks.Report(kCheck, held, seen);
    }
}
