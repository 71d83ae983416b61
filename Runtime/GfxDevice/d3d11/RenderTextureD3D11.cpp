// The Direct3D 11 render-surface records: the back buffer's depth surface and the binding of the
// current targets.
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"

namespace
{
// What is bound now; while the back buffer is bound colour 0 and depth are null.
struct D3D11ActiveTargets
{
    int count = 0;
    D3D11ColorSurface* colors[4] = {};
    D3D11DepthSurface* depth = nullptr;
    int face = -1;
    bool sRGB = false;
    bool backBuffer = false;
    bool bound = false;  // anything bound since the reset
    ID3D11RenderTargetView* views[1] = {};  // the view of target 0 as bound
    ID3D11DepthStencilView* depthView = nullptr;
};
D3D11ActiveTargets s_D3D11Targets;

template <typename T>
void ReleaseD3D11Object(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
}  // namespace

void CreateDepthSurfaceD3D11(D3D11DepthSurface& record, int sampleCount)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || !gGraphicsCaps.hasRenderToTexture)
        return;
    const bool shadowMap = (record.flags & kD3D11SurfaceShadowMap) != 0;
    const bool dx10 = gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0;
    DXGI_FORMAT textureFormat = DXGI_FORMAT_D24_UNORM_S8_UINT, viewFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
    if (shadowMap)
    {
        textureFormat = DXGI_FORMAT_R16_TYPELESS;
        viewFormat = DXGI_FORMAT_D16_UNORM;
    }
    else if (dx10)
        textureFormat = DXGI_FORMAT_R24G8_TYPELESS;
    const UINT samples = sampleCount > 1 ? UINT(sampleCount) : 1u;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(record.width);
    desc.Height = UINT(record.height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = textureFormat;
    desc.SampleDesc = {samples, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* texture = nullptr;
    if (device->CreateTexture2D(&desc, nullptr, &texture) != S_OK)
        return;
    record.texture = texture;
    D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc = {};
    viewDesc.Format = viewFormat;
    viewDesc.ViewDimension = samples > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
    if (device->CreateDepthStencilView(texture, &viewDesc, &record.depthView) != S_OK)
        record.depthView = nullptr;
}

void ReleaseDepthSurfaceD3D11(D3D11DepthSurface& record)
{
    ReleaseD3D11Object(record.depthView);
    ReleaseD3D11Object(record.texture);
    ReleaseD3D11Object(record.shaderView);
}

bool SetD3D11RenderTargets(GfxDevice& device, int count, D3D11ColorSurface** colors, D3D11DepthSurface* depth,
                           int face, int& outWidth, int& outHeight, bool force)
{
    const bool sRGB = device.GetSRGBWrite();
    count = count < 0 ? 0 : (count > 4 ? 4 : count);
    D3D11ActiveTargets& active = s_D3D11Targets;
    const bool wantsBackBuffer = (count == 0 || colors[0] == nullptr) && depth == nullptr;
    if (!force && active.bound && count == active.count && sRGB == active.sRGB && face == active.face)
    {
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
        chosen[0] = &GetD3D11BackBufferColor();
        depth = &GetD3D11BackBufferDepth();
        if (count == 0)
            count = 1;
    }
    const int faceIndex = face < 0 ? 0 : (face > 5 ? 5 : face);
    ID3D11RenderTargetView* views[4] = {};
    for (int i = 0; i < count; ++i)
        if (D3D11ColorSurface* color = chosen[i])
        {
            const bool surfaceSRGB = (color->flags & kD3D11SurfaceSRGB) != 0;
            views[i] = surfaceSRGB == sRGB ? color->targetViews[faceIndex] : color->secondaryTargetViews[faceIndex];
        }
    context->OMSetRenderTargets(UINT(count), views, depth != nullptr ? depth->depthView : nullptr);
    if (chosen[0] != nullptr)
    {
        outWidth = chosen[0]->width;
        outHeight = chosen[0]->height;
    }
    active.count = count;
    for (int i = 0; i < 4; ++i)
        active.colors[i] = wantsBackBuffer ? nullptr : (i < count ? chosen[i] : nullptr);
    active.depth = wantsBackBuffer ? nullptr : depth;
    active.face = face;
    active.sRGB = sRGB;
    active.views[0] = views[0];
    active.depthView = depth != nullptr ? depth->depthView : nullptr;
    active.backBuffer = wantsBackBuffer;
    active.bound = true;
    return true;
}

void RebindD3D11RenderTargets(GfxDevice& device)
{
    D3D11ActiveTargets& active = s_D3D11Targets;
    if (!active.bound)
        return;
    D3D11ColorSurface* colors[4] = {active.colors[0], active.colors[1], active.colors[2], active.colors[3]};
    int width = 0, height = 0;
    SetD3D11RenderTargets(device, active.backBuffer ? 0 : active.count, colors, active.depth, active.face, width, height,
                          true);
}

void GetD3D11BoundTargetViews(ID3D11RenderTargetView*& outColor, ID3D11DepthStencilView*& outDepth)
{
    outColor = s_D3D11Targets.bound ? s_D3D11Targets.views[0] : nullptr;
    outDepth = s_D3D11Targets.bound ? s_D3D11Targets.depthView : nullptr;
}

void ResetD3D11RenderTargetState() { s_D3D11Targets = D3D11ActiveTargets(); }
