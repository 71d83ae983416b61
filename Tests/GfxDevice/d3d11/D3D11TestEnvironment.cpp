/*
 * Sets up and tears down the global state that a Direct3D 11 device test runs on. Construction
 * resets both layers, the context and the capabilities before it describes the adapter and
 * installs the module map, so a device is created only afterwards and on request. The one device
 * pointer is shared by creation, resolution set-up and destruction. Tear-down releases the device
 * first, then reads the layer's errors and counts, and resets the globals last, since a reset
 * would wipe what is being checked.
 */
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include <string>
#include <gtest/gtest.h>
#include "Platform/D3D9/D3D9Layer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

HWND D3D11TestWindow() { return reinterpret_cast<HWND>(uintptr_t(0x5100)); }

D3D11TestEnvironment::D3D11TestEnvironment(bool withEventModule) : layer(GetD3D11Layer())
{
    ResetD3D11Layer();
    ResetD3D9Layer();
    ResetD3D11Context();
    gGraphicsCaps = GraphicsCaps();
    const char16_t name[] = u"Recording Adapter";
    // The bound counts the terminator: 18 units are copied for 17 visible characters, so the
    // description ends properly.
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
        layer.adapter.Description[i] = name[i];
    layer.adapter.VendorId = 0x10DE;
    layer.adapter.DeviceId = 0x0FC6;
    layer.adapter.DedicatedVideoMemory = size_t(1024) << 20;
    for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB})
        for (UINT samples : {2u, 4u, 8u})
            layer.multisamples.push_back({format, samples, 1});
    InstallModules(true, true, withEventModule);
    D3D9TestEnvironment::RecordPluginEvents(true);
}

D3D11TestEnvironment::~D3D11TestEnvironment()
{
    // The counts below are meaningful only once the device has given up its objects and modules.
    DestroyDevice();
    D3D9TestEnvironment::RecordPluginEvents(false);
    for (const std::string& error : layer.errors)
        ADD_FAILURE() << "Direct3D 11 misuse: " << error;
    EXPECT_EQ(0, layer.liveObjects) << "Direct3D 11 objects left alive";
    EXPECT_EQ(0, layer.moduleLoads) << "d3d11.dll left loaded";
    EXPECT_EQ(0, GetD3D9Layer().moduleLoads) << "d3d9.dll left loaded";
    // The installed map was given m_Map's storage, which goes away with this object.
    SetModuleNameMap(nullptr, 0);
    ResetD3D11Context();
    ResetD3D11Layer();
    ResetD3D9Layer();
    gGraphicsCaps = GraphicsCaps();
}

void D3D11TestEnvironment::InstallModules(bool withD3D11, bool withCreate, bool withEventModule)
{
    // Both DLL names get an entry whatever the flags; an unwanted module's entry has only null or
    // zero fields after its name.
    m_Map.clear();
    if (withD3D11)
        m_Map.push_back(MakeD3D11ModuleEntry(withCreate));
    else
        m_Map.push_back({"d3d11.dll", nullptr, nullptr, 0, nullptr, nullptr});
    if (withEventModule)
        m_Map.push_back(MakeD3D9ModuleEntry(false, true));
    else
        m_Map.push_back({"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr});
    SetModuleNameMap(m_Map.data(), m_Map.size());
}

D3D11GfxDevice* D3D11TestEnvironment::CreateDevice()
{
    device = CreateD3D11GfxDevice();
    return static_cast<D3D11GfxDevice*>(device);
}

D3D11GfxDevice* D3D11TestEnvironment::CreateDeviceAtLevel(D3D_FEATURE_LEVEL level)
{
    layer.hardwareLevels = {level};
    // The level holds its major number in bits 12 to 15 and its minor in bits 8 to 11: 0x9300
    // gives "-force-feature-level-9-3".
    const std::string forced = "-force-feature-level-" + std::to_string((int(level) >> 12) & 0xF) + "-" +
                               std::to_string((int(level) >> 8) & 0xF);
    const char* const arguments[] = {"player", forced.c_str()};
    SetCommandLineArguments(2, arguments);
    D3D11GfxDevice* made = CreateDevice();
    // The arguments point into locals of this method, and the switch must not reach a later
    // device.
    SetCommandLineArguments(0, nullptr);
    return made;
}

void D3D11TestEnvironment::DestroyDevice()
{
    if (device != nullptr)
        VORNA_DELETE(device, kMemGfxDevice);
    // Cleared so that the destructor's own call does nothing after a test has destroyed the device
    // itself.
    device = nullptr;
}

bool D3D11TestEnvironment::SetupResolution(int width, int height, int antiAliasing, bool fullscreen)
{
    int back = 0, front = 0, depth = 0, samples = -1;
    return SetupD3D11Resolution(device, D3D11TestWindow(), width, height, 60, fullscreen, 1, antiAliasing, back, front,
                                depth, samples);
}
