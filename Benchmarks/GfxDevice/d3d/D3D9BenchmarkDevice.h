#pragma once
// The Direct3D 9 benchmarks' device: the recording layer as a typical adapter (optionally with
// another shader model), "d3d9.dll" in the module map, the device made and its state invalidated;
// everything is released and reset on destruction.
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

struct D3D9BenchmarkDevice
{
    // shaderVersion 0 keeps the typical adapter's vertex and pixel shader versions.
    explicit D3D9BenchmarkDevice(DWORD shaderVersion = 0);
    ~D3D9BenchmarkDevice();
    D3D9BenchmarkDevice(const D3D9BenchmarkDevice&) = delete;
    D3D9BenchmarkDevice& operator=(const D3D9BenchmarkDevice&) = delete;

    ModuleMapEntry module;
    D3D9GfxDevice* device = nullptr;  // null when creation failed
};
