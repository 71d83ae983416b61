#pragma once
// The device capabilities record of the Direct3D 9 interfaces (the fields the backend reads), on
// its own so that the engine's capabilities record can hold one without the other declarations.
#include "Platform/Win32/Win32Types.h"

struct D3DCAPS9
{
    DWORD DevCaps;
    DWORD Caps2;
    DWORD PresentationIntervals;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD StencilCaps;
    DWORD TextureOpCaps;
    DWORD VertexProcessingCaps;
    DWORD DeclTypes;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxAnisotropy;
    DWORD MaxSimultaneousTextures;
    DWORD MaxActiveLights;
    DWORD NumSimultaneousRTs;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
};
