// The Direct3D 11 context. Sections: process-wide values / feature levels and loading / the
// swap chain and back buffer / shutdown / the device creator.
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include <cstring>
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The state of the one connection, held in s_D3D11. The accessors below hand out its pointers
// without adding a reference, so they are valid only until ShutdownD3D11 or a new swap chain
// releases the objects.
struct D3D11ContextState
{
    HMODULE library = nullptr;
    HMODULE eventLibrary = nullptr;
    D3D11BeginEventFn beginEvent = nullptr;
    D3D11EndEventFn endEvent = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGIFactory* factory = nullptr;
    IDXGISwapChain* swapChain = nullptr;
    // 0 until InitializeD3D11 stores the level the runtime granted.
    D3D_FEATURE_LEVEL featureLevel = 0;
    int presentInterval = 0;
    // The count the swap chain was made with, after lowering to a supported one; -1 until
    // SetupD3D11Resolution has run.
    int sampleCount = -1;
    D3D11ColorSurface backBufferColor = {};
    D3D11DepthSurface backBufferDepth;
    // Not owned: it is set through SetCurrentD3D11GfxDevice and never released here.
    D3D11GfxDevice* gfxDevice = nullptr;
};
D3D11ContextState s_D3D11;

// Nulling the caller's pointer makes a repeated release harmless and lets later null checks see
// that the object is gone.
template <typename T>
void ReleaseD3D11ContextObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The event entries point into the event library, so they are cleared along with it. The API
// objects must be released before this runs, since their code lives in the runtime module.
void FreeD3D11Modules()
{
    if (s_D3D11.library != nullptr)
        FreeLibrary(s_D3D11.library);
    if (s_D3D11.eventLibrary != nullptr)
        FreeLibrary(s_D3D11.eventLibrary);
    s_D3D11.library = s_D3D11.eventLibrary = nullptr;
    s_D3D11.beginEvent = nullptr;
    s_D3D11.endEvent = nullptr;
}

// The failure path of the initialisation: nothing stays allocated.
bool FailD3D11Initialization()
{
    // Objects go first and modules last, because Release runs code inside the library. Steps that
    // were never reached left null pointers, so this serves a failure at any point.
    ReleaseD3D11ContextObject(s_D3D11.factory);
    ReleaseD3D11ContextObject(s_D3D11.context);
    ReleaseD3D11ContextObject(s_D3D11.device);
    FreeD3D11Modules();
    return false;
}

// The parent factory of the device's adapter; null (with the failing result) when a step fails.
IDXGIFactory* FindD3D11Factory(ID3D11Device* device, HRESULT& result)
{
    // A swap chain has to come from the factory that the device's adapter belongs to, so the code
    // walks from device to DXGI device to adapter to parent. The references taken on the way are
    // given back, and the caller owns only the factory.
    void* dxgiObject = nullptr;
    result = device->QueryInterface(IID_IDXGIDevice, &dxgiObject);
    if (result != S_OK || dxgiObject == nullptr)
        return nullptr;
    IDXGIDevice* dxgiDevice = static_cast<IDXGIDevice*>(dxgiObject);
    IDXGIAdapter* adapter = nullptr;
    result = dxgiDevice->GetAdapter(&adapter);
    void* factory = nullptr;
    if (result == S_OK && adapter != nullptr)
    {
        result = adapter->GetParent(IID_IDXGIFactory, &factory);
        adapter->Release();
    }
    dxgiDevice->Release();
    return result == S_OK ? static_cast<IDXGIFactory*>(factory) : nullptr;
}

// Drops the references this state holds on the back buffer. Only element 0 of the view arrays is
// touched, as CreateD3D11BackBufferViews fills no other.
void ReleaseD3D11BackBufferSurfaces()
{
    ReleaseDepthSurfaceD3D11(s_D3D11.backBufferDepth);
    D3D11ColorSurface& color = s_D3D11.backBufferColor;
    ReleaseD3D11ContextObject(color.texture);
    ReleaseD3D11ContextObject(color.shaderView);
    ReleaseD3D11ContextObject(color.targetViews[0]);
    ReleaseD3D11ContextObject(color.secondaryTargetViews[0]);
    // The context holds its own references to bound views, and these would keep the back buffer
    // alive and make ResizeBuffers fail.
    if (s_D3D11.context != nullptr)
        s_D3D11.context->OMSetRenderTargets(0, nullptr, nullptr);
    // The next bind must reach the API: what it remembers is gone.
    ResetD3D11RenderTargetState();
}
}  // namespace

ID3D11Device* GetD3D11Device() { return s_D3D11.device; }
ID3D11DeviceContext* GetD3D11Context() { return s_D3D11.context; }
IDXGIFactory* GetD3D11Factory() { return s_D3D11.factory; }
IDXGISwapChain* GetD3D11SwapChain() { return s_D3D11.swapChain; }
int GetD3D11PresentInterval() { return s_D3D11.presentInterval; }
int GetD3D11BackBufferSampleCount() { return s_D3D11.sampleCount; }
D3D_FEATURE_LEVEL GetD3D11FeatureLevel() { return s_D3D11.featureLevel; }
D3D11BeginEventFn GetD3D11BeginEventEntry() { return s_D3D11.beginEvent; }
D3D11EndEventFn GetD3D11EndEventEntry() { return s_D3D11.endEvent; }
D3D11GfxDevice* GetCurrentD3D11GfxDevice() { return s_D3D11.gfxDevice; }
void SetCurrentD3D11GfxDevice(D3D11GfxDevice* device) { s_D3D11.gfxDevice = device; }
D3D11ColorSurface& GetD3D11BackBufferColor() { return s_D3D11.backBufferColor; }
D3D11DepthSurface& GetD3D11BackBufferDepth() { return s_D3D11.backBufferDepth; }

// Null objects are accepted, so callers can pass the result of a failed creation unchecked. The
// length leaves out the terminating zero.
void SetD3D11DebugName(ID3D11DeviceChild* object, const char* name)
{
    if (object != nullptr && name != nullptr)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(name)), name);
}

// Feature levels and loading --------------------------------------------------------------------

std::vector<D3D_FEATURE_LEVEL> BuildD3D11FeatureLevelList()
{
    // The order of this table, not that of the command line, decides the order of the forced
    // levels.
    static const struct
    {
        const char* argument;
        D3D_FEATURE_LEVEL level;
    } kForced[] = {
        {"force-feature-level-9-1", D3D_FEATURE_LEVEL_9_1},   {"force-feature-level-9-2", D3D_FEATURE_LEVEL_9_2},
        {"force-feature-level-9-3", D3D_FEATURE_LEVEL_9_3},   {"force-feature-level-10-0", D3D_FEATURE_LEVEL_10_0},
        {"force-feature-level-10-1", D3D_FEATURE_LEVEL_10_1}, {"force-feature-level-11-0", D3D_FEATURE_LEVEL_11_0},
    };
    std::vector<D3D_FEATURE_LEVEL> levels;
    for (const auto& forced : kForced)
        if (HasCommandLineArgument(forced.argument))
            levels.push_back(forced.level);
    // The runtime grants the first level in the list that it supports, so a forced level wins by
    // standing in front. With "force-feature-level-10-0" the list is 10_0, 11_0, 10_1, 10_0. The
    // defaults remain as a fallback if the forced level is refused.
    levels.push_back(D3D_FEATURE_LEVEL_11_0);
    levels.push_back(D3D_FEATURE_LEVEL_10_1);
    levels.push_back(D3D_FEATURE_LEVEL_10_0);
    return levels;
}

// Each step needs the one before it: library, entry point, device and context, then factory. Every
// failure up to there goes through FailD3D11Initialization, so s_D3D11 keeps no half-made
// connection.
bool InitializeD3D11()
{
    const std::vector<D3D_FEATURE_LEVEL> levels = BuildD3D11FeatureLevelList();
    s_D3D11.library = LoadLibraryA("d3d11.dll");
    if (s_D3D11.library == nullptr)
    {
        LogPrintf("d3d11: no D3D11 installed\n");
        return FailD3D11Initialization();
    }
    D3D11CreateDeviceFn create = reinterpret_cast<D3D11CreateDeviceFn>(GetProcAddress(s_D3D11.library, "D3D11CreateDevice"));
    if (create == nullptr)
    {
        LogPrintf("d3d11: D3D11CreateDevice not found\n");
        return FailD3D11Initialization();
    }
    D3D_FEATURE_LEVEL granted = 0;
    // The single-threaded flag turns off the runtime's own locking, so the device must be used
    // from one thread at a time. A null adapter together with the hardware driver type picks the
    // default adapter.
    HRESULT result = create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_SINGLETHREADED,
                            levels.data(), UINT(levels.size()), D3D11_SDK_VERSION, &s_D3D11.device, &granted,
                            &s_D3D11.context);
    // Success is taken as S_OK with both objects present, so the code after this can use them
    // without checks.
    if (result == S_OK && (s_D3D11.device == nullptr || s_D3D11.context == nullptr))
        result = E_FAIL;
    if (result == S_OK)
        s_D3D11.factory = FindD3D11Factory(s_D3D11.device, result);
    // Without its factory the device could never present: counted as a failed creation.
    if (result == S_OK && s_D3D11.factory == nullptr)
        result = E_FAIL;
    if (result != S_OK)
    {
        LogPrintf("d3d11: failed to create D3D11 device (0x%08x)\n", unsigned(result));
        return FailD3D11Initialization();
    }
    s_D3D11.featureLevel = granted;
    // This module only supplies the debugger-event entries. If it or an entry is missing, the
    // pointers stay null and the initialisation still succeeds.
    s_D3D11.eventLibrary = LoadLibraryA("d3d9.dll");
    if (s_D3D11.eventLibrary != nullptr)
    {
        s_D3D11.beginEvent = reinterpret_cast<D3D11BeginEventFn>(GetProcAddress(s_D3D11.eventLibrary, "D3DPERF_BeginEvent"));
        s_D3D11.endEvent = reinterpret_cast<D3D11EndEventFn>(GetProcAddress(s_D3D11.eventLibrary, "D3DPERF_EndEvent"));
    }
    // Registered last, so a failed initialisation leaves the program creator untouched.
    SetGpuProgramCreator(kGfxDeviceKindD3D11, &CreateGpuProgramD3D11);
    return true;
}

// The swap chain and back buffer ------------------------------------------------------------------

void ReleaseD3D11BackBuffer()
{
    if (D3D11GfxDevice* device = GetCurrentD3D11GfxDevice())
        device->GetTimerQueries().ReleaseTimerQueries();
    ReleaseD3D11BackBufferSurfaces();
}

void CreateD3D11BackBufferViews(GfxDevice* device, int width, int height, int sampleCount, DXGI_FORMAT format,
                                bool linear)
{
    D3D11ColorSurface& color = s_D3D11.backBufferColor;
    // The surface record is reused from one back buffer to the next, so the flag has to be cleared
    // as well as set. Size and flags are filled in even when there is no swap chain to take a
    // texture from.
    color.flags = linear ? (color.flags | kD3D11SurfaceSRGB) : (color.flags & ~kD3D11SurfaceSRGB);
    color.width = width;
    color.height = height;
    color.isBackBuffer = 1;
    if (s_D3D11.swapChain == nullptr || s_D3D11.device == nullptr)
        return;
    void* buffer = nullptr;
    // GetBuffer adds a reference, which the surface then owns until
    // ReleaseD3D11BackBufferSurfaces.
    if (s_D3D11.swapChain->GetBuffer(0, IID_ID3D11Texture2D, &buffer) == S_OK)
        color.texture = static_cast<ID3D11Texture2D*>(buffer);
    SetD3D11DebugName(color.texture, Format("SwapChain-BackBuffer-Texture-%dx%d", width, height).c_str());
    const bool multisampled = sampleCount > 1;
    D3D11_RENDER_TARGET_VIEW_DESC targetDesc = {};
    // The sRGB format directly follows the plain one in the DXGI enumeration, so adding 1 selects
    // it: 28 becomes 29. The main view matches the colour space, and the secondary view below
    // takes the other format of the pair.
    targetDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM + (linear ? 1 : 0);
    targetDesc.ViewDimension = multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
    if (s_D3D11.device->CreateRenderTargetView(color.texture, &targetDesc, &color.targetViews[0]) != S_OK)
        color.targetViews[0] = nullptr;
    SetD3D11DebugName(color.targetViews[0], Format("SwapChain-BackBuffer-RTV-%dx%d", width, height).c_str());
    targetDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM + (linear ? 0 : 1);
    if (s_D3D11.device->CreateRenderTargetView(color.texture, &targetDesc, &color.secondaryTargetViews[0]) != S_OK)
        color.secondaryTargetViews[0] = nullptr;
    SetD3D11DebugName(color.secondaryTargetViews[0], Format("SwapChain-BackBuffer-RTVSec-%dx%d", width, height).c_str());
    // Same condition as for the shader-input usage in SetupD3D11Resolution: a buffer made without
    // that usage cannot have a shader view.
    if (gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = format;
        viewDesc.ViewDimension = multisampled ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.MostDetailedMip = 0;
        viewDesc.MipLevels = 1;
        if (s_D3D11.device->CreateShaderResourceView(color.texture, &viewDesc, &color.shaderView) != S_OK)
            color.shaderView = nullptr;
        SetD3D11DebugName(color.shaderView, Format("SwapChain-BackBuffer-SRV-%dx%d", width, height).c_str());
    }
    D3D11DepthSurface& depth = s_D3D11.backBufferDepth;
    depth.width = width;
    depth.height = height;
    depth.depthFormat = 2;
    depth.isBackBuffer = 1;
    // The depth surface gets the same sample count as the colour buffer, because the API requires
    // targets bound together to agree on it.
    CreateDepthSurfaceD3D11(depth, sampleCount);
    if (device != nullptr)
    {
        // The old targets were unbound when they were released, so the new pair is bound at once
        // and drawing has somewhere to go.
        RenderSurfaceRef colorRef = ToSurfaceRef(&color);
        device->SetRenderTargets(1, &colorRef, ToSurfaceRef(&depth), 0);
    }
    if (gGraphicsCaps.hasTimerQuery)
        if (D3D11GfxDevice* d3dDevice = GetCurrentD3D11GfxDevice())
            d3dDevice->GetTimerQueries().RecreateTimerQueries();
}

bool SetupD3D11Resolution(GfxDevice* device, HWND window, int width, int height, int refreshRate, bool fullscreen,
                          int vSyncCount, int antiAliasing, int& outBackBufferBPP, int& outFrontBufferBPP,
                          int& outDepthBPP, int& outAntiAliasing)
{
    // All references to the old buffer must be gone before the chain is resized or replaced below.
    ReleaseD3D11BackBuffer();
    outBackBufferBPP = outFrontBufferBPP = outDepthBPP = 4;
    outAntiAliasing = 0;
    if (device != nullptr)
        device->SetCurrentWindowSize(width, height);
    const bool linear = GetActiveColorSpace() == 1;
    // -1 asks for the current quality setting; any other value is taken as the wanted count.
    int samples = antiAliasing == -1 ? GetCurrentAntiAliasing() : antiAliasing;
    // The mask of the back buffer's own format decides which counts exist.
    const UInt32 mask = linear ? gGraphicsCaps.d3d11.msaaSampleMaskRGBA8SRGB : gGraphicsCaps.d3d11.msaaSampleMaskRGBA8;
    // Bit n of the mask says that n samples are supported, and the count falls until a set bit is
    // found. With bits 2 and 4 set, a request for 8 goes through 7, 6 and 5 to 4. Counts of 32 and
    // more are lowered without a test, since the shift would exceed the 32-bit mask. One sample
    // needs no bit.
    if (samples > 1)
        while (samples > 1 && (samples >= 32 || (mask & (1u << samples)) == 0))
            --samples;
    if (samples < 1)
        samples = 1;
    const DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM + (linear ? 1 : 0);
    // A swap chain's sample count is fixed at creation, so a different count needs a new chain.
    // DXGI does not allow a full-screen chain to be released, hence the switch to windowed first.
    // The release nulls the pointer, which leads into the creation branch below.
    if (s_D3D11.swapChain != nullptr && samples != s_D3D11.sampleCount)
    {
        s_D3D11.swapChain->SetFullscreenState(FALSE, nullptr);
        ReleaseD3D11ContextObject(s_D3D11.swapChain);
    }
    // Stored before any mode switch, because ResizeD3D11SwapChain reads the count when it rebuilds
    // the views.
    s_D3D11.sampleCount = samples;
    s_D3D11.presentInterval = vSyncCount;
    if (s_D3D11.swapChain == nullptr)
    {
        if (s_D3D11.factory == nullptr || s_D3D11.device == nullptr)
            return false;
        DXGI_SWAP_CHAIN_DESC desc = {};
        desc.BufferDesc.Width = UINT(width);
        desc.BufferDesc.Height = UINT(height);
        desc.BufferDesc.RefreshRate = {UINT(refreshRate), 1};
        desc.BufferDesc.Format = format;
        desc.SampleDesc = {UINT(samples), 0};
        // Shader input is requested only from level 10_0 up, where CreateD3D11BackBufferViews
        // makes a shader view of the buffer.
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT |
                           (gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0 ? UINT(DXGI_USAGE_SHADER_INPUT) : 0u);
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = fullscreen ? FALSE : TRUE;
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        if (s_D3D11.factory->CreateSwapChain(s_D3D11.device, &desc, &s_D3D11.swapChain) != S_OK)
            s_D3D11.swapChain = nullptr;
        // Nothing to present into: the caller falls back.
        if (s_D3D11.swapChain == nullptr)
            return false;
        // Keeps DXGI from reacting to the window's messages and to Alt+Enter, so full-screen
        // changes come from this code alone. It has to be called on the factory that made the
        // chain.
        s_D3D11.factory->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
        CreateD3D11BackBufferViews(device, width, height, samples, format, linear);
    }
    else
    {
        DXGI_MODE_DESC mode = {};
        mode.Width = UINT(width);
        mode.Height = UINT(height);
        mode.RefreshRate = {UINT(refreshRate), 1};
        mode.Format = format;
        // The target is resized before the switch so that full screen starts in the wanted mode.
        s_D3D11.swapChain->ResizeTarget(&mode);
        s_D3D11.swapChain->SetFullscreenState(fullscreen ? TRUE : FALSE, nullptr);
        if (fullscreen)
        {
            // The second resize, with the refresh rate zeroed, avoids a mismatch in the rate after
            // the switch to full screen.
            mode.RefreshRate = {0, 0};
            s_D3D11.swapChain->ResizeTarget(&mode);
        }
        // The mode switch may have resized the buffers already (through the window's resize).
        if (s_D3D11.backBufferColor.texture == nullptr)
            CreateD3D11BackBufferViews(device, width, height, samples, format, linear);
    }
    return true;
}

void ResizeD3D11SwapChain(GfxDevice* device, int width, int height)
{
    if (s_D3D11.swapChain == nullptr)
        return;
    // The depth texture stands for the whole set: without one, the back buffer counts as already
    // released.
    if (s_D3D11.backBufferDepth.texture != nullptr)
        ReleaseD3D11BackBuffer();
    if (device != nullptr)
        device->SetCurrentWindowSize(width, height);
    const bool linear = GetActiveColorSpace() == 1;
    const DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM + (linear ? 1 : 0);
    // ResizeBuffers keeps the chain and its sample count, so the stored count is used for the new
    // views. The mode-switch flag repeats the one given at creation.
    s_D3D11.swapChain->ResizeBuffers(1, UINT(width), UINT(height), format, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
    CreateD3D11BackBufferViews(device, width, height, s_D3D11.sampleCount, format, linear);
}

// Shutdown ---------------------------------------------------------------------------------------

void ShutdownD3D11()
{
    // Does nothing unless device, context and factory all exist, so a second call or one after a
    // failed initialisation has no effect.
    if (s_D3D11.device == nullptr || s_D3D11.context == nullptr || s_D3D11.factory == nullptr)
        return;
    // A chain must be windowed when it is released.
    if (s_D3D11.swapChain != nullptr)
        s_D3D11.swapChain->SetFullscreenState(FALSE, nullptr);
    ReleaseD3D11BackBufferSurfaces();
    ReleaseD3D11ContextObject(s_D3D11.swapChain);
    GetD3D11InputLayouts().ClearInputLayouts();
    // No program is in use once the device is gone.
    SetCurrentInputSignature(nullptr);
    // ClearState unbinds everything, so the context drops its references to bound objects. The
    // remembered input layout is then forgotten too, as it is no longer set.
    s_D3D11.context->ClearState();
    ForgetInputLayout();
    // The runtime may put off destroying released objects; flushing lets that happen while the
    // context still exists.
    s_D3D11.context->Flush();
    ReleaseD3D11ContextObject(s_D3D11.context);
    ReleaseD3D11ContextObject(s_D3D11.device);
    ReleaseD3D11ContextObject(s_D3D11.factory);
}

// Separate from ShutdownD3D11 and to be called after it, because releasing the objects needs the
// modules loaded.
void CleanupD3D11() { FreeD3D11Modules(); }

// Overwrites the state without releasing anything, so whatever it still held would leak. The
// remembered render targets and random-write targets live elsewhere and are reset with it.
void ResetD3D11Context()
{
    s_D3D11 = D3D11ContextState();
    ResetD3D11RenderTargetState();
    ClearD3D11RandomWriteTargets();
}

// The device creator -----------------------------------------------------------------------------

GfxDevice* CreateD3D11GfxDevice()
{
    // The connection comes first: if it fails, no device object is allocated and the caller gets
    // null.
    if (!InitializeD3D11())
        return nullptr;
    FillD3D11Caps(gGraphicsCaps);
    void* memory = operator new(sizeof(D3D11GfxDevice), kMemGfxDevice, true, "Runtime/GfxDevice/d3d11/GfxDeviceD3D11", 770);
    // The object is built in memory taken under the graphics-device label and then registered as
    // an allocation root, so allocation and construction are separate steps.
    D3D11GfxDevice* device = new (memory) D3D11GfxDevice();
    PopAndRegisterAllocationRoot(device, kMemGfxDevice, "D3D11GfxDevice", nullptr);
    return device;
}
