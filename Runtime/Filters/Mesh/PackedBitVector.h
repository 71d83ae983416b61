#pragma once
// Packed bit vectors: runs of integers in the bit width of the largest, floats quantised
// over their own range, and unit quaternions in 32 bits each. Items follow one another
// from bit 0 of byte 0, least-significant bit first, and may straddle bytes. All three
// kinds are serialized as "PackedBitVector"; the bytes are byte-order independent.
//
// Unpacking reads exactly what IsValid() vouches for: callers that got a vector from
// outside data check it first.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct PackedIntVector
{
    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data = dynamic_array<UInt8>(kMemGeometry);

    // Bit size at most 32 and at least ceil(items x bits / 8) bytes.
    bool IsValid() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");  // aligned after the bytes
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedFloatVector
{
    UInt32 m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data = dynamic_array<UInt8>(kMemGeometry);

    bool IsValid() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedQuatVector
{
    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data = dynamic_array<UInt8>(kMemGeometry);

    // At least 4 bytes per item.
    bool IsValid() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

// Bit size: 32 when the largest value is 0xFFFFFFFF, else its count of significant bits.
void PackInts(PackedIntVector& vector, const UInt32* values, UInt32 count);
void PackInts(PackedIntVector& vector, const UInt16* values, UInt32 count);
// Writes m_NumItems values (0s for bit size 0).
void UnpackInts(const PackedIntVector& vector, UInt32* out);
void UnpackInts(const PackedIntVector& vector, UInt16* out);

// Chunk k of the input starts at data + k x chunkStride bytes and holds itemCountInChunk floats.
// With adjustBitSize the width grows by ceil(log2(range)); the result is kept within 0..32
// (a range of 0 or below 1 / 2^bitSize gives fewer bits, down to 0).
void PackFloats(PackedFloatVector& vector, const float* data, int itemCountInChunk, int chunkStride, int numChunks,
                int bitSize, bool adjustBitSize);
// Reads numChunks x itemCountInChunk items from item startItem (numChunks -1: m_NumItems /
// itemCountInChunk chunks). Items of a vector of bit size 0 or range 0 read as m_Start.
void UnpackFloats(const PackedFloatVector& vector, float* out, int itemCountInChunk, int chunkStride, int startItem = 0,
                  int numChunks = -1);

// Header (dropped component, its sign), then the other three components in 9 or 10 bits.
void PackQuats(PackedQuatVector& vector, const Quaternionf* values, UInt32 count);
// Writes m_NumItems quaternions; the dropped component is rebuilt from unit length.
void UnpackQuats(const PackedQuatVector& vector, Quaternionf* out);
