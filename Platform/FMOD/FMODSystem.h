#pragma once
// The calls of the sound kit's system object that the scripts' audio settings and listener
// make: the software mixing format, the DSP ring buffer, the master channel group's output
// samples and spectrum, and the record position and frequency range of a recording device.
// Results are kit result codes, 0 on success. The audio subsystem implements the classes;
// every call checks its arguments (channels, window types, lengths, buffer counts) and
// answers an error rather than read or write outside its buffers or the caller's.
enum FMODResultCode
{
    kFMODOk = 0,
    kFMODErrInvalidParam = 37,
    kFMODErrUnsupported = 71,
};

enum FMODSoundFormat { kFMODSoundFormatPCM16 = 2 };
enum FMODResampler { kFMODResamplerLinear = 1 };
// The window types of a spectrum (rectangular up to Blackman-Harris).
enum { kFMODWindowTypeCount = 6 };

class FMODChannelGroup
{
public:
    virtual ~FMODChannelGroup() = default;
    // The latest count mixed samples of the output channel.
    virtual int GetWaveData(float* samples, int count, int channel) = 0;
    // The spectrum of the output channel in count bands, with the window type.
    virtual int GetSpectrum(float* spectrum, int count, int channel, int windowType) = 0;
};

class FMODSystem
{
public:
    virtual ~FMODSystem() = default;
    // Any pointer may be null.
    virtual int GetSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* inputChannels,
                                  int* resampler) = 0;
    // outputChannels 0: the output's default. Only while the system is closed.
    virtual int SetSoftwareFormat(int sampleRate, int format, int outputChannels, int inputChannels, int resampler) = 0;
    virtual int GetDSPBufferSize(unsigned* length, int* count) = 0;
    // Only while the system is closed.
    virtual int SetDSPBufferSize(unsigned length, int count) = 0;
    virtual int GetMasterChannelGroup(FMODChannelGroup** group) = 0;
    virtual int GetRecordPosition(int driver, unsigned* position) = 0;
    virtual int GetRecordDriverCaps(int driver, int* minFrequency, int* maxFrequency) = 0;
};

// The kit's text for a result code.
const char* FMODErrorString(int result);
