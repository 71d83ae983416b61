/*
 * Passes capture calls on to a replaceable source and keeps the state of the device that was set
 * up. Devices must be listed before they can be named or opened; then isFrameNew fetches a frame
 * pointer and getPixels copies that frame out once. The source and the device count are shared by
 * all videoInput objects, while the open device, its size and its pending frame belong to one
 * object.
 */
#include "Platform/VideoInput/VideoInput.h"
#include <cstring>

namespace
{
// Linux: no capture back end is wired, so no device is ever listed.
class NoDeviceSource : public VideoInputSource
{
public:
    int CountDevices() override { return 0; }
    EngineString GetDeviceName(int) override { return EngineString(); }
    void SetIdealFramerate(int, int) override {}
    bool OpenDevice(int, int, int) override { return false; }
    void GetDeliveredSize(int, int& width, int& height) override { width = height = 0; }
    int PollFrame(int, const uint8_t*&, int&, int&) override { return -1; }
    void CloseDevice(int) override {}
};

NoDeviceSource s_NoDevices;
VideoInputSource* s_Source = &s_NoDevices;
int s_DeviceCount = 0;

bool IsListed(int device) { return device >= 0 && device < s_DeviceCount; }
} // namespace

void SetVideoInputSource(VideoInputSource* source)
{
    // Null brings back the empty source. The count is reset because indices listed by the previous
    // source mean nothing to the new one, so listDevices must run again.
    s_Source = source != nullptr ? source : &s_NoDevices;
    s_DeviceCount = 0;
}

int videoInput::listDevices()
{
    const int count = s_Source->CountDevices();
    s_DeviceCount = count > 0 ? count : 0;
    return s_DeviceCount;
}

EngineString videoInput::getDeviceName(int device)
{
    return IsListed(device) ? s_Source->GetDeviceName(device) : EngineString();
}

void videoInput::setIdealFramerate(int device, int framesPerSecond)
{
    if (IsListed(device))
        s_Source->SetIdealFramerate(device, framesPerSecond);
}

bool videoInput::setupDevice(int device, int width, int height)
{
    if (!IsListed(device) || !s_Source->OpenDevice(device, width, height))
        return false;
    int deliveredWidth = 0, deliveredHeight = 0;
    s_Source->GetDeliveredSize(device, deliveredWidth, deliveredHeight);
    // The delivered size may differ from the requested one and is what later frames are measured
    // against. Without a usable size the device is closed again and the members stay unchanged.
    if (deliveredWidth <= 0 || deliveredHeight <= 0)
    {
        s_Source->CloseDevice(device);
        return false;
    }
    m_Device = device;
    m_Width = deliveredWidth;
    m_Height = deliveredHeight;
    m_Frame = nullptr;
    return true;
}

int videoInput::getWidth(int device) const { return device == m_Device ? m_Width : 0; }
int videoInput::getHeight(int device) const { return device == m_Device ? m_Height : 0; }

int videoInput::isFrameNew(int device)
{
    // The second test matters when nothing is open: m_Device is then -1 and would match a device
    // argument of -1.
    if (device != m_Device || m_Device < 0)
        return -1;
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    const int state = s_Source->PollFrame(device, pixels, width, height);
    // No new frame: a pointer fetched earlier and not yet copied stays pending.
    if (state == 0)
        return 0;
    if (state < 0 || pixels == nullptr || width != m_Width || height != m_Height)
    {
        m_Frame = nullptr;
        return -1;
    }
    m_Frame = pixels;
    return 1;
}

bool videoInput::getPixels(int device, uint8_t* destination, int rowBytes)
{
    // Rows may be wider than the picture but not narrower: at width 640 rowBytes must be at least
    // 2560, and padding beyond that is left untouched.
    if (device != m_Device || m_Frame == nullptr || destination == nullptr || rowBytes < m_Width * 4)
        return false;
    const size_t frameRowBytes = size_t(m_Width) * 4;
    for (int row = 0; row < m_Height; ++row)
        std::memcpy(destination + size_t(row) * size_t(rowBytes), m_Frame + size_t(row) * frameRowBytes, frameRowBytes);
    // Uses the frame up, so a second call fails until isFrameNew returns 1 again.
    m_Frame = nullptr;
    return true;
}

void videoInput::stopDevice(int device)
{
    if (device != m_Device || m_Device < 0)
        return;
    s_Source->CloseDevice(device);
    m_Device = -1;
    m_Width = m_Height = 0;
    m_Frame = nullptr;
}
