#pragma once
// WebCamTexture (class 158): live video of a capture device, through the capture kit's
// stand-in (Platform/VideoInput), copied into the video texture's buffer and uploaded each
// frame it plays. Never stored in files. Main thread only.
#include <vector>
#include "Platform/VideoInput/VideoInput.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Utilities/EngineString.h"

struct WebCamDeviceRecord
{
    EngineString name; // unique within the list
    bool isFrontFacing = true;
};
typedef std::vector<WebCamDeviceRecord, stl_allocator<WebCamDeviceRecord, kMemWebCamId> > WebCamDeviceList;

class WebCamTexture : public BaseVideoTexture
{
    REGISTER_DERIVED_CLASS(WebCamTexture, BaseVideoTexture)
public:
    WebCamTexture(MemLabelId label, ObjectCreationMode mode);
    // Stops the device.
    ~WebCamTexture() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The devices with unique names; the kit counts them again when asked to refresh or when
    // they were never counted.
    static void GetWebCamDevices(WebCamDeviceList& devices, bool refresh);
    // The index of the device with that unique name (empty: the first device); -1, with an
    // error logged, when there is none.
    static int FindWebCamDevice(const EngineString& name);
    // The name, or, when an earlier entry has it, the name followed by the first free " N".
    static EngineString MakeUniqueWebCamName(const EngineString& name, const WebCamDeviceList& earlier);

    void SetDevice(const EngineString& name) { m_DeviceName = name; }
    const EngineString& GetDevice() const { return m_DeviceName; }
    // The stored name; when empty the first listed device's name (without counting the devices
    // again), or "no camera available." without devices.
    EngineString GetDeviceName() const;
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    bool IsCapturing() const { return m_Capturing; }
    int GetDeviceIndex() const { return m_DeviceIndex != nullptr ? *m_DeviceIndex : -1; }

    // Opens the device when the user allowed webcams; capturing when it could be set up.
    void StartCapture();
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetBufferTextureFormat(int) const override { return kTexFormatARGB32; }
    int GetStorageMemorySize() const override { return 0; }

private:
    EngineString m_DeviceName;
    int m_RequestedWidth = 0, m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    int* m_DeviceIndex = nullptr; // made when capture starts
    bool m_Capturing = false;
    videoInput m_VideoInput;
};
