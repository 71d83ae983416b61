/*
 * Builds the sink that receives the mixer's interleaved float blocks: a WAV file, a sink that
 * drops them, or an SDL2 playback device. FMODCreateOutput picks by type and answers a failure
 * with null and a result code. The file and silent sinks are fed through Write, while the device
 * ignores Write and calls FMODSystem::Mix from SDL's callback. The objects come from FMODAllocate,
 * so ending one means running its destructor and then FMODFree, as FMODSystem::Close does.
 */
#include "Platform/FMOD/FMODOutput.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Platform/FMOD/FMODSystem.h"
#include <unistd.h>
#include "PlatformDependent/Win/File.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool StartDeviceLayer()
{
    // Both the driver counts and the opening of a device come through here, so SDL audio starts on
    // first need and is left alone if it already runs. The hint has to be set before
    // SDL_InitSubSystem to have an effect.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        return true;
    // SDL would otherwise take over SIGINT and SIGTERM, which the player handles itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Writes the low bytes of value, lowest first, whatever the machine's byte order. With three bytes
// 0x00123456 becomes 56 34 12; a negative sample keeps its two's complement, so -2 in two bytes is
// FE FF.
void PutLE(UInt8* p, UInt32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = UInt8(value >> (8 * i));
}

// The non-real-time WAV writer: PCM in the software format (8-bit unsigned, 16, 24, 32-bit
// signed or float). The header's sizes follow every block, so that a process that ends without
// closing the kit still leaves a whole file.
class FMODWAVWriterOutput : public FMODOutput
{
public:
    FMODWAVWriterOutput(FILE* file, int rate, int format, int channels)
        : m_File(file), m_Rate(rate), m_Format(format), m_Channels(channels)
    {
        m_Bytes = FMODBytesPerSample(format);
        // Reserves the first 44 bytes, so that the PCM of the first Write lands behind the header.
        // m_DataBytes is already 0 here through its initializer.
        WriteHeader();
    }
    ~FMODWAVWriterOutput() override
    {
        WriteHeader();
        std::fclose(m_File);
    }
    bool IsUpdateDriven() const override { return true; }
    bool IsRealTime() const override { return false; }
    void Write(const float* samples, unsigned frames) override
    {
        UInt8 block[4096];
        const unsigned count = frames * unsigned(m_Channels);
        unsigned done = 0;
        while (done < count)
        {
            // Whole samples per pass: 4096 bytes hold 2048 samples of 16 bits, or 1365 of 24 bits
            // with one byte left over, so a sample is never split between two passes.
            const unsigned n = std::min(count - done, unsigned(sizeof(block)) / unsigned(m_Bytes));
            for (unsigned i = 0; i < n; ++i)
                Encode(samples[done + i], block + i * unsigned(m_Bytes));
            std::fwrite(block, size_t(m_Bytes), n, m_File);
            done += n;
        }
        m_DataBytes += count * unsigned(m_Bytes);
        WriteHeader();
        std::fflush(m_File);
    }

private:
    void Encode(float v, UInt8* out) const
    {
        const double c = std::max(-1.0, std::min(1.0, double(v)));
        switch (m_Format)
        {
            // Unsigned with the midpoint at 128: -1 gives 1, 0 gives 128 and 1 gives 255.
            case kFMODSoundFormatPCM8: out[0] = UInt8(std::lround(c * 127.0) + 128); break;
            // The scale is the same on both sides of zero, so -1 gives -32767 and -32768 is not
            // produced. A sample of 0.5 rounds to 16384, stored as 00 40.
            case kFMODSoundFormatPCM16: PutLE(out, UInt32(SInt32(std::lround(c * 32767.0))), 2); break;
            case kFMODSoundFormatPCM24: PutLE(out, UInt32(SInt32(std::lround(c * 8388607.0))), 3); break;
            case kFMODSoundFormatPCM32: PutLE(out, UInt32(SInt32(std::llround(c * 2147483647.0))), 4); break;
            // Float samples are copied from v, not from the clamped c, so peaks beyond 1 survive
            // in the file.
            default: std::memcpy(out, &v, 4); break;
        }
    }
    void WriteHeader()
    {
        UInt8 h[44];
        std::memcpy(h, "RIFF", 4);
        // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the format
        // chunk and 8 of the data chunk's head make 36, plus the PCM.
        PutLE(h + 4, m_DataBytes + 36, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE(h + 16, 16, 4);
        PutLE(h + 20, m_Format == kFMODSoundFormatPCMFloat ? 3 : 1, 2);
        PutLE(h + 22, UInt32(m_Channels), 2);
        PutLE(h + 24, UInt32(m_Rate), 4);
        // Bytes per second, then bytes per frame: 48000 Hz stereo in 16 bits gives 192000 and 4.
        PutLE(h + 28, UInt32(m_Rate * m_Channels * m_Bytes), 4);
        PutLE(h + 32, UInt32(m_Channels * m_Bytes), 2);
        PutLE(h + 34, UInt32(m_Bytes * 8), 2);
        std::memcpy(h + 36, "data", 4);
        PutLE(h + 40, m_DataBytes, 4);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof(h), m_File);
        // Back to the end, since the next Write appends from wherever the file position stands.
        std::fseek(m_File, 0, SEEK_END);
    }
    FILE* m_File;
    int m_Rate, m_Format, m_Channels, m_Bytes;
    UInt32 m_DataBytes = 0;
};

// No sound: the mix is made (the clock advances with the wall clock) and dropped.
class FMODNoSoundOutput : public FMODOutput
{
public:
    bool IsUpdateDriven() const override { return true; }
    bool IsRealTime() const override { return true; }
    void Write(const float*, unsigned) override {}
};

// The sound device: SDL2 pulls float blocks from the mixer on its own thread.
class FMODDeviceOutput : public FMODOutput
{
public:
    FMODDeviceOutput(FMODSystem* system, int channels) : m_System(system), m_Channels(channels) {}
    ~FMODDeviceOutput() override
    {
        if (m_Device != 0)
            SDL_CloseAudioDevice(m_Device);
    }
    bool Open(int driver, int rate, unsigned bufferFrames)
    {
        SDL_AudioSpec want = {}, have = {};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(m_Channels);
        // SDL's field has 16 bits, and the cap keeps a larger mixer buffer from being cut off by
        // the cast.
        want.samples = Uint16(std::min(bufferFrames, 8192u));
        want.callback = &FMODDeviceOutput::Pull;
        want.userdata = this;
        const char* name = nullptr;
        // Driver 0 and an index past the list leave the name null, which makes SDL open the
        // default device.
        if (driver > 0 && driver < SDL_GetNumAudioDevices(0))
            name = SDL_GetAudioDeviceName(driver, 0);
        // With no allowed changes SDL converts to the hardware's format itself, so Pull can count
        // on the rate, float format and channels asked for.
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_Device == 0)
            return false;
        // SDL opens devices paused. Pull may run on SDL's thread from here on, even before Open
        // returns.
        SDL_PauseAudioDevice(m_Device, 0);
        return true;
    }
    bool IsUpdateDriven() const override { return false; }
    bool IsRealTime() const override { return true; }
    void Write(const float*, unsigned) override {}

private:
    static void Pull(void* userData, Uint8* stream, int length)
    {
        FMODDeviceOutput* self = static_cast<FMODDeviceOutput*>(userData);
        // SDL gives the length in bytes: 4096 bytes of stereo floats are 512 frames.
        const unsigned frames = unsigned(length) / (4u * unsigned(self->m_Channels));
        // Silence in every channel while the system is not started (its mix then fills two).
        std::memset(stream, 0, size_t(length));
        self->m_System->Mix(reinterpret_cast<float*>(stream), frames);
    }
    FMODSystem* m_System;
    int m_Channels;
    SDL_AudioDeviceID m_Device = 0;
};
}

FMODOutput* FMODCreateOutput(FMODSystem* system, int outputType, int driver, int sampleRate, int format,
                             int channels, unsigned bufferFrames, const char* path, int* result)
{
    *result = kFMODOk;
    if (outputType == kFMODOutputNoSound)
        return new (FMODAllocate(sizeof(FMODNoSoundOutput))) FMODNoSoundOutput();
    if (outputType == kFMODOutputWAVWriterNRT)
    {
        // Checked before the path is touched, so a refused format does not replace an existing
        // file.
        if (FMODBytesPerSample(format) == 0)
        {
            *result = kFMODErrFormat;
            return nullptr;
        }
        // The capture's file is created or replaced without following a link planted there.
        const EngineString target = path != nullptr ? path : "fmodoutput.wav";
        EngineString refusal;
        const int fd = CreateFileOfUser(target, 0644, &refusal);
        FILE* file = fd != -1 ? fdopen(fd, "wb") : nullptr;
        if (file == nullptr)
        {
            // When fdopen fails the descriptor is still ours to close; once it succeeds the FILE
            // owns it, and the writer's fclose ends both.
            if (fd != -1)
                close(fd);
            ErrorString(Format("The audio output file '%s' %s; nothing is written there.", target.c_str(),
                               fd != -1 ? "cannot be written" : refusal.c_str()));
            *result = kFMODErrFileNotFound;
            return nullptr;
        }
        return new (FMODAllocate(sizeof(FMODWAVWriterOutput))) FMODWAVWriterOutput(file, sampleRate, format, channels);
    }
    if (outputType != kFMODOutputAutodetect)
    {
        *result = kFMODErrUnsupported;
        return nullptr;
    }
    if (!StartDeviceLayer())
    {
        *result = kFMODErrOutputInit;
        return nullptr;
    }
    FMODDeviceOutput* output = new (FMODAllocate(sizeof(FMODDeviceOutput))) FMODDeviceOutput(system, channels);
    if (!output->Open(driver, sampleRate, bufferFrames))
    {
        // The object was built in place, so it is destroyed by hand. m_Device is still 0, and the
        // destructor closes nothing.
        output->~FMODDeviceOutput();
        FMODFree(output);
        *result = kFMODErrOutputInit;
        return nullptr;
    }
    return output;
}

int FMODDeviceOutputDriverCount()
{
    if (!StartDeviceLayer())
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    // Drivers that cannot list their devices (the dummy driver answers -1) still offer the default one.
    return count < 0 ? 1 : count;
}

int FMODDeviceRecordDriverCount()
{
    if (!StartDeviceLayer())
        return 0;
    // A list that SDL cannot give (a negative count) means no capture device, unlike for playback,
    // where a default device is still offered.
    return std::max(0, SDL_GetNumAudioDevices(1));
}

const char* FMODDeviceRecordDriverName(int index)
{
    const char* name = SDL_GetAudioDeviceName(index, 1);
    return name != nullptr ? name : "";
}
