#pragma once
// The compiled variants of one program slot of a pass: each variant with the keyword set it was
// compiled for, and a one-entry cache of the last selection. Shared between passes by an atomic
// reference count; created with the capacity the parser will fill. Main thread otherwise.
#include <atomic>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

namespace Prismel
{
class ProgramVariants
{
public:
    // Reference count 1; room for capacity variants.
    explicit ProgramVariants(int capacity);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the object (label kMemShader) at the last release.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Takes ownership of a variant made with VORNA_NEW under kMemShader. Kept when its device
    // program exists and is supported, or on the null device; otherwise destroyed and the
    // unsupported flag set. Either way the added flag is set.
    void AddVariant(ProgramVariant* variant, const ShaderKeywordSet& keywords);

    // The variant for the global keyword set (see the overload).
    ProgramVariant* Select();
    // The cached choice when keywords equal the last looked-up set; otherwise the first variant
    // with the highest score popcount(V & K) - 16 * popcount(V & ~K), cached. Null when empty.
    ProgramVariant* Select(const ShaderKeywordSet& keywords);

    int GetVariantCount() const { return int(m_Variants.size()); }
    ProgramVariant* GetVariant(int index) const { return m_Variants[index].variant; }
    const ShaderKeywordSet& GetVariantKeywords(int index) const { return m_Variants[index].keywords; }
    bool WasVariantAdded() const { return m_VariantAdded; }
    bool HasUnsupportedVariant() const { return m_UnsupportedVariant; }
    // Whether some kept variant lists "SHADOWS_DEPTH", "SHADOWS_SCREEN" or "SHADOWS_CUBE".
    bool HasShadowVariants() const { return m_ShadowVariants; }
    // Recomputes HasShadowVariants from the kept variants (when a pass takes the slot).
    void UpdateShadowVariantFlag();
    // The index the last selection chose (-1 none or not yet selected).
    int GetCachedIndex() const { return m_CachedIndex; }

    ProgramVariants(const ProgramVariants&) = delete;
    ProgramVariants& operator=(const ProgramVariants&) = delete;

private:
    // Destroys every variant's device program through the device, then the variants.
    ~ProgramVariants();

    struct Entry
    {
        ProgramVariant* variant;
        ShaderKeywordSet keywords;
    };
    std::vector<Entry, stl_allocator<Entry, kMemShaderId> > m_Variants;
    ShaderKeywordSet m_CachedKeywords;
    int m_CachedIndex;
    std::atomic<int> m_RefCount;
    bool m_VariantAdded;
    bool m_UnsupportedVariant;
    bool m_ShadowVariants;
};
}
