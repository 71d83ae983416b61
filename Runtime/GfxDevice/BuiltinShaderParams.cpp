/*
 * Translates built-in shader parameter names to indices and back. Index to name reads the static
 * tables directly; name to index searches sorted lists that the first lookup builds under a lock.
 * An atomic flag tells lookups that the lists are complete, so later ones take no lock. After a
 * cleanup the next lookup builds the lists again.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
#include "Runtime/GfxDevice/BuiltinShaderParamNameTables.inc"

const char* const kBuiltinInstanceVectorNames[] = { "vorna_Scale" };

// A name's position in its table is its index, and Build reads as many names as the enum counts,
// so the lengths must agree. The order is not checked here.
static_assert(sizeof(kBuiltinInstanceMatrixNames) / sizeof(kBuiltinInstanceMatrixNames[0]) == kShaderInstanceMatCount, "table");
static_assert(sizeof(kBuiltinVectorNames) / sizeof(kBuiltinVectorNames[0]) == kShaderVecCount, "table");
static_assert(sizeof(kBuiltinMatrixNames) / sizeof(kBuiltinMatrixNames[0]) == kShaderMatCount, "table");
static_assert(sizeof(kBuiltinTextureNames) / sizeof(kBuiltinTextureNames[0]) == kShaderTexEnvCount, "table");

// Holds only a pointer to the name, which stays in the static table.
struct NameIndex
{
    const char* name;
    int index;
};

// One lookup list: {name, index} pairs sorted by byte-wise name order.
struct LookupList
{
    // Owned by the list: allocated in Build, released in Free.
    NameIndex* entries = nullptr;
    int count = 0;

    // Aliases are sorted in among the names and carry the index they stand for, so one search
    // covers both. Build replaces entries without freeing them, so the list must be empty, which
    // the initialized flag ensures.
    void Build(const char* const* names, int nameCount, const BuiltinParamAlias* aliases, int aliasCount)
    {
        count = nameCount + aliasCount;
        entries = static_cast<NameIndex*>(VORNA_MALLOC(kMemShader, sizeof(NameIndex) * count));
        for (int i = 0; i < nameCount; ++i)
            entries[i] = NameIndex{ names[i], i };
        for (int i = 0; i < aliasCount; ++i)
            entries[nameCount + i] = NameIndex{ aliases[i].name, aliases[i].index };
        // Find must compare with the same strcmp order, or its binary search would miss entries.
        std::sort(entries, entries + count,
                  [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }
    // Resetting both fields makes Find fail cleanly on the list and lets Build fill it again.
    void Free()
    {
        VORNA_FREE(kMemShader, entries);
        entries = nullptr;
        count = 0;
    }
    // Names in a list are unique, so a binary search over the sorted list finds the same
    // entry as a scan from the start would.
    bool Find(const char* name, int* outIndex) const
    {
        if (name == nullptr || count == 0)
            return false;
        const NameIndex* end = entries + count;
        const NameIndex* it = std::lower_bound(static_cast<const NameIndex*>(entries), end, name, [](const NameIndex& e, const char* n) {
            return std::strcmp(e.name, n) < 0;
        });
        // The search stops at the first name not below the wanted one: looking for "c" among "b"
        // and "d" lands on "d", so equality is still tested.
        if (it == end || std::strcmp(it->name, name) != 0)
            return false;
        // A null outIndex asks only whether the name exists.
        if (outIndex)
            *outIndex = it->index;
        return true;
    }
};

LookupList s_InstanceMatrices, s_InstanceVectors, s_Vectors, s_Matrices, s_Textures;
std::atomic<bool> s_Initialized{false};

Mutex& GetListsLock()
{
    // Created on the first call, so the lock exists even for a lookup made during static
    // initialisation.
    static Mutex s_Lock;
    return s_Lock;
}

// A program's parameters can be enumerated before any property name exists: every lookup
// builds the lists first, so a built-in is never taken for a plain value.
const LookupList& Built(const LookupList& list)
{
    // The acquire load pairs with the release store in InitializeBuiltinShaderParamNames: a thread
    // that reads true also sees the finished lists.
    if (!s_Initialized.load(std::memory_order_acquire))
        InitializeBuiltinShaderParamNames();
    return list;
}

template<int N> const char* NameAt(const char* const (&table)[N], int index)
{
    // N comes from the table's type, so the check follows its length; a negative or too large
    // index gives null.
    return index >= 0 && index < N ? table[index] : nullptr;
}
}

const char* GetBuiltinVectorParamName(int index) { return NameAt(kBuiltinVectorNames, index); }
const char* GetBuiltinMatrixParamName(int index) { return NameAt(kBuiltinMatrixNames, index); }
const char* GetBuiltinTextureParamName(int index) { return NameAt(kBuiltinTextureNames, index); }
const char* GetBuiltinInstanceMatrixParamName(int index) { return NameAt(kBuiltinInstanceMatrixNames, index); }
const char* GetBuiltinInstanceVectorParamName(int index) { return NameAt(kBuiltinInstanceVectorNames, index); }

bool FindBuiltinInstanceMatrixParam(const char* name, int* outIndex) { return Built(s_InstanceMatrices).Find(name, outIndex); }
bool FindBuiltinInstanceVectorParam(const char* name, int* outIndex) { return Built(s_InstanceVectors).Find(name, outIndex); }
bool FindBuiltinVectorParam(const char* name, int* outIndex) { return Built(s_Vectors).Find(name, outIndex); }
bool FindBuiltinMatrixParam(const char* name, int* outIndex) { return Built(s_Matrices).Find(name, outIndex); }
bool FindBuiltinTextureParam(const char* name, int* outIndex) { return Built(s_Textures).Find(name, outIndex); }

void InitializeBuiltinShaderParamNames()
{
    Mutex::AutoLock lock(GetListsLock());
    // Checked again under the lock, as two threads can both find the flag unset and the second
    // must not build twice. Relaxed order is enough because the mutex already orders the accesses.
    if (s_Initialized.load(std::memory_order_relaxed))
        return;
    s_InstanceMatrices.Build(kBuiltinInstanceMatrixNames, kShaderInstanceMatCount, nullptr, 0);
    s_InstanceVectors.Build(kBuiltinInstanceVectorNames, kShaderInstanceVecCount, nullptr, 0);
    s_Vectors.Build(kBuiltinVectorNames, kShaderVecCount, kBuiltinVectorAliases,
                    int(sizeof(kBuiltinVectorAliases) / sizeof(kBuiltinVectorAliases[0])));
    s_Matrices.Build(kBuiltinMatrixNames, kShaderMatCount, kBuiltinMatrixAliases,
                     int(sizeof(kBuiltinMatrixAliases) / sizeof(kBuiltinMatrixAliases[0])));
    s_Textures.Build(kBuiltinTextureNames, kShaderTexEnvCount, nullptr, 0);
    // Must come after the last Build, or another thread could search a list that is still being
    // filled.
    s_Initialized.store(true, std::memory_order_release);
}

void CleanupBuiltinShaderParamNames()
{
    Mutex::AutoLock lock(GetListsLock());
    // Cleared before the lists are freed, so a later lookup rebuilds them. Find reads the lists
    // without this lock, so no lookup may be running during cleanup.
    s_Initialized.store(false, std::memory_order_release);
    s_InstanceMatrices.Free();
    s_InstanceVectors.Free();
    s_Vectors.Free();
    s_Matrices.Free();
    s_Textures.Free();
}
