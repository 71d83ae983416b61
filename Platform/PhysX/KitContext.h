#pragma once
// The process-wide state of the kit while an SDK lives: the engine's allocator and
// output stream, the set of live kit objects (so that a call on a released object is
// refused without touching it) and, for the recording back end, the call log.
// Internal to Platform/PhysX.
#include <cstdarg>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>
#include "Platform/PhysX/NxFoundation.h"

// Blocks of the kit, 16-byte aligned, drawn from the SDK's allocator (plain malloc
// when no SDK lives, which only happens for objects the kit makes before start-up).
void* KitAllocate(size_t size);
void KitFree(void* block);

template<class T>
struct KitStlAllocator
{
    typedef T value_type;
    KitStlAllocator() {}
    template<class U> KitStlAllocator(const KitStlAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(KitAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) { KitFree(p); }
    template<class U> bool operator==(const KitStlAllocator<U>&) const { return true; }
    template<class U> bool operator!=(const KitStlAllocator<U>&) const { return false; }
};

template<class T> using KitVector = std::vector<T, KitStlAllocator<T> >;
typedef std::basic_string<char, std::char_traits<char>, KitStlAllocator<char> > KitString;

template<class T, class... Args>
T* KitNew(Args&&... args)
{
    void* block = KitAllocate(sizeof(T));
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template<class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object);
}

class KitContext
{
public:
    NxUserAllocator* allocator = nullptr;
    NxUserOutputStream* output = nullptr;
    bool recording = false;
    void* rawBlock = nullptr;  // the allocator's block that holds this context

    // Live objects: entered at creation, removed at release. Readers may run on
    // several threads between steps; creation and release are main-thread calls.
    void Enter(const void* object);
    void Leave(const void* object);
    bool IsLive(const void* object) const;
    void ClearLiveObjects();

    // The recording back end's log: one line per call, "name(arguments)".
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const KitVector<KitString>& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }

private:
    mutable std::shared_mutex m_LiveLock;
    std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>, KitStlAllocator<const void*> > m_Live;
    KitVector<KitString> m_Calls;
};

// The context of the live SDK, null while none lives.
KitContext* GetKitContext();
void SetKitContext(KitContext* context);

// Reports an error through the engine's output stream (code, message, kit source line).
void KitReportError(NxErrorCode code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define NX_KIT_ERROR(code, ...) KitReportError(code, __FILE__, __LINE__, __VA_ARGS__)

// Recording: formats only while the recording back end is active.
#define NX_RECORD(...)                                                         \
    do                                                                         \
    {                                                                          \
        KitContext* recordContext_ = GetKitContext();                          \
        if (recordContext_ != nullptr && recordContext_->recording)            \
            recordContext_->Record(__VA_ARGS__);                               \
    } while (0)

// Whether a kit object is live; a dead one reports an invalid operation naming the call.
bool KitCheckLive(const void* object, const char* call);
#define NX_CHECK_LIVE(result) \
    do { if (!KitCheckLive(this, __func__)) return result; } while (0)

inline bool KitFinitePositive(NxReal v) { return std::isfinite(v) && v > 0.0f; }
inline bool KitFiniteNonNegative(NxReal v) { return std::isfinite(v) && v >= 0.0f; }
