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
    }
}
