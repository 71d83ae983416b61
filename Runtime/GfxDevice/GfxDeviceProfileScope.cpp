/*
 * Begins and ends a profile event, fetching the current device anew each time.
 */
#include "Runtime/GfxDevice/GfxDeviceProfileScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDeviceProfileScope::GfxDeviceProfileScope(const char* name) { GetGfxDevice().BeginProfileEvent(name); }
GfxDeviceProfileScope::~GfxDeviceProfileScope() { GetGfxDevice().EndProfileEvent(); }
