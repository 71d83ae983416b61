// The Direct3D 11 device's copies out of the current target: the resolve cache, screenshots,
// read-back into images and grabs into render textures (a region copy, or a textured quad when
// the pixel sizes differ). Rectangles come with y from the bottom of the target.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The texture a read starts from: the bound target 0's (resolved when multisampled), its format
// and the API box of the engine rectangle, checked to lie inside it.
struct D3D11ReadSource
{
    // Owns one reference, first the bound texture's and after a resolve the resolve texture's, so
    // the early returns of the readers need no clean-up.
    ID3D11Resource* texture = nullptr;  // held
    DXGI_FORMAT format = 0;
    D3D11_BOX box = {};
    ~D3D11ReadSource()
    {
        if (texture != nullptr)
            texture->Release();
    }
};

// Turns a rectangle measured from the bottom of the target into a box measured from the top. With
// a target 100 high, bottom 10 and height 20 give top 70 and bottom edge 90. Empty rectangles and
// ones reaching outside mip 0 fail and leave box as it was.
bool MakeBox(ID3D11Resource* texture, int targetHeight, int left, int bottom, int width, int height, D3D11_BOX& box)
{
    // 64-bit sums keep extreme arguments from wrapping round and passing the tests; the narrowing
    // casts run only after them.
    const int64_t top = int64_t(targetHeight) - bottom - height;
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || int64_t(left) + width > int64_t(texture->Width(0)) ||
        top + height > int64_t(texture->Height(0)))
        return false;
    box = {UINT(left), UINT(top), 0, UINT(left + width), UINT(top + height), 1};
    return true;
}

// A staging copy of the box for reading, released with the object.
struct D3D11ReadStaging
{
    ID3D11Texture2D* texture = nullptr;
    ~D3D11ReadStaging()
    {
        if (texture != nullptr)
            texture->Release();
    }
    // Creates a CPU-readable texture of the box's size and queues the copy, so mapped row 0 is the
    // top row of the box. The label is a format string taking width and height. Call it once per
    // object, as the texture pointer is simply overwritten.
    bool Make(const D3D11ReadSource& source, DXGI_FORMAT format, const char* label)
    {
        ID3D11Device* device = GetD3D11Device();
        ID3D11DeviceContext* context = GetD3D11Context();
        const UINT width = source.box.right - source.box.left, height = source.box.bottom - source.box.top;
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = format;
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (device == nullptr || context == nullptr || device->CreateTexture2D(&desc, nullptr, &texture) != S_OK)
            return false;
        SetD3D11DebugName(texture, Format(label, int(width), int(height)).c_str());
        // The copy moves bits without converting them, so sRGB-encoded bytes arrive still encoded.
        // The caller's Map then waits for the GPU to finish it.
        context->CopySubresourceRegion(texture, 0, 0, 0, 0, source.texture, 0, &source.box);
        return true;
    }
};
}  // namespace

// Hands out a single-sampled texture and view for this size, format and sRGB choice, from the
// cache or newly made. The cache keeps the reference and a later call may recycle the entry, so a
// caller that holds the texture takes its own. Returns null without a device or when creation
// fails.
const D3D11ResolveEntry* D3D11GfxDevice::GetResolveTexture(int width, int height, int format, bool sRGB)
{
    ++m_ResolveUse;
    for (D3D11ResolveEntry& entry : m_ResolveCache)
        if (entry.width == width && entry.height == height && entry.format == format && entry.sRGB == sRGB &&
            entry.texture != nullptr)
        {
            entry.lastUse = m_ResolveUse;
            return &entry;
        }
    D3D11ResolveEntry* chosen = nullptr;
    for (D3D11ResolveEntry& entry : m_ResolveCache)
        if (entry.width == 0)
        {
            chosen = &entry;
            break;
        }
    if (chosen == nullptr)
    {
        chosen = &m_ResolveCache[0];
        // The slot with the greatest age loses: at count 10, last uses of 3 and 7 give ages 7 and
        // 3, so the first is replaced.
        for (D3D11ResolveEntry& entry : m_ResolveCache)
            if (m_ResolveUse - entry.lastUse > m_ResolveUse - chosen->lastUse)
                chosen = &entry;
    }
    // The old objects are released and the slot reset before anything new is made, so a failure
    // further down leaves a default entry and no released pointers.
    if (chosen->texture != nullptr)
        chosen->texture->Release();
    if (chosen->shaderView != nullptr)
        chosen->shaderView->Release();
    *chosen = D3D11ResolveEntry();
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    // A typeless texture lets the view below choose the linear or sRGB reading of the same bits;
    // lower feature levels get a typed texture.
    const bool level10 = gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = level10 ? GetD3D11RenderTextureTypelessFormat(format) : GetD3D11RenderTextureLinearFormat(format);
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    if (device->CreateTexture2D(&desc, nullptr, &texture) != S_OK)
        return nullptr;
    SetD3D11DebugName(texture, Format("ResolveTexture2D-%dx%d", width, height).c_str());
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
    viewDesc.Format = GetSurfaceViewFormat(format, sRGB);
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    viewDesc.MipLevels = 1;
    ID3D11ShaderResourceView* view = nullptr;
    // The slot is filled only once both objects exist, so nothing half-made enters the cache.
    if (device->CreateShaderResourceView(texture, &viewDesc, &view) != S_OK)
    {
        texture->Release();
        return nullptr;
    }
    SetD3D11DebugName(view, Format("ResolveTexture2D-SRV-%dx%d", width, height).c_str());
    *chosen = {width, height, format, sRGB, texture, view, m_ResolveUse};
    return chosen;
}

namespace
{
// Target 0 as bound, of a 2D texture of an accepted format, resolved when multisampled.
bool PrepareRead(D3D11GfxDevice& device, bool acceptBGRA, int left, int bottom, int width, int height,
                 D3D11ReadSource& source)
{
    const D3D11ColorSurface* current = GetCurrentColorSurface();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (current == nullptr || context == nullptr)
        return false;
    // OMGetRenderTargets and GetResource each add a reference. The view's is dropped at once; the
    // texture's passes to source.
    ID3D11RenderTargetView* view = nullptr;
    context->OMGetRenderTargets(1, &view, nullptr);
    if (view == nullptr)
        return false;
    view->GetResource(&source.texture);
    view->Release();
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    source.texture->GetType(&dimension);
    source.format = source.texture->Format();
    // The typeless, UNORM and sRGB forms of R8G8B8A8 have consecutive enum values, so a range test
    // takes all three. BGRA passes only for a caller that reorders the channels itself.
    const bool accepted = (source.format >= DXGI_FORMAT_R8G8B8A8_TYPELESS && source.format <= DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) ||
                          (acceptBGRA && source.format == DXGI_FORMAT_B8G8R8A8_UNORM);
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D || !accepted ||
        !MakeBox(source.texture, device.GetCurrentTargetHeight(), left, bottom, width, height, source.box))
        return false;
    // A multisampled texture cannot be region-copied into a single-sampled staging texture, so its
    // samples are first merged into a texture of the same size, which keeps the box valid.
    if (source.texture->SampleCount() > 1)
    {
        const D3D11ResolveEntry* resolve = device.GetResolveTexture(int(source.texture->Width(0)),
                                                                    int(source.texture->Height(0)), current->format,
                                                                    device.GetSRGBWrite());
        if (resolve == nullptr)
            return false;
        context->ResolveSubresource(resolve->texture, 0, source.texture, 0, source.format);
        // The held reference moves to the resolve texture. AddRef is needed because the cache
        // keeps its own and the destructor will release this one.
        source.texture->Release();
        source.texture = resolve->texture;
        source.texture->AddRef();
    }
    return true;
}
}  // namespace

// Fills rgba32 with tightly packed four-byte pixels, bottom row first; the buffer must hold width
// * height * 4 bytes. It is untouched when the result is false.
bool D3D11GfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    ApplySRGBWrite();
    D3D11ReadSource source;
    if (rgba32 == nullptr || !PrepareRead(*this, true, left, bottom, width, height, source))
        return false;
    const bool bgra = source.format == DXGI_FORMAT_B8G8R8A8_UNORM;
    D3D11ReadStaging staging;
    if (!staging.Make(source, bgra ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM,
                      "CaptureScreenshot-Texture2D-%dx%d"))
        return false;
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (context->Map(staging.texture, 0, D3D11_MAP_READ, 0, &mapped) != S_OK)
        return false;
    const size_t rowBytes = size_t(width) * 4;
    for (int row = 0; row < height; ++row)
    {
        // Rows may be padded, so the source steps by RowPitch and the destination by the packed
        // size. The destination index flips the picture: of 4 rows, mapped row 0 goes to row 3.
        const UInt8* from = static_cast<const UInt8*>(mapped.pData) + size_t(row) * mapped.RowPitch;
        UInt8* to = rgba32 + size_t(height - 1 - row) * rowBytes;
        if (!bgra)
        {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        // B, G, R, A to R, G, B, A a pixel word at a time.
        for (int x = 0; x < width; ++x)
        {
            UInt32 value;
            std::memcpy(&value, from + x * 4, 4);
            // Green and alpha stay while red and blue change places: bytes 11 22 33 44 load as
            // 0x44332211, become 0x44112233 and are stored as 33 22 11 44.
            value = (value & 0xFF00FF00u) | ((value >> 16) & 0xFFu) | ((value & 0xFFu) << 16);
            std::memcpy(to + x * 4, &value, 4);
        }
    }
    context->Unmap(staging.texture, 0);
    return true;
}

bool D3D11GfxDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                   int destY)
{
    ApplySRGBWrite();
    // ARGB32 and RGB24 images only; a destination outside the image gets nothing, one reaching
    // past it is cut to what it holds.
    const int format = image.GetFormat();
    if ((format != kTexFormatARGB32 && format != kTexFormatRGB24) || image.GetImageData() == nullptr || destX < 0 ||
        destY < 0 || destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    // Cutting comes before the box is made, so only the remaining part must lie inside the target.
    // For an image 64 wide, destX 48 and width 32 leave 16 columns. As bottom stays put, rows are
    // lost from the top. A negative size stays negative and is refused by MakeBox.
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    D3D11ReadSource source;
    if (!PrepareRead(*this, false, left, bottom, width, height, source))
        return false;
    D3D11ReadStaging staging;
    if (!staging.Make(source, DXGI_FORMAT_R8G8B8A8_UNORM, "Readback-Texture2D-%dx%d"))
        return false;
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (context->Map(staging.texture, 0, D3D11_MAP_READ, 0, &mapped) != S_OK)
        return false;
    const bool argb = format == kTexFormatARGB32;
    for (int row = 0; row < height; ++row)
    {
        const UInt8* from = static_cast<const UInt8*>(mapped.pData) + size_t(row) * mapped.RowPitch;
        // Mapped rows run downward and image rows upward from destY: with destY 5 and height 4,
        // mapped row 0 lands in image row 8 and row 3 in row 5.
        UInt8* to = image.GetRowPtr(destY + height - 1 - row) + size_t(destX) * (argb ? 4 : 3);
        for (int x = 0; x < width; ++x, from += 4)
        {
            if (argb)
            {
                UInt32 value;
                std::memcpy(&value, from, 4);
                // Rotating the word by one byte puts alpha first: bytes 11 22 33 44 load as
                // 0x44332211, become 0x33221144 and are stored as 44 11 22 33.
                value = (value << 8) | (value >> 24);
                std::memcpy(to, &value, 4);
                to += 4;
            }
            else
            {
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
                to += 3;
            }
        }
    }
    context->Unmap(staging.texture, 0);
    return true;
}

// The current colour surface is the source, rs the colour surface written to, and rd the depth
// surface bound with it for the drawn path. A missing surface or a rectangle outside the source
// leaves the destination as it was.
void D3D11GfxDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                                           int height)
{
    const D3D11RenderSurface* color = FromD3D11SurfaceRef(rs);
    const D3D11ColorSurface* current = GetCurrentColorSurface();
    const D3D11TextureEntry* entry = color != nullptr ? m_TextureStore->GetTextureEntry(color->textureId) : nullptr;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (color == nullptr || current == nullptr || entry == nullptr || entry->texture == nullptr ||
        current->texture == nullptr || context == nullptr)
        return;
    ApplySRGBWrite();
    ID3D11Resource* source = current->texture;
    ID3D11ShaderResourceView* sourceView = current->shaderView;
    if (source->SampleCount() > 1)
    {
        const bool sRGB = (current->flags & kD3D11SurfaceSRGB) != 0;
        const D3D11ResolveEntry* resolve = GetResolveTexture(current->width, current->height, current->format, sRGB);
        if (resolve == nullptr)
            return;
        context->ResolveSubresource(resolve->texture, 0, source, 0, GetSurfaceResolveFormat(current->format, sRGB));
        source = resolve->texture;
        sourceView = resolve->shaderView;
    }
    D3D11_BOX box;
    if (!MakeBox(source, m_TargetHeight, x, y, width, height, box))
        return;
    // The copy places the region at the destination's origin in its own size, while the quad below
    // stretches it over the whole surface.
    if (DXGIFormatBitsPerPixel(entry->texture->Format()) == DXGIFormatBitsPerPixel(source->Format()))
    {
        context->CopySubresourceRegion(entry->texture, 0, 0, 0, 0, source, 0, &box);
        return;
    }
    if (sourceView == nullptr)
        return;
    // Pixel sizes differ: the region is drawn into the destination with a quad.
    int viewport[4], scissor[4];
    GetViewport(viewport);
    GetScissorRect(scissor);
    const bool scissorOn = m_ScissorEnabled;
    RenderSurfaceRef savedColor = ToSurfaceRef(GetD3D11ActiveColorSurface());
    RenderSurfaceRef savedDepth = ToSurfaceRef(GetD3D11ActiveDepthSurface());
    const int sourceWidth = int(source->Width(0)), sourceHeight = int(source->Height(0));
    RenderSurfaceRef destination = rs;
    // This also takes the source off the output stage, as Direct3D 11 does not let a resource be
    // sampled while it is bound as a render target.
    SetRenderTargets(1, &destination, rd, -1);
    SetViewport(0, 0, color->width, color->height);
    DisableScissor();
    // Texture v grows downward while y grows upward. In a source 100 high, y 10 and height 20 give
    // 0.9 for the bottom edge and 0.7 for the top.
    DrawTextureQuadD3D11(float(x) / sourceWidth, float(sourceHeight - y) / sourceHeight, float(x + width) / sourceWidth,
                         float(sourceHeight - y - height) / sourceHeight, 0.0f, sourceView);
    SetRenderTargets(1, &savedColor, savedDepth, -1);
    SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissorOn)
        SetScissorRect(scissor[0], scissor[1], scissor[2], scissor[3]);
}

// Draws the given rectangle of the view over the whole current viewport, vBottom at the lower
// edge, by steering the fixed-function path with a temporary state record.
void D3D11GfxDevice::DrawTextureQuadD3D11(float uLeft, float vBottom, float uRight, float vTop, float z,
                                          ID3D11ShaderResourceView* view)
{
    SavedMatrixState saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    DisableFog();
    SetFixedFunctionLighting(false, false, 0);
    DisableLights(0);
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamList* params[kShaderTypeCount] = {};
    UInt8* buffers[kShaderTypeCount] = {};
    SetShadersThreadable(programs, params, buffers);
    // The fixed-function pair of one stage that outputs the texel of unit 0 at the first
    // coordinates, untransformed; the record and the unit's matrix come back after the draw.
    const D3D11FixedFunctionState savedRecord = m_FixedFunctionState;
    float savedTextureMatrix[16];
    std::memcpy(savedTextureMatrix, m_Transform.texMatrices[0], sizeof(savedTextureMatrix));
    SetTextureTransform(0, kTexDim2D, 0, true, nullptr);
    const UInt32 kTextureReplace = 1u << 16;  // source A the texture, operation replace
    m_FixedFunctionState.stageCount = 1;
    m_FixedFunctionState.colorCombiners[0] = m_FixedFunctionState.alphaCombiners[0] = kTextureReplace;
    // Bit 0 stands for unit 0; clearing it in the three masks leaves a plain 2D lookup without
    // projection and keeps the other units' bits.
    m_FixedFunctionState.cubeMask &= ~1u;
    m_FixedFunctionState.volumeMask &= ~1u;
    m_FixedFunctionState.projectedMask &= ~1u;
    GfxBlendState blend;
    // One and zero replace the destination pixel outright. Stored depth can neither hide the quad
    // nor change, and without culling its winding does not matter.
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.dstBlend = blend.dstBlendAlpha = kBlendZero;
    SetBlendState(CreateBlendState(blend), 0.0f);
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncAlways;
    SetDepthState(CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    SetRasterState(CreateRasterState(raster));

    m_Immediate.Begin(kPrimitiveQuads);
    m_Immediate.TexCoordAll(uLeft, vBottom, 0.0f);
    m_Immediate.Vertex(*this, 0.0f, 0.0f, z);
    m_Immediate.TexCoordAll(uLeft, vTop, 0.0f);
    m_Immediate.Vertex(*this, 0.0f, 1.0f, z);
    m_Immediate.TexCoordAll(uRight, vTop, 0.0f);
    m_Immediate.Vertex(*this, 1.0f, 1.0f, z);
    m_Immediate.TexCoordAll(uRight, vBottom, 0.0f);
    m_Immediate.Vertex(*this, 1.0f, 0.0f, z);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context != nullptr && m_Immediate.Prepare(*this))
    {
        ID3D11SamplerState* sampler = m_TextureStore->GetBuiltinSampler(0);
        context->PSSetShaderResources(0, 1, &view);
        context->PSSetSamplers(0, 1, &sampler);
        // What the caches knew of fragment unit 0 and sampler 0 no longer holds.
        m_TextureStore->ForgetBoundSampler(kShaderFragment, 0);
        m_BoundTextures[kShaderFragment][0] = m_SamplerTextures[kShaderFragment][0] = GfxTextureId(-1);
        m_Immediate.Draw(*this);
        // The unit is emptied so the view is not still bound as input when its texture becomes the
        // render target again, as can happen at the end of GrabIntoRenderTexture.
        ID3D11ShaderResourceView* none = nullptr;
        context->PSSetShaderResources(0, 1, &none);
    }
    // From here on the code also runs when nothing was drawn, so the record and the matrix come
    // back even if Prepare fails.
    m_Immediate.Invalidate();
    m_FixedFunctionState = savedRecord;
    std::memcpy(m_Transform.texMatrices[0], savedTextureMatrix, sizeof(savedTextureMatrix));
}
