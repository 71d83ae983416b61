#pragma once
// A typical adapter of the recording layer for tests.
#include "Platform/D3D9/D3D9Layer.h"

// Modes 640x480, 800x600 and 1024x768 (X8R8G8B8, 60 Hz) on a 1024x768 desktop, hardware T&L,
// shader model 2.0, vendor 0x1002.
D3D9AdapterSetup MakeTypicalD3D9Adapter();
// The layer answering as a driver with that adapter: every back-buffer format, D24S8 and D16
// depth surfaces, no multisampling.
void ConfigureTypicalD3D9Layer(D3D9Layer& layer);
