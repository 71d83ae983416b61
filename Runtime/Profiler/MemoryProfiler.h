#pragma once
// MemoryProfiler: charges heap memory to allocation roots (an object, a device or
// another long-lived thing whose construction is bracketed by a pushed root). The
// memory manager reports every counted allocation, free and move; each block's
// ProfilerAllocationHeader links it into its root's child list. Entered from every
// thread: root stacks are per thread; a root's child list and accumulated size change
// under the list lock of that root (one of a fixed set of locks chosen by the root's
// address, so threads charging different roots rarely share one); both maps change
// under the profiler's own lock; a per-thread guard keeps its own allocations out.
#include <atomic>
#include <map>
#include "Runtime/Allocator/AllocatorBase.h"
#include "Runtime/Allocator/IMemoryProfiler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// A named root: its type and object names (not owned) and its accumulated size.
struct RootAllocationInfo
{
    const char* typeName;
    const char* objectName;
    size_t size;
};

class MemoryProfiler : public IMemoryProfiler
{
public:
    // Owner-word flags of a root's header; an owner word of 4 or more is a child's root header.
    enum { kRootFlag = 1, kNamedRootFlag = 2, kMinOwnerAddress = 4 };

    // Makes the profiler in static storage and installs it (SetIMemoryProfiler); once.
    static void StaticInitialize();
    // Uninstalls and destroys it.
    static void StaticDestroy();
    static MemoryProfiler* Get();

    // blocksHaveHeaders: the memory manager's blocks carry profiler headers (not in the
    // plain-malloc build, where every block is accounted to nothing).
    explicit MemoryProfiler(bool blocksHaveHeaders);
    ~MemoryProfiler() override;

    // The memory manager's entry points.
    void RegisterAllocation(void* ptr, MemLabelId label, const char* file, int line, size_t size) override;
    void UnregisterAllocation(void* ptr, AllocatorBase* allocator, size_t size, void** outRoot) override;
    void RegisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize) override;
    void UnregisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize) override;
    void RegisterRootAllocation(void* ptr, AllocatorBase* allocator, const char* typeName, const char* objectName) override;
    void TransferOwnership(void* ptr, AllocatorBase* allocator, void* newOwner) override;
    bool PushRoot(void* root, bool force) override;
    void PopRoot() override;
    void* GetCurrentRoot() override;
    bool IsInsideProfiler() override;
    void ThreadCleanup() override;
    void RegisterExternalAllocation(const void* owner, size_t size) override;
    void UnregisterExternalAllocation(const void* owner, size_t size) override;

    // The same for a block of that allocator (null: no header; size is then the requested one).
    void RegisterBlock(void* ptr, AllocatorBase* allocator, size_t size);
    void UnregisterBlock(void* ptr, AllocatorBase* allocator, size_t size, void** outRoot);
    // Marks ptr as a root (named when typeName is given); its header, or null when it has
    // none or the address is already a named root ("Registered allocation root already exists").
    ProfilerAllocationHeader* RegisterRoot(void* ptr, AllocatorBase* allocator, const char* typeName, const char* objectName);
    // Removes ptr from the root map ("Allocation root has already been deleted" when absent).
    void UnregisterRootAllocation(void* ptr);
    // Moves ptr's size under newOwner's root; without one the block keeps its size itself.
    void ReparentAllocation(void* ptr, AllocatorBase* allocator, void* newOwner);
    // The accumulated size of ptr's header; 0 when its allocator keeps none.
    size_t GetRelatedMemorySize(const void* ptr);
    // The accumulated size of the header of a block of that allocator.
    static size_t GetAccumulatedSize(const void* ptr, const AllocatorBase* allocator);

    // Sizes kept under numeric IDs for memory outside the engine's allocators.
    void AddExternalAllocation(UInt32 id, int size);
    void RemoveExternalAllocation(UInt32 id, int size);
    int GetExternalAllocationSize(UInt32 id);

    // The named roots in address order.
    void GetRootAllocationInfos(dynamic_array<RootAllocationInfo>& out);

private:
    // A power of two; 8 threads, each under a root of its own, share a lock with odds of
    // about 1 in 73 (28 pairs of roots), so that a run of 8 threads rarely has two of them
    // wait on each other. 128 KB in all.
    enum { kListLockCount = 2048 };
    // Held only for a few links and an addition (a root's free walks its children), so
    // waiters spin briefly and then yield to a holder that may have been preempted.
    class alignas(64) ListLock
    {
    public:
        void Lock()
        {
            if (m_Busy.exchange(true, std::memory_order_acquire))
                LockAfterWaiting();
        }
        void Unlock() { m_Busy.store(false, std::memory_order_release); }

    private:
        void LockAfterWaiting();

        std::atomic<bool> m_Busy{ false };
    };
    class ListLockScope
    {
    public:
        explicit ListLockScope(ListLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~ListLockScope() { m_Lock.Unlock(); }
        ListLockScope(const ListLockScope&) = delete;
        ListLockScope& operator=(const ListLockScope&) = delete;

    private:
        ListLock& m_Lock;
    };

    struct RootEntry
    {
        const char* typeName;
        const char* objectName;
        ProfilerAllocationHeader* header;
    };
    typedef std::map<const void*, RootEntry, std::less<const void*>,
                     stl_allocator<std::pair<const void* const, RootEntry>, kMemMemoryProfilerId, sizeof(void*)> >
        RootMap;
    typedef std::map<uintptr_t, ptrdiff_t, std::less<uintptr_t>,
                     stl_allocator<std::pair<const uintptr_t, ptrdiff_t>, kMemMemoryProfilerId, sizeof(void*)> >
        ExternalMap;

    // The allocator whose headers the memory manager's call may use (null in the plain-malloc build).
    AllocatorBase* HeaderAllocator(AllocatorBase* allocator) const { return m_BlocksHaveHeaders ? allocator : nullptr; }
    ProfilerAllocationHeader* HeaderOfRoot(void* root) const;
    // The lock of root's child list and size.
    ListLock& ListLockOf(const ProfilerAllocationHeader* root);
    // Takes the list lock of h's owner and returns that owner's header, or null (nothing
    // locked) when h has none; the owner is read again under the lock, since a free of the
    // root or a move on another thread may change it until then.
    ProfilerAllocationHeader* LockOwnerList(ProfilerAllocationHeader* h);
    void UnlockOwnerList(ProfilerAllocationHeader* owner) { ListLockOf(owner).Unlock(); }
    // RegisterBlock and UnregisterBlock once the header and block size are known.
    void RegisterHeader(ProfilerAllocationHeader* h, size_t blockSize);
    void UnregisterHeader(void* ptr, ProfilerAllocationHeader* h, size_t blockSize, void** outRoot);
    void AddExternal(uintptr_t key, ptrdiff_t size);
    void RemoveExternal(uintptr_t key, ptrdiff_t size);
    static void Unlink(ProfilerAllocationHeader* header);
    static void InsertChild(ProfilerAllocationHeader* root, ProfilerAllocationHeader* child);

    bool m_BlocksHaveHeaders;
    ListLock m_ListLocks[kListLockCount];
    // Guards the root map and the external allocations.
    Mutex m_Lock;
    RootMap m_RootMap;
    ExternalMap m_ExternalAllocations;
};

// "Memory not freed: <bytes>b\n" for the bytes the calling thread's temporary allocator still holds.
void FormatTempMemoryNotFreed(MemoryReportString& out);
void FormatTempMemoryNotFreed(MemoryReportString& out, size_t bytes);
