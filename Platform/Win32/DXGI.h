#pragma once
// The adapter-enumeration interfaces of the graphics infrastructure library ("dxgi.dll"), as the
// video-memory query uses them. This platform has no such library; tests install a module that
// exports "CreateDXGIFactory".
#include <cstddef>
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/SystemQueries.h"

enum : HRESULT { DXGI_ERROR_NOT_FOUND = HRESULT(0x887A0002u) };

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
    virtual void Release() = 0;

protected:
    virtual ~IDXGIAdapter() {}
};

class IDXGIFactory
{
public:
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDXGIFactory() {}
};

// The interface identifier the factory is asked for.
inline constexpr GUID IID_IDXGIFactory = {0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
// The library's "CreateDXGIFactory".
typedef HRESULT (*CreateDXGIFactoryFn)(const GUID& interfaceId, void** factory);
