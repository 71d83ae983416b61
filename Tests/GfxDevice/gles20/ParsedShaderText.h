#pragma once
// A shader text parsed for one device kind (deleted with the object), its first subshader's passes
// with GPU programs, the keyword lists of a slot's subprograms, and the check that the ES 2.0 device
// built one of them.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "External/prismel/Library/PrismelIntermediate.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"

enum { kVertexProgramSlot = 1, kFragmentProgramSlot = 2 };

class ParsedShaderText
{
public:
    ParsedShaderText(const char* text, GfxDeviceKind renderer)
    {
        m_Shader = Prismel::ParseShaderText(text, std::strlen(text), renderer, m_Errors);
    }
    ~ParsedShaderText() { VORNA_DELETE(m_Shader, kMemShader); }
    ParsedShaderText(const ParsedShaderText&) = delete;
    ParsedShaderText& operator=(const ParsedShaderText&) = delete;

    std::vector<const Prismel::PassItem*> ProgramPasses() const
    {
        std::vector<const Prismel::PassItem*> passes;
        if (m_Shader == nullptr || m_Shader->subShaders.empty())
            return passes;
        for (const Prismel::PassItem* pass : m_Shader->subShaders[0]->passes)
            if (pass->programs[kVertexProgramSlot] != nullptr)
                passes.push_back(pass);
        return passes;
    }

private:
    Prismel::IntermediateShader* m_Shader = nullptr;
    ShaderErrorList m_Errors;
};

// A subprogram's keywords as one space-separated list, in their order.
inline std::string KeywordList(const Prismel::SubProgram& program)
{
    std::string list;
    for (const EngineString& keyword : program.keywords)
        list += (list.empty() ? "" : " ") + std::string(keyword.c_str());
    return list;
}

inline std::set<std::string> KeywordLists(const Prismel::SubProgramList* list)
{
    std::set<std::string> lists;
    if (list != nullptr)
        for (const Prismel::SubProgram* program : list->programs)
            lists.insert(KeywordList(*program));
    return lists;
}

// Supported, linked, and (when asked) with each fog mode's variant built.
inline void ExpectESProgramBuilt(GlslGpuProgramGLES20& program, bool fogVariants)
{
    EXPECT_TRUE(program.IsSupported());
    EXPECT_NE(0u, program.GetProgramName(0));
    for (int fog = 1; fogVariants && fog < 4; ++fog)
        EXPECT_EQ(fog, program.GetFogVariant(fog)) << "fog mode " << fog;
}
