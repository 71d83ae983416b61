#pragma once
// Taken by code that may run off the device thread: when a real device is
// registered and this is not its thread, the device is acquired for the scope.
class GfxThreadOwnershipScope
{
public:
    GfxThreadOwnershipScope();
    ~GfxThreadOwnershipScope();

    GfxThreadOwnershipScope(const GfxThreadOwnershipScope&) = delete;
    GfxThreadOwnershipScope& operator=(const GfxThreadOwnershipScope&) = delete;

private:
    bool m_Acquired;
};
