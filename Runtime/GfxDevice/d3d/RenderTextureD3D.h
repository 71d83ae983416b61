#pragma once
// The Direct3D 9 render-surface record behind a RenderSurfaceRef and the binding of the current
// targets. The back buffer is recorded as a pair of these records (see D3D9Context), so that an
// empty target list means the back buffer. One Direct3D 9 device per process: the bound state is
// process-wide.
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class D3D9GfxDevice;
class TexturesD3D9;

struct D3D9RenderSurface
{
    IDirect3DBaseTexture9* texture = nullptr;  // owned; null for plain surfaces and the back buffer
    IDirect3DSurface9* surface = nullptr;      // owned; null for colour textures (fetched at each bind)
    int width = 0, height = 0;
    GfxTextureId textureID = 0;
    UInt8 colorSurface = 0;  // 1 colour, 0 depth
    UInt8 backBuffer = 0;    // set only in the back buffer's two records
    int format = 0;          // colour: render-texture format; depth: 0 none, 1 16-bit, 2 24-bit with stencil
    int dim = 0;      // colour surfaces: kTexDim2D or kTexDimCube
    UInt32 flags = 0; // colour: value 2 mip maps; depth: value 8 shadow map
};

inline RenderSurfaceRef ToSurfaceRef(D3D9RenderSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
inline D3D9RenderSurface* FromSurfaceRef(RenderSurfaceRef surface) { return reinterpret_cast<D3D9RenderSurface*>(surface); }

// A colour surface: a render-target texture (2D or cube, added to the table under the
// identifier) or, without an identifier, a plain render target ("NULL" where the adapter has it).
// Null, after the error is reported, when it cannot be made.
RenderSurfaceRef CreateRenderColorSurfaceD3D9(GfxTextureId textureID, int width, int height, int dim, UInt32 flags,
                                              int format, TexturesD3D9& textures);
// A depth surface: a depth texture that shaders sample (D16 for shadow maps, else "INTZ", else
// "DF16") or, without an identifier, a depth-stencil surface (none for depth format 0).
RenderSurfaceRef CreateRenderDepthSurfaceD3D9(GfxTextureId textureID, int width, int height, int depthFormat,
                                              UInt32 flags, TexturesD3D9& textures);
// A bound surface first hands the targets back to the back buffer (with a warning); the caller's
// handle is cleared.
void DestroyRenderSurfaceD3D9(D3D9GfxDevice& device, RenderSurfaceRef& surface, TexturesD3D9& textures);

// Binds count (1-4) colour records and the depth record; both null binds the stored back buffer.
// A target's texture is first taken off every sampler. The width and height outputs become the
// bound colour size; answers whether anything changed.
bool SetD3D9RenderTargets(D3D9GfxDevice& device, int count, RenderSurfaceRef* colorSurfaces, RenderSurfaceRef depthSurface, int cubeFace,
                          int& outWidth, int& outHeight, bool& outIsBackBuffer);
RenderSurfaceRef GetActiveD3D9RenderColorSurface(int index);
RenderSurfaceRef GetActiveD3D9RenderDepthSurface();
// False only while colour target 0 is a surface without texture (the colour side of a depth-only
// render texture): such a target takes no colour writes and no colour clears.
bool D3D9HasActiveColorBuffer();
// Forgets the bound targets and the stored back-buffer records (the device goes away).
void ResetD3D9RenderTargetState();
