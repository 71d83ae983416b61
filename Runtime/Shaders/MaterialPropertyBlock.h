#pragma once
// MaterialPropertyBlock: a compact list of shader property values that override a material's
// values for particular draws. Records keep the order they were added in (a property may appear
// more than once); values are 32-bit floats, a record owning rows x columns x array size of them
// from its offset on. Colours are stored as given. Main thread, or the device worker reading a
// block out of its command stream (the borrowed form).
#include <atomic>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class MaterialPropertyBlock
{
public:
    struct Property
    {
        FastPropertyName name;
        UInt8 rows;
        UInt8 cols;
        SInt32 arraySize;
        SInt32 offset; // of the first value, counted in floats
    };

    MaterialPropertyBlock() {}
    // Views records and values the block does not own: destroying it frees nothing, and the
    // first growth copies them into storage of its own.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount);
    MaterialPropertyBlock(const MaterialPropertyBlock& other) { *this = other; }
    // Copies the other block's records and values into this block's own storage (capacity
    // grows only when needed).
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other);

    // Blocks made with VORNA_NEW under kMemShader may be shared by count (1 at construction; a copy
    // starts its own count). Release frees the block when it drops the last reference; any thread.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Both counts become 0; the capacity is kept.
    void Clear();
    // Appends a record at the current value count and rows x cols x arraySize floats from values.
    void AddProperty(FastPropertyName name, const float* values, int rows, int cols, int arraySize);
    void AddPropertyFloat(FastPropertyName name, float value) { AddProperty(name, &value, 1, 1, 1); }
    // Rows 1, columns 4 (colours too).
    void AddPropertyVector(FastPropertyName name, const float value[4]) { AddProperty(name, value, 1, 4, 1); }
    // Rows 4, columns 4: 16 floats, column-major.
    void AddPropertyMatrix(FastPropertyName name, const float value[16]) { AddProperty(name, value, 4, 4, 1); }

    const Property* GetPropertiesBegin() const { return m_Properties.begin(); }
    const Property* GetPropertiesEnd() const { return m_Properties.end(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const float* GetBufferBegin() const { return m_Buffer.begin(); }
    size_t GetBufferSize() const { return m_Buffer.size(); }
    size_t GetPropertyCapacity() const { return m_Properties.capacity(); }
    size_t GetBufferCapacity() const { return m_Buffer.capacity(); }
    bool OwnsStorage() const { return m_Properties.owns_data() && m_Buffer.owns_data(); }

private:
    dynamic_array<Property> m_Properties;
    dynamic_array<float> m_Buffer;
    std::atomic<int> m_RefCount{ 1 };
};
