/*
 * Appends decoded bytes to a block table and re-reads the directory from its first block, so files
 * become visible while the download still runs.
 */
#pragma once
// An LZMA-compressed web stream decoded into memory blocks.
#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void AddFile(const char* name, uint32_t start, uint32_t end) override;
    void Finish() override;
    int GetType() const override { return kCompressedMemory; }
    bool RefreshDirectory(bool transient) override;
    void OutputDecompressed(const uint8_t* data, size_t size) override;
    // Valid as long as the stream lives.
    const MemoryBlockTable& GetBlockTable() const { return m_Blocks; }

private:
    MemoryBlockTable m_Blocks;
};
