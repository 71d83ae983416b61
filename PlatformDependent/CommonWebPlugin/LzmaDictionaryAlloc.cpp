/*
 * Hands liblzma its memory: one buffer of the shared dictionary size is lent to one decoder at a
 * time, and requests it cannot serve go to the heap. The lock guards the buffer pointer and its
 * in-use flag together.
 */
#include "PlatformDependent/CommonWebPlugin/LzmaDictionaryAlloc.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
Mutex s_SharedLock;
void* s_SharedBuffer = nullptr;
bool s_SharedInUse = false;

void* LzmaDictionaryAlloc(void*, size_t count, size_t size)
{
    // Checked by division first, as the product could wrap to a small block.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    const size_t bytes = count * size;
    if (bytes == kLzmaSharedDictionarySize)
    {
        Mutex::AutoLock lock(s_SharedLock);
        if (!s_SharedInUse)
        {
            if (s_SharedBuffer == nullptr)
                s_SharedBuffer = VORNA_MALLOC_NULL(kMemFile, bytes);
            if (s_SharedBuffer != nullptr)
            {
                s_SharedInUse = true;
                return s_SharedBuffer;
            }
        }
    }
    // Also reached for a dictionary request when the buffer is lent out or could not be allocated.
    return VORNA_MALLOC_NULL(kMemFile, bytes);
}

void LzmaDictionaryFree(void*, void* ptr)
{
    if (ptr == nullptr)
        return;
    {
        Mutex::AutoLock lock(s_SharedLock);
        if (ptr == s_SharedBuffer)
        {
            // Only marked free: the memory stays for the next decoder.
            s_SharedInUse = false;
            return;
        }
    }
    VORNA_FREE(kMemFile, ptr);
}

const lzma_allocator s_Allocator = {LzmaDictionaryAlloc, LzmaDictionaryFree, nullptr};

RegisterRuntimeInitializeAndCleanup s_Cleanup(kRuntimeOrderCompressedFileStream, nullptr, ReleaseLzmaSharedDictionary);
}

const lzma_allocator* GetLzmaDictionaryAllocator() { return &s_Allocator; }

bool IsLzmaSharedDictionaryInUse()
{
    Mutex::AutoLock lock(s_SharedLock);
    return s_SharedInUse;
}

void ReleaseLzmaSharedDictionary()
{
    Mutex::AutoLock lock(s_SharedLock);
    // A lent buffer is left alone, since its decoder still uses it.
    if (s_SharedBuffer != nullptr && !s_SharedInUse)
    {
        VORNA_FREE(kMemFile, s_SharedBuffer);
        s_SharedBuffer = nullptr;
    }
}
