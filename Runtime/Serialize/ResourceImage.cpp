/*
 * Reads a side file into one owned buffer and hands out bounds-checked pointers that are valid
 * while the image lives.
 */
#include "Runtime/Serialize/ResourceImage.h"
#include "PlatformDependent/Win/File.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

ResourceImage::ResourceImage(const EngineString& path, bool loadBytes) : m_Data(nullptr), m_Size(0), m_Path(path)
{
    if (!loadBytes)
        return;
    const int length = GetFileLength(path);
    m_Size = length > 0 ? size_t(length) : 0;
    // A length of 0 still allocates one byte, so IsLoaded() is true for an empty file.
    m_Data = static_cast<unsigned char*>(malloc_internal(m_Size != 0 ? m_Size : 1, 16, MemLabelId(kMemResourceId), 0, __FILE__, __LINE__));
    if (m_Size != 0 && !ReadFromFile(path, m_Data, 0, int(m_Size)))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        free_alloc_internal(m_Data, MemLabelId(kMemResourceId));
}

unsigned char* ResourceImage::Fetch(size_t offset, size_t size) const
{
    // Subtracting avoids overflow in offset + size: with 100 bytes, offset 90 and size 20, 20 > 10
    // gives null.
    if (m_Data == nullptr || offset > m_Size || size > m_Size - offset)
        return nullptr;
    return m_Data + offset;
}
