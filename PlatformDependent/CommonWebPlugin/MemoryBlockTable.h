#pragma once
// The fixed 102400-byte blocks that hold the data of an in-memory web stream.
// The table is sized once from the expected size; blocks are allocated as data
// reaches them, so an untrusted expected size costs only the pointer table.
// Data never moves once written: readers take bytes straight from the blocks.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

class MemoryBlockTable
{
public:
    enum { kBlockSize = 102400 };

    MemoryBlockTable();
    ~MemoryBlockTable();

    bool IsAllocated() const { return m_Blocks != nullptr; }
    // Allocates the table for expectedSize / kBlockSize + 1 blocks. On failure logs
    // and returns false with the message in error.
    bool Allocate(uint32_t expectedSize, EngineString& error);
    // Copies the bytes to position, splitting at block boundaries and allocating
    // blocks on first use. False (message in error) when a block cannot be
    // allocated or the bytes reach past the table.
    bool Write(size_t position, const uint8_t* data, size_t size, EngineString& error);
    // Copies already written bytes [position, position + size) out; false when the
    // range is not backed by blocks.
    bool Read(size_t position, void* out, size_t size) const;
    // Chains CRC-32 over [begin, end), block by block.
    uint32_t UpdateCRC(uint32_t crc, size_t begin, size_t end) const;

    uint8_t* const* GetBlocks() const { return m_Blocks; }
    size_t GetBlockCount() const { return m_BlockCount; }
    size_t GetCapacity() const { return m_BlockCount * size_t(kBlockSize); }

    MemoryBlockTable(const MemoryBlockTable&) = delete;
    MemoryBlockTable& operator=(const MemoryBlockTable&) = delete;

private:
    bool IsBacked(size_t begin, size_t end) const;

    uint8_t** m_Blocks;
    size_t m_BlockCount;
};
