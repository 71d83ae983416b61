#pragma once
// Video memory of the adapter that drives a monitor and the display driver's registry entry,
// for the graphics devices. This platform has no DXGI: the adapter query is null unless tests
// install one, and the driver's file version needs a reader (none by default).
#include "Platform/Win32/GDI.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

// Megabytes, with the method that answered: "DXGI", "registry" or "fallback" (64 MB).
int GetVideoMemorySizeMB(HMONITOR monitor, const char** method);
// The primary display driver's key path, name and file version (high = major << 16 | minor,
// low = build << 16 | revision); false when the registry has no such entry.
bool ReadVideoDriverRegistryInfo(EngineString* keyPath, EngineString* driverName, UInt32 version[2]);

// The adapter memory of the monitor's adapter in bytes; false when no adapter drives it.
typedef bool (*AdapterMemoryQueryFn)(HMONITOR monitor, UInt64& dedicatedVideo, UInt64& dedicatedSystem,
                                     UInt64& sharedSystem);
void SetAdapterMemoryQuery(AdapterMemoryQueryFn query);
// The file version of a library (major, minor, build, revision); false without a version resource.
typedef bool (*FileVersionReaderFn)(const EngineString& fileName, int parts[4]);
void SetFileVersionReader(FileVersionReaderFn reader);

// The operating system's version number (major * 10 + minor mod 10); 0 here (no NT platform).
int GetWindowsVersionNumber();
void SetWindowsVersionNumberForTesting(int number);
