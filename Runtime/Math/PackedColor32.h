#pragma once
// 8-bit colour: bytes r, g, b, a in that memory order. Read as a little-endian 32-bit word,
// r is bits 0-7, g bits 8-15, b bits 16-23 and a bits 24-31.
#include <cstdint>
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/FloatConversion.h"

struct PackedColor32
{
    uint8_t r, g, b, a;

    PackedColor32() : r(0), g(0), b(0), a(0) {}
    PackedColor32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel through NormalizedToByte.
    explicit PackedColor32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a)) {}

    // The four bytes as the little-endian word "rgba".
    uint32_t GetUInt32() const
    {
        return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16) | ((uint32_t)a << 24);
    }
    static PackedColor32 FromUInt32(uint32_t rgba)
    {
        return PackedColor32((uint8_t)rgba, (uint8_t)(rgba >> 8), (uint8_t)(rgba >> 16), (uint8_t)(rgba >> 24));
    }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    bool operator==(const PackedColor32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const PackedColor32& c) const { return !(*this == c); }

    // Serialized as "ColorRGBA": version 2, the word "rgba" (UInt32). The four bytes keep
    // their memory order on byte-swapped streams, read and written. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(PackedColor32) == 4, "PackedColor32 is four bytes");

// a + (b − a)·w/256 per channel, w in 0..256, two channels at a time in wrapping 32-bit
// arithmetic: bit-exact, so particle colours are the same on every machine.
inline PackedColor32 LerpColor32(const PackedColor32& a, const PackedColor32& b, uint32_t w)
{
    const uint32_t ua = a.GetUInt32();
    const uint32_t ub = b.GetUInt32();
    const uint32_t evenA = ua & 0x00FF00FFu;
    const uint32_t even = (evenA + ((((ub & 0x00FF00FFu) - evenA) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t odd = ((ua & 0xFF00FF00u) + (((ub >> 8) & 0x00FF00FFu) - ((ua >> 8) & 0x00FF00FFu)) * w) & 0xFF00FF00u;
    return PackedColor32::FromUInt32(even | odd);
}

// Each channel of c times (the same channel of m + 1), shifted right by 8: white keeps c.
inline PackedColor32 MultiplyColor32(const PackedColor32& m, const PackedColor32& c)
{
    PackedColor32 result;
    for (int i = 0; i < 4; ++i)
        result[i] = uint8_t((uint32_t(c[i]) * (uint32_t(m[i]) + 1u)) >> 8);
    return result;
}
