#pragma once
// The capture kit's stand-in: capture devices listed by index, set up at a preferred size,
// polled for new frames that are copied into the caller's buffer, and stopped. What backs it
// is a VideoInputSource: on Linux by default one that lists no device; tests install a scripted
// one. Main thread; a source that captures on threads of its own guards its frames itself.
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

class VideoInputSource
{
public:
    virtual ~VideoInputSource() {}
    virtual int CountDevices() = 0;
    virtual EngineString GetDeviceName(int device) = 0;
    virtual void SetIdealFramerate(int device, int framesPerSecond) = 0;
    // Opens the device at or near the preferred size; false when it cannot be opened.
    virtual bool OpenDevice(int device, int preferredWidth, int preferredHeight) = 0;
    // The size the open device delivers.
    virtual void GetDeliveredSize(int device, int& width, int& height) = 0;
    // 0: no new frame; 1: a new one, in pixels (width x height 32-bit pixels, bottom row first,
    // valid until the next poll); -1: the capture failed.
    virtual int PollFrame(int device, const uint8_t*& pixels, int& width, int& height) = 0;
    virtual void CloseDevice(int device) = 0;
};

// The source in use; null restores the default one. The caller keeps ownership.
void SetVideoInputSource(VideoInputSource* source);

// The operations the webcam texture asks of the kit.
class videoInput
{
public:
    // Counts the devices anew; their number.
    static int listDevices();
    static EngineString getDeviceName(int device);
    void setIdealFramerate(int device, int framesPerSecond);
    bool setupDevice(int device, int width, int height);
    // The delivered size of the device that was set up (0 before).
    int getWidth(int device) const;
    int getHeight(int device) const;
    // 1 when a new frame waits, 0 when none, -1 when the capture failed, and -1 for a frame of
    // another size than the one reported at set-up (it is never copied).
    int isFrameNew(int device);
    // Copies the waiting frame (getWidth x getHeight pixels, rows of rowBytes in the
    // destination, bottom row first); false when no frame waits.
    bool getPixels(int device, uint8_t* destination, int rowBytes);
    void stopDevice(int device);

private:
    int m_Device = -1;
    int m_Width = 0, m_Height = 0;
    const uint8_t* m_Frame = nullptr;
};
