/*
 * Construction resets the recording layer and the context, maps the modules, then creates the
 * device; destruction deletes the device first, while its modules are still mapped, and then
 * undoes the rest.
 */
#pragma once
// A Direct3D 11 device over the recording layer for the benchmarks, with "d3d9.dll" absent.
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"

struct D3D11BenchmarkDevice
{
    ModuleMapEntry modules[2] = {MakeD3D11ModuleEntry(), {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr}};
    D3D11GfxDevice* device = nullptr;
    D3D11BenchmarkDevice()
    {
        ResetD3D11Layer();
        ResetD3D11Context();
        SetModuleNameMap(modules, 2);
        // Creation can leave null here, so users test device before the first call.
        device = static_cast<D3D11GfxDevice*>(CreateD3D11GfxDevice());
    }
    ~D3D11BenchmarkDevice()
    {
        if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        SetModuleNameMap(nullptr, 0);
        ResetD3D11Context();
        ResetD3D11Layer();
    }
};
