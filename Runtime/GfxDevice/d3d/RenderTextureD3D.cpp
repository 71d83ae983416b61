#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRenderTextureD3DSource[] = "Runtime/GfxDevice/d3d/RenderTextureD3D.cpp";
enum { kMaxD3D9ColorTargets = 4 };

struct D3D9BoundTargets
{
    int colorCount = 0;
    D3D9RenderSurface* colors[kMaxD3D9ColorTargets] = {};
    D3D9RenderSurface* depth = nullptr;
    int face = -1;
    D3D9RenderSurface* backBufferColor = nullptr;
    D3D9RenderSurface* backBufferDepth = nullptr;
};
D3D9BoundTargets s_BoundTargets;

void ReportRenderTargetError(const char* format, HRESULT result)
{
    DebugStringToFile(Format(format, D3D9ErrorText(result)), 0, kRenderTextureD3DSource, __LINE__, kError);
}
}

bool SetD3D9RenderTargets(int count, RenderSurfaceRef* colorSurfaces, RenderSurfaceRef depthSurface, int cubeFace,
                          int& outWidth, int& outHeight, bool& outIsBackBuffer)
{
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
        // Render textures with their own texture are made by the render-texture creation, which
        // keeps their surface in the record as well; the back buffer and plain surfaces bind it.
        if (target->surface != nullptr)
        {
            const HRESULT result = device->SetRenderTarget(DWORD(i), target->surface);
            if (result != S_OK)
                ReportRenderTargetError("RenderTexture error: failed to set render target [%s]", result);
        }
        else
            ReportRenderTargetError("RenderTexture error: failed to retrieve color surface [%s]", D3DERR_INVALIDCALL);
        outWidth = target->width;
        outHeight = target->height;
    }
    for (int i = count; i < bound.colorCount; ++i)
        device->SetRenderTarget(DWORD(i), nullptr);

    if (depth != nullptr && depth->surface != nullptr)
    {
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
    const D3D9RenderSurface* color = s_BoundTargets.colors[0];
    return color == nullptr || color->backBuffer != 0 || color->texture != nullptr;
}

void ResetD3D9RenderTargetState() { s_BoundTargets = D3D9BoundTargets(); }
