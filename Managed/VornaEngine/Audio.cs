using System;

namespace VornaEngine
{
    public sealed partial class AudioReverbZone : Behaviour {}
    // The filter components; their properties are declared by the binding file.
    public sealed partial class AudioLowPassFilter : Behaviour {}
    public sealed partial class AudioHighPassFilter : Behaviour {}
    public sealed partial class AudioDistortionFilter : Behaviour {}
    public sealed partial class AudioEchoFilter : Behaviour {}
    public sealed partial class AudioChorusFilter : Behaviour {}
    public sealed partial class AudioReverbFilter : Behaviour {}

    // Clips made by scripts: the sound asks the reader for its samples (for a sample at once, for
    // a stream while it plays) and tells the position callback where a play starts.
    public sealed partial class AudioClip : Object
    {
        public delegate void PCMReaderCallback(float[] data);
        public delegate void PCMSetPositionCallback(int position);

        PCMReaderCallback m_PCMReaderCallback;
        PCMSetPositionCallback m_PCMSetPositionCallback;

        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, null, null);
        }
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, pcmreadercallback, null);
        }
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback, PCMSetPositionCallback pcmsetpositioncallback)
        {
            if (name == null)
                throw new NullReferenceException();
            AudioClip clip = Construct_Internal();
            if (clip == null)
                return null;
            // The callbacks first: a sample reads its data while it is made.
            clip.m_PCMReaderCallback = pcmreadercallback;
            clip.m_PCMSetPositionCallback = pcmsetpositioncallback;
            clip.Init_Internal(name, lengthSamples, channels, frequency, _3D, stream);
            return clip;
        }

        void InvokePCMReaderCallback_Internal(float[] data)
        {
            if (m_PCMReaderCallback != null)
                m_PCMReaderCallback(data);
        }
        void InvokePCMSetPositionCallback_Internal(int position)
        {
            if (m_PCMSetPositionCallback != null)
                m_PCMSetPositionCallback(position);
        }
    }

    // The short forms scripts call; the internal calls are declared by the binding files.
    public sealed partial class AudioSource : Behaviour
    {
        public void Play() { Play(0); }
        public void Pause() { INTERNAL_CALL_Pause(); }
        public void PlayOneShot(AudioClip clip) { PlayOneShot(clip, 1.0f); }
        public void GetOutputData(float[] samples, int channel) { GetOutputDataHelper(samples, channel); }
        public void GetSpectrumData(float[] samples, int channel, int window) { GetSpectrumDataHelper(samples, channel, window); }
    }

    // The whole mix as the listener hears it.
    public sealed partial class AudioListener : Behaviour
    {
        public static void GetOutputData(float[] samples, int channel) { GetOutputDataHelper(samples, channel); }
        public static void GetSpectrumData(float[] samples, int channel, int window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }
    }
}
