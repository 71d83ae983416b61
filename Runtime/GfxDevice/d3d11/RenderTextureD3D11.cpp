// The Direct3D 11 render surfaces: colour and depth records with their textures and views, the
// binding of the current targets, random-write targets and the destruction of surfaces.
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include <algorithm>
#include <cstring>
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRenderTextureD3D11Source[] = "Runtime/GfxDevice/d3d11/RenderTextureD3D11";

// What is bound now; while the back buffer is bound colour 0 and depth are null.
struct D3D11ActiveTargets
{
    int count = 0;
    D3D11ColorSurface* colors[4] = {};
    D3D11DepthSurface* depth = nullptr;
    // Kept as the caller passed it, before clamping, so that a repeated request compares equal.
    int face = -1;
    bool sRGB = false;
    bool backBuffer = false;
    bool bound = false;  // anything bound since the reset
    // Borrowed from the surface record without adding a reference, as is the depth view.
    ID3D11RenderTargetView* views[1] = {};  // the view of target 0 as bound
    ID3D11DepthStencilView* depthView = nullptr;
};
// Shared by the binding, query and destruction functions below. It holds raw pointers to surface
// records, so a bound surface has to be unbound before its objects are released.
D3D11ActiveTargets s_D3D11Targets;

// Random-write slots: a texture id or a compute buffer handle each, and the highest slot in use.
struct D3D11RandomWriteTargets
{
    GfxTextureId textures[4] = {};
    UInt32 buffers[4] = {};
    // Only grows until ClearD3D11RandomWriteTargets; storing 0 in a slot does not lower it.
    int highest = -1;
};
D3D11RandomWriteTargets s_D3D11RandomWrite;
// Turns a compute buffer handle into its view. While it is null, buffer slots are bound without a
// view.
D3D11ComputeBufferViewFn s_D3D11ComputeBufferView = nullptr;

// Takes the pointer by reference and nulls it, so releasing the same field twice does nothing the
// second time.
template <typename T>
void ReleaseD3D11Object(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

bool IsFeatureLevelAtLeast(int level) { return gGraphicsCaps.d3d11.featureLevel >= level; }

// Typeless, linear and sRGB formats by render-texture format 0-19 (0 = none).
const DXGI_FORMAT kRenderTextureFormats[20][3] = {
    {27, 28, 29}, {44, 45, 45}, {9, 10, 10}, {53, 55, 55}, {0, 0, 0},    {0, 0, 0},    {0, 0, 0},
    {0, 0, 0},    {23, 24, 24}, {0, 0, 0},   {9, 11, 11},  {1, 2, 2},    {15, 16, 16}, {33, 34, 34},
    {39, 41, 41}, {53, 54, 54}, {60, 61, 61}, {1, 4, 4},   {15, 18, 18}, {39, 43, 43},
};
// Returns 0 for a format outside the table as well as for an empty row, so callers test a single
// value. Format 0 gives 28 linear and 29 sRGB; format 2 gives 10 for both, so asking for sRGB
// changes nothing there.
DXGI_FORMAT RenderTextureFormatColumn(int format, int column)
{
    return format >= 0 && format < 20 ? kRenderTextureFormats[format][column] : DXGI_FORMAT(0);
}

// Logs an error for a bad index; the callers then leave the slots unchanged.
bool RandomWriteSlotValid(int index)
{
    if (index >= 0 && index < 4)
        return true;
    ErrorString(Format("Random write target index %d is out of range 0-3", index));
    return false;
}
}  // namespace

DXGI_FORMAT GetD3D11RenderTextureTypelessFormat(int format) { return RenderTextureFormatColumn(format, 0); }
DXGI_FORMAT GetD3D11RenderTextureLinearFormat(int format) { return RenderTextureFormatColumn(format, 1); }
DXGI_FORMAT GetD3D11RenderTextureSRGBFormat(int format) { return RenderTextureFormatColumn(format, 2); }

// Depth and shadow-map textures cannot be sampled through a depth format, so they get a
// colour-style format that reads the depth bits, whatever sRGB says.
DXGI_FORMAT GetSurfaceViewFormat(int format, bool sRGB)
{
    if (format == kRTFormatDepth)
        return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    if (format == kRTFormatShadowMap)
        return DXGI_FORMAT_R16_UNORM;
    return GetSurfaceResolveFormat(format, sRGB);
}

DXGI_FORMAT GetSurfaceResolveFormat(int format, bool sRGB)
{
    return sRGB ? GetD3D11RenderTextureSRGBFormat(format) : GetD3D11RenderTextureLinearFormat(format);
}

// Returns a texture whose one reference belongs to the caller, or null without a device or on
// failure. Height comes before width in the parameters, and sampleCount has no effect on a volume.
ID3D11Resource* CreateRenderTextureResource(int dimension, UINT bindFlags, int height, int width, int depth,
                                            int mipCount, DXGI_FORMAT format, int sampleCount)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    // Direct3D accepts GenerateMips only on a resource created with this flag;
    // SetD3D11RenderTargets relies on it when a mipmapped target is replaced.
    const UINT mipFlag = mipCount > 1 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0u;
    if (dimension == kTexDim3D)
    {
        D3D11_TEXTURE3D_DESC desc = {};
        desc.Width = UINT(width);
        desc.Height = UINT(height);
        desc.Depth = UINT(depth);
        desc.MipLevels = UINT(mipCount);
        desc.Format = format;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = bindFlags;
        desc.MiscFlags = mipFlag;
        ID3D11Texture3D* texture = nullptr;
        if (device->CreateTexture3D(&desc, nullptr, &texture) != S_OK)
            return nullptr;
        SetD3D11DebugName(texture, Format("RenderTexture-3D-%dx%dx%d", width, height, depth).c_str());
        return texture;
    }
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = UINT(mipCount);
    // A cube map is a 2D array of six slices, marked as a cube by the misc flag below.
    desc.ArraySize = dimension == kTexDimCUBE ? 6 : 1;
    desc.Format = format;
    // Direct3D needs at least one sample, so 0 and negative counts become 1.
    desc.SampleDesc = {UINT(sampleCount > 1 ? sampleCount : 1), 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    desc.MiscFlags = (dimension == kTexDimCUBE ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0u) | mipFlag;
    ID3D11Texture2D* texture = nullptr;
    if (device->CreateTexture2D(&desc, nullptr, &texture) != S_OK)
        return nullptr;
    SetD3D11DebugName(texture, Format("RenderTexture-2D-%dx%d", width, height).c_str());
    return texture;
}

// A request that cannot be met returns null before anything is allocated. After that a record
// always comes back, even if its texture or some views could not be created, so callers have to
// check those fields too.
D3D11ColorSurface* CreateColorSurfaceD3D11(TexturesD3D11& textures, GfxTextureId textureId, int width, int height,
                                           int depth, int dimension, UInt32 flags, int format)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || !gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format] || GetD3D11RenderTextureLinearFormat(format) == 0 ||
        width <= 0 || height <= 0)
        return nullptr;
    D3D11ColorSurface* record = VORNA_NEW(D3D11ColorSurface, kMemGfxDevice);
    InitColorSurfaceRecord(*record);
    record->width = width;
    record->height = height;
    record->depth = depth;
    record->textureId = textureId;
    record->dimension = dimension;
    record->flags = int(flags);
    record->format = format;
    // A depth format kept in a colour record can only be sampled: it gets no render-target
    // binding, no target views and no mip chain.
    const bool depthFormat = IsDepthRTFormat(format);
    const bool level10 = IsFeatureLevelAtLeast(kDX11Level10_0);
    // Below feature level 11.0 the random-write flag is ignored and the surface is created without
    // that view.
    const bool randomWrite = (flags & kD3D11SurfaceRandomWrite) != 0 && IsFeatureLevelAtLeast(kDX11Level11_0);
    UINT bind = depthFormat ? 0u : D3D11_BIND_RENDER_TARGET;
    if (textureId != 0)
        bind |= D3D11_BIND_SHADER_RESOURCE;
    if (randomWrite)
        bind |= D3D11_BIND_UNORDERED_ACCESS;
    const int mips = (flags & kD3D11SurfaceMipMaps) != 0 && !depthFormat ? CalculateMipMapCount3D(width, height, depth) : 1;
    const DXGI_FORMAT linear = GetD3D11RenderTextureLinearFormat(format);
    // From level 10.0 the texture is typeless, which lets linear and sRGB views share the same
    // memory. Below that it has the linear format itself.
    record->texture = CreateRenderTextureResource(dimension, bind, height, width, depth, mips,
                                                  level10 ? GetD3D11RenderTextureTypelessFormat(format) : linear, 1);
    if (record->texture == nullptr)
        return record;
    const bool sRGBSurface = (flags & kD3D11SurfaceSRGB) != 0;
    if (!depthFormat)
    {
        // The primary view follows the surface's own sRGB flag and the secondary is its opposite,
        // so sRGB writing can be switched without a second texture. For format 0 an sRGB surface
        // gets 29 and 28, a linear one 28 and 29. Below level 10.0 a linear surface has 28 in
        // both.
        D3D11_RENDER_TARGET_VIEW_DESC primary = {};
        primary.Format = sRGBSurface ? GetD3D11RenderTextureSRGBFormat(format) : linear;
        D3D11_RENDER_TARGET_VIEW_DESC secondary = primary;
        secondary.Format = sRGBSurface || !level10 ? linear : GetD3D11RenderTextureSRGBFormat(format);
        // A cube gets one pair of views per face; other dimensions fill index 0 only.
        const int views = dimension == kTexDimCUBE ? 6 : 1;
        for (int face = 0; face < views; ++face)
        {
            for (D3D11_RENDER_TARGET_VIEW_DESC* desc : {&primary, &secondary})
            {
                desc->ViewDimension = dimension == kTexDimCUBE ? D3D11_RTV_DIMENSION_TEXTURE2DARRAY
                                      : dimension == kTexDim3D ? D3D11_RTV_DIMENSION_TEXTURE3D
                                                               : D3D11_RTV_DIMENSION_TEXTURE2D;
                desc->FirstArraySlice = dimension == kTexDimCUBE ? UINT(face) : 0u;
                // Each cube view covers one slice. For a volume, -1 means all depth slices from
                // the first.
                desc->ArraySize = dimension == kTexDimCUBE ? 1u : dimension == kTexDim3D ? UINT(-1) : 0u;
            }
            // A failed view is stored as null and the remaining views are still created.
            if (device->CreateRenderTargetView(record->texture, &primary, &record->targetViews[face]) != S_OK)
                record->targetViews[face] = nullptr;
            if (device->CreateRenderTargetView(record->texture, &secondary, &record->secondaryTargetViews[face]) != S_OK)
                record->secondaryTargetViews[face] = nullptr;
        }
    }
    if (textureId != 0)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = GetSurfaceViewFormat(format, sRGBSurface);
        viewDesc.ViewDimension = dimension == kTexDim3D     ? D3D11_SRV_DIMENSION_TEXTURE3D
                                 : dimension == kTexDimCUBE ? D3D11_SRV_DIMENSION_TEXTURECUBE
                                                            : D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.MipLevels = UINT(mips);
        if (device->CreateShaderResourceView(record->texture, &viewDesc, &record->shaderView) != S_OK)
            record->shaderView = nullptr;
        SetD3D11DebugName(record->shaderView,
                          Format("RenderTexture-SRV-%d-color-%dx%d", int(textureId), width, height).c_str());
        if (mips > 1)
        {
            // Mips are generated through this second view, which is always linear, so filtering
            // averages the stored values without an sRGB conversion.
            viewDesc.Format = GetSurfaceViewFormat(format, false);
            if (device->CreateShaderResourceView(record->texture, &viewDesc, &record->mipShaderView) != S_OK)
                record->mipShaderView = nullptr;
            SetD3D11DebugName(record->mipShaderView,
                              Format("RenderTexture-SRV-%d-color-%dx%d-mips", int(textureId), width, height).c_str());
        }
    }
    // Direct3D 11 does not allow sRGB formats for unordered access, so the linear form is used
    // even on an sRGB surface.
    if (randomWrite)
        record->randomWriteView = CreateD3D11RandomWriteView(record->texture, GetSurfaceViewFormat(format, false),
                                                             dimension == kTexDim3D, depth);
    SetD3D11DebugName(record->randomWriteView,
                      Format("RenderTexture-UAV-%d-color-%dx%d", int(textureId), width, height).c_str());
    // Registered last, when the views exist. SetD3D11RenderTargets later finds the random-write
    // view through this entry, not through the record.
    if (textureId != 0)
        textures.AddTexture(textureId, record->texture, record->shaderView, record->randomWriteView, false);
    return record;
}

// Fills in a new record and leaves texture and views to the overload below. The record is returned
// even if those could not be created.
D3D11DepthSurface* CreateDepthSurfaceD3D11(TexturesD3D11& textures, GfxTextureId textureId, int width, int height,
                                           int dimension, int depthFormat, UInt32 flags, int sampleCount)
{
    if (GetD3D11Device() == nullptr || !gGraphicsCaps.hasRenderToTexture || width <= 0 || height <= 0)
        return nullptr;
    D3D11DepthSurface* record = VORNA_NEW(D3D11DepthSurface, kMemGfxDevice)();
    record->width = width;
    record->height = height;
    record->textureId = textureId;
    // A cube request stays a cube only below level 10.1; from there on it gets a single 2D depth
    // texture.
    record->dimension = dimension == kTexDimCUBE && !IsFeatureLevelAtLeast(kDX11Level10_1) ? kTexDimCUBE : kTexDim2D;
    record->flags = int(flags);
    record->depthFormat = depthFormat;
    CreateDepthSurfaceD3D11(*record, sampleCount);
    if (textureId != 0)
        textures.AddTexture(textureId, record->texture, record->shaderView, nullptr,
                            (flags & kD3D11SurfaceShadowMap) != 0);
    return record;
}

// Creates the texture and views for a record whose size, flags and texture id are already set. It
// overwrites the pointers without releasing them, so a record that already has objects must go
// through ReleaseDepthSurfaceD3D11 first.
void CreateDepthSurfaceD3D11(D3D11DepthSurface& record, int sampleCount)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || !gGraphicsCaps.hasRenderToTexture)
        return;
    const bool shadowMap = (record.flags & kD3D11SurfaceShadowMap) != 0;
    const bool level10 = IsFeatureLevelAtLeast(kDX11Level10_0);
    // The sample-only flag counts only below level 11.0. Such a surface has no depth-stencil
    // binding and no depth view.
    const bool sampleOnly = (record.flags & kD3D11SurfaceSampleOnly) != 0 && !IsFeatureLevelAtLeast(kDX11Level11_0);
    // The shadow-map flag chooses between 16-bit depth and 24-bit depth with stencil. A typeless
    // texture lets the depth view and the shader view each read it in their own format; below
    // level 10.0 the 24-bit texture is never sampled and stays fully typed.
    DXGI_FORMAT textureFormat = DXGI_FORMAT_D24_UNORM_S8_UINT, viewFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
    DXGI_FORMAT shaderFormat = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    if (shadowMap)
    {
        textureFormat = DXGI_FORMAT_R16_TYPELESS;
        viewFormat = DXGI_FORMAT_D16_UNORM;
        shaderFormat = DXGI_FORMAT_R16_UNORM;
    }
    else if (level10)
        textureFormat = DXGI_FORMAT_R24G8_TYPELESS;
    const UINT samples = sampleCount > 1 ? UINT(sampleCount) : 1u;
    UINT bind = sampleOnly ? 0u : D3D11_BIND_DEPTH_STENCIL;
    // Sampling needs both a texture id and level 10.0. The shader view further down is made under
    // the same condition, since it would fail without this binding.
    if (record.textureId != 0 && level10)
        bind |= D3D11_BIND_SHADER_RESOURCE;
    record.texture = CreateRenderTextureResource(record.dimension, bind, record.height, record.width, 1, 1,
                                                 textureFormat, int(samples));
    if (record.texture == nullptr)
        return;
    if (!sampleOnly)
    {
        D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc = {};
        viewDesc.Format = viewFormat;
        // A multisampled texture accepts only the multisample view dimension.
        viewDesc.ViewDimension = samples > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
        if (device->CreateDepthStencilView(record.texture, &viewDesc, &record.depthView) != S_OK)
            record.depthView = nullptr;
    }
    if (record.textureId != 0 && level10)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = shaderFormat;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.MipLevels = 1;
        if (device->CreateShaderResourceView(record.texture, &viewDesc, &record.shaderView) != S_OK)
            record.shaderView = nullptr;
        SetD3D11DebugName(record.shaderView, Format("RenderTexture-SRV-%d-depth-%dx%d", int(record.textureId),
                                                    record.width, record.height)
                                                 .c_str());
    }
}

// Drops the Direct3D objects and nulls the fields but keeps the record, so it can be filled again.
void ReleaseDepthSurfaceD3D11(D3D11DepthSurface& record)
{
    ReleaseD3D11Object(record.depthView);
    ReleaseD3D11Object(record.texture);
    ReleaseD3D11Object(record.shaderView);
}

// Returns true if targets were bound, false if the request matched the current ones or there is no
// context. The output size comes from colour 0 and is left unwritten for a depth-only binding.
// Without a texture table, random-write textures cannot be resolved to views.
bool SetD3D11RenderTargets(GfxDevice& device, int count, D3D11ColorSurface** colors, D3D11DepthSurface* depth,
                           int face, int& outWidth, int& outHeight, bool force, TexturesD3D11* textures)
{
    const bool sRGB = device.GetSRGBWrite();
    count = count < 0 ? 0 : (count > 4 ? 4 : count);
    D3D11ActiveTargets& active = s_D3D11Targets;
    // No colour 0 and no depth means the back buffer; depth alone is a real off-screen binding.
    // Testing count first keeps colors from being read when it is 0.
    const bool wantsBackBuffer = (count == 0 || colors[0] == nullptr) && depth == nullptr;
    // The sRGB state takes part because it selects which views are bound. Random-write slots do
    // not, so a change to them needs force.
    if (!force && active.bound && count == active.count && sRGB == active.sRGB && face == active.face)
    {
        // Colours and depth are recorded as null while the back buffer is bound, so only the flag
        // can be compared.
        bool same = wantsBackBuffer ? active.backBuffer : depth == active.depth;
        for (int i = 0; same && !wantsBackBuffer && i < count; ++i)
            same = colors[i] == active.colors[i];
        if (same)
        {
            D3D11ColorSurface* first = wantsBackBuffer ? &GetD3D11BackBufferColor() : colors[0];
            if (first != nullptr)
            {
                outWidth = first->width;
                outHeight = first->height;
            }
            return false;
        }
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return false;
    D3D11ColorSurface* chosen[4] = {};
    for (int i = 0; i < count; ++i)
        chosen[i] = colors[i];
    if (wantsBackBuffer)
    {
        // The back buffer's own records stand in from here on, so view selection and size work as
        // for any surface.
        chosen[0] = &GetD3D11BackBufferColor();
        depth = &GetD3D11BackBufferDepth();
        if (count == 0)
            count = 1;
    }
    // Only switches to an off-screen colour target are counted, not a return to the back buffer.
    if (!wantsBackBuffer && chosen[0] != nullptr && chosen[0]->isBackBuffer == 0)
    {
        GfxFrameStatistics& stats = device.GetFrameStats();
        if (stats.active)
            ++stats.renderTargetChanges;
    }
    // Nothing bound as a target may stay bound for sampling.
    if (D3D11GfxDevice* d3d11 = GetCurrentD3D11GfxDevice())
    {
        if (depth != nullptr && depth->textureId != 0)
            d3d11->UnbindTextureEverywhere(depth->textureId);
        for (int i = 0; i < count; ++i)
            if (chosen[i] != nullptr && chosen[i]->textureId != 0)
                d3d11->UnbindTextureEverywhere(chosen[i]->textureId);
    }
    // A face of -1, meaning none, uses index 0, where surfaces other than cubes keep their only
    // view.
    const int faceIndex = face < 0 ? 0 : (face > 5 ? 5 : face);
    ID3D11RenderTargetView* views[4] = {};
    for (int i = 0; i < count; ++i)
        if (D3D11ColorSurface* color = chosen[i])
        {
            const bool surfaceSRGB = (color->flags & kD3D11SurfaceSRGB) != 0;
            // The primary view fits when the surface's flag equals the wanted state. A linear
            // surface with sRGB writing on gets its secondary, sRGB view.
            views[i] = surfaceSRGB == sRGB ? color->targetViews[faceIndex] : color->secondaryTargetViews[faceIndex];
        }
    ID3D11DepthStencilView* depthView = depth != nullptr ? depth->depthView : nullptr;
    const D3D11RandomWriteTargets& randomWrite = s_D3D11RandomWrite;
    // Render targets and random-write views share one range of slots, and the targets take the
    // lowest. With one colour target and highest = 2, slots 1 and 2 become randomViews[0] and [1],
    // bound from slot 1; whatever is in slot 0 is left out.
    if (randomWrite.highest >= count)
    {
        ID3D11UnorderedAccessView* randomViews[4] = {};
        for (int slot = count; slot <= randomWrite.highest; ++slot)
        {
            ID3D11View* view = nullptr;
            if (randomWrite.textures[slot] != 0 && textures != nullptr)
                if (const D3D11TextureEntry* entry = textures->GetTextureEntry(randomWrite.textures[slot]))
                    view = entry->randomWriteView;
            // The buffer is tried when the texture gave no view. If neither does, a null view
            // leaves the slot empty.
            if (view == nullptr && randomWrite.buffers[slot] != 0 && s_D3D11ComputeBufferView != nullptr)
                view = s_D3D11ComputeBufferView(randomWrite.buffers[slot]);
            randomViews[slot - count] = static_cast<ID3D11UnorderedAccessView*>(view);
        }
        // A count of 0 resets the hidden counter of append and counter buffers at each bind.
        const UINT initialCounts[4] = {0, 0, 0, 0};
        context->OMSetRenderTargetsAndUnorderedAccessViews(UINT(count), views, depthView, UINT(count),
                                                           UINT(randomWrite.highest - count + 1), randomViews,
                                                           initialCounts);
    }
    else
        context->OMSetRenderTargets(UINT(count), views, depthView);
    if (chosen[0] != nullptr)
    {
        outWidth = chosen[0]->width;
        outHeight = chosen[0]->height;
    }
    // A replaced colour target 0 with mips gets them generated.
    D3D11ColorSurface* previous = active.backBuffer ? nullptr : active.colors[0];
    // Runs after the new binding, when the old surface is no longer the output. Rebinding the same
    // colour 0 is skipped. The old record is read here, so it must still be alive.
    if (previous != nullptr && previous != chosen[0] && (previous->flags & kD3D11SurfaceMipMaps) != 0 &&
        previous->mipShaderView != nullptr)
        context->GenerateMips(previous->mipShaderView);
    active.count = count;
    // Null for the back buffer, so the getters below and the destruction check never mistake its
    // records for a render texture.
    for (int i = 0; i < 4; ++i)
        active.colors[i] = wantsBackBuffer ? nullptr : (i < count ? chosen[i] : nullptr);
    active.depth = wantsBackBuffer ? nullptr : depth;
    active.face = face;
    active.sRGB = sRGB;
    active.views[0] = views[0];
    active.depthView = depthView;
    active.backBuffer = wantsBackBuffer;
    active.bound = true;
    return true;
}

// Binds the current targets again so that changed random-write slots reach the context; force is
// needed because the targets themselves compare equal. Does nothing until something has been
// bound.
void RebindD3D11RenderTargets(GfxDevice& device, TexturesD3D11* textures)
{
    D3D11ActiveTargets& active = s_D3D11Targets;
    if (!active.bound)
        return;
    D3D11ColorSurface* colors[4] = {active.colors[0], active.colors[1], active.colors[2], active.colors[3]};
    int width = 0, height = 0;
    SetD3D11RenderTargets(device, active.backBuffer ? 0 : active.count, colors, active.depth, active.face, width, height,
                          true, textures);
}

// The views are borrowed; no reference is added for the caller.
void GetD3D11BoundTargetViews(ID3D11RenderTargetView*& outColor, ID3D11DepthStencilView*& outDepth)
{
    outColor = s_D3D11Targets.bound ? s_D3D11Targets.views[0] : nullptr;
    outDepth = s_D3D11Targets.bound ? s_D3D11Targets.depthView : nullptr;
}

// Forgets the bookkeeping only: the context keeps its bindings and the random-write slots stay.
// The next bind then goes through, as nothing counts as bound.
void ResetD3D11RenderTargetState() { s_D3D11Targets = D3D11ActiveTargets(); }

D3D11ColorSurface* GetD3D11ActiveColorSurface() { return s_D3D11Targets.backBuffer ? nullptr : s_D3D11Targets.colors[0]; }
D3D11DepthSurface* GetD3D11ActiveDepthSurface() { return s_D3D11Targets.backBuffer ? nullptr : s_D3D11Targets.depth; }

// Unlike GetD3D11ActiveColorSurface, this returns the back buffer's record while that is bound.
D3D11ColorSurface* GetCurrentColorSurface()
{
    if (!s_D3D11Targets.bound)
        return nullptr;
    return s_D3D11Targets.backBuffer ? &GetD3D11BackBufferColor() : s_D3D11Targets.colors[0];
}

// Unbinds the surface, removes it from the texture table and then releases its objects. The record
// itself is not freed here.
void DestroyRenderSurfaceD3D11(GfxDevice& device, D3D11RenderSurface* surface, TexturesD3D11* textures)
{
    if (surface == nullptr)
        return;
    D3D11ColorSurface& backColor = GetD3D11BackBufferColor();
    D3D11DepthSurface& backDepth = GetD3D11BackBufferDepth();
    D3D11ActiveTargets& active = s_D3D11Targets;
    // With the flag cleared, the next request for the back buffer no longer matches the recorded
    // state and binds its views anew.
    if (surface == &backColor || surface == &backDepth)
        active.backBuffer = false;
    bool bound = false;
    int line = 0;
    for (int i = 0; i < 4 && !active.backBuffer; ++i)
        if (surface == active.colors[i])
            bound = true, line = 679;
    if (!bound && !active.backBuffer && surface == active.depth)
        bound = true, line = 686;
    if (bound)
    {
        DebugStringToFile("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                          kRenderTextureD3D11Source, line, kError);
        // One null colour and no depth is a request for the back buffer. It has to come before the
        // releases below, because the switch may still generate mips on the old colour target.
        D3D11ColorSurface* none[1] = {nullptr};
        int width = 0, height = 0;
        SetD3D11RenderTargets(device, 1, none, nullptr, -1, width, height, false, textures);
        // The device's target size follows the back buffer.
        device.SetCurrentTargetSize(width, height);
    }
    // Sampling slots and the table refer to the same objects, so both let go of them before they
    // are released.
    if (surface->texture != nullptr || surface->textureId != 0)
    {
        if (D3D11GfxDevice* d3d11 = GetCurrentD3D11GfxDevice())
            d3d11->UnbindTextureEverywhere(surface->textureId);
        if (textures != nullptr)
            textures->RemoveTexture(surface->textureId);
    }
    // The record's own flag decides the cast, so it has to match the type the record was created
    // as.
    if (surface->isColour)
    {
        D3D11ColorSurface* color = static_cast<D3D11ColorSurface*>(surface);
        for (int i = 0; i < 6; ++i)
        {
            ReleaseD3D11Object(color->targetViews[i]);
            ReleaseD3D11Object(color->secondaryTargetViews[i]);
        }
        ReleaseD3D11Object(color->texture);
        ReleaseD3D11Object(color->shaderView);
        ReleaseD3D11Object(color->mipShaderView);
        ReleaseD3D11Object(color->randomWriteView);
    }
    else
        ReleaseDepthSurfaceD3D11(*static_cast<D3D11DepthSurface*>(surface));
}

// Only records the choice; the view is bound by the next SetD3D11RenderTargets that is not
// skipped, or by RebindD3D11RenderTargets. A slot holds a texture or a buffer, so setting one
// clears the other.
bool SetD3D11RandomWriteTexture(int index, GfxTextureId texture)
{
    if (!RandomWriteSlotValid(index))
        return false;
    s_D3D11RandomWrite.textures[index] = texture;
    s_D3D11RandomWrite.buffers[index] = 0;
    s_D3D11RandomWrite.highest = std::max(s_D3D11RandomWrite.highest, index);
    return true;
}

bool SetD3D11RandomWriteBuffer(int index, UInt32 buffer)
{
    if (!RandomWriteSlotValid(index))
        return false;
    s_D3D11RandomWrite.buffers[index] = buffer;
    s_D3D11RandomWrite.textures[index] = 0;
    s_D3D11RandomWrite.highest = std::max(s_D3D11RandomWrite.highest, index);
    return true;
}

// Tells the caller whether any slot had been set since the last clear. The compute buffer lookup
// is kept, and views already bound stay until the next bind.
bool ClearD3D11RandomWriteTargets()
{
    const bool used = s_D3D11RandomWrite.highest >= 0;
    s_D3D11RandomWrite = D3D11RandomWriteTargets();
    return used;
}

void SetD3D11ComputeBufferViewLookup(D3D11ComputeBufferViewFn lookup) { s_D3D11ComputeBufferView = lookup; }

// Returns a view of mip 0 that the caller owns, or null if there is no device or texture or
// creation fails.
ID3D11View* CreateD3D11RandomWriteView(ID3D11Resource* texture, DXGI_FORMAT format, bool volume, int depth)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || texture == nullptr)
        return nullptr;
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = format;
    desc.ViewDimension = volume ? D3D11_UAV_DIMENSION_TEXTURE3D : D3D11_UAV_DIMENSION_TEXTURE2D;
    // Mip 0, starting at slice 0 and covering the full depth. The 2D case needs only the zeroed
    // descriptor, which already means mip 0.
    if (volume)
        desc.Texture3D = {0, 0, UINT(depth)};
    ID3D11UnorderedAccessView* view = nullptr;
    if (device->CreateUnorderedAccessView(texture, &desc, &view) != S_OK)
        return nullptr;
    return view;
}
