#pragma once
// GradientNEW: a compact colour gradient of up to eight colour keys and eight alpha keys,
// times as 16-bit fractions (0 = time 0, 65535 = time 1), evaluated with integer arithmetic.
// The colour keys use bytes r, g, b and the alpha keys byte a of the same eight words.
#include <cstdint>
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"

struct GradientColorKey
{
    ColorRGBAf color; // alpha ignored
    float time;
    GradientColorKey() : time(0.0f) {}
    GradientColorKey(const ColorRGBAf& c, float t) : color(c), time(t) {}
};

struct GradientAlphaKey
{
    float alpha;
    float time;
    GradientAlphaKey() : alpha(1.0f), time(0.0f) {}
    GradientAlphaKey(float a, float t) : alpha(a), time(t) {}
};

// The colour and alpha keys merged into one ascending table for bulk evaluation.
struct MergedGradientKeys
{
    PackedColor32 colors[16];  // full colour at times[k]
    uint32_t times[16];        // ascending, distinct, 0..65535
    uint32_t reciprocals[16];  // k >= 1: 2^24 / max(1, times[k] - times[k-1]) + 1; entry 0 unused
    uint32_t count;
};

class GradientNEW
{
public:
    enum { kMaxNumKeys = 8 };

    // Two opaque white keys at times 0 and 1.
    GradientNEW();

    // Use at most eight keys; one key gives two keys of its colour at times 0 and 1. Keys are
    // sorted by time (stably); the alpha bytes are untouched.
    void SetColorKeys(const GradientColorKey* keys, int count);
    // As SetColorKeys for the alpha bytes and alpha times.
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    // The colour at time t (clamped to [0, 1]).
    PackedColor32 Evaluate(float t) const;
    void MergeKeys(MergedGradientKeys& out) const;

    // Brings loaded key counts into 2..8: counts below 2 get two keys (as the setters do),
    // counts above 8 are limited to 8 so that no access goes past the key arrays.
    void ValidateLoadedKeyCounts();

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    const PackedColor32& GetKey(int i) const { return m_Keys[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }

    // Serialized as "GradientNEW", every field kMetaHidden, in this order: "key0".."key7"
    // (packed colours), "ctime0".."ctime7", "atime0".."atime7" (UInt16), "m_NumColorKeys",
    // "m_NumAlphaKeys" (UInt8), then alignment to 4 bytes. Readers end with
    // ValidateLoadedKeyCounts. Instantiated for every transfer function by the
    // serialization library.
    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedColor32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};
