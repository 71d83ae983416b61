#pragma once
// A test's Direct3D 11 set-up: the recording layer reset and configured as a typical adapter
// (11_0 hardware, 2, 4 and 8 samples for both back-buffer formats), "d3d11.dll" in the module
// map (with or without a "d3d9.dll" that exports only the debugger-event entries), the context
// and capabilities at their initial values, and the plug-in recording on. The destructor
// destroys the device, checks that nothing the test made is left alive and restores everything.
#include <vector>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/Modules.h"

class GfxDevice;
class D3D11GfxDevice;

struct D3D11TestEnvironment
{
    explicit D3D11TestEnvironment(bool withEventModule = false);
    ~D3D11TestEnvironment();
    D3D11Layer& layer;
    // Replaces the map: "d3d11.dll" (when withD3D11, with or without "D3D11CreateDevice") and
    // the event module.
    void InstallModules(bool withD3D11, bool withCreate, bool withEventModule);
    // The device object through the creator (null on failure).
    D3D11GfxDevice* CreateDevice();
    // The device on hardware of that one level, asked for with the player's switch for it (the
    // default list has no level 9).
    D3D11GfxDevice* CreateDeviceAtLevel(D3D_FEATURE_LEVEL level);
    void DestroyDevice();
    // The device's first swap chain for the fake window, windowed, with that anti-aliasing.
    bool SetupResolution(int width, int height, int antiAliasing, bool fullscreen = false);
    GfxDevice* device = nullptr;

private:
    std::vector<ModuleMapEntry> m_Map;
};

HWND D3D11TestWindow();
