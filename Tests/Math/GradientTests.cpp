/*
 * Exercises the gradient from key setup through evaluation to the merged key table. Keys go in
 * through the setters, or straight into the members to imitate loaded data, and Evaluate is then
 * compared with two independent models of the blend. Times are 16-bit words and segment fractions
 * run from 0 to 256, so expected colours are exact integers. Colour and alpha share the entries of
 * one key array but have separate times and counts, and many checks guard that separation.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/Gradient.h"

namespace
{
// Reference per-byte blend: c0 + floor((c1 - c0) * f / 256), worked in double.
int ReferenceBlend(int c0, int c1, double t0, double t1, double v)
{
    // A segment between two keys of equal time counts as one unit long, which avoids dividing by
    // zero.
    double d = t1 - t0 < 1 ? 1 : t1 - t0;
    // Both divisions truncate, and their order matters for exact results. Halfway along 0..65535,
    // 32768 * 65536 / 65535 gives 32768, and dividing by 256 gives f = 128.
    long f = (long)((long)((v - t0) * 65536) / (long)d) / 256;
    // Floor makes negative differences round down as an arithmetic shift does: from 255 to 0 at f
    // = 128, -127.5 becomes -128 and the result is 127.
    return c0 + (int)std::floor((c1 - c0) * (double)f / 256.0);
}

// The two-channels-per-word integer blend that the byte formula equals.
uint32_t WordBlend(uint32_t c0, uint32_t c1, uint32_t f)
{
    // Bytes 0 and 2 each have an empty byte above them, leaving room for the product with f. A
    // negative difference wraps and borrows from its neighbour, but adding c0 cancels the borrow
    // and the mask removes the fraction bits.
    uint32_t even = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    // The odd bytes are moved down by 8 before the multiplication, so the product lands back in
    // their own position and needs no final shift.
    uint32_t odd = ((c0 & 0xFF00FF00u) + ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f)) & 0xFF00FF00u;
    return even | odd;
}
} // namespace

TEST(Gradient, DefaultIsWhiteEverywhere)
{
    GradientNEW g;
    for (float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        EXPECT_EQ(0xFFFFFFFFu, g.Evaluate(t).GetUInt32()) << t;
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(65535, g.GetColorTime(1));
    // A slot past the keys in use reads as all zero, not as white.
    EXPECT_EQ(0u, g.GetKey(5).GetUInt32());
}

TEST(Gradient, BlackToWhiteAtHalfIs127)
{
    GradientNEW g;
    GradientColorKey keys[2] = {GradientColorKey(ColorRGBAf(0, 0, 0), 0.0f), GradientColorKey(ColorRGBAf(1, 1, 1), 1.0f)};
    g.SetColorKeys(keys, 2);
    PackedColor32 c = g.Evaluate(0.5f);
    // u = 32768, f = 128, 0 + floor(255 * 128 / 256) = 127; alpha keys stay opaque.
    EXPECT_EQ(PackedColor32(127, 127, 127, 255), c);
    EXPECT_EQ(PackedColor32(0, 0, 0, 255), g.Evaluate(-5.0f));
    EXPECT_EQ(PackedColor32(255, 255, 255, 255), g.Evaluate(1.0f));
}

TEST(Gradient, EvaluateMatchesReferenceAcrossKeys)
{
    GradientNEW g;
    GradientColorKey keys[3] = {
        GradientColorKey(ColorRGBAf(1, 0.2f, 0), 0.1f), GradientColorKey(ColorRGBAf(0, 0.6f, 0.4f), 0.45f),
        GradientColorKey(ColorRGBAf(0.9f, 1, 1), 0.9f)};
    // The alpha key constructor takes the alpha first and the time second.
    GradientAlphaKey alphas[2] = {GradientAlphaKey(0.8f, 0.3f), GradientAlphaKey(0.1f, 0.6f)};
    g.SetKeys(keys, 3, alphas, 2);
    for (int step = 0; step <= 100; ++step)
    {
        float t = step / 100.0f;
        // Quantises the time as Evaluate does, so that both sides work from the same 16-bit
        // position.
        int u = NormalizedToWord(t);
        PackedColor32 c = g.Evaluate(t);
        int v = std::min<int>(g.GetColorTime(2), std::max<int>(g.GetColorTime(0), u));
        // A position exactly on the middle key belongs to the earlier segment, where it reaches
        // that key's colour with f = 256.
        int i = v <= g.GetColorTime(1) ? 1 : 2;
        // Only red, green and blue follow the colour times; alpha is checked below against its own
        // times, although it sits in the same key entries.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(ReferenceBlend(g.GetKey(i - 1)[ch], g.GetKey(i)[ch], g.GetColorTime(i - 1), g.GetColorTime(i), v), c[ch])
                << t << " channel " << ch;
        int w = std::min<int>(g.GetAlphaTime(1), std::max<int>(g.GetAlphaTime(0), u));
        EXPECT_EQ(ReferenceBlend(g.GetKey(0).a, g.GetKey(1).a, g.GetAlphaTime(0), g.GetAlphaTime(1), w), c.a) << t;
    }
    // Before the first key's time the first key's colour comes out exactly.
    EXPECT_EQ(PackedColor32(255, 51, 0, 204), g.Evaluate(0.05f));
}

TEST(Gradient, ByteBlendEqualsWordBlend)
{
    const uint32_t colours[] = {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xFEDCBA98u, 0x80FF0180u};
    for (uint32_t a : colours)
        for (uint32_t b : colours)
            for (uint32_t f : {0u, 1u, 64u, 128u, 255u, 256u})
            {
                GradientNEW g;
                // Writing the packed keys directly skips the float conversion, so arbitrary bit
                // patterns, alpha included, reach the blend.
                g.m_Keys[0] = PackedColor32::FromUInt32(a);
                g.m_Keys[1] = PackedColor32::FromUInt32(b);
                g.m_NumAlphaKeys = 1; // no alpha pass: the colour pass decides all four bytes
                g.m_AlphaTimes[0] = 0;
                // time giving exactly fraction f on the segment 0..65535
                uint32_t v = (f * 256u * 65535u + 65535u) / 65536u;
                while ((((v * 65536u) / 65535u) / 256u) < f) ++v;
                if (v > 65535u) continue;
                // Dividing by 65535 and rounding back inside Evaluate returns the same v. On this
                // segment f = 256 occurs only at v = 65535, where the result must be exactly b.
                EXPECT_EQ(WordBlend(a, b, f), g.Evaluate(v / 65535.0f).GetUInt32()) << std::hex << a << " " << b << " " << f;
            }
}

TEST(Gradient, SettersSortClampAndFillIn)
{
    GradientNEW g;
    GradientColorKey keys[3] = {GradientColorKey(ColorRGBAf(0.8f, 0, 0), 0.8f), GradientColorKey(ColorRGBAf(0.2f, 0, 0), 0.2f),
                                GradientColorKey(ColorRGBAf(0.5f, 0, 0), 0.5f)};
    GradientAlphaKey alphas[2] = {GradientAlphaKey(0.25f, 0.9f), GradientAlphaKey(0.75f, 0.1f)};
    // Alpha goes in first on purpose: the colour sort that follows moves entries in the same array
    // and must leave the alpha bytes where they are.
    g.SetAlphaKeys(alphas, 2);
    g.SetColorKeys(keys, 3);
    EXPECT_EQ(3, g.GetNumColorKeys());
    const int expectedTimes[3] = {NormalizedToWord(0.2f), NormalizedToWord(0.5f), NormalizedToWord(0.8f)};
    const int expectedRed[3] = {51, 128, 204};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expectedTimes[i], g.GetColorTime(i));
        EXPECT_EQ(expectedRed[i], g.GetKey(i).r);
    }
    // Alpha keys sorted by their own times and not disturbed by the colour sort.
    EXPECT_EQ(191, g.GetKey(0).a);
    EXPECT_EQ(64, g.GetKey(1).a);
    EXPECT_EQ(NormalizedToWord(0.1f), g.GetAlphaTime(0));

    GradientColorKey one(ColorRGBAf(0, 1, 0), 0.3f);
    // A single key is spread over the whole range: its own time of 0.3 is dropped and the two
    // resulting keys sit at 0 and 65535.
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(65535, g.GetColorTime(1));
    // The comparison covers all four bytes, so both entries must end with equal alpha too,
    // although the alpha keys above left 191 and 64.
    EXPECT_EQ(g.GetKey(0).GetUInt32(), g.GetKey(1).GetUInt32());

    GradientColorKey nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = GradientColorKey(ColorRGBAf(i / 8.0f, 0, 0), i / 8.0f);
    // The key at 1.0 is the ninth and gets dropped, so the last time kept is 7/8.
    g.SetColorKeys(nine, 9);
    EXPECT_EQ(8, g.GetNumColorKeys());
    EXPECT_EQ(NormalizedToWord(7 / 8.0f), g.GetColorTime(7));

    // Two keys with the same time: no division by zero, the first matching key is used.
    GradientColorKey same[3] = {GradientColorKey(ColorRGBAf(0, 0, 0), 0.5f), GradientColorKey(ColorRGBAf(1, 1, 1), 0.5f),
                                GradientColorKey(ColorRGBAf(1, 0, 0), 1.0f)};
    g.SetColorKeys(same, 3);
    EXPECT_EQ(0, g.Evaluate(0.5f).r);   // segment 1 of zero length, fraction 0
    EXPECT_EQ(255, g.Evaluate(0.51f).r);
    EXPECT_EQ(0, g.Evaluate(0.25f).r);
    // White to red: u = 49151, f = (16383 * 65536 / 32767) / 256 = 127, 255 + floor(-255 * 127 / 256) = 128.
    EXPECT_EQ(128, g.Evaluate(0.75f).g);
}

TEST(Gradient, LoadedCountsAreValidated)
{
    GradientNEW g;
    g.m_Keys[0] = PackedColor32(10, 20, 30, 40);
    g.m_NumColorKeys = 0;
    g.m_NumAlphaKeys = 1;
    // Counts below 2 are raised to 2 by repeating the first key, which makes the gradient constant
    // in all four channels.
    g.ValidateLoadedKeyCounts();
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(PackedColor32(10, 20, 30, 40), g.Evaluate(t));

    // A stored count above 8 is limited to 8, so evaluation and merging stay inside the arrays.
    GradientNEW h;
    h.m_NumColorKeys = 200;
    h.m_NumAlphaKeys = 9;
    for (int i = 0; i < 8; ++i)
        h.m_ColorTimes[i] = h.m_AlphaTimes[i] = (uint16_t)(i * 9000);
    h.ValidateLoadedKeyCounts();
    EXPECT_EQ(8, h.GetNumColorKeys());
    EXPECT_EQ(8, h.GetNumAlphaKeys());
    MergedGradientKeys merged;
    // Colour and alpha times are identical here, so sixteen entries collapse to eight distinct
    // times.
    h.MergeKeys(merged);
    EXPECT_EQ(8u, merged.count);
}

TEST(Gradient, MergeKeys)
{
    GradientNEW g;
    MergedGradientKeys merged;
    g.MergeKeys(merged);
    EXPECT_EQ(2u, merged.count);
    EXPECT_EQ(0u, merged.times[0]);
    EXPECT_EQ(65535u, merged.times[1]);
    EXPECT_EQ(257u, merged.reciprocals[1]); // 2^24 / 65535 + 1

    GradientColorKey keys[3] = {GradientColorKey(ColorRGBAf(0, 0, 0), 0.0f), GradientColorKey(ColorRGBAf(1, 0, 0), 0.5f),
                                GradientColorKey(ColorRGBAf(1, 1, 1), 1.0f)};
    GradientAlphaKey alphas[3] = {GradientAlphaKey(1, 1.0f), GradientAlphaKey(0, 0.25f), GradientAlphaKey(1, 0.5f)};
    g.SetKeys(keys, 3, alphas, 3);
    g.MergeKeys(merged);
    // Times {0, 32768, 65535} and {16384, 32768, 65535} merge to 0, 16384, 32768, 65535.
    ASSERT_EQ(4u, merged.count);
    const uint32_t times[4] = {0, 16384, 32768, 65535};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(times[k], merged.times[k]);
        // Each merged colour is the full gradient evaluated at that time, so a time that came only
        // from one kind of key still gets the other kind interpolated.
        EXPECT_EQ(g.Evaluate(times[k] / 65535.0f), merged.colors[k]);
    }
    // A reciprocal belongs to the segment ending at its index: the gap 16384 - 0 gives 1025, and
    // 65535 - 32768 = 32767 gives 513.
    EXPECT_EQ((1u << 24) / 16384u + 1u, merged.reciprocals[1]);
    EXPECT_EQ((1u << 24) / 32767u + 1u, merged.reciprocals[3]);
    EXPECT_EQ(0, merged.colors[1].a);
}
