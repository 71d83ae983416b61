#pragma once
// Float colour, channels nominally in 0..1.

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // Serialized as "ColorRGBA": "r", "g", "b", "a" (floats, each kMetaHidden), no version
    // declared (the packed colour shares the name with version 2), node flag kMetaFlowStyle. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
