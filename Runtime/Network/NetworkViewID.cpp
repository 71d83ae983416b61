/*
 * Packs view identifiers into a bit stream and reads them back. The leading bits select the form:
 * 0 for 16 bits, 1 0 for 32 bits and 1 1 for 64 bits, and the next bit is 1 for an allocated
 * identifier. GetPackedBits decides which form Write uses, so its limits must match the field
 * widths in both Write and Read.
 */
#include "Runtime/Network/NetworkViewID.h"
#include <cstdio>
#include "Runtime/Network/Peer/BitStream.h"

namespace
{
// Writes the low bits of a 32-bit value right-aligned, as it lies in memory (low byte first).
void WriteViewIDField(BitStream& stream, uint32_t value, int bits)
{
    // Splitting by shifts fixes the byte order whatever the machine's own. With 14 bits, 0x1234
    // goes out as 0x34 and then the low 6 bits of 0x12.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, size_t(bits));
}

uint32_t ReadViewIDField(BitStream& stream, int bits)
{
    // Bytes beyond the field width stay 0, so a 4-bit field yields a clean 32-bit value.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, size_t(bits));
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
}

int NetworkViewID::GetPackedBits() const
{
    if (m_Type == kSceneID)
    {
        // The limits are the field widths: 10 bits of number and 4 of prefix, or 14 and 15 below.
        // Scene number 5 with prefix 16 therefore needs the 32-bit form although the number is
        // small.
        if (m_ID <= 0x3FF && m_LevelPrefix <= 15)
            return kSmallPackedBits;
        if (m_ID <= 0x3FFF && m_LevelPrefix <= 0x7FFF)
            return kLargePackedBits;
        return 0;
    }
    if (m_ID <= 0x3FFF)
        return kSmallPackedBits;
    if (m_ID <= 0x1FFFFFFF)
        return kLargePackedBits;
    return 0;
}

bool NetworkViewID::Write(BitStream& stream) const
{
    const int bits = GetPackedBits();
    if (bits == 0)
        return false;
    const bool scene = m_Type == kSceneID;
    if (bits == kSmallPackedBits)
    {
        // Form bit, type bit and 14 bits of fields make 16. The level prefix of an allocated
        // identifier is not written and reads back as 0.
        stream.Write0();
        stream.WriteBit(!scene);
        if (scene)
        {
            WriteViewIDField(stream, m_LevelPrefix, 4);
            WriteViewIDField(stream, m_ID, 10);
        }
        else
            WriteViewIDField(stream, m_ID, 14);
        return true;
    }
    // Two form bits, the type bit and 29 bits of fields make 32.
    stream.Write1();
    stream.Write0();
    stream.WriteBit(!scene);
    if (scene)
    {
        WriteViewIDField(stream, m_LevelPrefix, 15);
        WriteViewIDField(stream, m_ID, 14);
    }
    else
        WriteViewIDField(stream, m_ID, 29);
    return true;
}

bool NetworkViewID::Read(BitStream& stream)
{
    m_LevelPrefix = 0;
    m_ID = 0;
    m_Type = kAllocatedID;
    // No form is shorter than 16 bits, so the form and type bits below are sure to be there.
    if (stream.GetNumberOfUnreadBits() < kSmallPackedBits)
        return false;
    const size_t start = stream.GetReadOffset();
    bool large = false, wide = false, allocated = false;
    stream.ReadBit(large);
    if (large)
    {
        stream.ReadBit(wide);
        const size_t formBits = wide ? 64 : kLargePackedBits;
        // Two bits are already consumed, so the 32-bit form needs 30 more. On failure the stream
        // goes back to where it stood, and the fields still hold the zeros set above.
        if (stream.GetNumberOfUnreadBits() < formBits - 2)
        {
            stream.SetReadOffset(start);
            return false;
        }
    }
    stream.ReadBit(allocated);
    m_Type = allocated ? kAllocatedID : kSceneID;
    if (!large)
    {
        if (allocated)
            m_ID = ReadViewIDField(stream, 14);
        else
        {
            m_LevelPrefix = ReadViewIDField(stream, 4);
            m_ID = ReadViewIDField(stream, 10);
        }
    }
    else if (!wide)
    {
        if (allocated)
            m_ID = ReadViewIDField(stream, 29);
        else
        {
            m_LevelPrefix = ReadViewIDField(stream, 15);
            m_ID = ReadViewIDField(stream, 14);
        }
    }
    else
    {
        // The 64-bit form carries no fields in this version: its remaining bits are passed over.
        stream.IgnoreBits(64 - 3);
    }
    return true;
}

EngineString NetworkViewID::ToString() const
{
    // The casts match the %lu and %ld conversions, as the fields are uint32_t.
    char buffer[128];
    if (m_Type == kSceneID)
        std::snprintf(buffer, sizeof(buffer), "SceneID: %lu Level Prefix: %lu", static_cast<unsigned long>(m_ID),
                      static_cast<unsigned long>(m_LevelPrefix));
    else
        std::snprintf(buffer, sizeof(buffer), "AllocatedID: %ld", static_cast<long>(m_ID));
    return buffer;
}
