// MemoryProfiler:
//   - header words and the per-thread root stacks
//   - allocation and root registration
//   - reparenting, related sizes, external allocations, root infos
#include "Runtime/Profiler/MemoryProfiler.h"
#include <cstdio>
#include <new>
#include <sched.h>
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---- header words --------------------------------------------------------------

// The owner word is released after the links it goes with: a thread that reads a block as
// unowned without its old root's lock (a root freed on another thread cleared it) then
// sees that root's last writes to the block's links before it links the block elsewhere.
inline uintptr_t OwnerWord(const ProfilerAllocationHeader* h)
{
    return reinterpret_cast<uintptr_t>(__atomic_load_n(&h->rootLink, __ATOMIC_ACQUIRE));
}
inline void SetOwnerWord(ProfilerAllocationHeader* h, uintptr_t owner)
{
    __atomic_store_n(&h->rootLink, reinterpret_cast<void*>(owner), __ATOMIC_RELEASE);
}
inline size_t LoadSize(const ProfilerAllocationHeader* h) { return __atomic_load_n(&h->accountedSize, __ATOMIC_RELAXED); }
inline void StoreSize(ProfilerAllocationHeader* h, size_t size) { __atomic_store_n(&h->accountedSize, size, __ATOMIC_RELAXED); }
// Add delta (wrapping) and return the size before. A root's size changes only under its
// list lock, so the holder's load and store need no read-modify-write; readers load it
// without the lock.
inline size_t AddSize(ProfilerAllocationHeader* h, size_t delta)
{
    const size_t before = LoadSize(h);
    StoreSize(h, before + delta);
    return before;
}
inline size_t SubtractSize(ProfilerAllocationHeader* h, size_t delta)
{
    const size_t before = LoadSize(h);
    StoreSize(h, before - delta);
    return before;
}
// The same for a size changed outside any lock.
inline void SubtractSizeUnlocked(ProfilerAllocationHeader* h, size_t delta) { __atomic_fetch_sub(&h->accountedSize, delta, __ATOMIC_RELAXED); }

inline void ResetHeader(ProfilerAllocationHeader* h, size_t size)
{
    h->prev = nullptr;
    h->next = nullptr;
    SetOwnerWord(h, 0);
    StoreSize(h, size);
}

// A root's previous link (unused: roots are in no list) holds its own address mixed
// with a constant, so that an address that is no root's block is never taken for one.
constexpr uintptr_t kRootCookie = uintptr_t(0x5A17C0DE5A17C0DEull);
inline ProfilerAllocationHeader* RootCookie(ProfilerAllocationHeader* h)
{
    return reinterpret_cast<ProfilerAllocationHeader*>(reinterpret_cast<uintptr_t>(h) ^ kRootCookie);
}

inline void* BlockOfHeader(ProfilerAllocationHeader* h) { return h != nullptr ? static_cast<void*>(h + 1) : nullptr; }

// ---- per-thread state --------------------------------------------------------------

struct RootStack
{
    ProfilerAllocationHeader** entries;
    int capacity;
    int top;  // index of the top entry
};

thread_local RootStack t_RootStack = { nullptr, 0, -1 };
// Set while the profiler itself allocates or holds its lock.
thread_local bool t_InsideProfiler = false;

class ProfilerGuard
{
public:
    ProfilerGuard() : m_Previous(t_InsideProfiler) { t_InsideProfiler = true; }
    ~ProfilerGuard() { t_InsideProfiler = m_Previous; }
    ProfilerGuard(const ProfilerGuard&) = delete;
    ProfilerGuard& operator=(const ProfilerGuard&) = delete;

private:
    bool m_Previous;
};

// Gives the thread a stack of capacity entries holding one null entry.
bool MakeRootStack(int capacity)
{
    ProfilerGuard guard;
    void* p = VORNA_MALLOC_NULL(kMemProfiler, sizeof(ProfilerAllocationHeader*) * size_t(capacity));
    if (p == nullptr)
        return false;
    t_RootStack.entries = static_cast<ProfilerAllocationHeader**>(p);
    t_RootStack.capacity = capacity;
    t_RootStack.top = 0;
    t_RootStack.entries[0] = nullptr;
    return true;
}

alignas(MemoryProfiler) char s_Storage[sizeof(MemoryProfiler)];
MemoryProfiler* s_MemoryProfiler = nullptr;
}

// ---- lifecycle ---------------------------------------------------------------------------

void MemoryProfiler::StaticInitialize()
{
    if (s_MemoryProfiler != nullptr)
        return;
#if VORNA_PLAIN_MALLOC
    s_MemoryProfiler = new (s_Storage) MemoryProfiler(false);
#else
    s_MemoryProfiler = new (s_Storage) MemoryProfiler(true);
#endif
    SetIMemoryProfiler(s_MemoryProfiler);
}

void MemoryProfiler::StaticDestroy()
{
    if (s_MemoryProfiler == nullptr)
        return;
    SetIMemoryProfiler(nullptr);
    s_MemoryProfiler->~MemoryProfiler();
    s_MemoryProfiler = nullptr;
}

MemoryProfiler* MemoryProfiler::Get() { return s_MemoryProfiler; }

MemoryProfiler::MemoryProfiler(bool blocksHaveHeaders) : m_BlocksHaveHeaders(blocksHaveHeaders)
{
    // The constructing (main) thread starts with a larger stack.
    if (t_RootStack.entries == nullptr)
        MakeRootStack(20);
}

MemoryProfiler::~MemoryProfiler()
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    m_RootMap.clear();
    m_ExternalAllocations.clear();
}

// ---- root stacks ---------------------------------------------------------------------------

ProfilerAllocationHeader* MemoryProfiler::HeaderOfRoot(void* root) const
{
    // Roots are blocks registered through RegisterRoot, whose header sits right before them.
    if (root == nullptr)
        return nullptr;
    ProfilerAllocationHeader* h = static_cast<ProfilerAllocationHeader*>(root) - 1;
    const uintptr_t owner = OwnerWord(h);
    return (owner & kRootFlag) != 0 && owner < kMinOwnerAddress && h->prev == RootCookie(h) ? h : nullptr;
}

bool MemoryProfiler::PushRoot(void* root, bool force)
{
    if (t_RootStack.entries == nullptr && !MakeRootStack(10))
        return false;
    ProfilerAllocationHeader* h = m_BlocksHaveHeaders ? HeaderOfRoot(root) : nullptr;
    if (!force && h == t_RootStack.entries[t_RootStack.top])
        return false;
    if (t_RootStack.top + 1 == t_RootStack.capacity)
    {
        ProfilerGuard guard;
        const int capacity = t_RootStack.capacity * 2;
        void* grown = realloc_internal(t_RootStack.entries, sizeof(ProfilerAllocationHeader*) * size_t(capacity), 16, kMemProfiler,
                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        t_RootStack.entries = static_cast<ProfilerAllocationHeader**>(grown);
        t_RootStack.capacity = capacity;
    }
    t_RootStack.entries[++t_RootStack.top] = h;
    return true;
}

void MemoryProfiler::PopRoot()
{
    // The bottom null entry stays.
    if (t_RootStack.entries != nullptr && t_RootStack.top > 0)
        --t_RootStack.top;
}

void* MemoryProfiler::GetCurrentRoot()
{
    return t_RootStack.entries != nullptr ? BlockOfHeader(t_RootStack.entries[t_RootStack.top]) : nullptr;
}

bool MemoryProfiler::IsInsideProfiler() { return t_InsideProfiler; }

void MemoryProfiler::ThreadCleanup()
{
    if (t_RootStack.entries == nullptr)
        return;
    ProfilerGuard guard;
    VORNA_FREE(kMemProfiler, t_RootStack.entries);
    t_RootStack = RootStack{ nullptr, 0, -1 };
}

// ---- child lists (under their root's list lock) ---------------------------------------------------

void MemoryProfiler::ListLock::LockAfterWaiting()
{
    do
        for (int spins = 0; m_Busy.load(std::memory_order_relaxed); ++spins)
        {
            if (spins < 64)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
    while (m_Busy.exchange(true, std::memory_order_acquire));
}

inline __attribute__((always_inline)) MemoryProfiler::ListLock& MemoryProfiler::ListLockOf(const ProfilerAllocationHeader* root)
{
    // Multiplicative hashing of the address; its top bits pick the lock.
    static_assert((kListLockCount & (kListLockCount - 1)) == 0, "the lock count is a power of two");
    constexpr int kShift = 64 - __builtin_ctz(unsigned(kListLockCount));
    const UInt64 key = UInt64(reinterpret_cast<uintptr_t>(root)) * 0x9E3779B97F4A7C15ull;
    return m_ListLocks[key >> kShift];
}

inline __attribute__((always_inline)) ProfilerAllocationHeader* MemoryProfiler::LockOwnerList(ProfilerAllocationHeader* h)
{
    for (;;)
    {
        const uintptr_t owner = OwnerWord(h);
        if (owner < kMinOwnerAddress)
            return nullptr;
        ProfilerAllocationHeader* root = reinterpret_cast<ProfilerAllocationHeader*>(owner);
        ListLock& lock = ListLockOf(root);
        lock.Lock();
        if (OwnerWord(h) == owner)
            return root;
        lock.Unlock();
    }
}

inline __attribute__((always_inline)) void MemoryProfiler::InsertChild(ProfilerAllocationHeader* root, ProfilerAllocationHeader* child)
{
    child->prev = root;
    child->next = root->next;
    if (root->next != nullptr)
        root->next->prev = child;
    root->next = child;
    SetOwnerWord(child, reinterpret_cast<uintptr_t>(root));
}

inline __attribute__((always_inline)) void MemoryProfiler::Unlink(ProfilerAllocationHeader* h)
{
    const uintptr_t owner = OwnerWord(h);
    if (owner >= kMinOwnerAddress)
    {
        // The first child's previous link is its root.
        if (h->prev != nullptr)
            h->prev->next = h->next;
        if (h->next != nullptr)
            h->next->prev = h->prev;
    }
    h->prev = nullptr;
    h->next = nullptr;
}

// ---- allocations ----------------------------------------------------------------------------------

void MemoryProfiler::RegisterAllocation(void* ptr, MemLabelId label, const char*, int, size_t size)
{
    if (ptr == nullptr)
        return;
    RegisterBlock(ptr, HeaderAllocator(GetMemoryManager().GetAllocator(label)), size);
}

void MemoryProfiler::RegisterBlock(void* ptr, AllocatorBase* allocator, size_t size)
{
    ProfilerAllocationHeader* h = allocator != nullptr ? allocator->GetProfilerHeader(ptr) : nullptr;
    if (h == nullptr)
        return;
    RegisterHeader(h, allocator->GetPtrSize(ptr));
}

void MemoryProfiler::RegisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize)
{
    if (m_BlocksHaveHeaders)
        RegisterHeader(header, blockSize);
}

void MemoryProfiler::RegisterHeader(ProfilerAllocationHeader* h, size_t blockSize)
{
    if (t_InsideProfiler)
    {
        ResetHeader(h, blockSize);
        return;
    }
    ProfilerGuard guard;
    ResetHeader(h, blockSize);
    ProfilerAllocationHeader* root = t_RootStack.entries != nullptr ? t_RootStack.entries[t_RootStack.top] : nullptr;
    if (root == nullptr || root == h)
        return;
    // Size and links change together under the root's list lock, so that a root freed on
    // another thread never sees a child add to it afterwards.
    ListLockScope lock(ListLockOf(root));
    AddSize(root, blockSize);
    InsertChild(root, h);
}

void MemoryProfiler::UnregisterAllocation(void* ptr, AllocatorBase* allocator, size_t size, void** outRoot)
{
    UnregisterBlock(ptr, HeaderAllocator(allocator), size, outRoot);
}

void MemoryProfiler::UnregisterBlock(void* ptr, AllocatorBase* allocator, size_t size, void** outRoot)
{
    if (outRoot != nullptr)
        *outRoot = nullptr;
    if (ptr == nullptr || t_InsideProfiler)
        return;
    ProfilerAllocationHeader* h = allocator != nullptr ? allocator->GetProfilerHeader(ptr) : nullptr;
    if (h == nullptr)
        return;
    UnregisterHeader(ptr, h, allocator->GetPtrSize(ptr), outRoot);
}

void MemoryProfiler::UnregisterHeapBlock(ProfilerAllocationHeader* header, size_t blockSize)
{
    if (m_BlocksHaveHeaders && !t_InsideProfiler)
        UnregisterHeader(BlockOfHeader(header), header, blockSize, nullptr);
}

// Inline in both callers: the heap blocks' path is a hot one with the profiler on.
inline __attribute__((always_inline)) void MemoryProfiler::UnregisterHeader(void* ptr, ProfilerAllocationHeader* h, size_t blockSize,
                                                                            void** outRoot)
{
    ProfilerGuard guard;
    bool named = false;
    ProfilerAllocationHeader* target = nullptr;
    // Only the block's own calls make it a root or end one, so its root flag is stable here;
    // an owner may let its children go on another thread at any time.
    const uintptr_t ownWord = OwnerWord(h);
    if ((ownWord & kRootFlag) != 0 && ownWord < kMinOwnerAddress)
    {
        ListLockScope lock(ListLockOf(h));
        target = h;
        named = (ownWord & kNamedRootFlag) != 0;
        const size_t before = SubtractSize(h, blockSize);
        if (before != blockSize)
        {
            // Children stay allocated, charged to nothing.
            ProfilerAllocationHeader* child = h->next;
            while (child != nullptr)
            {
                ProfilerAllocationHeader* next = child->next;
                child->prev = nullptr;
                child->next = nullptr;
                SetOwnerWord(child, 0);
                child = next;
            }
        }
        h->next = nullptr;
        h->prev = nullptr;
        SetOwnerWord(h, 0);
    }
    else if (ProfilerAllocationHeader* owner = LockOwnerList(h))
    {
        target = owner;
        SubtractSize(owner, blockSize);
        Unlink(h);
        SetOwnerWord(h, 0);
        UnlockOwnerList(owner);
    }
    else
        SubtractSizeUnlocked(h, blockSize);
    if (named)
        UnregisterRootAllocation(ptr);
    if (outRoot != nullptr)
        *outRoot = BlockOfHeader(target);
}

// ---- roots ----------------------------------------------------------------------------------------

void MemoryProfiler::RegisterRootAllocation(void* ptr, AllocatorBase* allocator, const char* typeName, const char* objectName)
{
    RegisterRoot(ptr, HeaderAllocator(allocator), typeName, objectName);
}

ProfilerAllocationHeader* MemoryProfiler::RegisterRoot(void* ptr, AllocatorBase* allocator, const char* typeName, const char* objectName)
{
    if (ptr == nullptr)
        return nullptr;
    ProfilerAllocationHeader* h = allocator != nullptr ? allocator->GetProfilerHeader(ptr) : nullptr;
    ProfilerGuard guard;
    if (typeName != nullptr)
    {
        Mutex::AutoLock lock(m_Lock);
        const RootEntry entry = { typeName, objectName, h };
        if (!m_RootMap.insert(std::make_pair(static_cast<const void*>(ptr), entry)).second)
        {
            DebugStringToFile("Registered allocation root already exists", 0, __FILE__, __LINE__, kError);
            return nullptr;
        }
    }
    if (h == nullptr)
        return nullptr;
    // A block that was charged to a root leaves it before it becomes a root itself.
    if (ProfilerAllocationHeader* owner = LockOwnerList(h))
    {
        SubtractSize(owner, LoadSize(h));
        Unlink(h);
        SetOwnerWord(h, 0);
        UnlockOwnerList(owner);
    }
    ListLockScope lock(ListLockOf(h));
    SetOwnerWord(h, typeName != nullptr ? (kRootFlag | kNamedRootFlag) : kRootFlag);
    h->prev = RootCookie(h);
    return h;
}

void MemoryProfiler::UnregisterRootAllocation(void* ptr)
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    if (m_RootMap.erase(ptr) == 0)
        DebugStringToFile("Allocation root has already been deleted", 0, __FILE__, __LINE__, kError);
}

void MemoryProfiler::ReparentAllocation(void* ptr, AllocatorBase* allocator, void* newOwner)
{
    ProfilerAllocationHeader* h = ptr != nullptr && allocator != nullptr ? allocator->GetProfilerHeader(ptr) : nullptr;
    if (h == nullptr)
        return;
    const size_t blockSize = allocator->GetPtrSize(ptr);
    ProfilerAllocationHeader* owner = HeaderOfRoot(newOwner);
    ProfilerGuard guard;
    const uintptr_t current = OwnerWord(h);
    // A root keeps what is charged to it; only plain blocks move. A plain block's own
    // size is always its block size, so that freeing it once unowned subtracts only that.
    if ((current & kRootFlag) != 0 && current < kMinOwnerAddress)
        return;
    // Out of the old list, then into the new one: one list lock at a time, so no two
    // threads ever wait on each other's.
    if (ProfilerAllocationHeader* old = LockOwnerList(h))
    {
        Unlink(h);
        SubtractSize(old, blockSize);
        SetOwnerWord(h, 0);
        UnlockOwnerList(old);
    }
    if (owner != nullptr && owner != h)
    {
        ListLockScope lock(ListLockOf(owner));
        AddSize(owner, blockSize);
        InsertChild(owner, h);
    }
}

void MemoryProfiler::TransferOwnership(void* ptr, AllocatorBase* allocator, void* newOwner)
{
    ReparentAllocation(ptr, HeaderAllocator(allocator), newOwner);
}

size_t MemoryProfiler::GetAccumulatedSize(const void* ptr, const AllocatorBase* allocator)
{
    const ProfilerAllocationHeader* h = ptr != nullptr && allocator != nullptr ? allocator->GetProfilerHeader(ptr) : nullptr;
    return h != nullptr ? LoadSize(h) : 0;
}

size_t MemoryProfiler::GetRelatedMemorySize(const void* ptr)
{
    if (!m_BlocksHaveHeaders || ptr == nullptr)
        return 0;
    return GetAccumulatedSize(ptr, GetMemoryManager().GetAllocatorContainingPtr(ptr));
}

void MemoryProfiler::GetRootAllocationInfos(dynamic_array<RootAllocationInfo>& out)
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    out.reserve(out.size() + m_RootMap.size());
    for (RootMap::const_iterator it = m_RootMap.begin(); it != m_RootMap.end(); ++it)
    {
        const RootAllocationInfo info = { it->second.typeName, it->second.objectName,
                                          it->second.header != nullptr ? LoadSize(it->second.header) : 0 };
        out.push_back(info);
    }
}

// ---- external allocations ----------------------------------------------------------------------------

void MemoryProfiler::AddExternal(uintptr_t key, ptrdiff_t size)
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    m_ExternalAllocations[key] += size;
}

void MemoryProfiler::RemoveExternal(uintptr_t key, ptrdiff_t size)
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    ExternalMap::iterator it = m_ExternalAllocations.find(key);
    if (it == m_ExternalAllocations.end())
    {
        DebugStringToFile("Id not found in map", 0, __FILE__, __LINE__, kError);
        return;
    }
    it->second -= size;
    if (it->second == 0)
        m_ExternalAllocations.erase(it);
}

void MemoryProfiler::AddExternalAllocation(UInt32 id, int size) { AddExternal(id, size); }
void MemoryProfiler::RemoveExternalAllocation(UInt32 id, int size) { RemoveExternal(id, size); }

int MemoryProfiler::GetExternalAllocationSize(UInt32 id)
{
    ProfilerGuard guard;
    Mutex::AutoLock lock(m_Lock);
    ExternalMap::const_iterator it = m_ExternalAllocations.find(id);
    return it != m_ExternalAllocations.end() ? int(it->second) : 0;
}

void MemoryProfiler::RegisterExternalAllocation(const void* owner, size_t size)
{
    AddExternal(reinterpret_cast<uintptr_t>(owner), ptrdiff_t(size));
}

void MemoryProfiler::UnregisterExternalAllocation(const void* owner, size_t size)
{
    RemoveExternal(reinterpret_cast<uintptr_t>(owner), ptrdiff_t(size));
}

// ---- report text ------------------------------------------------------------------------------------------

void FormatTempMemoryNotFreed(MemoryReportString& out, size_t bytes)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Memory not freed: %zub\n", bytes);
    out = text;
}

void FormatTempMemoryNotFreed(MemoryReportString& out)
{
    StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
    FormatTempMemoryNotFreed(out, stack != nullptr ? stack->GetAllocatedMemorySize() : 0);
}
