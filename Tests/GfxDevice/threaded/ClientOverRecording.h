#pragma once
// Test support: a client device over a recording device that stands in for the null backend.
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

// Also records the hand-over calls, which tell on which side of the client they were made.
class OwnershipRecordingDevice : public RecordingGfxDevice
{
public:
    OwnershipRecordingDevice() : RecordingGfxDevice(kGfxDeviceKindNull) {}
    void AcquireThreadOwnership() override { calls.push_back("AcquireThreadOwnership()"); }
    void ReleaseThreadOwnership() override { calls.push_back("ReleaseThreadOwnership()"); }
};
inline GfxDevice* CreateRecordingBackend(bool) { return VORNA_NEW(OwnershipRecordingDevice, kMemGfxDevice)(); }

// A client over a recording device standing in for the null backend.
class ClientOverRecording
{
public:
    // backend makes the recording device (an OwnershipRecordingDevice or a type derived from it).
    explicit ClientOverRecording(UInt32 flags, GfxDevice* (*backend)(bool) = &CreateRecordingBackend)
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindNull, backend);
        device = CreateGfxClientDevice(kGfxDeviceKindNull, flags);
        client = dynamic_cast<GfxClientDevice*>(device);
        if (client != nullptr)
            Real().ClearCalls();
    }
    ~ClientOverRecording()
    {
        if (client != nullptr)
            VORNA_DELETE(client, kMemGfxDevice);
        else if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        SetRealGfxDeviceCreator(kGfxDeviceKindNull, [](bool) -> GfxDevice* { return CreateNullGfxDevice(); });
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    RecordingGfxDevice& Real() { return static_cast<RecordingGfxDevice&>(client->GetRealDevice()); }
    // The real device's calls once the worker has run everything written (the wait orders its writes first).
    std::vector<std::string> Calls()
    {
        client->FinishRendering();
        std::vector<std::string> calls = Real().calls;
        if (!calls.empty() && calls.back() == "FinishRendering()")
            calls.pop_back();
        return calls;
    }

    GfxDevice* device = nullptr;
    GfxClientDevice* client = nullptr;
};

