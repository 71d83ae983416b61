/*
 * Keeps one heap copy of each frequent text and finds it again by comparing contents. A static
 * object creates the single manager during static initialisation and destroys it at exit; the
 * accessor returns null outside that span, which is why ConstantString tests for it. Handles store
 * the table's pointers directly, so an entry must stay in place as long as the manager lives.
 */
#include "Runtime/Containers/ConstantStringManager.h"
#include <cstring>
#include <new>

namespace
{
ConstantStringManager* s_ConstantStringManager = nullptr;

// Built by static initialisation (before any name is assigned) and destroyed at exit.
struct ConstantStringManagerLifetime
{
    ConstantStringManagerLifetime() { InitializeConstantStringManager(); }
    ~ConstantStringManagerLifetime() { CleanupConstantStringManager(); }
} s_Lifetime;
}

ConstantStringManager::ConstantStringManager() : m_Strings(kMemDynamicArray), m_RootOwner(GetCurrentAllocationRoot())
{
    // The empty text has to be added first, because GetEmptyString returns entry 0.
    AddConstantString("");
    AddConstantString("TextMesh");
}

ConstantStringManager::~ConstantStringManager()
{
    for (const char* s : m_Strings)
        free_alloc_internal(const_cast<char*>(s), kMemStaticString);
}

const char* ConstantStringManager::FindString(const char* text) const
{
    for (const char* s : m_Strings)
        if (std::strcmp(s, text) == 0)
            return s;
    return nullptr;
}

void ConstantStringManager::AddConstantString(const char* text)
{
    // Allocations made here are charged to the root that was current at construction, whoever the
    // caller is. The pop below must match a push that succeeded.
    const bool pushed = PushAllocationRoot(m_RootOwner, false);
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(malloc_internal(length, 4, kMemStaticString, 0, "Runtime/Containers/ConstantStringManager", 63));
    if (copy != nullptr)
    {
        std::memcpy(copy, text, length);
        const size_t count = m_Strings.size();
        m_Strings.push_back(copy);
        // An unchanged size means the array could not grow; the copy is then owned by nobody and
        // is freed here.
        if (m_Strings.size() == count)
            free_alloc_internal(copy, kMemStaticString);
    }
    if (pushed)
        PopAllocationRoot();
}

ConstantStringManager* GetConstantStringManager() { return s_ConstantStringManager; }

void InitializeConstantStringManager()
{
    if (s_ConstantStringManager != nullptr)
        return;
    void* mem = operator new(sizeof(ConstantStringManager), kMemString, true, "Runtime/Containers/ConstantStringManager", 77);
    if (mem == nullptr)
        return;
    s_ConstantStringManager = new (mem) ConstantStringManager();
    PopAndRegisterAllocationRoot(mem, kMemString, "SharedStrings", nullptr);
}

void CleanupConstantStringManager()
{
    if (s_ConstantStringManager == nullptr)
        return;
    // Memory came from placement construction, so the destructor runs by hand before the block is
    // freed under its own label.
    s_ConstantStringManager->~ConstantStringManager();
    free_alloc_internal(s_ConstantStringManager, kMemString);
    s_ConstantStringManager = nullptr;
}
