#pragma once
// Format sizes of the Direct3D 9 backend and the depth-stencil surfaces it creates with their
// memory accounting.
#include "Platform/D3D9/D3D9Interfaces.h"

// Bits per pixel (per texel of block-compressed formats); an unlisted format logs an error and
// counts 32.
int GetD3D9FormatBits(D3DFORMAT format);
// Stencil bits of a depth format; 0 for every format without stencil (the vendor formats too).
int GetStencilBits(D3DFORMAT depthFormat);

struct D3D9SurfacePair
{
    IDirect3DBaseTexture9* texture;  // always null here
    IDirect3DSurface9* surface;      // null when creation failed
};
// Creates the surface and registers it with the memory statistics under width x height x bits / 8
// bytes (keyed by the surface; ReleaseD3D9DepthStencilSurface unregisters the same key).
D3D9SurfacePair CreateD3D9DepthStencilSurface(IDirect3DDevice9* device, int width, int height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, bool discard);
// Unregisters and releases a surface made above (or any registered surface); null does nothing.
void ReleaseD3D9Surface(IDirect3DSurface9*& surface);
