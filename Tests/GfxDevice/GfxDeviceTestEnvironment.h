#pragma once
// Shared test state: the texture IDs issued before any test ran, and a scope that
// registers a device as the current one and removes it again.
#include "Runtime/GfxDevice/GfxDevice.h"

GfxTextureId GetFirstTextureIDOfProcess();
GfxTextureId GetSecondTextureIDOfProcess();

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
