#pragma once
// What the player shell calls of the Direct3D 11 context: the device creator, mode switches and
// window resizes. Declared apart from the context so that the shell need not see the API's types
// (their GUID is not the engine's).
#include "Platform/Win32/Win32Types.h"

class GfxDevice;

// The screen manager's entry for a resolution or mode change: the swap chain created, or
// re-created when the sample count changes, or switched in place; the back-buffer views made.
// Outputs: bytes per pixel of the back buffer, front buffer and depth (4 each) and 0 samples.
// False when no swap chain could be made (nothing to present).
bool SetupD3D11Resolution(GfxDevice* device, HWND window, int width, int height, int refreshRate, bool fullscreen,
                          int vSyncCount, int antiAliasing, int& outBackBufferBPP, int& outFrontBufferBPP,
                          int& outDepthBPP, int& outAntiAliasing);
// The window's client size changed: the swap chain's buffers follow (nothing without a swap chain).
void ResizeD3D11SwapChain(GfxDevice* device, int width, int height);
// Creates the Direct3D 11 device object (the creator of device kind 2); null on failure.
GfxDevice* CreateD3D11GfxDevice();
