#pragma once
// Recognition of GPU program texts by their prefix, and the creators through
// which the backends build program objects for the kinds they run.
#include "Runtime/GfxDevice/GpuProgram.h"

namespace Prismel { class ProgramVariant; }

// The program-text kinds, in the order their prefixes are compared.
enum GpuProgramSourceKind
{
    kGpuProgramSourceNone = -1,
    kGpuProgramSourceARBVertex = 0,     // "!!ARBvp1.0", "3.0-!!ARBvp1.0"
    kGpuProgramSourceARBFragment,       // "!!ARBfp1.0", "3.0-!!ARBfp1.0"
    kGpuProgramSourceGLSL,              // "!!GLSL"
    kGpuProgramSourceGLES,              // "!!GLES"
    kGpuProgramSourceATIFragment,       // "!!ATIfs1.0": no longer supported
    kGpuProgramSourceD3D9Vertex,        // "vs_1_1", "vs_2_0", "vs_3_0"
    kGpuProgramSourceD3D9Pixel,         // "ps_2_0", "ps_3_0"
    kGpuProgramSourceD3D11Level9Vertex, // "vs_4_0_level_9"
    kGpuProgramSourceD3D11Level9Pixel,  // "ps_4_0_level_9"
    kGpuProgramSourceD3D11Vertex,       // "vs_dx11", "vs_4_0", "vs_5_0"
    kGpuProgramSourceD3D11Pixel,        // "ps_dx11", "ps_4_0", "ps_5_0"
    kGpuProgramSourceD3D11Geometry,     // "gs_4_0", "gs_5_0"
    kGpuProgramSourceD3D11Hull,         // "hs_5_0"
    kGpuProgramSourceD3D11Domain,       // "ds_5_0"
    kGpuProgramSourceOtherPlatform,     // "vs_360", "ps_360", "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps"
};

// The kind of a text by its prefix (case-sensitive); outPrefixLength receives the prefix length.
GpuProgramSourceKind GetGpuProgramSourceKind(const char* source, int* outPrefixLength = nullptr);
// The program type a kind creates (vertex, fragment, ...), or kShaderProgramUnknown.
GpuProgramType GetGpuProgramTypeOfKind(GpuProgramSourceKind kind);

// A backend's program constructor: receives the kind, the program type and the text
// ("!!GLSL" and "!!GLES" without their prefix); fills the variant's bindings and lists.
typedef GpuProgram* (*GpuProgramCreatorFn)(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                           Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output);
// Installed by each backend for its device kind; null (the default) creates nothing.
void SetGpuProgramCreator(int deviceKind, GpuProgramCreatorFn creator);

// True when the current device can use a text of this kind; unknown prefixes and the null device pass.
bool IsGpuProgramTextUsable(const char* source);

// The base body of GfxDevice::CreateGpuProgram: the program of a text on the real device, or null.
GpuProgram* CreateGpuProgramFromSource(Prismel::ProgramVariant& variant, const char* source,
                                       GpuProgramCreationOutput& output);
