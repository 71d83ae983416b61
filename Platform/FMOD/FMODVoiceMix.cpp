// A voice's source reading and its mix into stereo output, in two passes per part of a block:
// the resampler writes the part's interpolated source frames into a local buffer (reading
// straight from the voice's converted block while it lasts, frame by frame only where it is
// refilled), then the gain and the levels are applied and the part is added to the output and
// the voice's history four samples at a time. Each sample takes the same operations in the same
// order as one frame at a time would, so the sums are the same.
#include "Platform/FMOD/FMODVoiceMix.h"
#include <emmintrin.h>
#include <algorithm>
#include "Platform/FMOD/FMODDecoder.h"
#include "Platform/FMOD/FMODSound.h"

FMODResampleStep FMODResampleStepOf(double sourceFramesPerOutputFrame)
{
    FMODResampleStep step;
    if (!(sourceFramesPerOutputFrame > 0.0))
        return step;
    if (!(sourceFramesPerOutputFrame < 4294967296.0))
    {
        step.whole = 0xFFFFFFFFu;
        return step;
    }
    const double whole = double(UInt64(sourceFramesPerOutputFrame));
    step.whole = UInt32(whole);
    // The rest is below 1 - 2^-53, so the product stays below 2^64.
    step.fraction = UInt64((sourceFramesPerOutputFrame - whole) * 18446744073709551616.0);
    return step;
}

bool FMODFetchFrame(FMODVoice& voice, float* frame)
{
    FMODSound* sound = voice.sound;
    const int channels = sound->m_Channels;
    const bool loop = (voice.mode & kFMODLoopNormal) != 0 && (voice.mode & kFMODLoopOff) == 0;
    if (!sound->IsStream())
    {
        // Samples are converted a block at a time too; fetchFrame is the block cursor.
        if (voice.bufferRead == voice.bufferCount)
        {
            if (voice.fetchFrame >= sound->m_LengthFrames)
            {
                if (!loop || sound->m_LengthFrames == 0)
                    return false;
                voice.fetchFrame = 0;
            }
            const unsigned frameBytes = unsigned(FMODBytesPerSample(sound->m_Format) * channels);
            const unsigned n = std::min(unsigned(FMODVoice::kBufferFrames), sound->m_LengthFrames - voice.fetchFrame);
            FMODConvertToFloat(sound->m_Data + size_t(voice.fetchFrame) * frameBytes, sound->m_Format, voice.buffer,
                               n * unsigned(channels));
            voice.bufferCount = n;
            voice.bufferRead = 0;
            voice.fetchFrame += n;
        }
        std::copy(voice.buffer + size_t(voice.bufferRead) * channels, voice.buffer + size_t(voice.bufferRead + 1) * channels, frame);
        ++voice.bufferRead;
        return true;
    }
    if (voice.bufferRead == voice.bufferCount)
    {
        FMODDecoder* decoder = sound->m_Decoder;
        unsigned got = 0;
        int result = decoder->Read(voice.raw, FMODVoice::kBufferFrames, &got);
        if (result == kFMODOk && got == 0 && loop && decoder->Seek(0) == kFMODOk)
            result = decoder->Read(voice.raw, FMODVoice::kBufferFrames, &got);
        if (result == kFMODErrNotReady)
        {
            // Data not there yet (a download or a movie): silence, the stream goes on.
            std::fill(frame, frame + channels, 0.0f);
            return true;
        }
        if (result != kFMODOk || got == 0)
            return false;
        FMODConvertToFloat(voice.raw, sound->m_Format, voice.buffer, got * unsigned(channels));
        voice.bufferCount = got;
        voice.bufferRead = 0;
    }
    std::copy(voice.buffer + size_t(voice.bufferRead) * channels, voice.buffer + size_t(voice.bufferRead + 1) * channels, frame);
    ++voice.bufferRead;
    ++voice.fetchFrame;
    return true;
}

namespace
{
enum { kPartFrames = 256 };

// The resampler of a mono or stereo voice. Its two frames (current, next) are held locally.
// While 2 <= bufferRead < bufferCount they are the converted block's frames bufferRead - 2 and
// bufferRead - 1 (every other way of setting them also moves bufferRead to the block's end or to
// 1), so the resampler then reads them from the block by index.
template<int kSource>
class FMODVoiceResampler
{
public:
    FMODVoiceResampler(FMODVoice& voice, const FMODResampleStep& step)
        : m_Voice(voice), m_Step(step), m_Stream(voice.sound->IsStream()), m_Length(voice.sound->m_LengthFrames),
          m_Fraction(voice.fraction), m_SourceFrame(voice.sourceFrame), m_BufferRead(voice.bufferRead),
          m_NextValid(voice.nextValid)
    {
        for (int c = 0; c < kSource; ++c)
        {
            m_Current[c] = voice.current[c];
            m_Next[c] = voice.next[c];
        }
    }

    ~FMODVoiceResampler()
    {
        for (int c = 0; c < kSource; ++c)
        {
            m_Voice.current[c] = m_Current[c];
            m_Voice.next[c] = m_Next[c];
        }
        m_Voice.nextValid = m_NextValid;
        m_Voice.sourceFrame = m_SourceFrame;
        m_Voice.bufferRead = m_BufferRead;
        m_Voice.fraction = m_Fraction;
    }

    // Up to `frames` interpolated frames into out; *done says how many. False when the sound
    // ended after the last of them.
    bool Resample(float* out, unsigned frames, unsigned* done)
    {
        unsigned k = 0;
        bool playing = true;
        while (k < frames && playing)
        {
            if (m_BufferRead >= 2 && m_BufferRead < m_Voice.bufferCount)
                playing = ResampleFromBlock(out, frames, &k);
            else
            {
                const float t = FMODResampleWeight(m_Fraction);
                for (int c = 0; c < kSource; ++c)
                    out[size_t(k) * kSource + unsigned(c)] = m_Current[c] + (m_Next[c] - m_Current[c]) * t;
                ++k;
                playing = Advance(FMODResampleAdvance(m_Fraction, m_Step));
            }
        }
        *done = k;
        return playing;
    }

private:
    // Frames from the converted block until the next frame would be past it.
    bool ResampleFromBlock(float* out, unsigned frames, unsigned* k)
    {
        const float* block = m_Voice.buffer;
        const size_t count = m_Voice.bufferCount;
        size_t p = m_BufferRead - 2;  // the current frame's index in the block
        unsigned j = *k;
        if (m_Step.fraction == 0 && m_Step.whole == 1)
        {
            // One source frame per output frame: the weight stays, the frames are consecutive.
            const size_t run = std::min(size_t(frames - j), count - 2 - p);
            const float t = FMODResampleWeight(m_Fraction);
            const float* from = block + p * kSource;
            float* to = out + size_t(j) * kSource;
            const size_t values = run * kSource;
            size_t i = 0;
            const __m128 weight = _mm_set1_ps(t);
            for (; i + 4 <= values; i += 4)
            {
                const __m128 c = _mm_loadu_ps(from + i), n = _mm_loadu_ps(from + i + kSource);
                _mm_storeu_ps(to + i, _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(n, c), weight)));
            }
            for (; i < values; ++i)
                to[i] = from[i] + (from[i + kSource] - from[i]) * t;
            p += run;
            j += unsigned(run);
            Moved(run);
        }
        UInt64 pending = 0;
        while (j < frames)
        {
            const float t = FMODResampleWeight(m_Fraction);
            const float* c = block + p * kSource;
            for (int ch = 0; ch < kSource; ++ch)
                out[size_t(j) * kSource + unsigned(ch)] = c[ch] + (c[ch + kSource] - c[ch]) * t;
            ++j;
            const UInt64 advance = FMODResampleAdvance(m_Fraction, m_Step);
            if (p + advance + 2 > count)
            {
                pending = advance;  // the rest goes frame by frame, refilling the block
                break;
            }
            p += advance;
            Moved(advance);
        }
        for (int ch = 0; ch < kSource; ++ch)
        {
            m_Current[ch] = block[p * kSource + unsigned(ch)];
            m_Next[ch] = block[(p + 1) * kSource + unsigned(ch)];
        }
        m_BufferRead = unsigned(p + 2);
        *k = j;
        return Advance(pending);
    }

    // Source frames passed inside the block: the current frame's index moves on (no loop point
    // lies inside a block), and a stream's fetch cursor with it.
    void Moved(UInt64 frames)
    {
        m_SourceFrame += unsigned(frames);
        if (m_Stream)
            m_Voice.fetchFrame += unsigned(frames);
    }

    // Moves the two frames on by `frames` source frames, fetching each next one.
    bool Advance(UInt64 frames)
    {
        for (; frames > 0; --frames)
        {
            if (!m_NextValid)
                return false;
            for (int c = 0; c < kSource; ++c)
                m_Current[c] = m_Next[c];
            ++m_SourceFrame;
            if (m_SourceFrame >= m_Length && !m_Stream)
                m_SourceFrame = 0;  // looped
            if (!m_Stream && m_BufferRead < m_Voice.bufferCount)
            {
                const float* from = m_Voice.buffer + size_t(m_BufferRead) * kSource;
                for (int c = 0; c < kSource; ++c)
                    m_Next[c] = from[c];
                ++m_BufferRead;
                continue;
            }
            m_Voice.bufferRead = m_BufferRead;
            m_NextValid = FMODFetchFrame(m_Voice, m_Voice.next);
            if (!m_NextValid)
                std::fill(m_Voice.next, m_Voice.next + kSource, 0.0f);
            m_BufferRead = m_Voice.bufferRead;
            for (int c = 0; c < kSource; ++c)
                m_Next[c] = m_Voice.next[c];
        }
        return true;
    }

    FMODVoice& m_Voice;
    const FMODResampleStep m_Step;
    const bool m_Stream;
    const unsigned m_Length;
    UInt64 m_Fraction;
    unsigned m_SourceFrame, m_BufferRead;
    bool m_NextValid;
    float m_Current[kSource], m_Next[kSource];
};

// Interpolated frames of a part at the gain, spread to the left and right levels, added to
// the output and kept in the voice's history ring from its write position.
template<int kSource>
void FMODAddToStereo(const float* resampled, unsigned frames, float* out, float* history, unsigned* historyWrite,
                     float gain, float left, float right)
{
    const __m128 g = _mm_set1_ps(gain);
    const __m128 levels = _mm_setr_ps(left, right, left, right);
    const __m128 l = _mm_set1_ps(left), r = _mm_set1_ps(right);
    unsigned f = 0;
    while (f < frames)
    {
        const unsigned write = *historyWrite;
        const unsigned n = std::min(frames - f, unsigned(FMODVoice::kHistoryFrames) - write);
        const float* s = resampled + size_t(f) * kSource;
        float* o = out + size_t(f) * 2;
        float* h = history + size_t(write) * 2;
        unsigned i = 0;
        if (kSource == 1)
        {
            for (; i + 4 <= n; i += 4)
            {
                const __m128 v = _mm_mul_ps(_mm_loadu_ps(s + i), g);
                const __m128 vl = _mm_mul_ps(v, l), vr = _mm_mul_ps(v, r);
                const __m128 first = _mm_unpacklo_ps(vl, vr), second = _mm_unpackhi_ps(vl, vr);
                _mm_storeu_ps(h + 2 * i, first);
                _mm_storeu_ps(h + 2 * i + 4, second);
                _mm_storeu_ps(o + 2 * i, _mm_add_ps(_mm_loadu_ps(o + 2 * i), first));
                _mm_storeu_ps(o + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(o + 2 * i + 4), second));
            }
        }
        else
        {
            for (; i + 2 <= n; i += 2)
            {
                const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(s + 2 * i), g), levels);
                _mm_storeu_ps(h + 2 * i, v);
                _mm_storeu_ps(o + 2 * i, _mm_add_ps(_mm_loadu_ps(o + 2 * i), v));
            }
        }
        for (; i < n; ++i)
        {
            const float s0 = s[size_t(i) * kSource] * gain;
            const float s1 = kSource == 1 ? s0 : s[size_t(i) * kSource + 1] * gain;
            o[2 * i] += h[2 * i] = s0 * left;
            o[2 * i + 1] += h[2 * i + 1] = s1 * right;
        }
        f += n;
        *historyWrite = (write + n) % FMODVoice::kHistoryFrames;
    }
}

template<int kSource>
bool FMODMixToStereo(FMODVoice& voice, float* out, unsigned start, unsigned end, float gain, float left, float right,
                     const FMODResampleStep& step)
{
    alignas(16) float resampled[kPartFrames * kSource];
    FMODVoiceResampler<kSource> resampler(voice, step);
    bool playing = true;
    for (unsigned j = start; j < end && playing;)
    {
        unsigned done = 0;
        playing = resampler.Resample(resampled, std::min(end - j, unsigned(kPartFrames)), &done);
        FMODAddToStereo<kSource>(resampled, done, out + size_t(j) * 2, voice.history, &voice.historyWrite, gain, left, right);
        j += done;
    }
    return playing;
}
}  // namespace

bool FMODMixVoiceToStereo(FMODVoice& voice, float* out, unsigned start, unsigned end, float gain, float left,
                          float right, const FMODResampleStep& step)
{
    return voice.sound->m_Channels == 1 ? FMODMixToStereo<1>(voice, out, start, end, gain, left, right, step)
                                        : FMODMixToStereo<2>(voice, out, start, end, gain, left, right, step);
}
