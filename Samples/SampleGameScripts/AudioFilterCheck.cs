using System;
using VornaEngine;

// The audio filters' scene: six sources, each through one built-in filter between two taps
// (AudioFilterTap). Once the reverb zone's check has listened to a quiet mix (or after
// kWaitSeconds) it plays them for kListenSeconds and reports "Audio filters": the low pass
// (cutoff 1000 Hz) takes most of a 5000 Hz tone's energy, the high pass (cutoff 2000 Hz) most of
// a 220 Hz tone's, the distortion bends a 220 Hz tone so that no gain explains what comes out,
// and the echo, the chorus and the reverb filter sound on after a short beep has ended. The
// sources play in 2D (full level wherever the listener stands), then stop.
public class AudioFilterCheck : MonoBehaviour
{
    // The sources' objects; each holds its input tap, its filter and its output tap in that order.
    public GameObject lowPassSource;
    public GameObject highPassSource;
    public GameObject distortionSource;
    public GameObject echoSource;
    public GameObject chorusSource;
    public GameObject reverbSource;

    AudioFilterTap lowPass, highPass, distortion, echo, chorus, reverb;

    const string kCheck = "Audio filters";
    const float kWaitSeconds = 6;
    const float kListenSeconds = 1.3f;
    float m_PlayedAt = -1;
    bool m_Reported;

    AudioFilterTap[] Taps() { return new[] { lowPass, highPass, distortion, echo, chorus, reverb }; }

    // The output tap of a source's object, given its input tap.
    static AudioFilterTap OutputTap(GameObject source)
    {
        AudioFilterTap[] taps = source != null ? source.GetComponents<AudioFilterTap>() : new AudioFilterTap[0];
        if (taps.Length != 2)
            return null;
        taps[1].input = taps[0];
        return taps[1];
    }

    void Start()
    {
        lowPass = OutputTap(lowPassSource);
        highPass = OutputTap(highPassSource);
        distortion = OutputTap(distortionSource);
        echo = OutputTap(echoSource);
        chorus = OutputTap(chorusSource);
        reverb = OutputTap(reverbSource);
    }

    void Update()
    {
        if (m_Reported)
            return;
        if (m_PlayedAt < 0)
        {
            if (!ReverbZoneCheck.s_Reported && Time.timeSinceLevelLoad < kWaitSeconds)
                return;
            foreach (AudioFilterTap tap in Taps())
            {
                if (tap == null || tap.audio == null || tap.input == null)
                {
                    Report(false, "The audio filters' scene lacks a tap or a source: " +
                                  (tap == null ? "a tap" : tap.audio == null ? tap.name + "'s source" : tap.name + "'s input tap"));
                    return;
                }
                tap.audio.panLevel = 0;
                tap.audio.Play();
                tap.Clear();
            }
            m_PlayedAt = Time.time;
            return;
        }
        if (Time.time - m_PlayedAt < kListenSeconds)
            return;
        bool held = true;
        string seen = "";
        foreach (AudioFilterTap tap in Taps())
            if (tap.Blocks == 0)
            {
                held = false;
                seen += " " + tap.name + " heard nothing;";
            }
        held &= lowPass.Gain < 0.1 && highPass.Gain < 0.1 && distortion.Unexplained > 0.01 && echo.Tail > 0.01 &&
                chorus.Tail > 0.01 && reverb.Tail > 0.01;
        seen = String.Format("Audio filters:{0} low pass keeps {1:F4} of a 5000 Hz tone, high pass {2:F4} of a 220 Hz tone, " +
                             "distortion leaves {3:F3} no gain explains, after the beep echo {4:F3}, chorus {5:F3}, " +
                             "reverb {6:F3} of its energy",
                             seen, lowPass.Gain, highPass.Gain, distortion.Unexplained, echo.Tail, chorus.Tail, reverb.Tail);
        Report(held, seen);
    }

    void Report(bool held, string seen)
    {
        m_Reported = true;
        SampleChecks.Report(kCheck, held, seen);
        foreach (AudioFilterTap tap in Taps())
            if (tap != null && tap.audio != null)
                tap.audio.Stop();
    }
}
