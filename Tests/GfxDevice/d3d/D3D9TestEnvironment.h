#pragma once
// A test's Direct3D 9 set-up: the recording layer reset and configured as a typical 32-bit
// desktop adapter, "d3d9.dll" (and a "dxgi.dll") in the module map, the context and the
// capabilities record at their initial values, and a plug-in row that records device events.
// The destructor checks that nothing the test made is left alive and restores everything.
#include <memory>
#include <vector>
#include "Platform/D3D9/D3D9Layer.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"
#include "Platform/Win32/Modules.h"
#include "Tests/GfxDevice/opengl/FakeDXGI.h"

class GfxDevice;

struct D3D9TestEnvironment
{
    explicit D3D9TestEnvironment(bool withCreate = true, bool withMarkers = true);
    ~D3D9TestEnvironment();
    D3D9Layer& layer;
    FakeDXGI dxgi;
    // Replaces the d3d9 entry (for a module without some exports).
    void InstallModule(bool withCreate, bool withMarkers);
    // Removes "d3d9.dll" from the map: loading fails.
    void RemoveModule();
    // The device object through the creator (null on failure).
    GfxDevice* CreateDevice(bool forceReference = false);
    void DestroyDevice();
    GfxDevice* device = nullptr;
    // Events heard by the recording plug-in since construction (device kinds 1 and 2).
    static std::vector<int>& PluginEvents();
    // Starts (clearing what was heard) or stops the recording without an environment.
    static void RecordPluginEvents(bool record);
    // The layer's live objects at each of those events.
    static std::vector<int>& PluginEventLiveObjects();
    // Ends a device the way the player does: registered as the device, then DestroyGfxDevice.
    // The registration before is restored.
    static void DestroyThroughRegistry(GfxDevice* device);

private:
    std::vector<ModuleMapEntry> m_Map;
};
