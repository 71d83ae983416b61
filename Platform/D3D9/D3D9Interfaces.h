#pragma once
// The Direct3D 9 objects as a recording layer: the runtime object, the device, surfaces and
// queries. Every call is appended to the layer's call log with its arguments; reads answer what
// the layer stored or what a test configured (D3D9Layer.h). Each object is released once per
// reference its receiver holds; the layer counts the live ones.
#include "Platform/D3D9/D3D9Types.h"

class IDirect3DDevice9;

class IDirect3DResource9
{
public:
    UINT AddRef();
    UINT Release();

protected:
    IDirect3DResource9();
    virtual ~IDirect3DResource9();

private:
    UINT m_References = 1;
};

class IDirect3DSurface9 : public IDirect3DResource9
{
public:
    IDirect3DSurface9(const D3DSURFACE_DESC& desc) : m_Desc(desc) {}
    HRESULT GetDesc(D3DSURFACE_DESC* desc);

private:
    D3DSURFACE_DESC m_Desc;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9
{
};

class IDirect3DQuery9 : public IDirect3DResource9
{
public:
    explicit IDirect3DQuery9(D3DQUERYTYPE type, int busyAnswers) : m_Type(type), m_BusyAnswers(busyAnswers) {}
    HRESULT Issue(DWORD flags);
    // S_FALSE while the query is busy (the configured number of times after its issue), then S_OK.
    HRESULT GetData(void* data, DWORD size, DWORD flags);

private:
    D3DQUERYTYPE m_Type;
    int m_BusyAnswers;
    bool m_Issued = false;
};

class IDirect3DDevice9 : public IDirect3DResource9
{
public:
    IDirect3DDevice9(const D3DPRESENT_PARAMETERS& params);
    ~IDirect3DDevice9() override;

    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // With a null output only answers whether the type is available.
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query);

    // The layer's own reads for tests.
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_Params; }
    IDirect3DSurface9* GetBoundRenderTarget() const { return m_RenderTarget; }
    IDirect3DSurface9* GetBoundDepthStencil() const { return m_DepthStencil; }
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    bool IsInsideScene() const { return m_InsideScene; }

private:
    void ReleaseBackBuffer();

    D3DPRESENT_PARAMETERS m_Params;
    IDirect3DSurface9* m_BackBuffer = nullptr;
    IDirect3DSurface9* m_RenderTarget = nullptr;
    IDirect3DSurface9* m_DepthStencil = nullptr;
    DWORD m_RenderStates[3] = {};
    bool m_InsideScene = false;
};

class IDirect3D9 : public IDirect3DResource9
{
public:
    UINT GetAdapterCount();
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HMONITOR GetAdapterMonitor(UINT adapter);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);
};

// The exports of "d3d9.dll".
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
int D3DPERF_BeginEvent(DWORD color, const WCHAR* name);
int D3DPERF_EndEvent();
typedef IDirect3D9* (*Direct3DCreate9Fn)(UINT sdkVersion);
typedef int (*D3DPERF_BeginEventFn)(DWORD color, const WCHAR* name);
typedef int (*D3DPERF_EndEventFn)();
