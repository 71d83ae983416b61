/*
 * Quantises float keys to bytes and 16-bit times, sorts them, and blends between neighbours in
 * integer arithmetic. Colour and alpha keys share the words of m_Keys but have their own times,
 * counts and order, so each setter's sort moves only its own bytes. Evaluate relies on ascending
 * times, which the setters produce, and on counts of 2 to 8, which ValidateLoadedKeyCounts
 * restores after loading. MergeKeys fills its table by calling Evaluate at each distinct key time.
 */
#include "Runtime/Math/Gradient.h"
#include <utility>

GradientNEW::GradientNEW()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        m_Keys[i] = PackedColor32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = PackedColor32(255, 255, 255, 255);
    m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
    m_NumColorKeys = m_NumAlphaKeys = 2;
}

namespace
{
int ClampKeyCount(int count)
{
    if (count < 0)
        return 0;
    return count > GradientNEW::kMaxNumKeys ? (int)GradientNEW::kMaxNumKeys : count;
}

// Stable exchange sort by time: steps back after each swap.
template<class Swap>
void SortByTime(uint16_t* times, int count, Swap swapKeys)
{
    int i = 1;
    while (i < count)
    {
        // The strict comparison leaves equal times in input order, which keeps the direction of a
        // hard step between two coincident keys.
        if (times[i] < times[i - 1])
        {
            std::swap(times[i], times[i - 1]);
            swapKeys(i, i - 1);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }
}

// Fraction 0..256 of v between t0 and t1 (d raised to 1 for coincident keys).
uint32_t SegmentFraction(uint32_t v, uint32_t t0, uint32_t t1)
{
    uint32_t d = t1 > t0 ? t1 - t0 : 1;
    // Needs v >= t0 because the subtraction is unsigned; with sorted times, Evaluate's clamp and
    // FindSegment ensure it. The product peaks at 65535 * 65536, which still fits 32 bits. For v =
    // 16384 between 0 and 65535 the result is 64, a quarter.
    return (((v - t0) * 65536u) / d) / 256u;
}

uint8_t BlendByte(uint8_t c0, uint8_t c1, uint32_t f)
{
    // c0 + floor((c1 - c0) * f / 256); the arithmetic shift floors negative products.
    int delta = ((int)c1 - (int)c0) * (int)f;
    // With f = 64, going from 0 to 255 gives 63 and from 255 to 0 gives 255 - 64 = 191; f = 256
    // gives exactly c1.
    return (uint8_t)((int)c0 + (delta >> 8));
}

// First i in 1..n-1 with v <= times[i], or 0 when there is none.
int FindSegment(const uint16_t* times, int n, uint32_t v)
{
    for (int i = 1; i < n; ++i)
        if (v <= times[i])
            return i;
    return 0;
}
} // namespace

void GradientNEW::SetColorKeys(const GradientColorKey* keys, int count)
{
    count = ClampKeyCount(count);
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].r = NormalizedToByte(keys[i].color.r);
        m_Keys[i].g = NormalizedToByte(keys[i].color.g);
        m_Keys[i].b = NormalizedToByte(keys[i].color.b);
        m_ColorTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumColorKeys = (uint8_t)count;
    SortByTime(m_ColorTimes, count, [this](int a, int b) {
        std::swap(m_Keys[a].r, m_Keys[b].r);
        std::swap(m_Keys[a].g, m_Keys[b].g);
        std::swap(m_Keys[a].b, m_Keys[b].b);
    });
    // With a count of 0 the previous key 0 stays and its colour fills the whole gradient.
    if (count < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1] = m_Keys[0];
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void GradientNEW::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    count = ClampKeyCount(count);
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].a = NormalizedToByte(keys[i].alpha);
        m_AlphaTimes[i] = NormalizedToWord(keys[i].time);
    }
    m_NumAlphaKeys = (uint8_t)count;
    SortByTime(m_AlphaTimes, count, [this](int a, int b) { std::swap(m_Keys[a].a, m_Keys[b].a); });
    if (count < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

void GradientNEW::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount)
{
    // Colours go first: with fewer than two colour keys that call copies a whole word into key 1,
    // alpha included, and the alpha pass then writes that byte again.
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

PackedColor32 GradientNEW::Evaluate(float t) const
{
    PackedColor32 result(255, 255, 255, 255);
    uint32_t u = NormalizedToWord(t);

    int n = m_NumColorKeys;
    uint32_t v = std::min<uint32_t>(m_ColorTimes[n - 1], std::max<uint32_t>(m_ColorTimes[0], u));
    // A time equal to a key's picks the segment ending there, so of two coincident keys the first
    // supplies the colour and the second starts the next segment.
    if (int i = n > 1 ? FindSegment(m_ColorTimes, n, v) : 0)
    {
        uint32_t f = SegmentFraction(v, m_ColorTimes[i - 1], m_ColorTimes[i]);
        for (int c = 0; c < 4; ++c)
            result[c] = BlendByte(m_Keys[i - 1][c], m_Keys[i][c], f);
    }

    // Alpha has its own key times, so this pass replaces the alpha byte that the colour loop
    // blended along the way.
    int m = m_NumAlphaKeys;
    uint32_t w = std::min<uint32_t>(m_AlphaTimes[m - 1], std::max<uint32_t>(m_AlphaTimes[0], u));
    if (int i = m > 1 ? FindSegment(m_AlphaTimes, m, w) : 0)
    {
        uint32_t g = SegmentFraction(w, m_AlphaTimes[i - 1], m_AlphaTimes[i]);
        result.a = BlendByte(m_Keys[i - 1].a, m_Keys[i].a, g);
    }
    return result;
}

void GradientNEW::MergeKeys(MergedGradientKeys& out) const
{
    int n = 0;
    for (int i = 0; i < m_NumColorKeys; ++i)
        out.times[n++] = m_ColorTimes[i];
    for (int i = 0; i < m_NumAlphaKeys; ++i)
        out.times[n++] = m_AlphaTimes[i];

    for (int i = 0; i < n - 1; ++i)
    {
        int j = i + 1;
        // A duplicate is swapped with the last entry and dropped; j stays put because the entry
        // swapped in is still unchecked. 0, 65535, 0, 65535 shrinks to 0, 65535. This can disturb
        // the order, hence the sort below.
        while (j < n)
        {
            if (out.times[i] == out.times[j])
                std::swap(out.times[j], out.times[--n]);
            else
                ++j;
        }
    }

    int i = 1;
    while (i < n)
    {
        if (out.times[i] < out.times[i - 1])
        {
            std::swap(out.times[i], out.times[i - 1]);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }

    // Evaluate rounds this quotient back to the same 16-bit time, so each colour is taken exactly
    // at its key.
    for (int k = 0; k < n; ++k)
        out.colors[k] = Evaluate((float)out.times[k] / 65535.0f);
    out.count = (uint32_t)n;
    for (int k = 1; k < n; ++k)
    {
        uint32_t d = out.times[k] - out.times[k - 1];
        // The added 1 makes the gap times its reciprocal reach at least 2^24 despite the
        // truncating division: a gap of 65535 gives 256 + 1 = 257.
        out.reciprocals[k] = (1u << 24) / (d > 1 ? d : 1) + 1;
    }
}

void GradientNEW::ValidateLoadedKeyCounts()
{
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1] = m_Keys[0];
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}
