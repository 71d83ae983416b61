using System;
using VornaEngine;

// A script filter that watches the sound passing one point of its source's filter chain. The
// input tap (no input set) stands before a built-in filter and keeps the block it passed; the
// output tap stands after that filter and, with its input tap's copy of the same block beside
// it, sums what the filter made of it: the energy in and out, the energy left once the best
// gain of the input is taken off each block (what no gain explains: distortion), and the energy
// out of blocks whose input was silent (a tail: echo, chorus, reverb). The sound passes both
// taps unchanged. The mixer calls them on its own thread; the sums are read under a lock.
public class AudioFilterTap : MonoBehaviour
{
    public AudioFilterTap input;

    readonly object m_Lock = new object();
    float[] m_Block = new float[0];
    int m_Length;
    double m_In, m_Out, m_Unexplained, m_Tail;
    int m_Blocks;

    void OnAudioFilterRead(float[] data, int channels)
    {
        int n = data.Length;
        // Compared as a plain reference: the engine's comparison may only run on the main thread.
        AudioFilterTap before = input;
        if (ReferenceEquals(before, null))
        {
            lock (m_Lock)
            {
                if (m_Block.Length < n)
                    m_Block = new float[n];
                Array.Copy(data, m_Block, n);
                m_Length = n;
            }
            return;
        }
        double inEnergy = 0, outEnergy = 0, cross = 0;
        lock (before.m_Lock)
        {
            if (before.m_Length != n)
                return;
            for (int i = 0; i < n; ++i)
            {
                double x = before.m_Block[i], y = data[i];
                inEnergy += x * x;
                outEnergy += y * y;
                cross += x * y;
            }
        }
        lock (m_Lock)
        {
            ++m_Blocks;
            m_In += inEnergy;
            m_Out += outEnergy;
            if (inEnergy > 0)
                m_Unexplained += Math.Max(0.0, outEnergy - cross * cross / inEnergy);
            else
                m_Tail += outEnergy;
        }
    }

    // Forgets what was summed so far (the source starts).
    public void Clear()
    {
        lock (m_Lock)
            m_In = m_Out = m_Unexplained = m_Tail = m_Blocks = 0;
    }

    public int Blocks { get { lock (m_Lock) return m_Blocks; } }
    // Energy out over energy in.
    public double Gain { get { lock (m_Lock) return m_In > 0 ? m_Out / m_In : 0; } }
    // Energy no gain of the input explains, over the energy out of blocks with input.
    public double Unexplained { get { lock (m_Lock) return m_Out > 0 ? m_Unexplained / m_Out : 0; } }
    // Energy out of silent input blocks over the energy in.
    public double Tail { get { lock (m_Lock) return m_In > 0 ? m_Tail / m_In : 0; } }
}
