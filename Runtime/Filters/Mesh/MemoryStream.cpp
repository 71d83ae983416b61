// The in-memory cooking stream: bounded reads and block growth.
#include "Runtime/Filters/Mesh/MemoryStream.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const UInt32 kGrowStep = 4096;

template<class T>
T ReadValue(const MemoryStream& stream)
{
    T value;
    // A refused read leaves the buffer as it is, so the value is cleared first to make such a read
    // return 0.
    std::memset(&value, 0, sizeof(value));
    stream.readBuffer(&value, sizeof(value));
    return value;
}
}  // namespace

MemoryStream::MemoryStream(UInt8* data, UInt32 size)
    : m_OwnsMemory(data == nullptr)
    , m_OverGivenBlock(data != nullptr)
    , m_ReadPosition(0)
    , m_WritePosition(0)
    , m_Capacity(size)
    , m_Data(data)
{
    // With neither data nor a size there is no block yet; the first store allocates it.
    if (data == nullptr && size != 0)
        m_Data = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemFile, size, 4));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsMemory && m_Data != nullptr)
        VORNA_FREE(kMemFile, m_Data);
}

void MemoryStream::readBuffer(void* buffer, NxU32 size) const
{
    // The read position never passes the readable end, so the difference cannot wrap.
    if (size > ReadableEnd() - m_ReadPosition)
        return;
    // The guard matters for an empty stream, whose data pointer is null: memcpy must not be given
    // a null pointer even for 0 bytes.
    if (size != 0)
        std::memcpy(buffer, m_Data + m_ReadPosition, size);
    m_ReadPosition += size;
}

NxU8 MemoryStream::readByte() const { return ReadValue<NxU8>(*this); }
NxU16 MemoryStream::readWord() const { return ReadValue<NxU16>(*this); }
NxU32 MemoryStream::readDword() const { return ReadValue<NxU32>(*this); }
NxReal MemoryStream::readFloat() const { return ReadValue<NxReal>(*this); }
double MemoryStream::readDouble() const { return ReadValue<double>(*this); }

NxStream& MemoryStream::storeBuffer(const void* buffer, NxU32 size)
{
    // The sum is taken in 64 bits so it cannot wrap. A store that would exactly fill the block
    // grows it as well: 4092 bytes written plus 4 in a block of 4096 leads to 8192.
    if (uint64_t(m_WritePosition) + size >= m_Capacity)
    {
        // The extra is never less than the store itself, so one growth is enough. A store of 5000
        // bytes adds 10000.
        const uint64_t extra = size <= kGrowStep ? kGrowStep : uint64_t(size) * 2;
        const uint64_t capacity = uint64_t(m_Capacity) + extra;
        if (capacity > 0xFFFFFFFFu)
        {
            ErrorString("MemoryStream: the block cannot grow past 4 GB");
            return *this;
        }
        UInt8* grown = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemFile, size_t(capacity), 4));
        if (m_WritePosition != 0)
            std::memcpy(grown, m_Data, m_WritePosition);
        // A given block is left to its caller and only abandoned: later stores go to the new block
        // and no longer reach the caller's memory.
        if (m_OwnsMemory && m_Data != nullptr)
            VORNA_FREE(kMemFile, m_Data);
        m_Data = grown;
        m_OwnsMemory = true;
        m_OverGivenBlock = false;
        m_Capacity = UInt32(capacity);
        // Leaving a given block lowers the readable end from its capacity to the written bytes.
        // With 100 bytes given, 80 read and 40 written, a store of 60 moves the read position back
        // to 40. Otherwise the subtraction in readBuffer would wrap.
        if (m_ReadPosition > m_WritePosition)
            m_ReadPosition = m_WritePosition;
    }
    if (size != 0)
        std::memcpy(m_Data + m_WritePosition, buffer, size);
    m_WritePosition += size;
    return *this;
}

NxStream& MemoryStream::storeByte(NxU8 value) { return storeBuffer(&value, 1); }
NxStream& MemoryStream::storeWord(NxU16 value) { return storeBuffer(&value, 2); }
NxStream& MemoryStream::storeDword(NxU32 value) { return storeBuffer(&value, 4); }
NxStream& MemoryStream::storeFloat(NxReal value) { return storeBuffer(&value, 4); }
NxStream& MemoryStream::storeDouble(double value) { return storeBuffer(&value, 8); }
