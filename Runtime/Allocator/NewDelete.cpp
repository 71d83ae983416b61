// The replaced global operator new and delete: every C++ allocation of the
// process goes through the memory manager under the label NewDelete. Linked
// only into the player and the allocator tests (not part of the core library).
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include <new>

// A zero-byte request asks for 4 bytes instead, and a null result becomes std::bad_alloc, because
// this form may not return null. The option argument 0 leaves bit 0 clear, so the out-of-memory
// report is logged before the exception is thrown.
void* operator new(size_t size)
{
    void* p = GetMemoryManager().Allocate(size == 0 ? 4 : size, kDefaultNewAlignment, kMemNewDelete, 0, "Overloaded New", 0);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new[](size_t size)
{
    void* p = GetMemoryManager().Allocate(size == 0 ? 4 : size, kDefaultNewAlignment, kMemNewDelete, 0, "Overloaded New[]", 0);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// The size goes through unchanged, zero included, and failure comes back as null instead of an
// exception. The out-of-memory report is still logged, since option bit 0 is clear here too.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, kDefaultNewAlignment, kMemNewDelete, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, kDefaultNewAlignment, kMemNewDelete, 0, "Overloaded New[]", 0);
}

// The compiler picks this form for types aligned more strictly than the default for new. The
// requested value replaces kDefaultNewAlignment, so an alignas(64) type arrives with 64.
void* operator new(size_t size, std::align_val_t align)
{
    void* p = GetMemoryManager().Allocate(size == 0 ? 4 : size, int(align), kMemNewDelete, 0, "Overloaded New", 0);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* operator new[](size_t size, std::align_val_t align)
{
    void* p = GetMemoryManager().Allocate(size == 0 ? 4 : size, int(align), kMemNewDelete, 0, "Overloaded New[]", 0);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Every delete uses the label that the forms of new allocate with; changing it on one side alone
// would free blocks under a different label. Size and alignment arguments are dropped, as
// Deallocate takes just pointer and label.
void operator delete(void* p) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete(void* p, size_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
