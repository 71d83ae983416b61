/*
 * Keeps the result of the ownership test made at construction, so the destructor releases exactly
 * when the constructor acquired.
 */
#include "Runtime/GfxDevice/GfxThreadOwnershipScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxThreadOwnershipScope::GfxThreadOwnershipScope() : m_Acquired(IsGfxDeviceOwnedByOtherThread())
{
    if (m_Acquired)
        GetGfxDevice().AcquireThreadOwnership();
}

GfxThreadOwnershipScope::~GfxThreadOwnershipScope()
{
    if (m_Acquired)
        GetGfxDevice().ReleaseThreadOwnership();
}
