/*
 * Keeps one global context and serves the kit's memory, errors and call log through it.
 * KitAllocate and KitFree use the context's allocator, or the C heap when there is none. An object
 * counts as live between Enter and Leave, and KitCheckLive looks its address up in that set and
 * reports a miss.
 */
#include "Platform/PhysX/KitContext.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
KitContext* s_Context = nullptr;
// Each block keeps the allocator's own pointer just below the aligned data.
const size_t kKitAlignment = 16;
}

KitContext* GetKitContext() { return s_Context; }
void SetKitContext(KitContext* context) { s_Context = context; }

void* KitAllocate(size_t size)
{
    const size_t total = size + kKitAlignment + sizeof(void*);
    void* raw = s_Context != nullptr && s_Context->allocator != nullptr ? s_Context->allocator->malloc(total, 0)
                                                                         : std::malloc(total);
    if (raw == nullptr)
        return nullptr;
    // Leaves room for raw below the aligned address. With 8-byte pointers, raw 0x1008 gives
    // 0x101F, masked to 0x1010, and raw is stored at 0x1008; the shift is at most 23 of the 24
    // extra bytes.
    uintptr_t data = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kKitAlignment - 1) & ~uintptr_t(kKitAlignment - 1);
    reinterpret_cast<void**>(data)[-1] = raw;
    return reinterpret_cast<void*>(data);
}

void KitFree(void* block)
{
    if (block == nullptr)
        return;
    // The block goes to the allocator set now, which must be the one it came from.
    void* raw = static_cast<void**>(block)[-1];
    if (s_Context != nullptr && s_Context->allocator != nullptr)
        s_Context->allocator->free(raw);
    else
        std::free(raw);
}

void KitContext::Enter(const void* object)
{
    std::unique_lock<std::shared_mutex> lock(m_LiveLock);
    m_Live.insert(object);
}

void KitContext::Leave(const void* object)
{
    std::unique_lock<std::shared_mutex> lock(m_LiveLock);
    m_Live.erase(object);
    // The table shrinks again once most of it is empty, so released objects return their memory.
    if (m_Live.bucket_count() > 16 && m_Live.size() * 4 < m_Live.bucket_count())
    {
        // erase keeps the bucket array, so the table is rebuilt: 64 buckets shrink at 15 objects,
        // not at 16.
        decltype(m_Live) fresh;
        for (const void* live : m_Live)
            fresh.insert(live);
        m_Live.swap(fresh);
    }
}

bool KitContext::IsLive(const void* object) const
{
    std::shared_lock<std::shared_mutex> lock(m_LiveLock);
    return m_Live.count(object) != 0;
}

void KitContext::ClearLiveObjects()
{
    std::unique_lock<std::shared_mutex> lock(m_LiveLock);
    decltype(m_Live) empty;
    m_Live.swap(empty);
}

void KitContext::Record(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_Calls.push_back(KitString(line));
}

void KitReportError(NxErrorCode code, const char* file, int line, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (s_Context != nullptr && s_Context->output != nullptr)
        s_Context->output->reportError(code, message, file, line);
}

bool KitCheckLive(const void* object, const char* call)
{
    // Compares the address without reading the object. With no context every object counts as
    // released and nothing is reported.
    if (s_Context != nullptr && s_Context->IsLive(object))
        return true;
    NX_KIT_ERROR(NXE_INVALID_OPERATION, "%s: the object was released", call);
    return false;
}
