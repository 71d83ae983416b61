/*
 * Decodes into memory blocks that are allocated with the first output, and lists a directory file
 * only once all its bytes are decoded.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"

void CompressedFileStreamMemory::AddFile(const char* name, uint32_t start, uint32_t end)
{
    AddFileWithBlocks(name, start, end, GetProcessedSize(), &m_Blocks);
}

bool CompressedFileStreamMemory::RefreshDirectory(bool transient)
{
    return RefreshDirectoryFromBlocks(m_Blocks, GetProcessedSize(), transient);
}

void CompressedFileStreamMemory::OutputDecompressed(const uint8_t* data, size_t size)
{
    EngineString error;
    if ((!m_Blocks.IsAllocated() && !m_Blocks.Allocate(GetExpectedSize(), error)) ||
        !m_Blocks.Write(GetProcessedSize(), data, size, error))
        SetError(error);
}

void CompressedFileStreamMemory::Finish()
{
    // Parsed before the CRC check, which runs over the entries this leaves.
    RefreshDirectory(false);
    CheckCRC();
    ReleaseDecoder();
}
