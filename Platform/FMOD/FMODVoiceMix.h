#pragma once
// The mixer's per-voice work: reading a voice's source frames, the linear resampler's position
// in fixed point, and the loop that mixes a mono or stereo voice into stereo output. Internal
// to the kit.
#include "Platform/FMOD/FMODVoice.h"

// The resampler's step in source frames per output frame: whole frames and a 64-bit fraction.
// The position advances by integer additions, so no rounding builds up along a voice and the
// frames of a block do not wait on each other's floating-point sums.
struct FMODResampleStep
{
    UInt32 whole = 0;
    UInt64 fraction = 0;
};

FMODResampleStep FMODResampleStepOf(double sourceFramesPerOutputFrame);

// The weight of the next frame at a position's fraction (0 <= t < 1).
inline float FMODResampleWeight(UInt64 fraction)
{
    return float(SInt64(fraction >> 11)) * (1.0f / 9007199254740992.0f);  // 53 bits, / 2^53
}

// Moves a position's fraction on by the step; returns the whole source frames passed.
inline UInt64 FMODResampleAdvance(UInt64& fraction, const FMODResampleStep& step)
{
    UInt64 moved;
    const bool carry = __builtin_add_overflow(fraction, step.fraction, &moved);
    fraction = moved;
    return UInt64(step.whole) + (carry ? 1u : 0u);
}

// The next source frame of a voice into frame; false at the end of a non-looping sound.
bool FMODFetchFrame(FMODVoice& voice, float* frame);

// Frames [start, end) of a primed voice with a mono or stereo sound into interleaved stereo
// output, at the gain and the left and right levels, keeping the voice's history of what it
// mixed. False when the voice's sound ended in them (the caller stops it).
bool FMODMixVoiceToStereo(FMODVoice& voice, float* out, unsigned start, unsigned end, float gain, float left,
                          float right, const FMODResampleStep& step);
