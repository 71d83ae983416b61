#pragma once
// Brackets device work with a named profile event on the current device
// (BeginProfileEvent on construction, EndProfileEvent on destruction).

class GfxDeviceProfileScope
{
public:
    explicit GfxDeviceProfileScope(const char* name);
    ~GfxDeviceProfileScope();

    GfxDeviceProfileScope(const GfxDeviceProfileScope&) = delete;
    GfxDeviceProfileScope& operator=(const GfxDeviceProfileScope&) = delete;
};
