#pragma once
// The kit's built-in DSP types: low-pass and high-pass biquads, an echo over a bounded delay
// line, a chorus of three modulated taps, a waveshaping distortion and a feedback-delay
// reverb. Each reads its parameters per block; a value that is not finite takes the
// parameter's default and every value is bounded to what the unit can do, so no setting
// reaches the mix as NaN or indexes past a delay line.
//
// Parameters (index: meaning, default):
//   low-pass (3), high-pass (5): 0 cutoff Hz 5000, 1 resonance Q 1
//   echo (6): 0 delay ms 500, 1 decay ratio 0.5, 2 unused, 3 dry mix 1, 4 wet mix 1
//   distortion (8): 0 level 0.5
//   chorus (12): 0 dry mix 0.5, 1-3 wet mixes of the three taps 0.5, 4 delay ms 40, 5 rate Hz 0.8,
//                6 depth 0.03, 7 feedback 0
//   SFX reverb (17): 0 dry level mB 0, 1 room mB -10000, 2 room HF mB 0, 3 decay time s 1,
//                4 decay HF ratio 0.5, 5 reflections mB -10000, 6 reflections delay s 0.02,
//                7 reverb mB 0, 8 reverb delay s 0.04, 9 diffusion % 100, 10 density % 100,
//                11 HF reference Hz 5000, 12 room LF mB 0, 13 LF reference Hz 250
class FMODDSP;

enum FMODDSPType
{
    kFMODDSPTypeLowPass = 3,
    kFMODDSPTypeHighPass = 5,
    kFMODDSPTypeEcho = 6,
    kFMODDSPTypeDistortion = 8,
    kFMODDSPTypeChorus = 12,
    kFMODDSPTypeSFXReverb = 17,
};

// Makes dsp a built-in unit of the type at the mixing rate (its defaults set); false for a type
// this kit does not have or when its state cannot be allocated.
bool FMODInitBuiltInDSP(FMODDSP* dsp, int type, int sampleRate);
