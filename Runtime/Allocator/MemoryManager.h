#pragma once
// The memory manager: maps every label to an allocator, keeps live-byte counters
// per label, defers frees that the calling thread may not perform and reports
// exhaustion. It builds itself in static storage on first use, so it serves the
// allocations of static constructors (from "ALLOC_FALLBACK") before the main
// thread's ThreadInitialize runs the default set-up.
#include <atomic>
#include <cstddef>
#include <string>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"

class AllocatorBase;
class DynamicHeapAllocator;
class StackAllocator;
class TLSAllocator;

// Text built while the heaps may be exhausted: served by the temp allocator.
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemMemoryProfilerStringTempId, 4> > MemoryReportString;

class MemoryManager
{
public:
    enum { kMaxAllocators = 16, kMaxTempAllocators = 128, kTempAllocatorBlockSize = 65536 };

    MemoryManager();

    // Null on failure; without option bit 0 the out-of-memory report is logged first.
    // align is rounded up to a multiple of 4 (0-4 give 4).
    void* Allocate(size_t size, int align, MemLabelId label, int allocateOptions = 0, const char* file = "", int line = 0);
    // On failure the old block is kept and null returned.
    void* Reallocate(void* ptr, size_t size, int align, MemLabelId label, int allocateOptions = 0, const char* file = "", int line = 0);
    void Deallocate(void* ptr, MemLabelId label);
    // Without a label: the allocator that contains ptr frees it; a pointer no
    // allocator owns goes to the C run-time free before shutdown and is ignored after.
    void Deallocate(void* ptr);

    // Null for the label count (173), for labels above it and for negative labels.
    AllocatorBase* GetAllocator(MemLabelId label);
    AllocatorBase* GetAllocatorContainingPtr(const void* ptr);

    // Run by every engine thread when it starts (the main thread's first call runs
    // the default set-up) and when it ends (on the main thread: process shutdown).
    static void ThreadInitialize();
    static void ThreadCleanup();
    void InitializeDefaultAllocators();

    // Main thread: frees what other threads deferred.
    void ProcessPendingFrees();
    void DeferFree(void* ptr, MemLabelId label);
    void ReleasePendingFreeList();

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    // Live bytes of one of the labels 0-85 (0 for every other label).
    size_t GetAllocatedMemory(MemLabelId label);
    size_t GetProfilerMemoryUsage();

    void DumpMemoryOverview(MemoryReportString& out);
    void OutOfMemoryError(size_t size, int align, MemLabelId label, int line, const char* file);
    // End of frame; returns the bytes the calling thread's temp allocator still holds.
    size_t FrameMaintenance();

    // Introspection (statistics, reports and tests).
    int GetRegisteredAllocatorCount() const { return m_NumAllocators; }
    AllocatorBase* GetRegisteredAllocator(int i) const { return m_Allocators[i]; }
    DynamicHeapAllocator* GetMainThreadHeap(int i) const { return m_MainAllocators[i]; }
    DynamicHeapAllocator* GetThreadSideHeap(int i) const { return m_ThreadAllocators[i]; }
    DynamicHeapAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    TLSAllocator* GetTempAllocator() const { return m_TempAllocator; }
    // The calling thread's temp stack, or null.
    StackAllocator* GetThreadTempAllocator() const;
    bool IsInitialized() const { return m_IsInitialized; }
    bool IsShutDown() const { return m_IsActive == false && m_IsInitialized; }
    int GetRegisteredTempAllocatorCount() const;

private:
    friend void* malloc_internal(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    friend void free_alloc_internal(void* ptr, MemLabelId label);
    // The common cases without a call; everything else goes to the full paths.
    static void* AllocateInline(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    static void DeallocateInline(void* ptr, MemLabelId label);
    void* AllocateFull(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    // AllocateFull and DeallocateSlow of the singleton (the only manager there
    // is), with the entry points' own arguments, so the inline paths end in a
    // jump to them.
    static void* AllocateOutOfLine(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    static void DeallocateOutOfLine(void* ptr, MemLabelId label);
    // Where the inline paths end for a counted label whose heap entry is set on
    // this thread (nothing blocks them): the calling thread's cache of the locking
    // heap that serves the label, else the full paths. Out of line, so that the
    // inline paths make no call.
    static void* AllocateAfterInline(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    // The bump of the thread's temp stack for a temp label, else the full path.
    // Out of line, so that the inline path's registers serve the main cache alone.
    static void* AllocateTempOutOfLine(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    static void DeallocateAfterInline(void* ptr, MemLabelId label);
    // The same while the thread's entry has no place of its cache yet (or the
    // place reads null): the cache is looked up and its place kept in the entry.
    static void* AllocateFindingThreadCache(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    static void DeallocateFindingThreadCache(void* ptr, MemLabelId label);
    // The inline paths' blocks while only the memory profiler blocks them, each told to it
    // with the header and size its heap gives; everything else goes to the full paths.
    static void* AllocateProfiled(size_t size, int align, MemLabelId label, int allocateOptions, const char* file, int line);
    static void DeallocateProfiled(void* ptr, MemLabelId label);
    void DeallocateSlow(void* ptr, MemLabelId label);
    // The heap that serves a label on this thread without any look-up beyond the
    // label table and the thread's forwarding table (or null).
    DynamicHeapAllocator* BoundHeap(MemLabelId label) const;
    // Gives the inline paths the heap that served a counted label on this thread.
    void NoteInlinePath(MemLabelId label) const;
    template<class Statistic>
    size_t SumOverAllocators(Statistic statistic);
    // Live bytes are kept per thread (see MemoryManager.cpp), not in this table.
    struct LabelInfo
    {
        AllocatorBase* alloc;
        // Forwarding-table index when alloc is a forwarding allocator, else -1.
        int forwardIndex;
    };
    struct PendingFreeList;

    static bool IsCountedLabel(MemLabelId label) { return label.label >= 0 && label.label < kMemLabelSeperatorId; }
    int FindRegisteredIndex(const AllocatorBase* a) const;
    void SetLabelAllocator(int label, AllocatorBase* a);
    // What Resolve knows about the allocator that serves a label on this thread.
    enum TargetKind { kTargetOther, kTargetHeap, kTargetStack };
    // a = GetAllocator(label); target = the allocator a forwards to on this thread
    // (a itself for a heap), of the given kind.
    void Resolve(MemLabelId label, AllocatorBase*& a, AllocatorBase*& target, TargetKind& kind);
    void ResolveSlow(MemLabelId label, AllocatorBase*& a, AllocatorBase*& target, TargetKind& kind);
    int RegisterAllocator(AllocatorBase* forwarding, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap);
    void CreateGroup(const char* mainName, size_t mainPool, size_t mainSplit, const char* threadName, size_t threadPool,
                     size_t threadSplit, const char* name);
    void CountAllocation(void* p, size_t size, MemLabelId label, const char* file, int line);
    void CountDeallocation(void* p, AllocatorBase* a, MemLabelId label, void** outRoot);
    bool ShouldProcessPending(const AllocatorBase* a) const;

    TLSAllocator* m_TempAllocator;
    DynamicHeapAllocator* m_FallbackAllocator;
    AllocatorBase* m_Allocators[kMaxAllocators];
    DynamicHeapAllocator* m_MainAllocators[kMaxAllocators];
    DynamicHeapAllocator* m_ThreadAllocators[kMaxAllocators];
    std::atomic<StackAllocator*> m_ThreadTempAllocators[kMaxTempAllocators];
    int m_NumAllocators;
    bool m_IsInitialized;
    bool m_IsActive;
    PendingFreeList* m_PendingFreeList;
    LabelInfo m_AllocatorMap[kMemLabelCount];
};

// The singleton (null until the first GetMemoryManager).
extern MemoryManager* g_MemoryManager;
MemoryManager& CreateMemoryManager();
// The singleton; the first call fills the label constants and builds the manager.
inline MemoryManager& GetMemoryManager() { return g_MemoryManager != nullptr ? *g_MemoryManager : CreateMemoryManager(); }
// Used bytes of every heap, for the profiler statistics.
size_t GetUsedHeapSize();

// Memory that the graphics device allocates outside the engine allocators.
// Logs "allocation already registered?" for a key that is registered already.
void RegisterExternalAllocation(const void* key, size_t size, const void* owner, const char* file, int line);
// Ignores null and unknown keys.
void UnregisterExternalAllocation(const void* key, const char* file, int line);
// Sum of the sizes of the registered external allocations.
size_t GetExternalAllocationTotal();
// Size registered under key; 0 when nothing is registered under it.
size_t GetExternalAllocationSize(const void* key);
