#pragma once
// Video memory of the adapter that drives a monitor and the display driver's registry entry,
// for the graphics devices: the graphics infrastructure library ("dxgi.dll", absent on this
// platform), then the display driver's registry entries, then a fixed 64 MB.
#include "Platform/Win32/GDI.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

// Megabytes, with the method that answered: "DXGI", "registry" or "fallback" (64 MB).
int GetVideoMemorySizeMB(HMONITOR monitor, const char** method);
// The primary display driver's key path and name (each when asked for) and its file version
// (high = major << 16 | minor, low = build << 16 | revision); false when the registry has no such
// entry or the driver file has no version with non-zero major and minor numbers.
bool ReadVideoDriverRegistryInfo(EngineString* keyPath, EngineString* driverName, UInt32 version[2]);

// The operating system's version number (major * 10 + minor mod 10); 0 here (no NT platform).
int GetWindowsVersionNumber();
void SetWindowsVersionNumberForTesting(int number);
