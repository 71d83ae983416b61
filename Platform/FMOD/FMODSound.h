#pragma once
// FMODSound: decoded or streamed audio. A sample holds its PCM in its own format (lock and
// unlock reach it); a stream decodes as it plays, through its decoder, and plays on one
// channel at a time. Created by FMODSystem::CreateSound; released explicitly (before the system
// closes). Calls lock the system; any thread.
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Utilities/BaseTypes.h"

class FMODDecoder;

class FMODSound
{
public:
    // The range is taken modulo nothing: offset + length beyond the data answers 37, so does a
    // stream. ptr2/length2 stay null and 0 (the data is one block).
    int Lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* length1, unsigned* length2);
    int Unlock(void* ptr1, void* ptr2, unsigned length1, unsigned length2);
    // Units: 1 ms, 2 PCM frames, 4 PCM bytes. Unknown lengths (endless user streams) are 0xFFFFFFFF.
    int GetLength(unsigned* length, unsigned timeUnit) const;
    int GetFormat(int* type, int* format, int* channels, int* bits) const;
    int GetDefaults(float* frequency, float* volume, float* pan, int* priority) const;
    int GetMode(unsigned* mode) const;
    // Loop and 2D/3D bits.
    int SetMode(unsigned mode);
    int SetUserData(void* userData);
    int GetUserData(void** userData) const;
    int GetMemoryInfo(unsigned memoryBits, unsigned eventBits, unsigned* used, FMODMemoryUsageDetails* details) const;
    // Stops the channels playing it and frees it.
    int Release();

    bool IsStream() const { return m_Decoder != nullptr; }

    // The system's side.
    FMODSound(FMODSystem* system) : m_System(system) {}
    ~FMODSound();
    FMODSystem* m_System;
    int m_Type = 0, m_Format = 0, m_Channels = 0;
    float m_Frequency = 0.0f;
    unsigned m_Mode = 0;
    void* m_UserData = nullptr;
    UInt8* m_Data = nullptr;       // samples: the PCM, m_DataBytes long
    unsigned m_DataBytes = 0;
    unsigned m_LengthFrames = 0;   // 0xFFFFFFFF: unknown
    FMODDecoder* m_Decoder = nullptr;
    UInt8* m_Encoded = nullptr;    // a memory stream's own copy of the encoded data
    unsigned m_DecodeFrames = 0;
};
