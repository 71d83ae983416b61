using System;
using VornaEngine;

// A script filter that is its source's whole sound (the source has no clip): a 20 ms burst of
// a 1000 Hz tone every half second, silence between. It ignores what comes in.
public class ReverbClicks : MonoBehaviour
{
    int m_Frame;
    int m_Rate;

    void Awake()
    {
        m_Rate = AudioSettings.outputSampleRate;
    }

    void OnAudioFilterRead(float[] data, int channels)
    {
        int rate = m_Rate > 0 ? m_Rate : 48000;
        int period = rate / 2, burst = rate / 50;
        for (int i = 0; i + channels <= data.Length; i += channels)
        {
            int at = m_Frame % period;
            float v = at < burst ? (float)(0.5 * Math.Sin(2 * Math.PI * 1000.0 * at / rate)) : 0;
            for (int c = 0; c < channels; ++c)
                data[i + c] = v;
            ++m_Frame;
        }
    }
}
