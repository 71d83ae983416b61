#pragma once
// The Direct3D 11 device object: construction and destruction, presenting, markers, target
// sizes, timer queries, the state objects with their lazily built API states, and the
// constant-buffer set. Operations the backend does not implement yet answer as the null device.
#include <map>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/d3d11/D3D11ConstantBufferSet.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionStateD3D11.h"
#include "Runtime/GfxDevice/d3d11/TimerQueryD3D11.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"

// The engine's blend object: the descriptor, then the API state made from it (null when its
// creation failed: binding it binds the API default).
struct D3D11BlendStateObject : GfxBlendStateObject
{
    ID3D11BlendState* apiState = nullptr;
};
struct D3D11DepthStateObject : GfxDepthStateObject {};
struct D3D11StencilStateObject : GfxStencilStateObject {};
struct D3D11RasterStateObject : GfxRasterStateObject {};

// The rasterizer key: raster descriptor, winding and flags, zero-filled and compared bytewise.
struct D3D11RasterizerKey
{
    UInt8 bytes[16];
};
// The depth-stencil key: depth descriptor (or zeros), then stencil descriptor (or zeros).
struct D3D11DepthStencilKey
{
    UInt8 bytes[44];
};

class D3D11GfxDevice : public NullGfxDevice
{
public:
    // Made after InitializeD3D11; adds the fog-patch constant buffer.
    D3D11GfxDevice();
    // Tells the plug-ins first, then releases every API object and ends the context.
    ~D3D11GfxDevice() override;

    void InvalidateState() override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }

    // State objects: one per distinct descriptor, alive until the device goes.
    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state) override;
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state) override;
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state) override;
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef) override;
    void SetRasterState(const GfxRasterStateObject* state) override;
    void SetDepthState(const GfxDepthStateObject* state) override;
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetNormalizationBackface(int mode, bool backface) override;
    // Before each draw, in this order: the depth-stencil state, then the rasterizer state of the
    // bound objects and flags, each made once per distinct key.
    void ApplyDepthStencilState();
    void ApplyRasterizerState();

    void SetConstantBufferInfo(int id, int size) override { m_ConstantBuffers.AddBuffer(id, size); }
    D3D11ConstantBufferSet& GetConstantBuffers() { return m_ConstantBuffers; }
    const D3D11FixedFunctionState& GetFixedFunctionState() const { return m_FixedFunctionState; }

    // Binds the colour and depth records (none: the back buffer); the target takes the window's size.
    void SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                          int cubeFace) override;

    void PresentFrame() override;
    bool IsValidState() override { return true; }
    int IsRenderingThreaded() const override { return 0; }
    void* GetNativeGfxDevice() override;
    // Without the debugger-event entries these do nothing; a name that does not fit 100 wide
    // characters opens an empty marker.
    void BeginProfileEvent(const char* name) override;
    void EndProfileEvent() override;
    int GetCurrentTargetWidth() const override { return m_TargetWidth; }
    int GetCurrentTargetHeight() const override { return m_TargetHeight; }
    void SetCurrentTargetSize(int width, int height) override;
    void SetCurrentWindowSize(int width, int height) override;
    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }

    // Timer queries: time stamps chained across frames (a frame's queries only with hasTimerQuery).
    GfxTimerQuery* CreateTimerQuery() override;
    void DeleteTimerQuery(GfxTimerQuery* query) override;
    void BeginTimerQueries() override;
    void EndTimerQueries() override;
    TimerQuerySetD3D11& GetTimerQueries() { return m_TimerQueries; }

    // Tests: how many API states the caches hold.
    size_t GetRasterizerStateCount() const { return m_RasterizerStates.size(); }
    size_t GetDepthStencilStateCount() const { return m_DepthStencilStates.size(); }
    // The key the bound objects and flags give now.
    D3D11RasterizerKey MakeRasterizerKey() const;
    D3D11DepthStencilKey MakeDepthStencilKey() const;

private:
    template <class Key>
    struct KeyBytesLess
    {
        bool operator()(const Key& a, const Key& b) const { return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) < 0; }
    };

    D3D11ConstantBufferSet m_ConstantBuffers;
    TimerQuerySetD3D11 m_TimerQueries;
    D3D11FixedFunctionState m_FixedFunctionState;
    GfxStateObjectMap<GfxBlendState, D3D11BlendStateObject> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, D3D11DepthStateObject> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, D3D11StencilStateObject> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, D3D11RasterStateObject> m_RasterStates;
    std::map<D3D11RasterizerKey, ID3D11RasterizerState*, KeyBytesLess<D3D11RasterizerKey>,
             stl_allocator<std::pair<const D3D11RasterizerKey, ID3D11RasterizerState*>, kMemGfxDeviceId> >
        m_RasterizerStates;
    std::map<D3D11DepthStencilKey, ID3D11DepthStencilState*, KeyBytesLess<D3D11DepthStencilKey>,
             stl_allocator<std::pair<const D3D11DepthStencilKey, ID3D11DepthStencilState*>, kMemGfxDeviceId> >
        m_DepthStencilStates;
    const D3D11BlendStateObject* m_BlendState = nullptr;
    const D3D11RasterStateObject* m_RasterState = nullptr;
    const D3D11DepthStateObject* m_DepthState = nullptr;
    const D3D11StencilStateObject* m_StencilState = nullptr;
    ID3D11RasterizerState* m_APIRasterizerState = nullptr;
    ID3D11DepthStencilState* m_APIDepthStencilState = nullptr;
    int m_StencilRef = 0;
    int m_AppliedStencilRef = -1;
    bool m_InvertProjection = false;
    bool m_BackfaceFlip = false;
    bool m_InvertCulling = false;
    bool m_Wireframe = false;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_AppliedSRGBWrite = false;
    int m_Viewport[4] = {};
    int m_ScissorRect[4] = {};
    int m_TargetWidth = 0, m_TargetHeight = 0;
    int m_WindowWidth = 0, m_WindowHeight = 0;
};

// The Direct3D 11 device object alive now (one per process), or null; kept by the context, whose
// back-buffer steps reach the device's timer queries.
D3D11GfxDevice* GetCurrentD3D11GfxDevice();
void SetCurrentD3D11GfxDevice(D3D11GfxDevice* device);
