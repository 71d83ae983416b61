/*
 * Keeps the usable compiled variants of a program slot and picks the one that best fits a keyword
 * set. AddVariant fills the list and drops the cached choice; Select scores the list again only
 * when the keywords differ from the last lookup. AddVariant leaves the shadow flag alone, so
 * UpdateShadowVariantFlag has to run after the last variant is added.
 */
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Prismel
{
namespace
{
int CountBits(UInt64 mask)
{
    return __builtin_popcountll(mask);
}
}

ProgramVariants::ProgramVariants(int capacity)
    : m_CachedIndex(-1), m_RefCount(1), m_VariantAdded(false), m_UnsupportedVariant(false), m_ShadowVariants(false)
{
    if (capacity > 0)
        m_Variants.reserve(size_t(capacity));
}

ProgramVariants::~ProgramVariants()
{
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        // Deleting a variant does not destroy its device program, so the program has to be
        // released first.
        m_Variants[i].variant->ReleaseGpuProgram();
        VORNA_DELETE(m_Variants[i].variant, kMemShader);
    }
}

void ProgramVariants::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~ProgramVariants();
    free_alloc_internal(this, kMemShader);
}

void ProgramVariants::AddVariant(ProgramVariant* variant, const ShaderKeywordSet& keywords)
{
    if (variant == nullptr)
        return;
    m_VariantAdded = true;
    const GpuProgram* program = variant->GetGpuProgram();
    // The null device keeps a variant even without a program, so selection still works there.
    const bool nullDevice = GetGfxDevice().GetRenderer() == kGfxDeviceKindNull;
    if ((program != nullptr && program->IsSupported()) || nullDevice)
    {
        m_Variants.push_back(Entry{ variant, keywords });
        // A new variant may score better than the cached choice.
        m_CachedIndex = -1;
        return;
    }
    m_UnsupportedVariant = true;
    variant->ReleaseGpuProgram();
    VORNA_DELETE(variant, kMemShader);
}

ProgramVariant* ProgramVariants::Select()
{
    return Select(GetGlobalShaderKeywordSet());
}

ProgramVariant* ProgramVariants::Select(const ShaderKeywordSet& keywords)
{
    if (m_CachedIndex >= 0 && keywords == m_CachedKeywords)
        return m_Variants[size_t(m_CachedIndex)].variant;
    const UInt64 k = keywords.GetMask();
    int best = -1;
    int bestScore = INT32_MIN;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        const UInt64 v = m_Variants[i].keywords.GetMask();
        // With keywords {A, B}, variant {A} scores 1, {} scores 0 and {A, B, C} scores 2 - 16 =
        // -14, so one unwanted keyword outweighs several matches.
        const int score = CountBits(v & k) - 16 * CountBits(v & ~k);
        // The strict comparison keeps the earlier variant on a tie, so the order of adding
        // matters.
        if (best < 0 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    m_CachedKeywords = keywords;
    m_CachedIndex = best;
    return best >= 0 ? m_Variants[size_t(best)].variant : nullptr;
}

void ProgramVariants::UpdateShadowVariantFlag()
{
    ShaderKeywordSet shadowKeys;
    shadowKeys.Enable(ShaderKeywords::GetKeywordIndex("SHADOWS_DEPTH"));
    shadowKeys.Enable(ShaderKeywords::GetKeywordIndex("SHADOWS_SCREEN"));
    shadowKeys.Enable(ShaderKeywords::GetKeywordIndex("SHADOWS_CUBE"));
    m_ShadowVariants = false;
    for (size_t i = 0; i < m_Variants.size(); ++i)
        if ((m_Variants[i].keywords.GetMask() & shadowKeys.GetMask()) != 0)
            m_ShadowVariants = true;
}
}
