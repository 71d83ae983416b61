using System;
using VornaEngine;

// The sample's first scripted object: every frame it moves its transform along x by the step
// that the scene stores. After a fixed number of frames it reports the check "Mover": that it
// stands where the scene says it should (a step the scene did not give, a move that did not
// happen fail it). At its fifth frame it logs kFrameLine: by then the player has rendered the
// level's cube on four frames (tests wait for the line before they look at the window). With the
// position it reports "Audio": that audio started (its output rate) and that its audio source
// plays its looping tone to the camera's listener. It logs the player's pause and focus changes
// ("Sample paused" / "Sample running", "Sample focused" / "Sample unfocused").
public class Mover : MonoBehaviour
{
    // The scene gives both; these defaults would fail the check.
    public float step = 1.0f;
    public float expectedX = 0.0f;

    const int kFramesBeforeCheck = 40;
    const string kFrameLine = "Sample frame 5";
    int m_Frames;

    void Update()
    {
        Transform moved = transform;
        Vector3 position = moved.position;
        position.x += step;
        moved.position = position;
        ++m_Frames;
        if (m_Frames == 5)
            Debug.Log(kFrameLine);
        if (m_Frames != kFramesBeforeCheck)
            return;
        float x = moved.position.x;
        SampleChecks.Report("Mover", Math.Abs(x - expectedX) <= 0.001f,
                            String.Format("Mover stands at x = {0} after {1} frames, expected {2}", x, m_Frames, expectedX));
        // Audio runs (on the no-sound output without a sound card): its mixer has an output rate.
        int rate = AudioSettings.outputSampleRate;
        Debug.Log(String.Format("Audio output: {0} Hz, DSP time {1:F3} s", rate, AudioSettings.dspTime));
        // The level's looping tone started when the level awoke and still plays, heard by the
        // camera's listener.
        AudioSource source = audio;
        AudioClip clip = source != null ? source.clip : null;
        if (rate <= 0)
            SampleChecks.Report("Audio", false, "Audio did not start");
        else if (clip == null || !source.isPlaying || !source.loop)
            SampleChecks.Report("Audio", false, "The mover's audio source does not play its clip");
        else if (FindObjectsOfType(typeof(AudioListener)).Length == 0)
            SampleChecks.Report("Audio", false, "No listener hears the mover's tone");
        else
            SampleChecks.Report("Audio", true, String.Format("Audio source playing {0}: {1} Hz, {2} samples", clip.name,
                                                             clip.frequency, clip.samples));
    }

    void OnApplicationPause(bool paused)
    {
        Debug.Log(paused ? "Sample paused" : "Sample running");
    }

    void OnApplicationFocus(bool focused)
    {
        Debug.Log(focused ? "Sample focused" : "Sample unfocused");
    }
}
