#pragma once
// The Direct3D 9 render-surface record behind a RenderSurfaceRef and the binding of the current
// targets. The back buffer is recorded as a pair of these records (see D3D9Context), so that an
// empty target list means the back buffer. One Direct3D 9 device per process: the bound state is
// process-wide.
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct D3D9RenderSurface
{
    IDirect3DBaseTexture9* texture = nullptr;  // owned; null for plain surfaces and the back buffer
    IDirect3DSurface9* surface = nullptr;      // owned
    int width = 0, height = 0;
    GfxTextureId textureID = 0;
    UInt8 colorSurface = 0;  // 1 colour, 0 depth
    UInt8 backBuffer = 0;    // set only in the back buffer's two records
    int format = 0;          // colour: render-texture format; depth: 0 none, 1 16-bit, 2 24-bit with stencil
    int dim = 0;
    UInt32 flags = 0;
};

inline RenderSurfaceRef ToSurfaceRef(D3D9RenderSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
inline D3D9RenderSurface* FromSurfaceRef(RenderSurfaceRef surface) { return reinterpret_cast<D3D9RenderSurface*>(surface); }

// Binds count (1-4) colour records and the depth record; both null binds the stored back buffer.
// The width and height outputs become the bound colour size; answers whether anything changed.
bool SetD3D9RenderTargets(int count, RenderSurfaceRef* colorSurfaces, RenderSurfaceRef depthSurface, int cubeFace,
                          int& outWidth, int& outHeight, bool& outIsBackBuffer);
RenderSurfaceRef GetActiveD3D9RenderColorSurface(int index);
RenderSurfaceRef GetActiveD3D9RenderDepthSurface();
// False only while colour target 0 is a surface without texture (the colour side of a depth-only
// render texture): such a target takes no colour writes and no colour clears.
bool D3D9HasActiveColorBuffer();
// Forgets the bound targets and the stored back-buffer records (the device goes away).
void ResetD3D9RenderTargetState();
