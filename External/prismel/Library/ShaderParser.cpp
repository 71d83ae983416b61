/*
 * Turns shader text into an intermediate tree and supplies the checks that parser actions call
 * while it is being built. InitPrismel sets up process-wide objects that CleanupPrismel tears
 * down. Each parse works through the single shared ParseState and current shader name, so parses
 * cannot nest or overlap. Errors go to the caller's list, which the state only borrows for the
 * length of the call.
 */
#include "External/prismel/Library/ShaderParser.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include "External/prismel/Library/PrismelParseState.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
namespace
{
bool s_Initialized = false;
PropertyValueSheet* s_GlobalProperties = nullptr;
TexEnv* s_DefaultTexEnvs[6] = {};
}

void InitPrismel()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    IntShader::SetGlobalMaximumLOD(INT_MAX);
    s_GlobalProperties = VORNA_NEW(PropertyValueSheet, kMemShader)();
    SetGlobalProperties(s_GlobalProperties);
    for (int d = 0; d < 6; ++d)
        s_DefaultTexEnvs[d] = VORNA_NEW(TexEnv, kMemShader)(d, nullptr, nullptr, 0);
}

void CleanupPrismel()
{
    if (s_Initialized)
    {
        // Unpublished before the release, so the global pointer never refers to a sheet whose
        // reference has been given up.
        SetGlobalProperties(nullptr);
        s_GlobalProperties->Release();
        s_GlobalProperties = nullptr;
        for (TexEnv*& env : s_DefaultTexEnvs)
        {
            VORNA_DELETE(env, kMemShader);
            env = nullptr;
        }
        // Clearing the flag lets a later InitPrismel build everything again; the table cleanup
        // below runs even if it was never called.
        s_Initialized = false;
    }
    FastPropertyName::CleanupNames();
    CleanupTagNames();
    ShaderKeywords::CleanupKeywords();
    GetCurrentShaderName().clear();
    GetParseState().Reset();
}

TexEnv* GetDefaultTexEnv(int dimension)
{
    return dimension >= 0 && dimension < 6 ? s_DefaultTexEnvs[dimension] : nullptr;
}

IntermediateShader* ParseShaderText(const char* text, size_t length, GfxDeviceKind renderer, ShaderErrorList& errors)
{
    ParseState& state = GetParseState();
    state.Reset();
    state.errors = &errors;
    state.renderer = renderer;
    state.PushScope();
    GetCurrentShaderName().clear();
    state.shader = VORNA_NEW(IntermediateShader, kMemShader)();
    BeginTokenTexts();
    // The scanner's buffer is indexed with int: a larger text is cut (it cannot be a shader).
    if (length > size_t(INT_MAX / 2))
        length = size_t(INT_MAX / 2);
    PrismelScanBegin(text != nullptr ? text : "", text != nullptr ? length : 0);
    const int result = PrismelParse();
    PrismelScanEnd();
    // Texts still held by objects under construction are given back by Reset's destructors
    // through the allocator, so it goes last.
    state.Reset();
    EndTokenTexts();
    // The list belongs to the caller and may die after the return, so the shared state must not
    // keep its address.
    state.errors = nullptr;
    // Read after Reset, so Reset has to leave the root shader in place.
    IntermediateShader* shader = state.shader;
    state.shader = nullptr;
    if (result != 0)
    {
        // A failed parse may leave a partly built tree, which is deleted here because the caller
        // only gets null.
        VORNA_DELETE(shader, kMemShader);
        return nullptr;
    }
    return shader;
}

bool IsSubProgramSkipped(GfxDeviceKind renderer, const char* tag)
{
    if (tag == nullptr || tag[0] == '\0')
        return false;
    // Plain substring search: "d3d11_9x" satisfies both "d3d11" and "_9x", so it is kept on either
    // side of the feature level test.
    const auto has = [tag](const char* part) { return std::strstr(tag, part) != nullptr; };
    switch (int(renderer))
    {
    case 0: return !has("opengl");
    case 1: return !has("d3d9");
    case 2:
        if (gGraphicsCaps.d3d11.featureLevel < 3)
            return !(has("d3d11") && has("_9x"));
        return !has("d3d11");
    case 3: return !has("ps3");
    case 4: return false;
    case 5: return true;
    case 6: return !has("xbox360");
    case 7: return false;
    // The trailing space matters: "glesdesktop " does not contain "gles ", so the two renderers
    // stay distinct.
    case 8: return !has("gles ");
    case 9: return !has("flash");
    case 10: return !has("glesdesktop ");
    default: return false;
    }
}

bool CheckChannelBinding(int source, int target, ShaderErrorList& errors)
{
    bool valid = false;
    if (source >= 0 && source < ShaderChannelBindings::kChannelCount)
    {
        // Targets 13 to 28 take any known source; below that, sources 0, 1 and 2 have one target
        // each and the rest share 4 to 12. So 1 to 3 passes and 1 to 2 fails.
        if (target >= 13 && target <= 28)
            valid = true;
        else if (source == 0)
            valid = target == 1;
        else if (source == 1)
            valid = target == 3;
        else if (source == 2)
            valid = target == 2;
        else
            valid = target >= 4 && target <= 12;
    }
    if (!valid)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors.AddShaderError(message, 0, false);
    }
    return valid;
}

void CheckChannelBinding(const char* sourceName, int target, ShaderChannelBindings& bindings, ShaderErrorList& errors)
{
    // An unknown name gives -1, which the range check rejects and reports, leaving the bindings
    // untouched.
    const int source = ShaderChannelFromName(sourceName);
    if (CheckChannelBinding(source, target, errors))
        bindings.Bind(source, target);
}
}
