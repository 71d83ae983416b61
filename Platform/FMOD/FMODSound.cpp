/*
 * Implements the sound object that FMODSystem::CreateSoundInternal fills in: a sample owns its
 * PCM, a stream its decoder and perhaps a copy of the encoded bytes. Queries read fields that
 * creation has set, and Lock hands out a pointer straight into the PCM. Release stops the voices
 * on the sound through the system before it frees the memory they read.
 */
#include "Platform/FMOD/FMODSound.h"
#include <algorithm>
#include <mutex>
#include "Platform/FMOD/FMODDecoder.h"
#include "Platform/FMOD/FMODSystem.h"

// Each group of bits is replaced as a whole, and only if the change names one of its bits. Looping
// 3D changed by kFMOD2D alone becomes looping 2D; bits outside both groups are ignored.
unsigned FMODMergeModeBits(unsigned current, unsigned change)
{
    const unsigned kLoopBits = kFMODLoopOff | kFMODLoopNormal | kFMODLoopBidi;
    const unsigned kPlacementBits = kFMOD2D | kFMOD3D;
    if ((change & kLoopBits) != 0)
        current = (current & ~kLoopBits) | (change & kLoopBits);
    if ((change & kPlacementBits) != 0)
        current = (current & ~kPlacementBits) | (change & kPlacementBits);
    return current;
}

FMODSound::~FMODSound()
{
    // The decoder goes first, because a memory stream's decoder reads from m_Encoded.
    FMODDeleteDecoder(m_Decoder);
    FMODFree(m_Data);
    FMODFree(m_Encoded);
}

int FMODSound::Lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* length1, unsigned* length2)
{
    if (ptr1 == nullptr || length1 == nullptr)
        return kFMODErrInvalidParam;
    *ptr1 = nullptr;
    *length1 = 0;
    if (ptr2 != nullptr)
        *ptr2 = nullptr;
    if (length2 != nullptr)
        *length2 = 0;
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // Comparing with the rest after offset avoids an overflow of offset + length. With 100 bytes,
    // offset 90 and length 20 fail because 20 is more than 10.
    if (IsStream() || m_Data == nullptr || offset > m_DataBytes || length > m_DataBytes - offset)
        return kFMODErrInvalidParam;
    *ptr1 = m_Data + offset;
    *length1 = length;
    return kFMODOk;
}

int FMODSound::Unlock(void* ptr1, void*, unsigned length1, unsigned)
{
    // The caller wrote into the sound's own PCM, so there is nothing to copy back.
    if (ptr1 == nullptr && length1 != 0)
        return kFMODErrInvalidParam;
    return kFMODOk;
}

int FMODSound::GetLength(unsigned* length, unsigned timeUnit) const
{
    if (length == nullptr)
        return kFMODErrInvalidParam;
    // An unknown length is answered before the unit is looked at. Byte counts stop at 0xFFFFFFFE
    // so that they cannot be taken for that marker. 66150 frames at 44100 Hz are 1500 ms.
    const unsigned frameBytes = unsigned(FMODBytesPerSample(m_Format) * m_Channels);
    if (m_LengthFrames == 0xFFFFFFFFu)
        *length = 0xFFFFFFFFu;
    else if (timeUnit == kFMODTimeUnitPCM)
        *length = m_LengthFrames;
    else if (timeUnit == kFMODTimeUnitPCMBytes)
        *length = unsigned(std::min<UInt64>(0xFFFFFFFEull, UInt64(m_LengthFrames) * frameBytes));
    else if (timeUnit == kFMODTimeUnitMS)
        *length = m_Frequency > 0.0f ? unsigned(UInt64(m_LengthFrames) * 1000ull / UInt64(m_Frequency)) : 0;
    else
        return kFMODErrInvalidParam;
    return kFMODOk;
}

int FMODSound::GetFormat(int* type, int* format, int* channels, int* bits) const
{
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = m_Format;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = FMODBytesPerSample(m_Format) * 8;
    return kFMODOk;
}

int FMODSound::GetDefaults(float* frequency, float* volume, float* pan, int* priority) const
{
    if (frequency != nullptr)
        *frequency = m_Frequency;
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return kFMODOk;
}

int FMODSound::GetMode(unsigned* mode) const
{
    if (mode == nullptr)
        return kFMODErrInvalidParam;
    *mode = m_Mode;
    return kFMODOk;
}

int FMODSound::SetMode(unsigned mode)
{
    std::lock_guard<std::recursive_mutex> lock(m_System->GetLock());
    // PlaySound copies the mode into the voice when a play starts.
    m_Mode = FMODMergeModeBits(m_Mode, mode);
    return kFMODOk;
}

int FMODSound::SetUserData(void* userData)
{
    m_UserData = userData;
    return kFMODOk;
}

int FMODSound::GetUserData(void** userData) const
{
    if (userData == nullptr)
        return kFMODErrInvalidParam;
    *userData = m_UserData;
    return kFMODOk;
}

int FMODSound::GetMemoryInfo(unsigned, unsigned, unsigned* used, FMODMemoryUsageDetails* details) const
{
    // m_DataBytes stays 0 for a stream, so a stream counts as the bare object.
    const unsigned bytes = unsigned(sizeof(FMODSound)) + m_DataBytes;
    if (used != nullptr)
        *used = bytes;
    if (details != nullptr)
    {
        *details = FMODMemoryUsageDetails();
        details->words[0] = bytes;
    }
    return kFMODOk;
}

int FMODSound::Release()
{
    // The object frees itself, so the system is read first. Voices must let go of the sound before
    // its PCM or decoder disappears.
    FMODSystem* system = m_System;
    std::lock_guard<std::recursive_mutex> lock(system->GetLock());
    system->StopSound(this);
    this->~FMODSound();
    FMODFree(this);
    return kFMODOk;
}
