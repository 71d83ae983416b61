#pragma once
// A set of up to 32 flags (layer masks and similar).
#include <cstdint>

struct BitField
{
    uint32_t m_Bits;

    BitField() : m_Bits(0) {}
    explicit BitField(uint32_t bits) : m_Bits(bits) {}

    // Serialized as "BitField": version 2, "m_Bits" (UInt32); the safe reader widens
    // data of version 1 with UpgradeVersion1Bits. The transfer templates are instantiated
    // for every transfer function by the serialization library.
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Data of version 1 kept one flag (bit 5) for bits 16-31: reading it widens bit 5 to them.
    static uint32_t UpgradeVersion1Bits(uint32_t bits)
    {
        return (bits & 0x20u) != 0 ? bits | 0xFFFF0000u : bits;
    }
};
