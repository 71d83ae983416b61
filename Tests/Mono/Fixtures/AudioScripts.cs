using System;
using VornaEngine;

namespace VornaTests
{
    // The audio settings, listener and microphone as scripts use them.
    public static class AudioCalls
    {
        public static string SetDSPBufferSize(int length, int count)
        {
            AudioSettings.SetDSPBufferSize(length, count);
            int outLength, outCount;
            AudioSettings.GetDSPBufferSize(out outLength, out outCount);
            return outLength + " " + outCount;
        }
        public static string SetOutputSampleRate(int rate)
        {
            AudioSettings.outputSampleRate = rate;
            return AudioSettings.outputSampleRate.ToString();
        }
        public static string SetSpeakerMode(int mode)
        {
            AudioSettings.speakerMode = mode;
            return AudioSettings.speakerMode + " " + AudioSettings.driverCaps + " " + AudioSettings.dspTime;
        }
        public static string Listener(float volume, bool pause)
        {
            AudioListener.volume = volume;
            AudioListener.pause = pause;
            return AudioListener.volume + " " + AudioListener.pause;
        }
        public static string OutputData(int count, int channel)
        {
            float[] samples = new float[count];
            AudioListener.GetOutputDataHelper(samples, channel);
            return string.Join(" ", Array.ConvertAll(samples, s => s.ToString()));
        }
        public static string Spectrum(int count, int channel, int window)
        {
            float[] samples = new float[count];
            AudioListener.GetSpectrumDataHelper(samples, channel, window);
            return string.Join(" ", Array.ConvertAll(samples, s => s.ToString()));
        }
        public static string Microphone(string device, int length, int frequency)
        {
            AudioClip clip = VornaEngine.Microphone.Start(device, false, length, frequency);
            string text = (clip == null ? "null" : "clip") + " " + VornaEngine.Microphone.IsRecording(device) + " " +
                          VornaEngine.Microphone.GetPosition(device);
            VornaEngine.Microphone.End(device);
            int low = -1, high = -1;
            VornaEngine.Microphone.GetDeviceCaps(device, out low, out high);
            return text + " " + low + " " + high;
        }
        public static string NewClip() { return AudioClip.Construct_Internal() == null ? "null" : "clip"; }
        public static string Devices()
        {
            string[] devices = VornaEngine.Microphone.devices;
            return devices.Length + ":" + string.Join(",", devices);
        }
    }
}

namespace VornaTests
{
    // Audio sources and clips as scripts use them.
    public static class AudioSourceCalls
    {
        public static string VolumeFromWorker(AudioSource source)
        {
            string caught = "nothing";
            var worker = new System.Threading.Thread(() => {
                try { source.volume = 0.25f; }
                catch (ArgumentException e) { caught = e.Message; }
            });
            worker.Start();
            worker.Join();
            return caught + "|" + source.volume;
        }
        public static string Pitches(AudioSource source)
        {
            source.pitch = float.NaN;
            string afterNaN = source.pitch.ToString();
            source.pitch = float.PositiveInfinity;
            string afterInfinity = source.pitch.ToString();
            source.pitch = 2.5f;
            return afterNaN + " " + afterInfinity + " " + source.pitch;
        }
        public static string Play(AudioSource source, int form)
        {
            switch (form)
            {
                case 0: source.Play(44100); break;
                case 1: source.PlayDelayed(-3.0f); break;
                case 2: source.PlayScheduled(-1.0); break;
                default: source.Play(); break;
            }
            return source.isPlaying.ToString();
        }
        // The echo's delay as set and read back.
        public static string EchoDelay(AudioEchoFilter echo, float delay)
        {
            echo.delay = delay;
            return echo.delay.ToString("R");
        }
        public static string LowPass(AudioLowPassFilter filter, float cutoff, float q)
        {
            filter.cutoffFrequency = cutoff;
            filter.lowpassResonaceQ = q;
            return filter.cutoffFrequency.ToString("R") + " " + filter.lowpassResonaceQ.ToString("R");
        }
        // One reverb-zone setter at a time under a preset: an int field and a float field.
        public static string ZoneRoom(AudioReverbZone zone, int preset, int room)
        {
            zone.reverbPreset = preset;
            zone.room = room;
            return zone.room.ToString();
        }
        public static string ZoneDecayTime(AudioReverbZone zone, int preset, float decayTime)
        {
            zone.reverbPreset = preset;
            zone.decayTime = decayTime;
            return zone.decayTime.ToString("R");
        }
        public static string OneShotOfNothing(AudioSource source)
        {
            source.PlayOneShot(null, 1.0f);
            return "returned";
        }
        // The first and last elements and the one after the frames read; the rest start at 7.
        public static string Data(AudioClip clip, int count, int offset)
        {
            float[] data = new float[count];
            for (int i = 0; i < count; ++i)
                data[i] = 7.0f;
            clip.GetData(data, offset);
            return data[0] + " " + data[count - 2] + " " + data[count - 1];
        }
    }
}

namespace VornaTests
{
    // Clips that scripts fill through their PCM reader.
    public static class ScriptClipCalls
    {
        public static AudioClip Constant(float value, bool stream)
        {
            return AudioClip.Create("Script Tone", 4410, 1, 44100, false, stream, data => {
                for (int i = 0; i < data.Length; ++i)
                    data[i] = value;
            });
        }
        public static AudioClip Throwing()
        {
            return AudioClip.Create("Thrower", 44100, 1, 44100, false, true,
                                    data => { throw new InvalidOperationException("the reader fails"); });
        }
    }
}

namespace VornaTests
{
    // Script filters: each block's samples are halved / replaced / refused.
    public class HalvingFilter : MonoBehaviour
    {
        public int calls;
        void OnAudioFilterRead(float[] data, int channels)
        {
            ++calls;
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }
    // Counts the managed threads its blocks ran on (each start of an attached thread is a new one).
    public class ThreadCountingFilter : MonoBehaviour
    {
        public int calls;
        public int threads;
        readonly System.Collections.Generic.HashSet<int> m_Seen = new System.Collections.Generic.HashSet<int>();
        void OnAudioFilterRead(float[] data, int channels)
        {
            ++calls;
            if (m_Seen.Add(System.Threading.Thread.CurrentThread.ManagedThreadId))
                ++threads;
        }
    }
    public class ToneFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f;
        }
    }
    public class ThrowingFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            throw new InvalidOperationException("the filter fails");
        }
    }
}
