// 64 voices placed in 3D with a custom rolloff curve: the sound kit's mixer, whose rolloff
// callback evaluates the curve per voice as a source's custom rolloff does, against OpenAL
// Soft's loopback device with 64 sources at the same places (its own clamped inverse-distance
// model). Both mix 1024-frame stereo float blocks at 48 kHz.
// Report: the seconds of audio mixed per second of CPU (the real-time factor) of each.
#include <benchmark/benchmark.h>
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Tests/Audio/AudioTestFixtures.h"

namespace FMODRolloffBenchmarks
{
const int kRate = 48000, kVoices = 64, kBlock = 1024;
// Used both to scale distances to curve time and as the OpenAL sources' maximum distance. The
// farthest voice is about 59.1 away, so no voice reaches it.
const float kMaxDistance = 100.0f;

// A single channel, because OpenAL places only mono buffers in space. One second holds exactly 440
// cycles, so the loop point has no jump.
std::vector<SInt16> MonoTone(int frames)
{
    std::vector<SInt16> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = SInt16(3000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
    return samples;
}

// Places the voices on one turn of a spiral in the x-z plane, moving outwards. Voice 0 is at
// distance 1 and voice 63 at about 59.1; voice 32 sits at half a turn and distance 1 + 29.5 =
// 30.5, so x is -30.5 and z about 0.
FMODVector VoicePosition(int v)
{
    FMODVector p;
    const double angle = 2.0 * M_PI * v / kVoices;
    const double distance = 1.0 + 59.0 * v / kVoices;
    p.x = float(distance * std::cos(angle));
    p.z = float(distance * std::sin(angle));
    return p;
}

// The curve of a custom rolloff: full to a tenth of the distance, then falling to nothing.
AnimationCurve& RolloffCurve()
{
    static AnimationCurve curve;
    // The keys are added on the first call only; later calls find them and return the same curve.
    // Without the test each call would add them again.
    if (curve.GetKeyCount() == 0)
    {
        curve.AddKey(KeyframeFloat(0.0f, 1.0f));
        curve.AddKey(KeyframeFloat(0.1f, 1.0f));
        curve.AddKey(KeyframeFloat(0.4f, 0.3f));
        curve.AddKey(KeyframeFloat(1.0f, 0.0f));
    }
    return curve;
}

// Turns a distance into curve time by dividing by 100, so distance 40 falls on the key at 0.4 and
// gives 0.3. Voice 32 at 30.5 reads the curve at 0.305, on its falling part. The channel isn't
// used, as all voices share one curve.
float CurveRolloff(FMODChannel, float distance)
{
    return RolloffCurve().EvaluateWithoutCache(distance / kMaxDistance);
}

void KitMix64CurveRolloffVoices(benchmark::State& state)
{
    char folder[] = "/tmp/vorna-rolloffbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/mix.wav";
    FMODSystem* system = nullptr;
    FMODSystemCreate(&system);
    system->SetOutput(kFMODOutputWAVWriterNRT);
    system->SetSoftwareFormat(kRate, kFMODSoundFormatPCMFloat, 2, 6, kFMODResamplerLinear);
    system->SetDSPBufferSize(kBlock, 4);
    system->Set3DRolloffCallback(&CurveRolloff);
    system->Init(kVoices, kFMODInitMixFromUpdate, const_cast<char*>(path.c_str()));
    // The clip has the output rate of 48 kHz, so its stored rate calls for no conversion and the
    // measurement leans on placement and mixing.
    const std::vector<UInt8> wav = MakeWAV(MonoTone(kRate), 1, kRate);
    FMODCreateSoundExInfo info;
    info.length = unsigned(wav.size());
    FMODSound* sound = nullptr;
    // One sound serves all 64 channels. The custom rolloff flag goes together with the callback
    // set on the system above.
    system->CreateSound(reinterpret_cast<const char*>(wav.data()),
                        kFMODOpenMemory | kFMOD3D | kFMODLoopNormal | kFMODCustomRolloff3D, &info, &sound);
    for (int v = 0; v < kVoices; ++v)
    {
        FMODChannel channel;
        system->PlaySound(-1, sound, false, &channel);
        const FMODVector position = VoicePosition(v);
        // Only the position is given; the velocity is null because the voices don't move.
        channel.Set3DAttributes(&position, nullptr);
        channel.SetVolume(0.05f);
    }
    // Nothing changes between updates: voices and distances stay fixed, so the iterations repeat
    // the same kind of work on successive parts of the loop.
    for (auto _ : state)
        system->Update();
    state.counters["audio_s_per_s"] = benchmark::Counter(double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
    sound->Release();
    // Released after its sound and before the WAV file it writes is removed; the folder must be
    // empty for rmdir.
    system->Release();
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(KitMix64CurveRolloffVoices)->Unit(benchmark::kMicrosecond);

void OpenALLoopbackMix64PlacedSources(benchmark::State& state)
{
    auto getDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (getDevice == nullptr || render == nullptr)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    ALCdevice* device = getDevice(nullptr);
    // The reverse of a stereo mix request: 64 mono sources and no stereo ones. The list ends with
    // a single 0.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_MONO_SOURCES, kVoices, ALC_STEREO_SOURCES, 0, 0};
    ALCcontext* context = device != nullptr ? alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr)
    {
        state.SkipWithError("no loopback context");
        return;
    }
    alcMakeContextCurrent(context);
    // The distance model belongs to the current context, so it is set after alcMakeContextCurrent.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const std::vector<SInt16> tone = MonoTone(kRate);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), kRate);
    std::vector<ALuint> sources(kVoices);
    alGenSources(kVoices, sources.data());
    for (int v = 0; v < kVoices; ++v)
    {
        const FMODVector p = VoicePosition(v);
        alSourcei(sources[size_t(v)], AL_BUFFER, ALint(buffer));
        alSourcei(sources[size_t(v)], AL_LOOPING, AL_TRUE);
        alSourcef(sources[size_t(v)], AL_GAIN, 0.05f);
        alSource3f(sources[size_t(v)], AL_POSITION, p.x, p.y, p.z);
        // The reference distance and rolloff factor keep their defaults of 1, so the gain is 1 /
        // distance: voice 32 at 30.5 gets about 0.033. The curve gives other gains at the same
        // places, so the two mixes compare in cost, not in sound.
        alSourcef(sources[size_t(v)], AL_MAX_DISTANCE, kMaxDistance);
        alSourcePlay(sources[size_t(v)]);
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        // Mixes the next 1024 frames straight into memory, as fast as the CPU allows, with no
        // playback device setting the pace.
        render(device, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
    // The sources hold the buffer, so they are deleted before it. The context is released before
    // its device is closed.
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(OpenALLoopbackMix64PlacedSources)->Unit(benchmark::kMicrosecond);
}  // namespace FMODRolloffBenchmarks

BENCHMARK_MAIN();
