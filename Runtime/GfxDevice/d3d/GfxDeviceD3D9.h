#pragma once
// D3D9GfxDevice: the Direct3D 9 device object of device kind 1. Frames, presentation, device
// loss, the back-buffer targets, target sizes, profiler markers and the native pointer are its
// own; every other operation answers as the null device does.
#include "Runtime/GfxDevice/null/NullGfxDevice.h"

class D3D9GfxDevice : public NullGfxDevice
{
public:
    // Made before the Direct3D device exists (CreateD3D9GfxDevice creates it afterwards).
    D3D9GfxDevice();
    // Tells the plug-ins first, then releases every Direct3D object and ends the context.
    ~D3D9GfxDevice() override;

    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return !m_DeviceLost; }
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    int IsRenderingThreaded() const override { return 0; }

    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;
    RenderSurfaceRef GetActiveRenderColorSurface(int index) override;
    RenderSurfaceRef GetActiveRenderDepthSurface() override;
    void GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight) override;

    // A name that does not fit 100 wide characters with its terminator opens an empty marker.
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;

    int GetCurrentTargetWidth() const override { return m_CurrentTargetWidth; }
    int GetCurrentTargetHeight() const override { return m_CurrentTargetHeight; }
    void SetCurrentTargetSize(int width, int height) override;
    void SetCurrentWindowSize(int width, int height) override;
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }
    void* GetNativeGfxDevice() override;

    bool IsDeviceLost() const { return m_DeviceLost; }
    void SetDeviceLost(bool lost) { m_DeviceLost = lost; }

private:
    bool m_DeviceLost = false;
    int m_CurrentTargetWidth = 0, m_CurrentTargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
};
