/*
 * Packs values into a byte buffer bit by bit and takes them out again in the same order.
 * m_BitsUsed marks the end of the written bits and m_ReadOffset the next bit to read; the read
 * offset must not pass the end, because the unread count is their unsigned difference. The
 * multi-byte writers and readers go through WriteBytes and ReadBytes, which copy whole bytes on a
 * byte boundary and otherwise work bit by bit. No type marks are stored, so a reader must ask for
 * the same types and alignments in the order they were written.
 */
#include "Runtime/Network/Peer/BitStream.h"
#include <cstring>

BitStream::BitStream() : m_Data(kMemNetwork) {}

BitStream::BitStream(const uint8_t* data, size_t lengthBytes) : m_Data(kMemNetwork) { SetData(data, lengthBytes); }

BitStream::BitStream(const BitStream& other)
    : m_Data(other.m_Data), m_BitsUsed(other.m_BitsUsed), m_ReadOffset(other.m_ReadOffset)
{
}

BitStream& BitStream::operator=(const BitStream& other)
{
    if (this != &other)
    {
        m_Data = other.m_Data;
        m_BitsUsed = other.m_BitsUsed;
        m_ReadOffset = other.m_ReadOffset;
    }
    return *this;
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::SetData(const uint8_t* data, size_t lengthBytes)
{
    // The old content is cleared before the copy, so data must not point into this stream's own
    // buffer.
    Reset();
    WriteBytes(data, lengthBytes);
}

void BitStream::ReserveBits(size_t numberOfBits)
{
    // Rounds up to whole bytes: with 13 bits used and 4 more wanted, (17 + 7) / 8 gives 3 bytes.
    // The buffer only grows here.
    const size_t bytesNeeded = (m_BitsUsed + numberOfBits + 7) / 8;
    if (bytesNeeded > m_Data.size())
        m_Data.resize(bytesNeeded);
}

void BitStream::Write0()
{
    ReserveBits(1);
    // The bit is cleared explicitly, so the result does not depend on what a newly added byte
    // holds.
    m_Data[m_BitsUsed >> 3] &= uint8_t(~(0x80u >> (m_BitsUsed & 7)));
    ++m_BitsUsed;
}

void BitStream::Write1()
{
    ReserveBits(1);
    m_Data[m_BitsUsed >> 3] |= uint8_t(0x80u >> (m_BitsUsed & 7));
    ++m_BitsUsed;
}

void BitStream::WriteBits(const uint8_t* input, size_t numberOfBits, bool rightAligned)
{
    size_t byteIndex = 0;
    while (numberOfBits > 0)
    {
        // The last round may take fewer than 8 bits. The 3-bit value 5, right-aligned, is
        // 00000101; shifted up by 5 it becomes 10100000 and the loop sends 1, 0, 1.
        const size_t count = numberOfBits >= 8 ? 8 : numberOfBits;
        uint8_t value = input[byteIndex++];
        // The bits to send, moved to the top of the byte.
        if (count < 8 && rightAligned)
            value = uint8_t(value << (8 - count));
        for (size_t bit = 0; bit < count; ++bit)
            WriteBit((value & (0x80u >> bit)) != 0);
        numberOfBits -= count;
    }
}

void BitStream::WriteBytes(const void* input, size_t lengthBytes)
{
    if (lengthBytes == 0)
        return;
    // On a byte boundary a plain copy gives the same bits as the bitwise path below.
    if ((m_BitsUsed & 7) == 0)
    {
        ReserveBits(lengthBytes * 8);
        std::memcpy(m_Data.data() + (m_BitsUsed >> 3), input, lengthBytes);
        m_BitsUsed += lengthBytes * 8;
        return;
    }
    WriteBits(static_cast<const uint8_t*>(input), lengthBytes * 8);
}

void BitStream::WriteUInt16(uint16_t value)
{
    // Shifting fixes the byte order whatever the machine's own is: 0x1234 goes out as 12 34.
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(bytes, 2);
}

void BitStream::WriteUInt32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(bytes, 4);
}

void BitStream::WriteUInt64(uint64_t value)
{
    WriteUInt32(uint32_t(value >> 32));
    WriteUInt32(uint32_t(value));
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUInt32(bits);
}

void BitStream::WriteStream(const BitStream& other)
{
    // Copies from the other stream's read position without moving it. The other stream must not be
    // this one, or its end would move on with each bit written.
    for (size_t offset = other.m_ReadOffset; offset < other.m_BitsUsed; ++offset)
        WriteBit((other.m_Data[offset >> 3] & (0x80u >> (offset & 7))) != 0);
}

void BitStream::AlignWriteToByteBoundary()
{
    while ((m_BitsUsed & 7) != 0)
        Write0();
}

bool BitStream::ReadBit(bool& value)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    value = (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint8_t* output, size_t numberOfBits, bool rightAligned)
{
    // Checked once for the whole field, so a short stream consumes nothing and the ReadBit calls
    // below cannot fail.
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    size_t byteIndex = 0;
    while (numberOfBits > 0)
    {
        const size_t count = numberOfBits >= 8 ? 8 : numberOfBits;
        uint8_t value = 0;
        for (size_t bit = 0; bit < count; ++bit)
        {
            bool set = false;
            ReadBit(set);
            // The first bit read ends up highest: 1, 0, 1 gives 5, or 0xA0 when the caller wants
            // it left-aligned.
            value = uint8_t((value << 1) | (set ? 1 : 0));
        }
        if (count < 8 && !rightAligned)
            value = uint8_t(value << (8 - count));
        output[byteIndex++] = value;
        numberOfBits -= count;
    }
    return true;
}

bool BitStream::ReadBytes(void* output, size_t lengthBytes)
{
    if (lengthBytes * 8 > GetNumberOfUnreadBits())
        return false;
    if ((m_ReadOffset & 7) == 0)
    {
        if (lengthBytes > 0)
            std::memcpy(output, m_Data.data() + (m_ReadOffset >> 3), lengthBytes);
        m_ReadOffset += lengthBytes * 8;
        return true;
    }
    return ReadBits(static_cast<uint8_t*>(output), lengthBytes * 8);
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    value = uint16_t((bytes[0] << 8) | bytes[1]);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    value = int32_t(bits);
    return true;
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    // Both halves are checked together; otherwise a stream with 40 bits left would lose its first
    // 32 to a failed read.
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadUInt32(high);
    ReadUInt32(low);
    value = (uint64_t(high) << 32) | low;
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::IgnoreBits(size_t numberOfBits)
{
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += numberOfBits;
    return true;
}

void BitStream::AlignReadToByteBoundary()
{
    // Rounds up to a multiple of 8: offset 13 becomes 16. If only 14 bits were written it stops at
    // 14, so the unread count cannot wrap around.
    const size_t aligned = (m_ReadOffset + 7) & ~size_t(7);
    m_ReadOffset = aligned <= m_BitsUsed ? aligned : m_BitsUsed;
}
