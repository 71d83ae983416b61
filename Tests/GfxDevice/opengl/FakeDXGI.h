#pragma once
// A "dxgi.dll" module for tests: adapters, each with the monitors its outputs show and its memory
// sizes. Installed in the module map while alive; the layer's map comes back afterwards.
#include <vector>
#include "Platform/Win32/DXGI.h"
#include "Runtime/Utilities/BaseTypes.h"

struct FakeDXGI
{
    struct Adapter
    {
        std::vector<HMONITOR> monitors;
        UInt64 dedicatedVideo, dedicatedSystem, sharedSystem;
        bool describes = true; // false: GetDesc fails
    };
    FakeDXGI();
    // The module's entry, for tests that install a map of several modules while this is alive.
    static const struct ModuleMapEntry& ModuleEntry();
    ~FakeDXGI();
    std::vector<Adapter> adapters;
    // Interfaces handed out and not yet released.
    int live = 0;
    int libraryLoads = 0;
};
