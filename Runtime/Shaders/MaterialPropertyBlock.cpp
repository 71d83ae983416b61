/*
 * Keeps property records in one array and their floats in another, joined by the offset stored in
 * each record. Appending grows the values first and adds the record last, while clearing and
 * assigning handle both arrays together, so offsets stay matched to their values. Shared blocks
 * end in Release, which deletes the block when the last reference goes.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Allocator/MemoryMacros.h"

MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values,
                                             size_t valueCount)
    : m_Properties(properties, propertyCount, kMemDynamicArray), m_Buffer(values, valueCount, kMemDynamicArray)
{
}

MaterialPropertyBlock& MaterialPropertyBlock::operator=(const MaterialPropertyBlock& other)
{
    if (this != &other)
    {
        // Borrowed storage is never written: a copy into a borrowing block takes storage of its own.
        if (!m_Properties.owns_data())
            m_Properties.clear_dealloc();
        if (!m_Buffer.owns_data())
            m_Buffer.clear_dealloc();
        m_Properties.assign(other.m_Properties.begin(), other.m_Properties.end());
        m_Buffer.assign(other.m_Buffer.begin(), other.m_Buffer.end());
    }
    return *this;
}

void MaterialPropertyBlock::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MaterialPropertyBlock* self = this;
        VORNA_DELETE(self, kMemShader);
    }
}

void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Buffer.clear();
}

void MaterialPropertyBlock::AddProperty(FastPropertyName name, const float* values, int rows, int cols, int arraySize)
{
    const size_t count = size_t(rows) * size_t(cols) * size_t(arraySize);
    // In a block holding one float, a 4 x 4 matrix added next gets offset 1 and leaves 17 values.
    const size_t offset = m_Buffer.size();
    // A failed growth returns before a record exists, so the earlier properties stay as they were.
    if (!m_Buffer.resize_uninitialized(offset + count))
        return;
    std::memcpy(m_Buffer.data() + offset, values, count * sizeof(float));
    Property property;
    property.name = name;
    property.rows = UInt8(rows);
    property.cols = UInt8(cols);
    property.arraySize = arraySize;
    property.offset = SInt32(offset);
    m_Properties.push_back(property);
}
