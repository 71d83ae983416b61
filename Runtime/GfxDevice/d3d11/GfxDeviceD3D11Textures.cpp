// The Direct3D 11 device's texture and render-surface operations: they take textures off the
// stages where the store's steps need it and forward to TexturesD3D11 and the render surfaces.
#include <algorithm>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"

// Adapts the engine's texture and surface calls to the texture store and the surface functions,
// dropping arguments these do not take. Calls that replace a texture's contents, change its
// sampling settings or delete it first unbind it from the stages and then forward to
// m_TextureStore; a partial upload leaves the bindings alone. Surface handles are converted on the
// way in and out, and the operations that take one check the converted pointer for null.
void D3D11GfxDevice::SetTextureParams(GfxTextureId texture, int, int filter, int wrap, int anisoLevel, bool hasMipMap,
                                      int)
{
    UnbindTextureEverywhere(texture);
    m_TextureStore->SetTextureParams(texture, filter, wrap, anisoLevel, hasMipMap);
}

void D3D11GfxDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int, int width,
                                     int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                     int usageMode, int colorSpace)
{
    // The unnamed size argument goes no further, so srcData has to hold everything that the
    // dimensions, format and mip count call for.
    UnbindTextureEverywhere(texture);
    m_TextureStore->UploadTexture2D(texture, dimension, srcData, width, height, format, mipCount, uploadFlags,
                                    skipMipLevels, usageMode, colorSpace);
}

void D3D11GfxDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int, int mipLevel, int x,
                                            int y, int width, int height, int format, int)
{
    m_TextureStore->UploadTextureSubData2D(texture, srcData, mipLevel, x, y, width, height, format);
}

// Cube and 3D uploads ignore the upload flags, which the 2D upload forwards.
void D3D11GfxDevice::UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int, int faceDataSize, int size,
                                       int format, int mipCount, UInt32, int colorSpace)
{
    UnbindTextureEverywhere(texture);
    m_TextureStore->UploadTextureCube(texture, srcData, faceDataSize, size, format, mipCount, colorSpace);
}

void D3D11GfxDevice::UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int, int width, int height, int depth,
                                     int format, int mipCount, UInt32)
{
    UnbindTextureEverywhere(texture);
    m_TextureStore->UploadTexture3D(texture, srcData, width, height, depth, format, mipCount);
}

void D3D11GfxDevice::DeleteTexture(GfxTextureId texture)
{
    // The stages let go of the texture before the store deletes it; in the reverse order they
    // would still refer to it during the deletion.
    UnbindTextureEverywhere(texture);
    m_TextureStore->DeleteTexture(texture);
}

void* D3D11GfxDevice::GetNativeTexturePointer(GfxTextureId id)
{
    // The pointer is borrowed: no reference is added, so the caller must not release it. An id
    // without an entry gives null.
    const D3D11TextureEntry* entry = m_TextureStore->GetTextureEntry(id);
    return entry != nullptr ? entry->texture : nullptr;
}

// Render surfaces ------------------------------------------------------------------------------------

RenderSurfaceRef D3D11GfxDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth,
                                                          int dim, int format, UInt32 createFlags)
{
    // The flags and the format change places on the way: this method takes format before
    // createFlags, the callee the reverse. Both are integers, so a mix-up would compile.
    return ToSurfaceRef(
        CreateColorSurfaceD3D11(*m_TextureStore, textureID, width, height, depth, dim, createFlags, format));
}

RenderSurfaceRef D3D11GfxDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim,
                                                          int depthFormat, UInt32 createFlags)
{
    // Without render-to-texture support the caller gets a null surface and has to cope with it.
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    return ToSurfaceRef(
        CreateDepthSurfaceD3D11(*m_TextureStore, textureID, width, height, dim, depthFormat, createFlags, 1));
}

void D3D11GfxDevice::DestroyRenderSurface(RenderSurfaceRef& rs)
{
    D3D11RenderSurface* surface = FromD3D11SurfaceRef(rs);
    if (surface == nullptr)
        return;
    // The surface's contents are torn down while the object still exists. It is then deleted
    // through its concrete type, picked by isColour, and the caller's handle is cleared; other
    // copies of that handle are left dangling.
    DestroyRenderSurfaceD3D11(*this, surface, m_TextureStore);
    if (surface->isColour)
        VORNA_DELETE(static_cast<D3D11ColorSurface*>(surface), kMemGfxDevice);
    else
        VORNA_DELETE(static_cast<D3D11DepthSurface*>(surface), kMemGfxDevice);
    rs = nullptr;
}

void D3D11GfxDevice::ResolveDepthIntoTexture(RenderSurfaceRef, RenderSurfaceRef depthHandle)
{
    // The handle supplies only the destination texture. The source is the depth surface active at
    // the time of the call, so the surface to be copied must still be bound.
    const D3D11RenderSurface* depth = FromD3D11SurfaceRef(depthHandle);
    const D3D11TextureEntry* entry = depth != nullptr ? m_TextureStore->GetTextureEntry(depth->textureId) : nullptr;
    const D3D11DepthSurface* bound = GetD3D11ActiveDepthSurface();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (entry == nullptr || entry->texture == nullptr || bound == nullptr || bound->texture == nullptr ||
        context == nullptr)
        return;
    // CopyResource copies the whole resource and needs equal dimensions and compatible formats;
    // nothing here checks that.
    context->CopyResource(entry->texture, bound->texture);
}

RenderSurfaceRef D3D11GfxDevice::GetActiveRenderColorSurface(int index)
{
    // Only the colour surface at index 0 can be queried; other indices give null.
    if (index != 0)
        return nullptr;
    return ToSurfaceRef(GetD3D11ActiveColorSurface());
}

RenderSurfaceRef D3D11GfxDevice::GetActiveRenderDepthSurface() { return ToSurfaceRef(GetD3D11ActiveDepthSurface()); }

void D3D11GfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    const D3D11RenderSurface* surface = FromD3D11SurfaceRef(rs);
    // A null surface leaves both outputs untouched, so callers should initialise them. Either
    // output pointer may be null.
    if (surface == nullptr)
        return;
    if (outWidth != nullptr)
        *outWidth = surface->width;
    if (outHeight != nullptr)
        *outHeight = surface->height;
}

void D3D11GfxDevice::SetRandomWriteTargetTexture(int index, RenderSurfaceRef rs)
{
    const D3D11RenderSurface* surface = FromD3D11SurfaceRef(rs);
    // The texture id is passed on, not the surface; a null surface becomes id 0.
    SetD3D11RandomWriteTexture(index, surface != nullptr ? surface->textureId : 0);
}

void D3D11GfxDevice::SetRandomWriteTargetBuffer(int index, UInt32 bufferHandle)
{
    SetD3D11RandomWriteBuffer(index, bufferHandle);
}

void D3D11GfxDevice::ClearRandomWriteTargets()
{
    // Direct3D 11 binds pixel-stage random-write views together with the render targets, so the
    // targets are bound again when the clear reports true.
    if (ClearD3D11RandomWriteTargets())
        RebindD3D11RenderTargets(*this, m_TextureStore);
}
