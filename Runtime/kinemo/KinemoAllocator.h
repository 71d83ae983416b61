#pragma once
// KinemoAllocator: the interface through which the Kinemo runtime creates and frees every
// record. KinemoMemoryAdapter: the general-purpose implementation over the engine's memory
// manager under its owner's memory label.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class KinemoAllocator
{
public:
    // The address raised to the next multiple of alignment (a power of two).
    static void* AlignAddress(void* address, size_t alignment)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        return reinterpret_cast<void*>(a + ((uintptr_t(0) - a) & (alignment - 1)));
    }
    // At least size bytes at that alignment, or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Returns a block of this allocator; null is accepted.
    virtual void Deallocate(void* pointer) = 0;
    // Statistics hook called right before each record or array allocation; never changes
    // what is allocated.
    virtual void Track(size_t size, size_t count, size_t alignment, const char* typeName, const char* file, int line) = 0;

protected:
    // Implementations are not deleted through the interface.
    ~KinemoAllocator() = default;
};

class KinemoMemoryAdapter : public KinemoAllocator
{
public:
    explicit KinemoMemoryAdapter(MemLabelId label) : m_Label(label) {}
    virtual ~KinemoMemoryAdapter() = default;

    // The block carries the raw address in a pointer-sized header just before the result.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    // Adds size to the process-wide statistic.
    void Track(size_t size, size_t count, size_t alignment, const char* typeName, const char* file, int line) override;

    MemLabelId GetLabel() const { return m_Label; }
    // Total bytes passed to Track by every adapter of the process.
    static size_t GetTrackedBytes();

private:
    MemLabelId m_Label;
};
