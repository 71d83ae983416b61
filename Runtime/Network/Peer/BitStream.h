#pragma once
// BitStream: the bit-packed buffer that every packet of the peer layer is built in and read from.
//
// Bit order: bits fill each byte from its most significant bit down. A field of n bits written
// right-aligned from a value in memory takes the value's bytes low byte first: each whole byte
// goes out most significant bit first, and the last partial byte contributes its low bits, most
// significant of them first. Integers of the wire (Write/Read of int32, uint16, uint64, floats)
// are whole big-endian bytes (network order). Every read is bounded: a read past the end fails,
// returns false and leaves the target untouched. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class BitStream
{
public:
    BitStream();
    // A stream over a copy of the given bytes, read position at the start.
    BitStream(const uint8_t* data, size_t lengthBytes);

    BitStream(const BitStream& other);
    BitStream& operator=(const BitStream& other);

    // Empties the stream and moves both positions to the start.
    void Reset();
    // Replaces the content by a copy of the bytes; positions at the start.
    void SetData(const uint8_t* data, size_t lengthBytes);

    // Writing ------------------------------------------------------------------------------
    void Write0();
    void Write1();
    void WriteBit(bool value) { value ? Write1() : Write0(); }
    // Appends numberOfBits bits of input (see the header comment for the order). With
    // rightAligned false the last partial byte gives its high bits instead.
    void WriteBits(const uint8_t* input, size_t numberOfBits, bool rightAligned = true);
    // Appends whole bytes.
    void WriteBytes(const void* input, size_t lengthBytes);
    void WriteUInt8(uint8_t value) { WriteBits(&value, 8); }
    void WriteUInt16(uint16_t value);
    void WriteInt32(int32_t value) { WriteUInt32(uint32_t(value)); }
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteFloat(float value);
    // Appends the unread part of another stream.
    void WriteStream(const BitStream& other);
    // Pads the write position to the next whole byte with zero bits.
    void AlignWriteToByteBoundary();

    // Reading (false, target unchanged, when too few bits remain) -------------------------------
    bool ReadBit(bool& value);
    bool ReadBits(uint8_t* output, size_t numberOfBits, bool rightAligned = true);
    bool ReadBytes(void* output, size_t lengthBytes);
    bool ReadUInt8(uint8_t& value) { return ReadBits(&value, 8); }
    bool ReadUInt16(uint16_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadFloat(float& value);
    // Skips bits; false (position unchanged) when fewer remain.
    bool IgnoreBits(size_t numberOfBits);
    bool IgnoreBytes(size_t numberOfBytes) { return IgnoreBits(numberOfBytes * 8); }
    void AlignReadToByteBoundary();

    void ResetReadPointer() { m_ReadOffset = 0; }
    void SetReadOffset(size_t bitOffset) { m_ReadOffset = bitOffset <= m_BitsUsed ? bitOffset : m_BitsUsed; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    void ReserveBits(size_t numberOfBits);

    dynamic_array<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};
