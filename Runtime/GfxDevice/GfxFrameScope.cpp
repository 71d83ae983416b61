/*
 * Lets nested scopes share one frame: an inner constructor finds it open, so m_BeganFrame stays
 * false and its destructor ends nothing.
 */
#include "Runtime/GfxDevice/GfxFrameScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxFrameScope::GfxFrameScope() : m_BeganFrame(false), m_Valid(true)
{
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        m_BeganFrame = true;
        m_Valid = device.IsValidState();
    }
}

GfxFrameScope::~GfxFrameScope()
{
    if (m_BeganFrame)
        GetGfxDevice().EndFrame();
}
