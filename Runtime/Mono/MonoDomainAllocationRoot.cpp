#include "Runtime/Mono/MonoDomainAllocationRoot.h"

#include <atomic>
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Written by the start-up and the clean-up on the main thread; read by the loading thread
// while it transfers script data in between.
std::atomic<void*> gMonoDomainAllocationRoot{ nullptr };
}

void CreateMonoDomainAllocationRoot()
{
    if (gMonoDomainAllocationRoot.load() != nullptr)
        return;
    void* root = VORNA_MALLOC(kMemMono, sizeof(void*));
    if (IMemoryProfiler* profiler = GetIMemoryProfiler())
        profiler->RegisterRootAllocation(root, GetMemoryManager().GetAllocator(kMemMono), "MonoDomain", nullptr);
    gMonoDomainAllocationRoot.store(root);
}

void DestroyMonoDomainAllocationRoot()
{
    void* root = gMonoDomainAllocationRoot.exchange(nullptr);
    if (root != nullptr)
        free_alloc_internal(root, kMemMono);
}

void* GetMonoDomainAllocationRoot()
{
    return gMonoDomainAllocationRoot.load();
}

MonoDomainAllocationRootScope::MonoDomainAllocationRootScope()
{
    void* root = gMonoDomainAllocationRoot.load();
    m_Pushed = root != nullptr && PushAllocationRoot(root, false);
}

MonoDomainAllocationRootScope::~MonoDomainAllocationRootScope()
{
    if (m_Pushed)
        PopAllocationRoot();
}
