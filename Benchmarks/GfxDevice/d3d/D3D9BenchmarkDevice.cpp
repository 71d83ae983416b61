/*
 * Sets up the recording layer, module map and context services, in that order, before it creates
 * the device, and takes them down in reverse with the device first. A failed creation leaves the
 * device null, and the destructor still resets the rest.
 */
#include "Benchmarks/GfxDevice/d3d/D3D9BenchmarkDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"

namespace
{
// An arbitrary non-null handle; no window is created for it.
HWND BenchmarkWindow() { return reinterpret_cast<HWND>(uintptr_t(0x5000)); }
}

D3D9BenchmarkDevice::D3D9BenchmarkDevice(DWORD shaderVersion) : module(MakeD3D9ModuleEntry())
{
    ResetD3D9Layer();
    D3D9Layer& layer = GetD3D9Layer();
    ConfigureTypicalD3D9Layer(layer);
    if (shaderVersion != 0)
        layer.adapters[0].caps.VertexShaderVersion = layer.adapters[0].caps.PixelShaderVersion = shaderVersion;
    SetModuleNameMap(&module, 1);
    D3D9ContextServices services;
    services.getMainWindow = &BenchmarkWindow;
    SetD3D9ContextServices(services);
    device = static_cast<D3D9GfxDevice*>(CreateD3D9GfxDevice(false));
    if (device != nullptr)
        device->InvalidateState();
}

D3D9BenchmarkDevice::~D3D9BenchmarkDevice()
{
    if (device != nullptr)
        VORNA_DELETE(device, kMemGfxDevice);
    SetModuleNameMap(nullptr, 0);
    ResetD3D9Context();
    ResetD3D9Layer();
}
