#pragma once
// Fills GraphicsCaps (its generic fields and its Direct3D 9 section) from the context's adapter,
// then applies the vendor and driver limits, each announced by a log line.
#include "Platform/D3D9/D3D9Types.h"
#include "Runtime/Utilities/BaseTypes.h"

// Called once per device creation, after InitializeD3D9.
void ProbeD3D9Capabilities();
// Vendor id and the driver version's high and low words.
void ApplyD3D9DriverWorkarounds(int vendorID, UInt32 driverVersionHigh, UInt32 driverVersionLow);
// The Direct3D format of a render-texture format (D3DFMT_UNKNOWN for those this device lacks).
D3DFORMAT GetD3D9RenderTextureFormat(int renderTextureFormat);
