/*
 * Turns a program text into a backend's program object, and binds such programs with their
 * parameter values. The text's prefix gives its kind, the kind is checked against the real device,
 * and the creator installed for that device builds the object. Each backend has to call
 * SetGpuProgramCreator before its first text is created, or creation yields null. SetShadersShared
 * prepares a value buffer for the stages that need one and hands programs, lists and buffers to
 * the device together.
 */
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct PrefixRow
{
    const char* prefix;
    GpuProgramSourceKind kind;
};

// The table's order decides: "vs_4_0_level_9" is compared before "vs_4_0".
const PrefixRow kPrefixes[] = {
    { "!!ARBvp1.0", kGpuProgramSourceARBVertex }, { "3.0-!!ARBvp1.0", kGpuProgramSourceARBVertex },
    { "!!ARBfp1.0", kGpuProgramSourceARBFragment }, { "3.0-!!ARBfp1.0", kGpuProgramSourceARBFragment },
    { "!!GLSL", kGpuProgramSourceGLSL },
    { "!!GLES", kGpuProgramSourceGLES },
    { "!!ATIfs1.0", kGpuProgramSourceATIFragment },
    { "vs_1_1", kGpuProgramSourceD3D9Vertex }, { "vs_2_0", kGpuProgramSourceD3D9Vertex },
    { "vs_3_0", kGpuProgramSourceD3D9Vertex },
    { "ps_2_0", kGpuProgramSourceD3D9Pixel }, { "ps_3_0", kGpuProgramSourceD3D9Pixel },
    { "vs_4_0_level_9", kGpuProgramSourceD3D11Level9Vertex }, { "ps_4_0_level_9", kGpuProgramSourceD3D11Level9Pixel },
    { "vs_dx11", kGpuProgramSourceD3D11Vertex }, { "vs_4_0", kGpuProgramSourceD3D11Vertex },
    { "vs_5_0", kGpuProgramSourceD3D11Vertex },
    { "ps_dx11", kGpuProgramSourceD3D11Pixel }, { "ps_4_0", kGpuProgramSourceD3D11Pixel },
    { "ps_5_0", kGpuProgramSourceD3D11Pixel },
    { "gs_4_0", kGpuProgramSourceD3D11Geometry }, { "gs_5_0", kGpuProgramSourceD3D11Geometry },
    { "hs_5_0", kGpuProgramSourceD3D11Hull },
    { "ds_5_0", kGpuProgramSourceD3D11Domain },
    { "vs_360", kGpuProgramSourceOtherPlatform }, { "ps_360", kGpuProgramSourceOtherPlatform },
    { "sce_vp_rsx", kGpuProgramSourceOtherPlatform }, { "sce_fp_rsx", kGpuProgramSourceOtherPlatform },
    { "agal_vs", kGpuProgramSourceOtherPlatform }, { "agal_ps", kGpuProgramSourceOtherPlatform },
};

// Device kinds index s_Creators directly, so a kind numbered above kGfxDeviceKindGLES20 needs a
// larger bound here. Unfilled slots start out null.
enum { kCreatorSlots = kGfxDeviceKindGLES20 + 1 };
GpuProgramCreatorFn s_Creators[kCreatorSlots] = {};

// Whether a device of this kind runs programs of this kind.
bool DeviceRunsKind(int deviceKind, GpuProgramSourceKind kind)
{
    switch (kind)
    {
    case kGpuProgramSourceARBVertex:
    case kGpuProgramSourceARBFragment:
    case kGpuProgramSourceGLSL:
        return deviceKind == kGfxDeviceKindOpenGL;
    case kGpuProgramSourceGLES:
        return deviceKind == kGfxDeviceKindGLES20;
    case kGpuProgramSourceD3D9Vertex:
    case kGpuProgramSourceD3D9Pixel:
        return deviceKind == kGfxDeviceKindD3D9;
    // For vertex and pixel programs the level 9 kinds and the plain Direct3D 11 kinds exclude each
    // other: a device below feature level 10_0 takes only the former, one at or above it only the
    // latter.
    case kGpuProgramSourceD3D11Level9Vertex:
    case kGpuProgramSourceD3D11Level9Pixel:
        return deviceKind == kGfxDeviceKindD3D11 && gGraphicsCaps.d3d11.featureLevel < kDX11Level10_0;
    case kGpuProgramSourceD3D11Vertex:
    case kGpuProgramSourceD3D11Pixel:
        return deviceKind == kGfxDeviceKindD3D11 && gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0;
    case kGpuProgramSourceD3D11Geometry:
    case kGpuProgramSourceD3D11Hull:
    case kGpuProgramSourceD3D11Domain:
        return deviceKind == kGfxDeviceKindD3D11;
    default:
        return false;
    }
}
}

GpuProgramSourceKind GetGpuProgramSourceKind(const char* source, int* outPrefixLength)
{
    for (size_t i = 0; i < sizeof(kPrefixes) / sizeof(kPrefixes[0]); ++i)
    {
        const size_t length = std::strlen(kPrefixes[i].prefix);
        // Compares just the prefix's own length, so whatever follows is ignored:
        // "vs_4_0_level_9_1" matches the 14 characters of "vs_4_0_level_9" and never reaches the
        // "vs_4_0" row. An empty text matches no row.
        if (std::strncmp(source, kPrefixes[i].prefix, length) == 0)
        {
            if (outPrefixLength)
                *outPrefixLength = int(length);
            return kPrefixes[i].kind;
        }
    }
    if (outPrefixLength)
        *outPrefixLength = 0;
    return kGpuProgramSourceNone;
}

GpuProgramType GetGpuProgramTypeOfKind(GpuProgramSourceKind kind)
{
    switch (kind)
    {
    case kGpuProgramSourceARBVertex:
    case kGpuProgramSourceD3D9Vertex:
    case kGpuProgramSourceD3D11Level9Vertex:
    case kGpuProgramSourceD3D11Vertex:
        return kShaderProgramVertex;
    case kGpuProgramSourceARBFragment:
    case kGpuProgramSourceD3D9Pixel:
    case kGpuProgramSourceD3D11Level9Pixel:
    case kGpuProgramSourceD3D11Pixel:
        return kShaderProgramFragment;
    case kGpuProgramSourceGLSL:
    case kGpuProgramSourceGLES:
        return kShaderProgramCombinedGLSL;
    case kGpuProgramSourceD3D11Geometry: return kShaderProgramGeometry;
    case kGpuProgramSourceD3D11Hull: return kShaderProgramHull;
    case kGpuProgramSourceD3D11Domain: return kShaderProgramDomain;
    default: return kShaderProgramUnknown;
    }
}

void SetGpuProgramCreator(int deviceKind, GpuProgramCreatorFn creator)
{
    // Kinds outside the table are ignored without a message; passing null removes an installed
    // creator.
    if (deviceKind >= 0 && deviceKind < kCreatorSlots)
        s_Creators[deviceKind] = creator;
}

bool IsGpuProgramTextUsable(const char* source)
{
    const int deviceKind = GetRealGfxDevice().GetRenderer();
    if (deviceKind == kGfxDeviceKindNull)
        return true;
    const GpuProgramSourceKind kind = GetGpuProgramSourceKind(source);
    // An unknown prefix passes here; CreateGpuProgramFromSource is where such a text is reported.
    return kind == kGpuProgramSourceNone || DeviceRunsKind(deviceKind, kind);
}

GpuProgram* CreateGpuProgramFromSource(Prismel::ProgramVariant& variant, const char* source,
                                       GpuProgramCreationOutput& output)
{
    const int deviceKind = GetRealGfxDevice().GetRenderer();
    int prefixLength = 0;
    const GpuProgramSourceKind kind = GetGpuProgramSourceKind(source, &prefixLength);
    // Tested before the device check, so the message is logged whatever device is in use.
    if (kind == kGpuProgramSourceATIFragment)
    {
        LogPrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return nullptr;
    }
    if (kind != kGpuProgramSourceNone)
    {
        // A recognized text gives null without an entry in output, both when this device cannot
        // run it and when no creator is installed.
        if (!DeviceRunsKind(deviceKind, kind))
            return nullptr;
        GpuProgramCreatorFn creator = deviceKind >= 0 && deviceKind < kCreatorSlots ? s_Creators[deviceKind] : nullptr;
        if (creator == nullptr)
            return nullptr;
        // The GLSL and GLES markers are not part of the shading language, so the creator gets the
        // text from 6 characters on. Other kinds arrive whole, including a leading "3.0-" on ARB
        // texts.
        const bool stripPrefix = kind == kGpuProgramSourceGLSL || kind == kGpuProgramSourceGLES;
        return creator(kind, GetGpuProgramTypeOfKind(kind), stripPrefix ? source + prefixLength : source, variant, output);
    }
    // Reached only by texts without a known prefix. An "!!error" marker anywhere in them is logged
    // but not added to output, unlike the empty and unrecognized cases below.
    if (std::strstr(source, "!!error") != nullptr)
    {
        LogPrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source[0] == '\0')
    {
        output.AddShaderError("Empty program string", 0, false);
        return nullptr;
    }
    char message[64];
    // Quoting at most 10 characters of the source keeps the message to 43 characters plus the
    // terminator, which fits the 64.
    std::snprintf(message, sizeof(message), "Unrecognized program string: %.10s ...", source);
    output.AddShaderError(message, 0, false);
    return nullptr;
}

bool GpuProgram::IsSupported() const
{
    if (m_NotSupported)
        return false;
    // Only OpenGL looks at the capabilities by program type; on other devices the flag above
    // decides alone.
    if (GetRealGfxDevice().GetRenderer() != kGfxDeviceKindOpenGL)
        return true;
    switch (m_Type)
    {
    case kShaderProgramVertex: return gGraphicsCaps.hasVertexPrograms;
    case kShaderProgramFragment: return gGraphicsCaps.hasFragmentPrograms;
    case kShaderProgramCombinedGLSL: return gGraphicsCaps.gl.hasGLSL;
    default: return true;
    }
}

GpuProgram* GfxDevice::CreateGpuProgram(Prismel::ProgramVariant& variant, const char* source,
                                        GpuProgramCreationOutput& output)
{
    return CreateGpuProgramFromSource(variant, source, output);
}

void GfxThreadableDevice::SetShadersShared(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                                           const Prismel::PropertyValueSheet* props)
{
    // Selects the parameter list: on OpenGL fog mode 2 picks list 2, while mode 0 and all other
    // devices use list 0.
    const int fogIndex = GetRenderer() == kGfxDeviceKindOpenGL && m_FogParams.mode > 0 ? m_FogParams.mode : 0;
    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    const GpuProgramParamList* params[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Prismel::ProgramVariant* program = programs[stage];
        if (program == nullptr)
            continue;
        GpuProgramParamList* list = program->GetParamsForFogMode(fogIndex);
        // Stored before the list is checked, so a stage without a list still passes on its
        // program, with null parameters and a null buffer.
        gpuPrograms[stage] = program->GetGpuProgram();
        if (list == nullptr)
            continue;
        if (!list->IsPrepared())
        {
            // An unprepared list gives way to the one CreateShaderParameters returns; on null the
            // existing list is used as it is.
            GpuProgramParamList* prepared = CreateShaderParameters(program, fogIndex);
            if (prepared)
                list = prepared;
        }
        params[stage] = list;
        if (list->GetValuesSize() > 0)
        {
            // The layout follows the order of the list's parameters, so list and buffer belong
            // together and the list must not be sorted again before the values are read.
            buffers[stage] = static_cast<UInt8*>(VORNA_MALLOC(kMemRendererTemp, list->GetValuesSize()));
            list->PrepareValues(props, buffers[stage]);
        }
    }
    SetShadersThreadable(gpuPrograms, params, buffers);
    // Freed as soon as SetShadersThreadable returns, so that method has to use or copy the values
    // before then.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        VORNA_FREE(kMemRendererTemp, buffers[stage]);
}
