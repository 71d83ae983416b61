#include "PlatformDependent/Win/WebCamTexture.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

IMPLEMENT_CLASS(WebCamTexture)

namespace
{
ProfilerInformation gWebcamUpdate("Webcam.Update", kProfilerRender);
ProfilerInformation gWebcamUploadTexture("Webcam.UploadTexture", kProfilerRender);

// The number of capture devices, -1 until the kit has counted them.
int s_WebCamDeviceCount = -1;

int CountWebCamDevices(bool refresh)
{
    if (s_WebCamDeviceCount < 0 || refresh)
        s_WebCamDeviceCount = videoInput::listDevices();
    return s_WebCamDeviceCount;
}
} // namespace

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    Stop();
}

template<class TransferFunction>
void WebCamTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

INSTANTIATE_TEMPLATE_TRANSFER(WebCamTexture)

EngineString WebCamTexture::MakeUniqueWebCamName(const EngineString& name, const WebCamDeviceList& earlier)
{
    auto taken = [&](const EngineString& candidate) {
        for (const WebCamDeviceRecord& record : earlier)
            if (record.name == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int number = 1;; ++number)
    {
        const EngineString candidate = name + " " + EngineString(std::to_string(number).c_str());
        if (!taken(candidate))
            return candidate;
    }
}

void WebCamTexture::GetWebCamDevices(WebCamDeviceList& devices, bool refresh)
{
    devices.clear();
    const int count = CountWebCamDevices(refresh);
    for (int i = 0; i < count; ++i)
    {
        WebCamDeviceRecord record;
        record.name = MakeUniqueWebCamName(videoInput::getDeviceName(i), devices);
        record.isFrontFacing = true;
        devices.push_back(record);
    }
}

int WebCamTexture::FindWebCamDevice(const EngineString& name)
{
    WebCamDeviceList devices;
    GetWebCamDevices(devices, false);
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return int(i);
        ErrorString(("Cannot find webcam device " + name + ".").c_str());
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                "applications (like Skype).");
    return -1;
}

void WebCamTexture::StartCapture()
{
    if (!GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeWebCam))
    {
        ErrorString("Cannot use web cam, since the user has not authorized this!");
        return;
    }
    if (m_DeviceIndex == nullptr)
        m_DeviceIndex = VORNA_NEW(int, kMemWebCam)(-1);
    *m_DeviceIndex = FindWebCamDevice(m_DeviceName);
    if (*m_DeviceIndex == -1)
        return;
    if (m_RequestedFPS > 0.0f)
        m_VideoInput.setIdealFramerate(*m_DeviceIndex, int(m_RequestedFPS));
    if (m_VideoInput.setupDevice(*m_DeviceIndex, m_RequestedWidth, m_RequestedHeight))
    {
        m_Capturing = true;
        InitVideoMemory(m_VideoInput.getWidth(*m_DeviceIndex), m_VideoInput.getHeight(*m_DeviceIndex));
    }
    else
    {
        m_Capturing = false;
        *m_DeviceIndex = -1;
    }
}

EngineString WebCamTexture::GetDeviceName() const
{
    if (!m_DeviceName.empty())
        return m_DeviceName;
    WebCamDeviceList devices;
    GetWebCamDevices(devices, false);
    return devices.empty() ? EngineString("no camera available.") : devices.front().name;
}

void WebCamTexture::Play()
{
    if (!m_Capturing)
        StartCapture();
    if (m_Capturing)
        BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    if (m_DeviceIndex != nullptr)
    {
        if (*m_DeviceIndex >= 0)
            m_VideoInput.stopDevice(*m_DeviceIndex);
        VORNA_DELETE(m_DeviceIndex, kMemWebCam);
        m_DeviceIndex = nullptr;
        m_Capturing = false;
        ReleaseVideoMemory();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
    PROFILER_AUTO(gWebcamUpdate, this);
    if (!m_Capturing || m_DeviceIndex == nullptr)
        return;
    const int state = m_VideoInput.isFrameNew(*m_DeviceIndex);
    if (state == 0)
        return;
    if (state < 0)
    {
        ErrorString("Error capturing camera feed. Maybe the camera has been disconnected?");
        Stop();
        return;
    }
    PROFILER_AUTO(gWebcamUploadTexture, this);
    // The buffer's rows are GetBufferWidth pixels apart (a spare column follows the picture).
    if (GetImageBuffer() != nullptr &&
        m_VideoInput.getPixels(*m_DeviceIndex, reinterpret_cast<uint8_t*>(GetImageBuffer()), GetBufferWidth() * 4))
        UploadTextureData();
}
