/*
 * Gives the sizes of Direct3D 9 formats, and creates and releases surfaces in step with the memory
 * manager's records. CreateD3D9DepthStencilSurface registers each surface it makes under its
 * pointer, sized through GetD3D9FormatBits; ReleaseD3D9Surface removes that record before dropping
 * the reference.
 */
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kD3D9UtilsSource[] = "Runtime/GfxDevice/d3d/D3D9Utils.cpp";
}

int GetD3D9FormatBits(D3DFORMAT format)
{
    switch (DWORD(format))
    {
    case D3DFMT_UNKNOWN:
    case kD3D9FourCC_NULL:
        return 0;
    // A 4x4 block takes 8 bytes: 64 bits over 16 pixels.
    case D3DFMT_DXT1:
        return 4;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case kD3D9FourCC_DF16:
        return 16;
    case D3DFMT_R8G8B8:  // stored in 32 bits by the drivers
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_R32F:
    case kD3D9FourCC_DF24:
    case kD3D9FourCC_INTZ:
    case kD3D9FourCC_RAWZ:
        return 32;
    case D3DFMT_A16B16G16R16F:
        return 64;
    case D3DFMT_A32B32G32R32F:
        return 128;
    default:
        // An unlisted format is logged and counted as 32 bits, so size calculations go on with a
        // nonzero value.
        DebugStringToFile(Format("Unknown D3D format %x", unsigned(format)), 0, kD3D9UtilsSource, __LINE__, kError);
        return 32;
    }
}

int GetStencilBits(D3DFORMAT depthFormat)
{
    switch (depthFormat)
    {
    case D3DFMT_D24S8:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_D15S1:
        return 1;
    default:
        return 0;
    }
}

D3D9SurfacePair CreateD3D9DepthStencilSurface(IDirect3DDevice9* device, int width, int height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, bool discard)
{
    D3D9SurfacePair pair = {nullptr, nullptr};
    if (device == nullptr)
        return pair;
    device->CreateDepthStencilSurface(UINT(width), UINT(height), format, multiSample, quality, discard ? TRUE : FALSE,
                                      &pair.surface, nullptr);
    // The pointer decides, not the result code: without a surface nothing is registered and the
    // caller gets the pair with nulls.
    if (pair.surface != nullptr)
    {
        // Bytes: the format's size is in bits.
        const size_t bytes = size_t(width) * size_t(height) * size_t(GetD3D9FormatBits(format)) / 8;
        // 1024 x 768 in D3DFMT_D24S8 gives 1024 * 768 * 32 / 8 = 3145728 bytes. Dividing last
        // matters for 4-bit formats, where 4 / 8 would be 0.
        RegisterExternalAllocation(pair.surface, bytes, nullptr, kD3D9UtilsSource, __LINE__);
    }
    return pair;
}

void ReleaseD3D9Surface(IDirect3DSurface9*& surface)
{
    if (surface == nullptr)
        return;
    // Unregister while the reference is still held: once released, the address may be reused for
    // another object.
    UnregisterExternalAllocation(surface, kD3D9UtilsSource, __LINE__);
    surface->Release();
    // Clears the caller's own pointer, so a second call returns early.
    surface = nullptr;
}
