#pragma once
// Result codes, flags, formats and callback types of the sound kit, in the kit's numbering.
// Every call answers a result code, 0 on success.
#include <cstdint>

class FMODSystem;
class FMODSound;
class FMODDSP;
struct FMODChannel;

enum FMODResultCode
{
    kFMODOk = 0,
    kFMODErrChannelAlloc = 4,
    kFMODErrFileBad = 19,
    kFMODErrFileCouldNotSeek = 20,
    kFMODErrFileEOF = 22,
    kFMODErrFileNotFound = 23,
    kFMODErrFormat = 25,
    kFMODErrInitialized = 33,
    kFMODErrInvalidHandle = 36,
    kFMODErrInvalidParam = 37,
    kFMODErrMemory = 43,
    kFMODErrNotReady = 54,
    kFMODErrOutputInit = 63,
    kFMODErrUninitialized = 79,
    kFMODErrUnsupported = 80,
    kFMODErrRecordNotRunning = 81,
};

// The kit's text for a result code: "No errors." for 0, "Unknown error." for codes it does not know.
const char* FMODErrorString(int result);

// Sound and channel mode bits.
enum FMODModeBits
{
    kFMODLoopOff = 0x1,
    kFMODLoopNormal = 0x2,
    kFMODLoopBidi = 0x4,
    kFMOD2D = 0x8,
    kFMOD3D = 0x10,
    kFMODHardware = 0x20,
    kFMODSoftware = 0x40,
    kFMODCreateStream = 0x80,
    kFMODCreateSample = 0x100,
    kFMODCreateCompressedSample = 0x200,
    kFMODOpenUser = 0x400,
    kFMODOpenMemory = 0x800,
    kFMODOpenRaw = 0x1000,
    kFMODAccurateTime = 0x4000,
    kFMODMPEGSearch = 0x8000,
    kFMODUnicode = 0x1000000,
    kFMODIgnoreTags = 0x2000000,
    kFMODCustomRolloff3D = 0x4000000,
    kFMODOpenMemoryPoint = 0x10000000,
};

// The mode after a setMode: the loop bits and the 2D/3D bits given replace their kind.
unsigned FMODMergeModeBits(unsigned current, unsigned change);

// Sound types (file formats).
enum FMODSoundType
{
    kFMODSoundTypeUnknown = 0,
    kFMODSoundTypeAIFF = 2,
    kFMODSoundTypeMPEG = 13,
    kFMODSoundTypeOggVorbis = 14,
    kFMODSoundTypeRaw = 16,
    kFMODSoundTypeUser = 19,
    kFMODSoundTypeWAV = 20,
};

// Sample formats: 8-bit signed, 16, 24, 32-bit PCM, float.
enum FMODSoundFormat
{
    kFMODSoundFormatNone = 0,
    kFMODSoundFormatPCM8 = 1,
    kFMODSoundFormatPCM16 = 2,
    kFMODSoundFormatPCM24 = 3,
    kFMODSoundFormatPCM32 = 4,
    kFMODSoundFormatPCMFloat = 5,
};
// Bytes of one sample of the format, 0 for none or unknown formats.
int FMODBytesPerSample(int format);

enum FMODResampler { kFMODResamplerNoInterp = 0, kFMODResamplerLinear = 1 };
enum FMODTimeUnit { kFMODTimeUnitMS = 1, kFMODTimeUnitPCM = 2, kFMODTimeUnitPCMBytes = 4, kFMODTimeUnitRawBytes = 8 };
enum FMODDelayType { kFMODDelayDSPClockStart = 1, kFMODDelayDSPClockEnd = 2 };

// Outputs: autodetect (the sound device), no sound, the non-real-time WAV writer.
enum FMODOutputType { kFMODOutputAutodetect = 0, kFMODOutputNoSound = 2, kFMODOutputWAVWriterNRT = 5 };
// Init flags: streams and mixing run inside System::Update (with the non-real-time outputs).
enum FMODInitFlags { kFMODInitStreamFromUpdate = 0x1, kFMODInitMixFromUpdate = 0x400000 };

enum FMODSpeakerMode
{
    kFMODSpeakerModeRaw = 0,
    kFMODSpeakerModeMono = 1,
    kFMODSpeakerModeStereo = 2,
    kFMODSpeakerModeQuad = 3,
    kFMODSpeakerModeSurround = 4,
    kFMODSpeakerMode5Point1 = 5,
    kFMODSpeakerMode7Point1 = 6,
    kFMODSpeakerModePrologic = 7,
    kFMODSpeakerModeCount = 8,
};
// Output channels of a speaker mode (raw: the software format's count, 2 when that is 0).
int FMODSpeakerModeChannels(int speakerMode);

// Driver capability bits (recording: the sample formats it delivers).
enum FMODCaps
{
    kFMODCapsOutputFormatPCM8 = 0x08,
    kFMODCapsOutputFormatPCM16 = 0x10,
    kFMODCapsOutputFormatPCM24 = 0x20,
    kFMODCapsOutputFormatPCM32 = 0x40,
    kFMODCapsOutputFormatPCMFloat = 0x80,
};

enum FMODSystemCallbackType { kFMODSystemCallbackDeviceListChanged = 0 };

// Window types of a spectrum: rectangular, triangle, Hamming, Hanning, Blackman, Blackman-Harris.
enum { kFMODWindowTypeCount = 6 };

typedef int (*FMODPCMReadCallback)(FMODSound* sound, void* data, unsigned byteCount);
typedef int (*FMODPCMSetPositionCallback)(FMODSound* sound, int subsound, unsigned position, unsigned timeUnit);
// User file callbacks; the file name is the one given to createSound (or the object passed
// in its place). Read answers 22 (end of file) with the bytes it could give, 54 while the
// data is not there yet.
typedef int (*FMODFileOpenCallback)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
typedef int (*FMODFileCloseCallback)(void* handle, void* userData);
typedef int (*FMODFileReadCallback)(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData);
typedef int (*FMODFileSeekCallback)(void* handle, unsigned position, void* userData);
typedef int (*FMODSystemCallback)(FMODSystem* system, int type, void* data1, void* data2);
// The gain 0..1 of a 3D channel at a distance from listener 0.
typedef float (*FMOD3DRolloffCallback)(FMODChannel channel, float distance);
// A custom DSP's processing of one block: inChannels interleaved input to outChannels output.
typedef int (*FMODDSPReadCallback)(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels,
                                   int outChannels);

typedef void* (*FMODMemoryAllocCallback)(unsigned size, unsigned type);
typedef void* (*FMODMemoryReallocCallback)(void* ptr, unsigned size, unsigned type);
typedef void (*FMODMemoryFreeCallback)(void* ptr, unsigned type);

// The extra information of a sound's creation; every field 0 means "not given".
struct FMODCreateSoundExInfo
{
    unsigned length = 0;          // bytes of the file or memory block; user sounds: PCM bytes
    unsigned fileOffset = 0;      // start of the sound inside the file
    int channelCount = 0;         // raw and user sounds
    int defaultFrequency = 0;
    int format = 0;               // FMODSoundFormat of raw and user sounds
    unsigned decodeBufferSize = 0;  // frames per stream decode
    int suggestedSoundType = 0;
    FMODPCMReadCallback pcmReadCallback = nullptr;
    FMODPCMSetPositionCallback pcmSetPositionCallback = nullptr;
    FMODFileOpenCallback userOpen = nullptr;
    FMODFileCloseCallback userClose = nullptr;
    FMODFileReadCallback userRead = nullptr;
    FMODFileSeekCallback userSeek = nullptr;
    void* userData = nullptr;
};

struct FMODVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The kit's memory statistics of one object or of the system: bytes by kind.
struct FMODMemoryUsageDetails
{
    unsigned words[48] = {};
};

// The properties of a reverb (levels in millibels, times in seconds, references in Hz,
// diffusion and density in percent).
struct FMODReverbProperties
{
    int instance, environment;
    float environmentDiffusion;
    int room, roomHF, roomLF;
    float decayTime, decayHFRatio, decayLFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay, modulationTime, modulationDepth, HFReference, LFReference, diffusion, density;
    unsigned flags;
};

