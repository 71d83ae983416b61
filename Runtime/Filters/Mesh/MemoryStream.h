#pragma once
// MemoryStream: the in-memory stream every cooking result passes through. Cooking stores into
// it, the SDK's mesh creation reads it back from the start. Over a given block it reads and
// writes that block without owning it; otherwise it owns its block (label kMemFile), which
// starts with the given size and grows on demand. Values are raw host-order bytes.
#include "Platform/PhysX/NxCooking.h"
#include "Runtime/Utilities/BaseTypes.h"

class MemoryStream : public NxStream
{
public:
    MemoryStream(UInt8* data = nullptr, UInt32 size = 0);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Reads stop at the written bytes (the whole block while the stream is over given data):
    // a read past them copies nothing, yields 0 and leaves the read position.
    NxU8 readByte() const override;
    NxU16 readWord() const override;
    NxU32 readDword() const override;
    NxReal readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, NxU32 size) const override;

    // A store that reaches the capacity first grows the block by 4096 bytes (2 x n for n above
    // 4096), keeping the bytes written so far; a growth past 4 GB stores nothing.
    NxStream& storeByte(NxU8 value) override;
    NxStream& storeWord(NxU16 value) override;
    NxStream& storeDword(NxU32 value) override;
    NxStream& storeFloat(NxReal value) override;
    NxStream& storeDouble(double value) override;
    NxStream& storeBuffer(const void* buffer, NxU32 size) override;

    const UInt8* GetData() const { return m_Data; }
    UInt32 GetWritePosition() const { return m_WritePosition; }
    UInt32 GetReadPosition() const { return m_ReadPosition; }
    UInt32 GetCapacity() const { return m_Capacity; }
    bool OwnsMemory() const { return m_OwnsMemory; }

private:
    UInt32 ReadableEnd() const { return m_OverGivenBlock ? m_Capacity : m_WritePosition; }

    bool m_OwnsMemory;
    bool m_OverGivenBlock;
    mutable UInt32 m_ReadPosition;
    UInt32 m_WritePosition;
    UInt32 m_Capacity;
    UInt8* m_Data;
};
