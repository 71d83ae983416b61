/*
 * Fills a table of plain function pointers through which the player loop reaches the graphics
 * device. The table holds functions rather than a device, and each of them looks the device up
 * again when called. Installing it can therefore come before a device is created, and a later
 * change of device needs no second install.
 */
#include "Runtime/GfxDevice/GfxDevicePlayerLoopServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
GfxDevice* CurrentDevice() { return IsGfxDevice() ? &GetGfxDevice() : nullptr; }

int IsRenderingThreaded()
{
    GfxDevice* device = CurrentDevice();
    return device != nullptr ? device->IsRenderingThreaded() : 0;
}
bool IsInsideFrame()
{
    GfxDevice* device = CurrentDevice();
    return device != nullptr && device->IsInsideFrame();
}
bool IsValidState()
{
    GfxDevice* device = CurrentDevice();
    return device == nullptr || device->IsValidState();
}

// The reference rasteriser is a Direct3D 9 device made when "force-d3d9-ref" asked for one.
bool IsReferenceRasterizer()
{
    GfxDevice* device = CurrentDevice();
    // The flag alone proves nothing: with it set, start-up can still end on a Direct3D 11 device,
    // so the renderer is checked too.
    return device != nullptr && device->GetRenderer() == kGfxDeviceKindD3D9 && GetForceD3D9RefDevice();
}

// The member function is a template argument, so every instantiation is an ordinary function
// without state whose address fits a table entry.
template<void (GfxDevice::*Operation)()>
void Forward()
{
    if (GfxDevice* device = CurrentDevice())
        (device->*Operation)();
}

void HandleInvalidState()
{
    if (GfxDevice* device = CurrentDevice())
        device->HandleInvalidState();
}
}

void InstallGfxDevicePlayerLoopServices()
{
    PlayerLoopGfxServices services;
    services.isRenderingThreaded = &IsRenderingThreaded;
    services.isInsideFrame = &IsInsideFrame;
    services.isValidState = &IsValidState;
    services.isReferenceRasterizer = &IsReferenceRasterizer;
    services.beginFrame = &Forward<&GfxDevice::BeginFrame>;
    services.endFrame = &Forward<&GfxDevice::EndFrame>;
    services.presentFrame = &Forward<&GfxDevice::PresentFrame>;
    services.handleInvalidState = &HandleInvalidState;
    services.resetFrameStats = &Forward<&GfxDevice::ResetFrameStats>;
    services.beginFrameStats = &Forward<&GfxDevice::BeginFrameStats>;
    services.endFrameStats = &Forward<&GfxDevice::EndFrameStats>;
    // The end of a profiled frame: the frame's statistics reach the device the main thread reads.
    services.endProfiledFrame = &Forward<&GfxDevice::SynchronizeStats>;
    SetPlayerLoopServices(services);
}
