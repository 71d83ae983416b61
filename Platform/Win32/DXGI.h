#pragma once
// The interfaces of the graphics infrastructure library ("dxgi.dll"): adapter enumeration, as the
// video-memory query uses it, and the device, adapter parent, factory and swap chain that the
// Direct3D 11 context uses. This platform has no such library; tests install a module that
// exports "CreateDXGIFactory", and the Direct3D 11 stand-in implements the rest. Operations an
// implementation does not serve answer DXGI_ERROR_UNSUPPORTED.
#include <cstddef>
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/SystemQueries.h"

enum : HRESULT
{
    DXGI_ERROR_INVALID_CALL = HRESULT(0x887A0001u),
    DXGI_ERROR_NOT_FOUND = HRESULT(0x887A0002u),
    DXGI_ERROR_UNSUPPORTED = HRESULT(0x887A0004u),
};

// Pixel formats by their numbers (the values every texture and view description carries).
typedef UINT DXGI_FORMAT;
enum : DXGI_FORMAT
{
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
    DXGI_FORMAT_B5G5R5A1_UNORM = 86,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

// Buffer usage of a swap chain.
enum : UINT { DXGI_USAGE_SHADER_INPUT = 0x10, DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20 };
enum : UINT { DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2 };
enum : UINT { DXGI_SWAP_EFFECT_DISCARD = 0 };
// MakeWindowAssociation flags.
enum : UINT { DXGI_MWA_NO_WINDOW_CHANGES = 1, DXGI_MWA_NO_ALT_ENTER = 2 };

struct DXGI_RATIONAL
{
    UINT Numerator;
    UINT Denominator;
};

struct DXGI_MODE_DESC
{
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    UINT ScanlineOrdering;
    UINT Scaling;
};

struct DXGI_SAMPLE_DESC
{
    UINT Count;
    UINT Quality;
};

struct DXGI_SWAP_CHAIN_DESC
{
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    UINT SwapEffect;
    UINT Flags;
};

struct DXGI_ADAPTER_DESC
{
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    size_t DedicatedVideoMemory;
    size_t DedicatedSystemMemory;
    size_t SharedSystemMemory;
};

struct DXGI_OUTPUT_DESC
{
    WCHAR DeviceName[32];
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    HMONITOR Monitor;
};

// Each interface is released once by whoever received it.
class IDXGIOutput
{
public:
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDXGIOutput() {}
};

class IDXGIAdapter
{
public:
    // DXGI_ERROR_NOT_FOUND past the last output.
    virtual HRESULT EnumOutputs(UINT index, IDXGIOutput** output) = 0;
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
    // The factory that made the adapter (IID_IDXGIFactory), with a reference for the caller.
    virtual HRESULT GetParent(const GUID& interfaceId, void** parent)
    {
        (void)interfaceId;
        *parent = nullptr;
        return DXGI_ERROR_UNSUPPORTED;
    }
    virtual void Release() = 0;

protected:
    virtual ~IDXGIAdapter() {}
};

class IDXGISwapChain
{
public:
    // The buffer as the graphics API's texture (its interface identifier), with a reference.
    virtual HRESULT GetBuffer(UINT index, const GUID& interfaceId, void** buffer) = 0;
    virtual HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    // output: none here (the window's own display).
    virtual HRESULT SetFullscreenState(BOOL fullscreen, void* output) = 0;
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDXGISwapChain() {}
};

class IDXGIFactory
{
public:
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
    // device: the graphics API's device the chain presents for.
    virtual HRESULT CreateSwapChain(void* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
    {
        (void)device;
        (void)desc;
        *swapChain = nullptr;
        return DXGI_ERROR_UNSUPPORTED;
    }
    virtual HRESULT MakeWindowAssociation(HWND window, UINT flags)
    {
        (void)window;
        (void)flags;
        return DXGI_ERROR_UNSUPPORTED;
    }
    virtual void Release() = 0;

protected:
    virtual ~IDXGIFactory() {}
};

// What a graphics API's device is as a DXGI device: its adapter.
class IDXGIDevice
{
public:
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDXGIDevice() {}
};

// The interface identifiers the factory and the device are asked for.
inline constexpr GUID IID_IDXGIFactory = {0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
inline constexpr GUID IID_IDXGIDevice = {0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
// The library's "CreateDXGIFactory".
typedef HRESULT (*CreateDXGIFactoryFn)(const GUID& interfaceId, void** factory);
