/*
 * Gives each Direct3D 9 test a fresh fake layer, context and module table, and checks at the end
 * that nothing leaked. The constructor resets the process-wide state and then configures it, so a
 * device may be created only afterwards; the destructor destroys the device, reports the layer's
 * errors and leftovers, and resets everything again. Meanwhile the exported plug-in callback
 * appends device events to two static lists. Since this state is shared by the process, two
 * environments must not be alive at once.
 */
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"
#include <cstring>
#include <string>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/D3D11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Misc/NativePlugins.h"

namespace D3D9TestEnvironmentLocal
{
// Gates the callback, which stays registered for the life of the process, so that devices made
// outside a recording leave no events.
bool s_Recording = false;


HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x5000)); }
int ScreenWidth() { return 640; }
int ScreenHeight() { return 480; }

// The plug-in table only grows: the test program itself (which exports the device callback) is
// added once per process.
void EnsurePluginRow()
{
    static bool added = false;
    if (added)
        return;
    // dlopen with a null name returns a handle to the running program itself, which is why the
    // callback below needs C linkage and default visibility.
    LoadPluginGraphicsCallbacks(dlopen(nullptr, RTLD_NOW));
    added = true;
}
}  // namespace D3D9TestEnvironmentLocal

// Direct3D 9 devices (kind 1) and, for the Direct3D 11 tests, Direct3D 11 devices (kind 2), each
// with the live objects of its own layer; OpenGL devices (kind 0, no layer: 0 live objects) for
// the tests beside Mesa.
extern "C" __attribute__((visibility("default"))) void VornaSetGraphicsDevice(void* device, int kind, int event)
{
    if (D3D9TestEnvironmentLocal::s_Recording && kind >= 0 && kind <= 2)
    {
        // Both lists grow together, so entry i of one belongs to entry i of the other.
        D3D9TestEnvironment::PluginEvents().push_back(event);
        D3D9TestEnvironment::PluginEventLiveObjects().push_back(
            kind == 1 ? GetD3D9Layer().liveObjects : kind == 2 ? GetD3D11Layer().liveObjects : 0);
    }
}

using namespace D3D9TestEnvironmentLocal;

// Both starting and stopping clear the lists, so read the events before passing false.
void D3D9TestEnvironment::RecordPluginEvents(bool record)
{
    EnsurePluginRow();
    PluginEvents().clear();
    PluginEventLiveObjects().clear();
    s_Recording = record;
}

std::vector<int>& D3D9TestEnvironment::PluginEvents()
{
    static std::vector<int> events;
    return events;
}

std::vector<int>& D3D9TestEnvironment::PluginEventLiveObjects()
{
    static std::vector<int> live;
    return live;
}

D3D9TestEnvironment::D3D9TestEnvironment(bool withCreate, bool withMarkers) : layer(GetD3D9Layer())
{
    EnsurePluginRow();
    ResetD3D9Layer();
    ResetD3D9Context();
    gGraphicsCaps = GraphicsCaps();
    // Must precede the DXGI entry below, which copies the monitor of the layer's first adapter.
    ConfigureTypicalD3D9Layer(layer);
    dxgi.adapters.push_back({{layer.adapters[0].monitor}, 512ull << 20, 0, 0});
    InstallModule(withCreate, withMarkers);
    D3D9ContextServices services;
    services.getMainWindow = &FakeWindow;
    services.getScreenWidth = &ScreenWidth;
    services.getScreenHeight = &ScreenHeight;
    SetD3D9ContextServices(services);
    PluginEvents().clear();
    PluginEventLiveObjects().clear();
    s_Recording = true;
}

D3D9TestEnvironment::~D3D9TestEnvironment()
{
    // The device goes first, while recording is still on, so its shutdown events are kept and its
    // objects are gone before the live count is checked. The checks in turn must come before
    // ResetD3D9Layer.
    DestroyDevice();
    s_Recording = false;
    for (const std::string& error : layer.errors)
        ADD_FAILURE() << "Direct3D misuse: " << error;
    EXPECT_EQ(0, layer.liveObjects) << "Direct3D objects left alive";
    EXPECT_EQ(0, layer.moduleLoads) << "d3d9.dll left loaded";
    SetModuleNameMap(nullptr, 0);
    SetD3D9ContextServices(D3D9ContextServices());
    ResetD3D9Context();
    ResetD3D9Layer();
    gGraphicsCaps = GraphicsCaps();
}

void D3D9TestEnvironment::InstallModule(bool withCreate, bool withMarkers)
{
    // The table lives in a member so that the pointer handed over outlasts this call.
    m_Map = {MakeD3D9ModuleEntry(withCreate, withMarkers), FakeDXGI::ModuleEntry()};
    SetModuleNameMap(m_Map.data(), m_Map.size());
}

void D3D9TestEnvironment::RemoveModule()
{
    m_Map = {FakeDXGI::ModuleEntry()};
    SetModuleNameMap(m_Map.data(), m_Map.size());
}

GfxDevice* D3D9TestEnvironment::CreateDevice(bool forceReference)
{
    device = CreateD3D9GfxDevice(forceReference);
    return device;
}

// Makes the device current, destroys it through the registry and puts the earlier one back. If
// that was the same device, null is restored instead of a dangling pointer. The parameter hides
// the member of the same name, which is left unchanged.
void D3D9TestEnvironment::DestroyThroughRegistry(GfxDevice* device)
{
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(device);
    DestroyGfxDevice();
    SetGfxDevice(previous != device ? previous : nullptr);
}

void D3D9TestEnvironment::DestroyDevice()
{
    if (device != nullptr)
        VORNA_DELETE(device, kMemGfxDevice);
    // Clearing the pointer lets a test destroy the device early; the destructor's own call then
    // finds nothing to delete.
    device = nullptr;
}
