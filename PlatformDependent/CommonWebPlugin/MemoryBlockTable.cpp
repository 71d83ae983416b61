/*
 * Spreads a byte stream over equal blocks reached through a pointer table: position / kBlockSize
 * picks the block and position % kBlockSize the place in it. Allocate comes first and runs once;
 * Write then creates blocks as it reaches them, while Read and UpdateCRC work only on ranges whose
 * blocks all exist. A null pointer marks a block no write has reached.
 */
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

MemoryBlockTable::MemoryBlockTable() : m_Blocks(nullptr), m_BlockCount(0) {}

MemoryBlockTable::~MemoryBlockTable()
{
    if (m_Blocks == nullptr)
        return;
    for (size_t i = 0; i < m_BlockCount; ++i)
        VORNA_FREE(kMemFile, m_Blocks[i]);
    VORNA_FREE(kMemFile, m_Blocks);
}

bool MemoryBlockTable::Allocate(uint32_t expectedSize, EngineString& error)
{
    // The extra block takes the remainder: 250000 bytes give 250000 / 102400 + 1 = 3 blocks. A
    // size of 0 still gets one.
    const size_t count = expectedSize / kBlockSize + 1;
    m_Blocks = static_cast<uint8_t**>(VORNA_MALLOC_NULL(kMemFile, count * sizeof(uint8_t*)));
    if (m_Blocks == nullptr)
    {
        error = Format("Could not allocate decompress buffer blocks array (size %d)\n", int(expectedSize));
        ErrorString(error);
        return false;
    }
    // Write and IsBacked test for null, so the table must not start with stray values.
    std::memset(m_Blocks, 0, count * sizeof(uint8_t*));
    m_BlockCount = count;
    return true;
}

bool MemoryBlockTable::Write(size_t position, const uint8_t* data, size_t size, EngineString& error)
{
    // Compared by subtraction so that position + size cannot wrap.
    if (size > GetCapacity() || position > GetCapacity() - size)
    {
        error = Format("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
        ErrorString(error);
        return false;
    }
    while (size != 0)
    {
        const size_t block = position / kBlockSize;
        const size_t offset = position % kBlockSize;
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<uint8_t*>(VORNA_MALLOC_NULL(kMemFile, kBlockSize));
            if (m_Blocks[block] == nullptr)
            {
                error = Format("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
                ErrorString(error);
                return false;
            }
        }
        // Stops at the block's end: 5000 bytes at position 100000 are copied as 2400 into block 0
        // and 2600 into block 1.
        const size_t step = size < kBlockSize - offset ? size : kBlockSize - offset;
        std::memcpy(m_Blocks[block] + offset, data, step);
        data += step;
        position += step;
        size -= step;
    }
    return true;
}

bool MemoryBlockTable::IsBacked(size_t begin, size_t end) const
{
    if (begin > end || end > GetCapacity())
        return false;
    if (begin == end)
        return true;
    // end - 1 is the last byte of the range; for bytes 0 to 102400 only block 0 has to exist.
    for (size_t block = begin / kBlockSize; block <= (end - 1) / kBlockSize; ++block)
        if (m_Blocks[block] == nullptr)
            return false;
    return true;
}

bool MemoryBlockTable::Read(size_t position, void* out, size_t size) const
{
    // The size test comes first; a wrapped sum is then caught by IsBacked as begin > end.
    if (size > GetCapacity() || !IsBacked(position, position + size))
        return false;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (size != 0)
    {
        const size_t offset = position % kBlockSize;
        const size_t step = size < kBlockSize - offset ? size : kBlockSize - offset;
        std::memcpy(dst, m_Blocks[position / kBlockSize] + offset, step);
        dst += step;
        position += step;
        size -= step;
    }
    return true;
}

uint32_t MemoryBlockTable::UpdateCRC(uint32_t crc, size_t begin, size_t end) const
{
    if (!IsBacked(begin, end))
        return crc;
    while (begin < end)
    {
        // For begin = 150000 the boundary is (1 + 1) * 102400 = 204800.
        const size_t boundary = (begin / kBlockSize + 1) * kBlockSize;
        const size_t stop = boundary < end ? boundary : end;
        crc = UpdateCRC32(crc, m_Blocks[begin / kBlockSize] + begin % kBlockSize, stop - begin);
        begin = stop;
    }
    return crc;
}
