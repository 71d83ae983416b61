/*
 * Makes, binds and destroys the render surfaces of the Direct3D 9 device. The two create functions
 * hand out heap records as opaque references, binding turns those back into records and sets their
 * surfaces on the device, and destruction releases what a record holds. They share one static note
 * of the current binding, which lets a repeated request return early, tells destruction whether a
 * surface is still in use and remembers the back buffer's records. Those records are stored only
 * when they are bound by their own references, so that has to happen before an empty request can
 * select the back buffer.
 */
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRenderTextureD3DSource[] = "Runtime/GfxDevice/d3d/RenderTextureD3D.cpp";
enum { kMaxD3D9ColorTargets = 4 };
// Bits tested in the creation flags: colour surfaces look only at the first, depth surfaces only
// at the second.
enum { kRenderSurfaceMipMaps = 2, kRenderSurfaceShadowMap = 8 };

// The last binding, against which the next request is compared. The pointers own nothing, so a
// record has to leave this struct before it is freed. While the back buffer is bound, colour slot
// 0 and depth are null here and its records sit in the two separate fields.
struct D3D9BoundTargets
{
    // Zero until the first bind: a valid request has at least one target, so the first one always
    // counts as a change.
    int colorCount = 0;
    D3D9RenderSurface* colors[kMaxD3D9ColorTargets] = {};
    D3D9RenderSurface* depth = nullptr;
    int face = -1;
    D3D9RenderSurface* backBufferColor = nullptr;
    D3D9RenderSurface* backBufferDepth = nullptr;
};
D3D9BoundTargets s_BoundTargets;

// The format needs exactly one %s, for the error text. The logged line number is the one in this
// function, so only the wording tells the callers apart.
void ReportRenderTargetError(const char* format, HRESULT result)
{
    DebugStringToFile(Format(format, D3D9ErrorText(result)), 0, kRenderTextureD3DSource, __LINE__, kError);
}
}

namespace
{
D3D9RenderSurface* NewRenderSurface(GfxTextureId textureID, int width, int height, int format, UInt8 color)
{
    D3D9RenderSurface* record = VORNA_NEW(D3D9RenderSurface, kMemGfxDevice);
    record->width = width;
    record->height = height;
    record->textureID = textureID;
    record->colorSurface = color;
    record->format = format;
    return record;
}

// Frees the record alone: it has no destructor that releases the texture or surface, so the caller
// releases those first.
void FreeRenderSurface(D3D9RenderSurface* record) { VORNA_DELETE(record, kMemGfxDevice); }

// The size of a render surface's memory: width x height x the format's bits, in bytes.
size_t RenderSurfaceBytes(int width, int height, D3DFORMAT format)
{
    // The casts come before the multiplication: with a 64-bit size_t, 16384 x 16384 at 32 bits
    // gives 1,073,741,824 bytes, while the bit count would overflow an int.
    return size_t(width) * size_t(height) * size_t(GetD3D9FormatBits(format)) / 8;
}

// The one-level default-pool 2D texture of a render surface, registered under its bytes; null
// after the creation error is reported.
IDirect3DTexture9* CreateRenderSurfaceTexture(IDirect3DDevice9& device, const D3D9RenderSurface& record, DWORD usage,
                                              D3DFORMAT format)
{
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = device.CreateTexture(UINT(record.width), UINT(record.height), 1, usage, format,
                                                D3DPOOL_DEFAULT, &texture, nullptr);
    // The pointer decides, not the result: Direct3D 9 has success codes besides S_OK, such as
    // D3DOK_NOAUTOGEN when mip maps cannot be generated.
    if (texture == nullptr)
        ReportRenderTargetError("RenderTexture creation error: CreateTexture failed [%s]", result);
    else
        RegisterExternalAllocation(texture, RenderSurfaceBytes(record.width, record.height, format), &record,
                                   kRenderTextureD3DSource, __LINE__);
    return texture;
}
}  // namespace

RenderSurfaceRef CreateRenderColorSurfaceD3D9(GfxTextureId textureID, int width, int height, int dim, UInt32 flags,
                                              int format, TexturesD3D9& textures)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    IDirect3DDevice9* device = GetD3D9Device();
    // The range test has to precede the table lookup that format indexes. These refusals return
    // null without logging.
    if (device == nullptr || !caps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !caps.supportsRenderTextureFormat[format])
        return nullptr;
    D3D9RenderSurface* record = NewRenderSurface(textureID, width, height, format, 1);
    record->dim = dim;
    record->flags = flags;
    if (textureID != 0)
    {
        // With automatic mip maps the texture still asks for one level; the driver keeps the
        // smaller ones itself.
        const DWORD usage = D3DUSAGE_RENDERTARGET | ((flags & kRenderSurfaceMipMaps) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : DWORD(0));
        if (dim == kTexDim2D)
        {
            record->texture = CreateRenderSurfaceTexture(*device, *record, usage, GetD3D9RenderTextureFormat(format));
        }
        else if (dim == kTexDimCUBE)
        {
            // A cube takes its edge from the width and is A8R8G8B8 whatever format was asked for.
            // The byte count covers six faces: 256 x 256 at 32 bits is 262,144 a face, 1,572,864
            // in all.
            IDirect3DCubeTexture9* texture = nullptr;
            const HRESULT result = device->CreateCubeTexture(UINT(width), 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                             &texture, nullptr);
            if (texture == nullptr)
                ReportRenderTargetError("RenderTexture creation error: CreateCubeTexture failed [%s]", result);
            else
                RegisterExternalAllocation(texture, RenderSurfaceBytes(width, height, D3DFMT_A8R8G8B8) * 6, record,
                                           kRenderTextureD3DSource, __LINE__);
            record->texture = texture;
        }
        else
            DebugStringToFile("RenderTexture creation error: D3D9 only supports 2D or CUBE textures", 0,
                              kRenderTextureD3DSource, __LINE__, kError);
        if (record->texture != nullptr)
            textures.AddTexture(textureID, record->texture);
    }
    else
    {
        // Direct3D 9 wants a colour target in slot 0 even when only depth is drawn; the "NULL"
        // format fills that slot without colour memory.
        const D3DFORMAT d3dFormat =
            caps.d3d.hasNULLRenderTarget ? D3DFORMAT(kD3D9FourCC_NULL) : D3DFMT_A8R8G8B8;
        const HRESULT result = device->CreateRenderTarget(UINT(width), UINT(height), d3dFormat, D3DMULTISAMPLE_NONE, 0,
                                                          FALSE, &record->surface, nullptr);
        if (record->surface == nullptr)
            ReportRenderTargetError("RenderTexture creation error: CreateRenderTarget failed [%s]", result);
        else
            RegisterExternalAllocation(record->surface, RenderSurfaceBytes(width, height, d3dFormat), record,
                                       kRenderTextureD3DSource, __LINE__);
    }
    // Also reached for an unsupported dimension, where nothing was created.
    if (record->texture == nullptr && record->surface == nullptr)
    {
        FreeRenderSurface(record);
        return nullptr;
    }
    return ToSurfaceRef(record);
}

RenderSurfaceRef CreateRenderDepthSurfaceD3D9(GfxTextureId textureID, int width, int height, int depthFormat,
                                              UInt32 flags, TexturesD3D9& textures)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || !caps.hasRenderToTexture)
        return nullptr;
    D3D9RenderSurface* record = NewRenderSurface(textureID, width, height, depthFormat, 0);
    record->flags = flags;
    if (textureID == 0)
    {
        // A record without any surface is a valid result here and means "no depth" when bound. It
        // has to return before the null-surface check at the end, which would free it.
        if (depthFormat == 0)
            return ToSurfaceRef(record);
        const D3DFORMAT format = depthFormat == 1 ? D3DFMT_D16 : D3DFMT_D24S8;
        const HRESULT result = device->CreateDepthStencilSurface(UINT(width), UINT(height), format,
                                                                 D3DMULTISAMPLE_NONE, 0, TRUE, &record->surface,
                                                                 nullptr);
        if (record->surface == nullptr)
            ReportRenderTargetError("RenderTexture creation error: CreateDepthStencilSurface failed [%s]", result);
        else
            // Bytes of the format used, as the back buffer's depth surface is counted.
            RegisterExternalAllocation(record->surface, RenderSurfaceBytes(width, height, format), record,
                                       kRenderTextureD3DSource, __LINE__);
    }
    else
    {
        // Shadow maps take D16 even where INTZ exists. The order of the tests is the order of
        // preference for the rest.
        const D3DFORMAT format = (flags & kRenderSurfaceShadowMap) ? D3DFMT_D16
                                 : caps.d3d.hasDepthINTZ           ? D3DFORMAT(kD3D9FourCC_INTZ)
                                 : caps.d3d.hasDepthDF16           ? D3DFORMAT(kD3D9FourCC_DF16)
                                                                   : D3DFMT_UNKNOWN;
        IDirect3DTexture9* texture = CreateRenderSurfaceTexture(*device, *record, D3DUSAGE_DEPTHSTENCIL, format);
        if (texture != nullptr)
        {
            record->texture = texture;
            // This takes a second reference, so the record holds both the level and its texture
            // and destruction releases both. A failure shows as a null surface in the check below.
            texture->GetSurfaceLevel(0, &record->surface);
            textures.AddTexture(textureID, texture);
        }
    }
    if (record->surface == nullptr)
    {
        // Here the texture was made but its level could not be fetched. The texture is already in
        // the table and the allocation register, so both entries are undone before it is released.
        if (record->texture != nullptr)
        {
            textures.RemoveTexture(textureID);
            UnregisterExternalAllocation(record->texture, kRenderTextureD3DSource, __LINE__);
            record->texture->Release();
        }
        FreeRenderSurface(record);
        return nullptr;
    }
    return ToSurfaceRef(record);
}

void DestroyRenderSurfaceD3D9(D3D9GfxDevice& device, RenderSurfaceRef& surface, TexturesD3D9& textures)
{
    D3D9RenderSurface* record = FromSurfaceRef(surface);
    if (record == nullptr)
        return;
    D3D9BoundTargets& bound = s_BoundTargets;
    // Forgotten before anything else, so that a later empty request cannot bring the freed record
    // back.
    if (record == bound.backBufferColor)
        bound.backBufferColor = nullptr;
    if (record == bound.backBufferDepth)
        bound.backBufferDepth = nullptr;
    // One null colour and null depth is the request for the back buffer. It has to be made while
    // the record is still alive, since the bound state and the device still refer to it.
    auto switchToBackBuffer = [&device]() {
        DebugStringToFile("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                          kRenderTextureD3DSource, __LINE__, kError);
        RenderSurfaceRef none = nullptr;
        device.SetRenderTargets(1, &none, nullptr, -1);
    };
    if (record == bound.depth)
        switchToBackBuffer();
    // The bound state is read afresh at each step, so the loop sees whatever a switch has just
    // left there, including a changed count.
    for (int i = 0; i < bound.colorCount; ++i)
        if (record == bound.colors[i])
            switchToBackBuffer();
    if (record->surface != nullptr)
    {
        // Level 0 of a depth texture is counted with its texture.
        if (record->texture == nullptr)
            UnregisterExternalAllocation(record->surface, kRenderTextureD3DSource, __LINE__);
        record->surface->Release();
        record->surface = nullptr;
    }
    if (record->texture != nullptr)
    {
        UnregisterExternalAllocation(record->texture, kRenderTextureD3DSource, __LINE__);
        record->texture->Release();
        record->texture = nullptr;
    }
    // Only surfaces with an identifier were added to the table. The identifier is read from the
    // record, so this comes before the record is freed.
    if (record->textureID != 0)
        textures.RemoveTexture(record->textureID);
    FreeRenderSurface(record);
    surface = nullptr;
}

bool SetD3D9RenderTargets(D3D9GfxDevice& gfxDevice, int count, RenderSurfaceRef* colorSurfaces,
                          RenderSurfaceRef depthSurface, int cubeFace, int& outWidth, int& outHeight,
                          bool& outIsBackBuffer)
{
    // A false return leaves this false and the sizes untouched, even if the back buffer is what
    // stays bound; callers can use the outputs only after true.
    outIsBackBuffer = false;
    if (count < 1 || count > kMaxD3D9ColorTargets || colorSurfaces == nullptr)
        return false;
    D3D9BoundTargets& bound = s_BoundTargets;
    D3D9RenderSurface* depth = FromSurfaceRef(depthSurface);
    bool same = count == bound.colorCount && depth == bound.depth && cubeFace == bound.face;
    for (int i = 0; i < count && same; ++i)
        same = FromSurfaceRef(colorSurfaces[i]) == bound.colors[i];
    IDirect3DDevice9* device = GetD3D9Device();
    if (same || device == nullptr)
        return false;

    D3D9RenderSurface* colors[kMaxD3D9ColorTargets] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = FromSurfaceRef(colorSurfaces[i]);
    // Only a request with neither colour 0 nor depth means the back buffer; a null colour 0 with a
    // depth record is taken as it stands.
    if (colors[0] == nullptr && depth == nullptr)
    {
        colors[0] = bound.backBufferColor;
        depth = bound.backBufferDepth;
    }
    outIsBackBuffer = colors[0] != nullptr && colors[0]->backBuffer != 0;
    if (!outIsBackBuffer)
    {
        GfxFrameStatistics& stats = GetRealGfxDevice().GetFrameStats();
        if (stats.active)
            ++stats.renderTargetChanges;
    }

    for (int i = 0; i < count; ++i)
    {
        D3D9RenderSurface* target = colors[i];
        if (target == nullptr)
        {
            device->SetRenderTarget(DWORD(i), nullptr);
            continue;
        }
        if (target->textureID != 0)
            gfxDevice.UnbindTextureEverywhere(target->textureID);
        // Plain surfaces (and the back buffer) bind their own; a texture's face or level 0 is
        // fetched for the bind and released after it.
        IDirect3DSurface9* surface = target->surface;
        HRESULT fetched = S_OK;
        if (surface == nullptr && target->texture != nullptr)
        {
            // The face matters for cube textures only and must then be 0 to 5, as it is cast
            // unchecked.
            if (target->texture->GetType() == D3DRTYPE_CUBETEXTURE)
                fetched = static_cast<IDirect3DCubeTexture9*>(target->texture)
                              ->GetCubeMapSurface(D3DCUBEMAP_FACES(cubeFace), 0, &surface);
            else
                fetched = static_cast<IDirect3DTexture9*>(target->texture)->GetSurfaceLevel(0, &surface);
        }
        else if (surface != nullptr)
            surface->AddRef();
        else
            fetched = D3DERR_INVALIDCALL;
        if (surface != nullptr)
        {
            const HRESULT result = device->SetRenderTarget(DWORD(i), surface);
            if (result != S_OK)
                ReportRenderTargetError("RenderTexture error: failed to set render target [%s]", result);
            // Gives back the one reference taken above, by the fetch or by AddRef; the device
            // keeps its own while the surface is bound.
            surface->Release();
        }
        else
            ReportRenderTargetError("RenderTexture error: failed to retrieve color surface [%s]", fetched);
        // With several targets the last non-null one sets the size; if all are null the outputs
        // keep their values.
        outWidth = target->width;
        outHeight = target->height;
    }
    // The stored count is still the previous one here: going from 3 targets to 1 clears slots 1
    // and 2, which would otherwise stay bound.
    for (int i = count; i < bound.colorCount; ++i)
        device->SetRenderTarget(DWORD(i), nullptr);

    // A depth record made for format 0 has no surface and ends in the other branch, like no record
    // at all.
    if (depth != nullptr && depth->surface != nullptr)
    {
        if (depth->textureID != 0)
            gfxDevice.UnbindTextureEverywhere(depth->textureID);
        const HRESULT result = device->SetDepthStencilSurface(depth->surface);
        if (result != S_OK)
            ReportRenderTargetError("RenderTexture error: failed to set depth stencil [%s]", result);
        D3DSURFACE_DESC desc;
        SetD3D9TargetDepth(true, depth->surface->GetDesc(&desc) == S_OK ? desc.Format : D3DFMT_D16);
    }
    else
    {
        device->SetDepthStencilSurface(nullptr);
        SetD3D9TargetDepth(false, D3DFMT_UNKNOWN);
    }

    bound.colorCount = count;
    for (int i = 0; i < kMaxD3D9ColorTargets; ++i)
        bound.colors[i] = i < count ? colors[i] : nullptr;
    bound.depth = depth;
    bound.face = cubeFace;
    // Keeps the records for later empty requests and leaves nulls in their place. A repeated
    // request with count 1, null colour, null depth and the same face then compares equal and
    // returns early.
    if (outIsBackBuffer)
    {
        bound.backBufferColor = colors[0];
        bound.backBufferDepth = depth;
        bound.colors[0] = nullptr;
        bound.depth = nullptr;
    }
    return true;
}

RenderSurfaceRef GetActiveD3D9RenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxD3D9ColorTargets)
        return nullptr;
    return ToSurfaceRef(s_BoundTargets.colors[index]);
}

RenderSurfaceRef GetActiveD3D9RenderDepthSurface() { return ToSurfaceRef(s_BoundTargets.depth); }

bool D3D9HasActiveColorBuffer()
{
    // Slot 0 is null while the back buffer is bound, so null counts as having a colour buffer.
    const D3D9RenderSurface* color = s_BoundTargets.colors[0];
    return color == nullptr || color->backBuffer != 0 || color->texture != nullptr;
}

// Releases nothing. The count returns to 0, so the next valid request binds again, and the back
// buffer must be bound by its own records once more.
void ResetD3D9RenderTargetState() { s_BoundTargets = D3D9BoundTargets(); }
