#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include <cstring>
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/UTF8.h"

namespace
{
enum { kD3D9MarkerNameChars = 100 };
}

D3D9GfxDevice::D3D9GfxDevice()
{
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxDeviceKindD3D9;
    m_UsesOpenGLTextureCoords = false;
    m_UsesHalfTexelOffset = true;
    m_MaxBufferedFrames = 1;
}

D3D9GfxDevice::~D3D9GfxDevice()
{
    // Plug-ins may still use the device while they hear of its end.
    NotifyPluginsDeviceEvent(GetD3D9Device(), kGfxDeviceKindD3D9, kGfxDeviceEventShutdown);
    ReleaseD3D9FrameFences();
    ReleaseD3D9Device();
    CleanupD3D9();
}

void D3D9GfxDevice::BeginFrame() { BeginD3D9Frame(*this); }
void D3D9GfxDevice::EndFrame() { EndD3D9Frame(*this); }
void D3D9GfxDevice::PresentFrame() { PresentD3D9Frame(*this); }
bool D3D9GfxDevice::HandleInvalidState() { return HandleD3D9InvalidState(*this); }
void D3D9GfxDevice::ResetDynamicResources() { ResetD3D9DynamicResources(*this); }

void D3D9GfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                     int cubeFace)
{
    m_CurrentTargetWidth = m_WindowWidth;
    m_CurrentTargetHeight = m_WindowHeight;
    bool isBackBuffer = false;
    SetD3D9RenderTargets(count, colorHandles, depthHandle, cubeFace, m_CurrentTargetWidth, m_CurrentTargetHeight,
                         isBackBuffer);
}

RenderSurfaceRef D3D9GfxDevice::GetActiveRenderColorSurface(int index) { return GetActiveD3D9RenderColorSurface(index); }
RenderSurfaceRef D3D9GfxDevice::GetActiveRenderDepthSurface() { return GetActiveD3D9RenderDepthSurface(); }

void D3D9GfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    const D3D9RenderSurface* surface = FromSurfaceRef(rs);
    if (surface == nullptr)
        return;
    if (outWidth != nullptr)
        *outWidth = surface->width;
    if (outHeight != nullptr)
        *outHeight = surface->height;
}

void D3D9GfxDevice::BeginProfileEvent(const char* name)
{
    D3DPERF_BeginEventFn begin = GetD3D9BeginEventEntry();
    if (begin == nullptr)
        return;
    WCHAR text[kD3D9MarkerNameChars];
    text[0] = 0;
    const int length = name != nullptr ? int(std::strlen(name)) : 0;
    int units = 0, read = 0;
    // The name with its terminator must fit; otherwise the marker has no name.
    if (ConvertUTF8toUTF16Units(name != nullptr ? name : "", length, reinterpret_cast<uint16_t*>(text),
                                kD3D9MarkerNameChars - 1, &units, &read) == kUTFConversionOK &&
        read == length)
        text[units] = 0;
    else
        text[0] = 0;
    begin(0, text);
}

void D3D9GfxDevice::EndProfileEvent()
{
    if (D3DPERF_EndEventFn end = GetD3D9EndEventEntry())
        end();
}

void D3D9GfxDevice::SetCurrentTargetSize(int width, int height)
{
    m_CurrentTargetWidth = width;
    m_CurrentTargetHeight = height;
}

void D3D9GfxDevice::SetCurrentWindowSize(int width, int height)
{
    m_WindowWidth = m_CurrentTargetWidth = width;
    m_WindowHeight = m_CurrentTargetHeight = height;
}

void* D3D9GfxDevice::GetNativeGfxDevice() { return GetD3D9Device(); }
