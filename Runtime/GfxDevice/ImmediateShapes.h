#pragma once
// Shapes and clears drawn through the current device's immediate mode.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Shape 0: axis-aligned cube of half-size size (24 quad vertices); shape 1: dodecahedron of
// circumradius size * 1.258408 (36 triangles); other shapes log "Unknown ImmediateShape".
void DrawImmediateShape(float x, float y, float z, float size, int shape);

// The built-in clear material, installed by the shader subsystem: the pass count of its active
// subshader and the application of one pass. Null functions: no clear material.
struct ClearMaterialServices
{
    int (*getPassCount)() = nullptr;
    void (*applyPass)(int pass) = nullptr;
};
void SetClearMaterialServices(const ClearMaterialServices& services);
const ClearMaterialServices& GetClearMaterialServices();

// Clears by a full-target quad on the far plane with pass (flags & 3) of the clear material;
// nothing without the material or when it has other than 4 passes. The depth argument is unused.
// Wireframe and the view, world and projection matrices are restored.
void ClearWithQuad(UInt32 flags, const float color[4], float depth);
