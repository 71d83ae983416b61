#pragma once
// Shared pieces of the pass and runtime-shader tests: the shader-property fixture with the tag
// registry, keywords, published fog mode and LOD put back after each case, and helpers that make
// passes with tags and program slots the way the parser will.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Shaders/ShaderTestSupport.h"

// A device program of no particular kind (supported on every device) unless marked unsupported.
class TestGpuProgram : public GpuProgram
{
public:
    explicit TestGpuProgram(bool supported) { m_NotSupported = !supported; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

class PassTest : public ShaderPropertyTest
{
protected:
    PassTest() : m_SavedKeywords(GetGlobalShaderKeywordSet()) { gGraphicsCaps.hasFixedFunction = true; }
    ~PassTest() override
    {
        for (Prismel::Pass* pass : m_Passes)
            pass->Release();
        GetGlobalShaderKeywordSet() = m_SavedKeywords;
        Prismel::SetCurrentFogMode(0);
    }

    // A pass owned by the fixture (released at the end) unless handed over with Adopt.
    Prismel::Pass* NewPass(Prismel::Pass::Kind kind = Prismel::Pass::kKindNormal)
    {
        Prismel::Pass* pass = VORNA_NEW(Prismel::Pass, kMemShader)(kind);
        m_Passes.push_back(pass);
        return pass;
    }
    // The fixture stops owning the pass (a subshader took the reference).
    Prismel::Pass* Adopt(Prismel::Pass* pass)
    {
        for (size_t i = 0; i < m_Passes.size(); ++i)
            if (m_Passes[i] == pass)
                m_Passes.erase(m_Passes.begin() + i);
        return pass;
    }
    static void SetTag(Prismel::Pass& pass, const char* name, const char* value)
    {
        pass.GetTags()[Prismel::TagNameToID(name)] = Prismel::TagNameToID(value);
    }
    // Variants of one slot, one per keyword-name list, each with a device program (supported or
    // not); the pass takes its reference and the helper drops its own.
    static Prismel::ProgramVariants* MakeVariants(std::vector<std::vector<const char*> > keywordSets,
                                                  bool supported = true)
    {
        Prismel::ProgramVariants* variants = VORNA_NEW(Prismel::ProgramVariants, kMemShader)(int(keywordSets.size()));
        for (const std::vector<const char*>& names : keywordSets)
        {
            Prismel::ProgramVariant* variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)();
            variant->SetGpuProgram(new TestGpuProgram(supported));
            variants->AddVariant(variant, Keywords(names));
        }
        return variants;
    }
    static Prismel::ProgramVariants* AttachVariants(Prismel::Pass& pass, int stage,
                                                    std::vector<std::vector<const char*> > keywordSets,
                                                    bool supported = true)
    {
        Prismel::ProgramVariants* variants = MakeVariants(keywordSets, supported);
        pass.SetProgram(stage, variants);
        variants->Release();
        return variants;
    }
    static ShaderKeywordSet Keywords(const std::vector<const char*>& names)
    {
        ShaderKeywordSet set;
        for (const char* name : names)
            set.Enable(ShaderKeywords::GetKeywordIndex(name));
        return set;
    }
    GfxBlendStateObject* Blend(UInt32 src, UInt32 dst, UInt32 op = kBlendOpAdd)
    {
        GfxBlendState state;
        state.srcBlend = state.srcBlendAlpha = src;
        state.dstBlend = state.dstBlendAlpha = dst;
        state.blendOp = state.blendOpAlpha = op;
        return device.CreateBlendState(state);
    }

private:
    ShaderKeywordSet m_SavedKeywords;
    std::vector<Prismel::Pass*> m_Passes;
};
