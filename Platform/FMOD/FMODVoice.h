#pragma once
// FMODVoice: the mixer's state of one voice, behind FMODChannel handles. Internal to the kit.
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Utilities/BaseTypes.h"

class FMODChannelGroup;

struct FMODVoice
{
    enum { kMaxChannels = 8, kBufferFrames = 256, kHistoryFrames = 1024 };

    unsigned generation = 1;
    bool inUse = false;
    FMODSound* sound = nullptr;
    FMODDSP* dsp = nullptr;
    FMODChannelGroup* group = nullptr;
    bool paused = false, mute = false;
    float volume = 1.0f, pan = 0.0f, frequency = 0.0f;
    int priority = 128;
    UInt64 delayStart = 0, delayEnd = 0;
    unsigned mode = 0;
    FMODVector position, velocity, coneOrientation;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f, dopplerLevel = 1.0f, spread = 0.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    void* userData = nullptr;
    UInt64 started = 0;
    // 3D results of the last update.
    float gain3D = 1.0f, pan3D = 0.0f;

    // Source reading: the next source frame to fetch, the two frames the resampler is between.
    unsigned sourceFrame = 0;     // frame index of `current` in the sound
    unsigned fetchFrame = 0;      // next frame to read from the sound or the decoder
    float current[kMaxChannels] = {}, next[kMaxChannels] = {};
    UInt64 fraction = 0;          // the resampler's position between them, of 2^64
    bool primed = false, sourceEnded = false, nextValid = false;
    float* buffer = nullptr;      // decoded frames of a stream (kBufferFrames x channels)
    unsigned bufferCount = 0, bufferRead = 0;
    UInt8* raw = nullptr;         // decoder output in the sound's format
    // The latest mixed samples, for wave data (per output channel, a ring). Zeroed when the
    // voice first plays (not when the system starts): historyCleared says it was.
    float* history = nullptr;
    unsigned historyWrite = 0;
    bool historyCleared = false;
};
