#pragma once
// A set of shader keywords: bit i stands for the keyword of index i (0-63), kept as
// two 32-bit words. An index of 64 or more has an empty bit, so it never sets or tests
// anything (the registry answers 64 once it is full).
#include "Runtime/Utilities/BaseTypes.h"

typedef int ShaderKeyword;

class ShaderKeywordSet
{
public:
    constexpr ShaderKeywordSet() : m_Low(0), m_High(0) {}

    void Enable(ShaderKeyword key)
    {
        m_Low |= LowBit(key);
        m_High |= HighBit(key);
    }
    void Disable(ShaderKeyword key)
    {
        m_Low &= ~LowBit(key);
        m_High &= ~HighBit(key);
    }
    bool IsEnabled(ShaderKeyword key) const { return ((m_Low & LowBit(key)) | (m_High & HighBit(key))) != 0; }
    void Reset() { m_Low = m_High = 0; }
    // Adds every keyword of other.
    void Union(const ShaderKeywordSet& other)
    {
        m_Low |= other.m_Low;
        m_High |= other.m_High;
    }
    UInt64 GetMask() const { return (UInt64(m_High) << 32) | m_Low; }
    void SetMask(UInt64 mask)
    {
        m_Low = UInt32(mask);
        m_High = UInt32(mask >> 32);
    }
    bool operator==(const ShaderKeywordSet& o) const { return m_Low == o.m_Low && m_High == o.m_High; }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }

private:
    // The words' share of the bit; both are 0 outside 0-63 (no shift by 32 or more is ever made).
    static UInt32 LowBit(ShaderKeyword key) { return key >= 0 && key < 32 ? UInt32(1) << key : 0u; }
    static UInt32 HighBit(ShaderKeyword key) { return key >= 32 && key < 64 ? UInt32(1) << (key - 32) : 0u; }

    UInt32 m_Low;
    UInt32 m_High;
};
