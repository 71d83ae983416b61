#pragma once
// The process's one connection to the Direct3D 11 runtime: loading the library, the device and
// its immediate context for a list of feature levels the command line can change, the DXGI
// factory, the main window's swap chain and the views of its back buffer, the debugger-event
// entries, and naming API objects for debuggers (the shell's entries are in D3D11Resolution.h).
// Used by the thread that owns the device.
#include <vector>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/d3d11/D3D11Resolution.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"

class GfxDevice;

// The debugger-event entries of "d3d9.dll".
typedef int (*D3D11BeginEventFn)(DWORD color, const WCHAR* name);
typedef int (*D3D11EndEventFn)();

// The levels to ask for: the forced ones ("force-feature-level-9-1" ... "-11-0"), lowest first,
// then 11_0, 10_1 and 10_0.
std::vector<D3D_FEATURE_LEVEL> BuildD3D11FeatureLevelList();
// Loads "d3d11.dll", creates device, context and factory and finds the event entries; false
// (logged, nothing left allocated) when the runtime is missing or refuses every level.
bool InitializeD3D11();
// (Re)creates the views of swap-chain buffer 0 and the back-buffer depth surface and binds them.
void CreateD3D11BackBufferViews(GfxDevice* device, int width, int height, int sampleCount, DXGI_FORMAT format,
                                bool linear);
// Releases the timer queries and what CreateD3D11BackBufferViews made; unbinds the targets.
void ReleaseD3D11BackBuffer();
// At device destruction: full screen left, back buffer, swap chain, context, device and factory
// released.
void ShutdownD3D11();
// Frees the runtime and event modules.
void CleanupD3D11();

ID3D11Device* GetD3D11Device();
ID3D11DeviceContext* GetD3D11Context();
IDXGIFactory* GetD3D11Factory();
IDXGISwapChain* GetD3D11SwapChain();
int GetD3D11PresentInterval();
int GetD3D11BackBufferSampleCount();
D3D_FEATURE_LEVEL GetD3D11FeatureLevel();
D3D11BeginEventFn GetD3D11BeginEventEntry();
D3D11EndEventFn GetD3D11EndEventEntry();
D3D11ColorSurface& GetD3D11BackBufferColor();
D3D11DepthSurface& GetD3D11BackBufferDepth();

// Stores the name under the debugger-name key of a non-null object.
void SetD3D11DebugName(ID3D11DeviceChild* object, const char* name);

// Back to the initial values, holding nothing (tests, once the device object is gone).
void ResetD3D11Context();
