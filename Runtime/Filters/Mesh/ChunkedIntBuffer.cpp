/*
 * Stores appended values in a linked list of chunks, each a single block with its header in front.
 * Init must come first; Append then fills the last chunk and links a larger one when it is full.
 * Collapse walks the list from the first chunk, which is what keeps the append order. A failed
 * allocation sets a flag that stays until the next Init.
 */
#include "Runtime/Filters/Mesh/ChunkedIntBuffer.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const UInt32 kFirstChunkBytes = 4096;
}

ChunkedIntBuffer::ChunkedIntBuffer() : m_First(nullptr), m_Current(nullptr), m_Collapsed(nullptr), m_Failed(false) {}

ChunkedIntBuffer::~ChunkedIntBuffer()
{
    Free();
}

void ChunkedIntBuffer::Free()
{
    for (Chunk* chunk = m_First; chunk != nullptr;)
    {
        // The link lives inside the block being freed, so it is read first.
        Chunk* next = chunk->next;
        VORNA_FREE(kMemGeometryTemp, chunk);
        chunk = next;
    }
    // Clearing the pointers lets Init restart a used buffer and the destructor run after any
    // earlier Free.
    m_First = m_Current = nullptr;
    if (m_Collapsed != nullptr)
        VORNA_FREE(kMemGeometryTemp, m_Collapsed);
    m_Collapsed = nullptr;
}

ChunkedIntBuffer::Chunk* ChunkedIntBuffer::NewChunk(UInt32 capacityBytes)
{
    // The chunk's header and its values in one block.
    void* block = VORNA_MALLOC_NULL(kMemGeometryTemp, sizeof(Chunk) + size_t(capacityBytes));
    if (block == nullptr)
        return nullptr;
    Chunk* chunk = static_cast<Chunk*>(block);
    chunk->capacityBytes = capacityBytes;
    chunk->usedBytes = 0;
    chunk->data = reinterpret_cast<UInt32*>(static_cast<UInt8*>(block) + sizeof(Chunk));
    chunk->next = nullptr;
    return chunk;
}

bool ChunkedIntBuffer::Init()
{
    Free();
    m_Failed = false;
    m_First = m_Current = NewChunk(kFirstChunkBytes);
    m_Failed = m_First == nullptr;
    return !m_Failed;
}

ChunkedIntBuffer& ChunkedIntBuffer::Append(UInt32 value)
{
    // Appending before Init counts as a failure too, since there is no chunk to write to.
    if (m_Failed || m_Current == nullptr)
    {
        m_Failed = true;
        return *this;
    }
    // The first chunk holds 4096 / 4 = 1024 values; value 1025 opens a chunk of 8192 bytes.
    if (m_Current->capacityBytes < m_Current->usedBytes + 4)
    {
        // Past 2 GiB per chunk the doubling stops growing.
        const UInt32 doubled = m_Current->capacityBytes <= 0x40000000u ? m_Current->capacityBytes * 2 : m_Current->capacityBytes;
        Chunk* next = NewChunk(doubled);
        if (next == nullptr)
        {
            m_Failed = true;
            return *this;
        }
        m_Current->next = next;
        m_Current = next;
    }
    m_Current->data[m_Current->usedBytes / 4] = value;
    m_Current->usedBytes += 4;
    return *this;
}

UInt32 ChunkedIntBuffer::GetCount() const
{
    size_t bytes = 0;
    for (const Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
        bytes += chunk->usedBytes;
    return UInt32(bytes / 4);
}

const UInt32* ChunkedIntBuffer::Collapse()
{
    if (m_Collapsed != nullptr)
        VORNA_FREE(kMemGeometryTemp, m_Collapsed);
    m_Collapsed = nullptr;
    size_t bytes = 0;
    for (const Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
        bytes += chunk->usedBytes;
    if (bytes == 0)
        return nullptr;
    m_Collapsed = static_cast<UInt32*>(VORNA_MALLOC_NULL(kMemGeometryTemp, bytes));
    if (m_Collapsed == nullptr)
        return nullptr;
    UInt8* out = reinterpret_cast<UInt8*>(m_Collapsed);
    for (const Chunk* chunk = m_First; chunk != nullptr; chunk = chunk->next)
    {
        // Only the used part is copied, so unfilled space at a chunk's end leaves no gap.
        std::memcpy(out, chunk->data, chunk->usedBytes);
        out += chunk->usedBytes;
    }
    return m_Collapsed;
}
