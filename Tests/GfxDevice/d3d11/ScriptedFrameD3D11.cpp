#include "Tests/GfxDevice/d3d11/ScriptedFrameD3D11.h"
#include <cstring>
#include <map>
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Tests/GfxDevice/d3d/ScriptedFrameD3D9.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"

namespace
{
GfxDevice* CreateD3D11Backend(bool) { return CreateD3D11GfxDevice(); }

// Object addresses are above 4 GiB on this platform; every count and size is below. They differ
// from run to run, so the log numbers them by order of first appearance.
std::vector<std::string> NormalizedLog(const D3D11Layer& layer, size_t from)
{
    std::map<int64_t, int> order;
    int numbers = 0;
    std::vector<std::string> lines;
    for (size_t i = from; i < layer.calls.size(); ++i)
    {
        const D3D11Call& call = layer.calls[i];
        // A new object (its address last) takes a new number even where an old one had the
        // address.
        if (call.made)
            order[call.args.back()] = ++numbers;
        std::string line = call.name;
        for (int64_t value : call.args)
        {
            if (value > int64_t(0xFFFFFFFFll))
            {
                auto found = order.find(value);
                if (found == order.end())
                    found = order.emplace(value, ++numbers).first;
                value = -found->second;
            }
            line += " " + std::to_string(value);
        }
        lines.push_back(line);
    }
    return lines;
}
}  // namespace

D3D11FrameRecord DrawD3D11FrameInMode(UInt32 creationFlags, int width, int height)
{
    D3D11TestEnvironment env;
    D3D11FrameRecord record;
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, &CreateD3D11Backend);
    GfxDevice* device = CreateGfxClientDevice(kGfxDeviceKindD3D11, creationFlags);
    EXPECT_NE(nullptr, device);
    if (device == nullptr)
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, nullptr);
        return record;
    }
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(device);
    // The frame binds no programs; a vertex program's signature gives its draws their layouts.
    UseTestVertexSignature();
    device->SetCurrentWindowSize(width, height);
    device->InvalidateState();
    device->SetViewport(0, 0, width, height);
    device->FinishRendering();
    const size_t mark = env.layer.calls.size();
    DrawScriptedSceneWithExtraMeshes(*device);
    device->PresentFrame();
    device->FinishRendering();
    record.log = NormalizedLog(env.layer, mark);
    // The state objects live as long as the device: their descriptions are read now.
    for (const D3D11DrawRecord& draw : env.layer.draws)
    {
        D3D11FrameDraw seen;
        seen.record = draw;
        std::memset(&seen.blend, 0, sizeof(seen.blend));
        std::memset(&seen.depthStencil, 0, sizeof(seen.depthStencil));
        std::memset(&seen.raster, 0, sizeof(seen.raster));
        seen.hasBlend = draw.blendState != nullptr;
        seen.hasDepthStencil = draw.depthStencilState != nullptr;
        seen.hasRaster = draw.rasterizerState != nullptr;
        if (seen.hasBlend)
            static_cast<const ID3D11BlendState*>(draw.blendState)->GetDesc(&seen.blend);
        if (seen.hasDepthStencil)
            static_cast<const ID3D11DepthStencilState*>(draw.depthStencilState)->GetDesc(&seen.depthStencil);
        if (seen.hasRaster)
            static_cast<const ID3D11RasterizerState*>(draw.rasterizerState)->GetDesc(&seen.raster);
        record.draws.push_back(seen);
    }
    record.errors = env.layer.errors;
    device->FinishRendering();
    device->AcquireThreadOwnership();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDevice(previous);
    VORNA_DELETE(device, kMemGfxDevice);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, nullptr);
    return record;
}
