#pragma once
// FMODOutput: where the mix goes. The sound device (SDL2 audio) pulls blocks from the mixer on
// its own thread; no sound and the WAV writer are fed by System::Update.
#include <cstdio>
#include "Runtime/Utilities/BaseTypes.h"

class FMODSystem;

class FMODOutput
{
public:
    virtual ~FMODOutput() {}
    // True when Update feeds the output (the device pulls otherwise).
    virtual bool IsUpdateDriven() const = 0;
    // Real-time outputs mix as much as the wall clock advanced; the WAV writer one buffer per update.
    virtual bool IsRealTime() const = 0;
    virtual void Write(const float* samples, unsigned frames) = 0;
};

// Opens the output of the type for the format; null with the code when it cannot.
FMODOutput* FMODCreateOutput(FMODSystem* system, int outputType, int driver, int sampleRate, int format,
                             int channels, unsigned bufferFrames, const char* path, int* result);
// The sound device's output drivers (0 when it has none); starts the device layer once.
int FMODDeviceOutputDriverCount();
// Capture devices of the sound device: count and names.
int FMODDeviceRecordDriverCount();
const char* FMODDeviceRecordDriverName(int index);
