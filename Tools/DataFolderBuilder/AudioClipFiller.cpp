#include "Tools/DataFolderBuilder/AudioClipFiller.h"
#include <cmath>
#include <vector>
#include "Runtime/Audio/AudioClip.h"

namespace
{
// One second of a sine of the frequency for its first soundSeconds, silence after.
bool FillSineClip(Object& object, double frequency, double soundSeconds, std::string& error)
{
    AudioClip* clip = dynamic_cast<AudioClip*>(&object);
    if (clip == nullptr)
    {
        error = "the audio clip fillers fill an AudioClip";
        return false;
    }
    const int kRate = 22050;
    const int soundFrames = int(soundSeconds * kRate);
    std::vector<UInt8> pcm(size_t(kRate) * 2);
    for (int i = 0; i < soundFrames; ++i)
    {
        const SInt16 v = SInt16(std::lround(0.5 * 32767.0 * std::sin(2.0 * M_PI * frequency * i / kRate)));
        pcm[size_t(i) * 2] = UInt8(UInt16(v) & 0xFF);
        pcm[size_t(i) * 2 + 1] = UInt8(UInt16(v) >> 8);
    }
    AudioClip::AudioData wav;
    AudioClip::WrapPCMInWAV(pcm.data(), pcm.size(), 1, kRate, wav);
    // Without a running audio system the clip makes no sound here; only its stored data counts.
    clip->InitFromMemory(wav.data(), unsigned(wav.size()), true, false, 0, false, kFMODSoundTypeWAV, kFMODSoundFormatPCM16);
    return true;
}
}

bool FillAudioClip(Object& object, std::string& error) { return FillSineClip(object, 440.0, 1.0, error); }
bool FillLowToneClip(Object& object, std::string& error) { return FillSineClip(object, 220.0, 1.0, error); }
bool FillHighToneClip(Object& object, std::string& error) { return FillSineClip(object, 5000.0, 1.0, error); }
bool FillBeepClip(Object& object, std::string& error) { return FillSineClip(object, 880.0, 0.06, error); }
