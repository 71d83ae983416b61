#pragma once
// Anonymous pages the kernel has not yet handed out: what the runtime's large-object space
// writes into after each major collection gives its sections back. Peers of managed-array
// benchmarks map, fill and unmap one such block per iteration.
#include <sys/mman.h>
#include <cstddef>

class FreshPages
{
public:
    explicit FreshPages(size_t size)
        : m_Size(size), m_Data(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        if (m_Data == MAP_FAILED)
            m_Data = nullptr;
    }
    ~FreshPages()
    {
        if (m_Data != nullptr)
            munmap(m_Data, m_Size);
    }
    FreshPages(const FreshPages&) = delete;
    FreshPages& operator=(const FreshPages&) = delete;
    // Null when the mapping failed.
    void* Data() const { return m_Data; }

private:
    size_t m_Size;
    void* m_Data;
};
