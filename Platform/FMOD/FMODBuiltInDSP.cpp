/*
 * Implements the built-in effects as read callbacks that turn a block of interleaved input into
 * output. FMODInitBuiltInDSP picks callback and default parameters by type and attaches them to
 * the FMODDSP with a zeroed BuiltInState and the function that frees it. The callbacks read their
 * parameters afresh for each block, while whatever must outlast a block stays in the state. Echo
 * and chorus allocate their delay line on the first block, the reverb its lines at initialization.
 */
#include "Platform/FMOD/FMODBuiltInDSP.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Platform/FMOD/FMODDSP.h"
#include "Platform/FMOD/FMODSystem.h"

namespace
{
const double kPi = 3.14159265358979323846;
// kReverbLineFrames is the fixed slice each comb and all-pass line gets in the one reverb buffer,
// so no line length may exceed it.
enum { kMaxDSPChannels = 8, kReverbCombs = 4, kReverbAllPasses = 2, kReverbLineFrames = 8192 };

// Allocated as raw memory and cleared with memset, so it must stay free of members that need a
// constructor. Zero is the starting value of all the history, positions and phase.
struct BuiltInState
{
    int type;
    int rate;
    // Biquads: per channel x1, x2, y1, y2.
    double biquad[kMaxDSPChannels][4];
    // Delay lines (echo, chorus): frames x channels, allocated on the first block.
    float* line;
    unsigned lineFrames;
    int lineChannels;
    unsigned write;
    double phase;
    // Reverb: comb and all-pass lines on the channels' sum, each of kReverbLineFrames.
    float* reverb;
    unsigned combLength[kReverbCombs], allPassLength[kReverbAllPasses];
    unsigned combAt[kReverbCombs], allPassAt[kReverbAllPasses];
    float combFilter[kReverbCombs];
};

// Clamps a parameter to lo..hi. NaN or infinity gives fallback, since such a value would enter the
// feedback paths and stay there.
float Parameter(const FMODDSP* dsp, int index, float fallback, float lo, float hi)
{
    const float v = dsp->m_Parameters[index];
    return std::isfinite(v) ? std::max(lo, std::min(hi, v)) : fallback;
}

// A millibel is 1/100 dB and 20 dB is a factor of ten in amplitude, so -2000 gives 0.1 and 0 gives
// 1.
float FromMillibels(float mB)
{
    return float(std::pow(10.0, double(mB) / 2000.0));
}

BuiltInState* StateOf(FMODDSP* dsp)
{
    return static_cast<BuiltInState*>(dsp->m_State);
}

// The delay line of frames x channels (cleared), reallocated when the channel count changes.
bool EnsureLine(BuiltInState& s, unsigned frames, int channels)
{
    if (s.line != nullptr && s.lineFrames == frames && s.lineChannels == channels)
        return true;
    FMODFree(s.line);
    s.line = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * frames * unsigned(channels)));
    // After a failure the null line makes the next block try the allocation again.
    s.lineFrames = s.line != nullptr ? frames : 0;
    s.lineChannels = channels;
    s.write = 0;
    if (s.line == nullptr)
        return false;
    std::memset(s.line, 0, sizeof(float) * frames * unsigned(channels));
    return true;
}

// A second-order filter, low-pass or high-pass by the state's type. Both share a1 and a2 and
// differ in b0 and b1; all are divided by a0 up front, so the sample loop needs no division.
int ReadBiquad(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    BuiltInState& s = *StateOf(dsp);
    const int channels = std::min(std::min(inChannels, outChannels), int(kMaxDSPChannels));
    // The upper limit stays just below half the sample rate, where the sine, and with it alpha,
    // would fall to zero.
    const double cutoff = Parameter(dsp, 0, 5000.0f, 10.0f, 0.49f * float(s.rate));
    const double q = Parameter(dsp, 1, 1.0f, 0.1f, 10.0f);
    const double w = 2.0 * kPi * cutoff / s.rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const bool low = s.type == kFMODDSPTypeLowPass;
    const double a0 = 1.0 + alpha;
    const double b0 = (low ? (1.0 - c) / 2.0 : (1.0 + c) / 2.0) / a0, b1 = (low ? 1.0 - c : -(1.0 + c)) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    for (unsigned f = 0; f < length; ++f)
        for (int ch = 0; ch < channels; ++ch)
        {
            double* z = s.biquad[ch];
            const double x = in[size_t(f) * unsigned(inChannels) + unsigned(ch)];
            const double y = b0 * x + b1 * z[0] + b2 * z[1] - a1 * z[2] - a2 * z[3];
            // The older sample moves first; the reverse order would put x in both slots.
            z[1] = z[0];
            z[0] = x;
            z[3] = z[2];
            z[2] = y;
            out[size_t(f) * unsigned(outChannels) + unsigned(ch)] = float(y);
        }
    return kFMODOk;
}

int ReadEcho(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    BuiltInState& s = *StateOf(dsp);
    const int channels = std::min(std::min(inChannels, outChannels), int(kMaxDSPChannels));
    // Five seconds plus one frame, so the longest delay still fits: 5000 ms at 48000 Hz is 240000
    // frames in a line of 240001.
    if (!EnsureLine(s, unsigned(s.rate) * 5u + 1u, channels))
        return kFMODErrMemory;
    const unsigned delay = std::max(1u, unsigned(double(Parameter(dsp, 0, 500.0f, 1.0f, 5000.0f)) * s.rate / 1000.0));
    const float decay = Parameter(dsp, 1, 0.5f, 0.0f, 1.0f), dry = Parameter(dsp, 3, 1.0f, 0.0f, 1.0f),
                wet = Parameter(dsp, 4, 1.0f, 0.0f, 1.0f);
    for (unsigned f = 0; f < length; ++f)
    {
        // Adding lineFrames before subtracting keeps the unsigned value from wrapping. The delay
        // is at least 1 and below lineFrames, so this is never the slot written in the same frame.
        const unsigned read = (s.write + s.lineFrames - std::min(delay, s.lineFrames - 1)) % s.lineFrames;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = in[size_t(f) * unsigned(inChannels) + unsigned(ch)];
            const float echoed = s.line[size_t(read) * unsigned(channels) + unsigned(ch)];
            // Storing the echo along with the input is what repeats it: with decay 0.5 the repeats
            // come back at 1, 0.5, 0.25 and so on, before wet is applied.
            s.line[size_t(s.write) * unsigned(channels) + unsigned(ch)] = x + echoed * decay;
            out[size_t(f) * unsigned(outChannels) + unsigned(ch)] = dry * x + wet * echoed;
        }
        s.write = (s.write + 1) % s.lineFrames;
    }
    return kFMODOk;
}

// Adds three taps of one delay line to the dry signal. A sine sweeps the taps around the base
// delay, a third of a turn apart: 40 ms at 48000 Hz is 1920 frames, and depth 0.03 moves it by up
// to 57.6 frames either way.
int ReadChorus(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    BuiltInState& s = *StateOf(dsp);
    const int channels = std::min(std::min(inChannels, outChannels), int(kMaxDSPChannels));
    if (!EnsureLine(s, unsigned(s.rate) / 5u + 2u, channels))  // 200 ms: the longest modulated tap
        return kFMODErrMemory;
    const float dry = Parameter(dsp, 0, 0.5f, 0.0f, 1.0f);
    const float wet[3] = {Parameter(dsp, 1, 0.5f, 0.0f, 1.0f), Parameter(dsp, 2, 0.5f, 0.0f, 1.0f),
                          Parameter(dsp, 3, 0.5f, 0.0f, 1.0f)};
    const double delay = double(Parameter(dsp, 4, 40.0f, 0.1f, 100.0f)) * s.rate / 1000.0;
    const double rate = Parameter(dsp, 5, 0.8f, 0.0f, 20.0f), depth = Parameter(dsp, 6, 0.03f, 0.0f, 1.0f);
    const float feedback = Parameter(dsp, 7, 0.0f, 0.0f, 1.0f);
    const double step = 2.0 * kPi * rate / s.rate;
    for (unsigned f = 0; f < length; ++f)
    {
        double taps[3];
        // The upper bound leaves room for the next older frame, which the interpolation also
        // reads; the lower one keeps the tap off the slot not yet written.
        for (int t = 0; t < 3; ++t)
            taps[t] = std::min(double(s.lineFrames - 2), std::max(1.0, delay * (1.0 + depth * std::sin(s.phase + t * 2.0 * kPi / 3.0))));
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = in[size_t(f) * unsigned(inChannels) + unsigned(ch)];
            float sum = 0.0f, first = 0.0f;
            for (int t = 0; t < 3; ++t)
            {
                const double back = taps[t];
                const unsigned whole = unsigned(back);
                const float frac = float(back - whole);
                const unsigned a = (s.write + s.lineFrames - whole) % s.lineFrames;
                const unsigned b = (a + s.lineFrames - 1) % s.lineFrames;
                // Linear interpolation: a delay of 10.25 takes 0.75 of the frame 10 back and 0.25
                // of the one 11 back.
                const float v = s.line[size_t(a) * unsigned(channels) + unsigned(ch)] * (1.0f - frac) +
                                s.line[size_t(b) * unsigned(channels) + unsigned(ch)] * frac;
                if (t == 0)
                    first = v;
                sum += wet[t] * v;
            }
            s.line[size_t(s.write) * unsigned(channels) + unsigned(ch)] = x + feedback * first;
            out[size_t(f) * unsigned(outChannels) + unsigned(ch)] = dry * x + sum;
        }
        s.write = (s.write + 1) % s.lineFrames;
        s.phase = std::fmod(s.phase + step, 2.0 * kPi);
    }
    return kFMODOk;
}

// Keeps no state: each sample follows a curve that maps 0 to 0 and 1 to 1 and lifts what lies
// between. Level 0.5 gives k = 2, so 0.5 becomes 1.5 / 2 = 0.75; level 0 leaves the sound
// unchanged.
int ReadDistortion(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    const int channels = std::min(inChannels, outChannels);
    // Stops short of 1, where k would divide by zero.
    const float level = Parameter(dsp, 0, 0.5f, 0.0f, 0.999f);
    const float k = 2.0f * level / (1.0f - level);
    for (unsigned f = 0; f < length; ++f)
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = in[size_t(f) * unsigned(inChannels) + unsigned(ch)];
            out[size_t(f) * unsigned(outChannels) + unsigned(ch)] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        }
    return kFMODOk;
}

// Sends the mean of the channels through the combs in parallel, then through the all-pass lines in
// series, and adds the same wet sum to each channel's own dry signal.
int ReadReverb(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    BuiltInState& s = *StateOf(dsp);
    const int channels = std::min(inChannels, outChannels);
    const float dry = FromMillibels(Parameter(dsp, 0, 0.0f, -10000.0f, 0.0f));
    const float room = FromMillibels(Parameter(dsp, 1, -10000.0f, -10000.0f, 0.0f));
    const float reverb = FromMillibels(Parameter(dsp, 7, 0.0f, -10000.0f, 2000.0f));
    const double decay = Parameter(dsp, 3, 1.0f, 0.1f, 20.0f);
    const float hfRatio = Parameter(dsp, 4, 0.5f, 0.1f, 2.0f);
    const float diffusion = Parameter(dsp, 9, 100.0f, 0.0f, 100.0f) / 100.0f;
    // A ratio of 0.5 gives 0.25; from 1 up there is no damping.
    const float damping = std::max(0.0f, std::min(0.9f, 1.0f - hfRatio)) * 0.5f;
    const float allPassGain = 0.5f * diffusion;
    float feedback[kReverbCombs];
    // The gain per trip that loses 60 dB over decay seconds: 1116 frames at 44100 Hz and 1 second
    // give about 0.84. Longer lines get a lower gain, so all combs fade at the same pace.
    for (int i = 0; i < kReverbCombs; ++i)
        feedback[i] = float(std::pow(10.0, -3.0 * double(s.combLength[i]) / double(s.rate) / decay));
    const float wet = room * reverb * 0.25f;
    float* lines = s.reverb;
    for (unsigned f = 0; f < length; ++f)
    {
        float x = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            x += in[size_t(f) * unsigned(inChannels) + unsigned(ch)];
        x /= float(std::max(1, channels));
        float sum = 0.0f;
        for (int i = 0; i < kReverbCombs; ++i)
        {
            float* line = lines + size_t(i) * kReverbLineFrames;
            const float y = line[s.combAt[i]];
            // The low-pass sits inside the loop, so high tones fade faster with every trip.
            s.combFilter[i] = y * (1.0f - damping) + s.combFilter[i] * damping;
            line[s.combAt[i]] = x + s.combFilter[i] * feedback[i];
            s.combAt[i] = (s.combAt[i] + 1) % s.combLength[i];
            sum += y;
        }
        for (int i = 0; i < kReverbAllPasses; ++i)
        {
            float* line = lines + size_t(kReverbCombs + i) * kReverbLineFrames;
            const float delayed = line[s.allPassAt[i]];
            line[s.allPassAt[i]] = sum + delayed * allPassGain;
            sum = delayed - sum * allPassGain;
            s.allPassAt[i] = (s.allPassAt[i] + 1) % s.allPassLength[i];
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            const size_t at = size_t(f) * unsigned(inChannels) + unsigned(ch);
            out[size_t(f) * unsigned(outChannels) + unsigned(ch)] = dry * in[at] + wet * sum;
        }
    }
    return kFMODOk;
}

// Installed as m_FreeState and also used when initialization fails. The state goes last because
// its pointers are read first.
void FreeBuiltInState(void* state)
{
    BuiltInState* s = static_cast<BuiltInState*>(state);
    FMODFree(s->line);
    FMODFree(s->reverb);
    FMODFree(s);
}
}  // namespace

bool FMODInitBuiltInDSP(FMODDSP* dsp, int type, int sampleRate)
{
    struct Defaults
    {
        int type;
        FMODDSPReadCallback read;
        float parameters[14];
    };
    // Parameters not listed are zero. A value's position is the index the callback passes to
    // Parameter.
    static const Defaults kDefaults[] = {
        {kFMODDSPTypeLowPass, &ReadBiquad, {5000, 1}},
        {kFMODDSPTypeHighPass, &ReadBiquad, {5000, 1}},
        {kFMODDSPTypeEcho, &ReadEcho, {500, 0.5f, 0, 1, 1}},
        {kFMODDSPTypeDistortion, &ReadDistortion, {0.5f}},
        {kFMODDSPTypeChorus, &ReadChorus, {0.5f, 0.5f, 0.5f, 0.5f, 40, 0.8f, 0.03f, 0}},
        {kFMODDSPTypeSFXReverb, &ReadReverb,
         {0, -10000, 0, 1, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000, 0, 250}},
    };
    const Defaults* found = nullptr;
    for (const Defaults& d : kDefaults)
        if (d.type == type)
            found = &d;
    // The callbacks divide by the rate, so zero or less is refused here.
    if (found == nullptr || sampleRate <= 0)
        return false;
    BuiltInState* state = static_cast<BuiltInState*>(FMODAllocate(sizeof(BuiltInState)));
    if (state == nullptr)
        return false;
    std::memset(state, 0, sizeof(BuiltInState));
    state->type = type;
    state->rate = sampleRate;
    if (type == kFMODDSPTypeSFXReverb)
    {
        state->reverb = static_cast<float*>(FMODAllocate(unsigned(sizeof(float)) * kReverbLineFrames * (kReverbCombs + kReverbAllPasses)));
        if (state->reverb == nullptr)
        {
            FreeBuiltInState(state);
            return false;
        }
        std::memset(state->reverb, 0, sizeof(float) * kReverbLineFrames * (kReverbCombs + kReverbAllPasses));
        static const unsigned kComb[kReverbCombs] = {1116, 1188, 1277, 1356}, kAllPass[kReverbAllPasses] = {556, 441};
        // Scaled from 44100 Hz: at 48000 the 1116 becomes 1214. At least 1 because the length is
        // used as a modulus, at most the slice so a line stays out of its neighbour.
        for (int i = 0; i < kReverbCombs; ++i)
            state->combLength[i] = std::max(1u, std::min(unsigned(kReverbLineFrames), unsigned(kComb[i] * double(sampleRate) / 44100.0)));
        for (int i = 0; i < kReverbAllPasses; ++i)
            state->allPassLength[i] = std::max(1u, std::min(unsigned(kReverbLineFrames), unsigned(kAllPass[i] * double(sampleRate) / 44100.0)));
    }
    // dsp is written only from here on, so a failed call leaves it as it was.
    std::copy(found->parameters, found->parameters + 14, dsp->m_Parameters);
    dsp->m_Read = found->read;
    dsp->m_State = state;
    dsp->m_FreeState = &FreeBuiltInState;
    return true;
}
