#pragma once
// Test support: registers a device as the current one for a scope and restores the previous one.
#include "Runtime/GfxDevice/GfxDevice.h"

class ScopedGfxDevice
{
public:
    explicit ScopedGfxDevice(GfxDevice* device) : m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr)
    {
        SetGfxDevice(device);
    }
    ~ScopedGfxDevice() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};
