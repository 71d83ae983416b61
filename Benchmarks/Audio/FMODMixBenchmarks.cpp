// The sound kit's mixer against OpenAL Soft in the same run: 100 stereo voices of the same
// clips mixed to 48 kHz stereo float, the kit through its non-real-time WAV writer (one DSP
// buffer per update), OpenAL through its loopback device (alcRenderSamplesSOFT). Ogg Vorbis
// decoding through the kit's stream against libvorbisfile's ov_read_float on the same file.
// Report: the seconds of audio mixed per second of CPU (the real-time factor) of each.
#include <benchmark/benchmark.h>
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include "Platform/FMOD/FMODSystem.h"
#include "Tests/Audio/AudioTestFixtures.h"

namespace FMODMixBenchmarks
{
const int kRate = 48000, kVoices = 100, kBlock = 1024;

// Interleaved stereo whose pitch depends on index, so the four clips differ. For index 3 the left
// phase grows by 0.01 x 4 = 0.04 per frame and the right by 0.013 x 4 = 0.052. The peak of 3000
// fits a 16-bit sample.
std::vector<SInt16> Tone(int frames, int index)
{
    std::vector<SInt16> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
    {
        samples[size_t(i) * 2] = SInt16(3000.0 * std::sin(0.01 * i * (index % 7 + 1)));
        samples[size_t(i) * 2 + 1] = SInt16(3000.0 * std::cos(0.013 * i * (index % 5 + 1)));
    }
    return samples;
}

void KitMix100Voices(benchmark::State& state)
{
    char folder[] = "/tmp/vorna-fmodbench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/mix.wav";
    FMODSystem* system = nullptr;
    FMODSystemCreate(&system);
    // Output, format and buffer size are all set before Init, which starts the system with them.
    system->SetOutput(kFMODOutputWAVWriterNRT);
    system->SetSoftwareFormat(kRate, kFMODSoundFormatPCMFloat, 2, 6, kFMODResamplerLinear);
    system->SetDSPBufferSize(kBlock, 4);
    // The WAV writer takes its file name through the driver data pointer. That parameter isn't
    // const, hence the cast.
    system->Init(kVoices, kFMODInitMixFromUpdate, const_cast<char*>(path.c_str()));
    std::vector<FMODSound*> sounds;
    for (int i = 0; i < 4; ++i)
    {
        // 48,000 frames are labelled 44.1 kHz, so a clip lasts about 1.09 s and each voice must be
        // resampled to the 48 kHz output. The OpenAL buffers use the same frames and rate.
        const std::vector<UInt8> wav = MakeWAV(Tone(kRate, i), 2, 44100);
        FMODCreateSoundExInfo info;
        // With kFMODOpenMemory the first argument is a pointer to data instead of a file name, so
        // the size has to be given here.
        info.length = unsigned(wav.size());
        FMODSound* sound = nullptr;
        system->CreateSound(reinterpret_cast<const char*>(wav.data()), kFMODOpenMemory | kFMOD2D | kFMODLoopNormal, &info, &sound);
        sounds.push_back(sound);
    }
    for (int v = 0; v < kVoices; ++v)
    {
        FMODChannel channel;
        // Voice v plays clip v % 4, which gives each of the four clips 25 voices. The OpenAL
        // sources are shared out in the same way.
        system->PlaySound(-1, sounds[size_t(v) % sounds.size()], false, &channel);
        // Even if all 100 voices peaked together, the sum would be 100 x 0.01 x 3000 / 32768,
        // about 0.09 of full scale, so the mix stays far from clipping.
        channel.SetVolume(0.01f);
    }
    for (auto _ : state)
        system->Update();
    // A kIsRate counter is only divided by time, so the iteration count is multiplied in by hand.
    // Each update stands for 1024 / 48000 = 0.0213 s of audio.
    state.counters["audio_s_per_s"] = benchmark::Counter(double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
    for (FMODSound* sound : sounds)
        sound->Release();
    // The system is released before the file is removed, as its output writes there, and the file
    // goes before the folder because rmdir takes only an empty one.
    system->Release();
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(KitMix100Voices)->Unit(benchmark::kMicrosecond);

void OpenALLoopbackMix100Sources(benchmark::State& state)
{
    // The loopback functions belong to an OpenAL Soft extension and are looked up by name at run
    // time. If either is missing, the benchmark is skipped.
    auto getDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (getDevice == nullptr || render == nullptr)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    ALCdevice* device = getDevice(nullptr);
    // Key and value pairs ended by a single 0. All 100 sources are asked for as stereo and none as
    // mono, since the clips are stereo.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_MONO_SOURCES, 0, ALC_STEREO_SOURCES, kVoices, 0};
    ALCcontext* context = device != nullptr ? alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr)
    {
        state.SkipWithError("no loopback context");
        return;
    }
    // The al calls below carry no context argument and act on the current one, so this must come
    // before the buffers are made.
    alcMakeContextCurrent(context);
    ALuint buffers[4];
    alGenBuffers(4, buffers);
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<SInt16> tone = Tone(kRate, i);
        // The size is in bytes: 48,000 frames x 2 channels x 2 bytes = 192,000.
        alBufferData(buffers[i], AL_FORMAT_STEREO16, tone.data(), ALsizei(tone.size() * 2), 44100);
    }
    std::vector<ALuint> sources(kVoices);
    alGenSources(kVoices, sources.data());
    for (int v = 0; v < kVoices; ++v)
    {
        alSourcei(sources[size_t(v)], AL_BUFFER, ALint(buffers[v % 4]));
        alSourcei(sources[size_t(v)], AL_LOOPING, AL_TRUE);
        alSourcef(sources[size_t(v)], AL_GAIN, 0.01f);
        alSourcePlay(sources[size_t(v)]);
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        render(device, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(double(kBlock) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
    // Sources go first, because OpenAL refuses to delete a buffer that is still attached to a
    // source. The context is then made non-current before it is destroyed, and the device is
    // closed last.
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(4, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(OpenALLoopbackMix100Sources)->Unit(benchmark::kMicrosecond);

// The file is encoded once, on the first call. Both decoders fetch it before their loops, so
// encoding isn't timed and they read the same bytes.
const std::vector<UInt8>& OggFile()
{
    static const std::vector<UInt8> ogg = MakeOgg(2, 44100, 44100 * 4);
    return ogg;
}

void KitDecodeOgg(benchmark::State& state)
{
    FMODSystem* system = nullptr;
    FMODSystemCreate(&system);
    system->SetOutput(kFMODOutputNoSound);
    system->Init(4, 0, nullptr);
    const std::vector<UInt8>& ogg = OggFile();
    double seconds = 0.0;
    for (auto _ : state)
    {
        // A sample decodes the whole file at creation.
        FMODCreateSoundExInfo info;
        info.length = unsigned(ogg.size());
        FMODSound* sound = nullptr;
        system->CreateSound(reinterpret_cast<const char*>(ogg.data()), kFMODOpenMemory | kFMODCreateSample, &info, &sound);
        // Stays 0 when no sound was created, so a failed creation adds no audio to the total.
        unsigned frames = 0;
        if (sound != nullptr)
            sound->GetLength(&frames, kFMODTimeUnitPCM);
        seconds += double(frames) / 44100.0;
        if (sound != nullptr)
            sound->Release();
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    system->Release();
}
BENCHMARK(KitDecodeOgg)->Unit(benchmark::kMillisecond);

// A read cursor over borrowed bytes; the vector must outlive it. Each iteration makes a new one at
// position 0.
struct OggMemory
{
    const std::vector<UInt8>* data;
    size_t position;
};

// Follows the contract of fread: copies at most what is left and returns the number of whole
// items, 0 at the end. Position never passes the data size, so the subtraction can't wrap around.
size_t ReadOggMemory(void* out, size_t size, size_t count, void* self)
{
    OggMemory* m = static_cast<OggMemory*>(self);
    const size_t n = std::min(size * count, m->data->size() - m->position);
    std::memcpy(out, m->data->data() + m->position, n);
    m->position += n;
    return n / size;
}

void VorbisFileReadFloat(benchmark::State& state)
{
    const std::vector<UInt8>& ogg = OggFile();
    double seconds = 0.0;
    for (auto _ : state)
    {
        OggMemory memory = {&ogg, 0};
        OggVorbis_File file;
        // Only reading is provided. Without a seek callback vorbisfile treats the data as a plain
        // stream, and without a close callback ov_clear leaves the bytes to their owner.
        ov_callbacks callbacks = {&ReadOggMemory, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("ov_open_callbacks failed");
            return;
        }
        float** pcm = nullptr;
        int section = 0;
        long frames = 0, got = 0;
        // The result counts frames per channel. Zero means the end and a negative value an error,
        // and both stop the loop. The pcm pointer refers to the decoder's own buffers, so the
        // samples aren't copied out.
        while ((got = ov_read_float(&file, &pcm, 4096, &section)) > 0)
            frames += got;
        benchmark::DoNotOptimize(pcm);
        seconds += double(frames) / 44100.0;
        // Frees the decoder state of this iteration; ov_open_callbacks sets up a new one each
        // time.
        ov_clear(&file);
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(VorbisFileReadFloat)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
