#pragma once
// The process's one connection to the Direct3D 9 runtime: loading the library, the device
// combinations of the adapter, creating and resetting the device for a screen mode, device loss
// and its recovery, and the texts of result codes. Used by the thread that owns the device.
#include <vector>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/RenderTextureD3D.h"

class GfxDevice;
class D3D9GfxDevice;

// What the context needs of the player shell. Null entries: no window (size 0), adapter 0, an
// empty shader name in assembly errors.
struct D3D9ContextServices
{
    HWND (*getMainWindow)() = nullptr;
    int (*getScreenWidth)() = nullptr;
    int (*getScreenHeight)() = nullptr;
    int (*getCommandLineAdapterIndex)() = nullptr;
    const char* (*getLoadingShaderName)() = nullptr;  // the shader being loaded
};
void SetD3D9ContextServices(const D3D9ContextServices& services);
const D3D9ContextServices& GetD3D9ContextServices();

// One device combination of the adapter.
struct D3D9DeviceCombination
{
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    UInt8 windowed;
    DWORD presentationIntervals;
    std::vector<D3DFORMAT> depthFormats;                // in the order tried
    std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes;  // ascending
};

// Loads "d3d9.dll", creates the runtime object, checks the adapter and the device type and
// builds the combinations; false (logged, library freed) on any failure.
bool InitializeD3D9(D3DDEVTYPE deviceType);
// Deletes the combinations, releases the runtime object and frees the library.
void CleanupD3D9();
// Creates the device on the first call, resets it on later ones. Outputs: bytes per pixel of the
// back buffer, the desktop and the depth format, and the multisample count in use.
bool InitializeOrResetD3D9Device(GfxDevice* device, HWND window, int width, int height, int refreshRate,
                                 bool fullscreen, int vSyncCount, int antiAliasing, int& outBackBufferBPP,
                                 int& outFrontBufferBPP, int& outDepthBPP, int& outAntiAliasing);
// Resets the device with the stored parameters (after loss); false when it is still lost.
bool ResetD3DDevice();
// Polls a lost device and restores it; true when it can render again.
bool HandleD3DDeviceLost();
// Releases the back-buffer records and the device (with or without a device window).
void ReleaseD3D9Device();
void SetD3DDeviceLost(bool lost);

IDirect3DDevice9* GetD3D9Device();
IDirect3D9* GetD3D9Object();
UINT GetD3D9AdapterIndex();
D3DDEVTYPE GetD3D9DeviceType();
void SetD3D9AdapterIndex(UINT adapter);
bool IsD3D9MixedVertexProcessing();
bool IsD3D9Windowed();
const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters();
const std::vector<D3D9DeviceCombination>& GetD3D9DeviceCombinations();
// The window the device was made for; null while no device exists.
HWND GetD3D9DeviceWindow();
// The render target has a depth surface, and its format (Clear reads both).
bool D3D9TargetHasDepth();
D3DFORMAT GetD3D9CurrentDepthFormat();
void SetD3D9TargetDepth(bool hasDepth, D3DFORMAT format);
// The back buffer's records (the depth one has no surface when its creation failed).
D3D9RenderSurface& GetD3D9BackBufferColor();
D3D9RenderSurface& GetD3D9BackBufferDepth();
// The marker entries of the library; null when it does not export them.
D3DPERF_BeginEventFn GetD3D9BeginEventEntry();
D3DPERF_EndEventFn GetD3D9EndEventEntry();

// Fills the combination list from the runtime object; false when it stays empty.
bool BuildDeviceCombinations(IDirect3D9* d3d);
// Writes back-buffer format, depth format, interval and multisample type and quality.
void ChooseDeviceSettings(int width, int height, D3DFORMAT desktopFormat, bool windowed, int vSyncCount,
                          int antiAliasing, D3DPRESENT_PARAMETERS& params);
D3DFORMAT GetFirstAdapterFormat();

// The device's frame operations (the device object forwards them here).
void BeginD3D9Frame(D3D9GfxDevice& device);
void EndD3D9Frame(D3D9GfxDevice& device);
void PresentD3D9Frame(D3D9GfxDevice& device);
bool HandleD3D9InvalidState(D3D9GfxDevice& device);
void ResetD3D9DynamicResources(D3D9GfxDevice& device);
// Releases the frame fences still in flight.
void ReleaseD3D9FrameFences();
int GetD3D9FrameFenceCount();

// The text of a result code; unknown codes share one buffer that the next call overwrites.
const char* D3D9ErrorText(HRESULT result);

// Back to the initial values, holding nothing (tests, once the device object is gone).
void ResetD3D9Context();

// Creates the Direct3D 9 device object (the creator of device kind 1); null on failure.
GfxDevice* CreateD3D9GfxDevice(bool forceReference);
