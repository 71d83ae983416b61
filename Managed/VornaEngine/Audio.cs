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

    // The short forms scripts call; the internal calls are declared by the binding files.
    public sealed partial class AudioSource : Behaviour
    {
        public void Play() { Play(0); }
        public void Pause() { INTERNAL_CALL_Pause(); }
        public void PlayOneShot(AudioClip clip) { PlayOneShot(clip, 1.0f); }
        public void GetOutputData(float[] samples, int channel) { GetOutputDataHelper(samples, channel); }
        public void GetSpectrumData(float[] samples, int channel, int window) { GetSpectrumDataHelper(samples, channel, window); }
    }
}
