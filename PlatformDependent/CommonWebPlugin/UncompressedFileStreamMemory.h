#pragma once
// A stored ("VornaRaw") web stream kept in memory blocks.
#include <atomic>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"

class UncompressedFileStreamMemory : public FileStream
{
public:
    UncompressedFileStreamMemory();

    void AddFile(const char* name, uint32_t start, uint32_t end) override;
    void Finish() override;
    void Feed(const uint8_t* data, size_t size) override;
    int GetType() const override { return kUncompressedMemory; }
    uint32_t GetExpectedSize() const override { return m_ExpectedSize; }
    // Counts every received byte, also those dropped past the expected size.
    uint32_t GetProcessedSize() const override { return m_Received.load(std::memory_order_acquire); }
    bool RefreshDirectory(bool transient) override;

    // Set by the owner before the first Feed: complete file size - header size.
    void SetExpectedSize(uint32_t size) { m_ExpectedSize = size; }
    const MemoryBlockTable& GetBlockTable() const { return m_Blocks; }

private:
    uint32_t m_ExpectedSize;
    std::atomic<uint32_t> m_Received;
    std::atomic<uint32_t> m_Stored; // bytes present in the blocks
    MemoryBlockTable m_Blocks;
};
