#pragma once
// FMODDecoder: where a sound's PCM comes from. The byte source reads a memory block, a file
// range or the user file callbacks; the decoders turn WAV, AIFF, Ogg Vorbis, raw PCM and user
// PCM callbacks into frames of the sound's format. Every size read from a file is checked
// against the bytes that remain; damaged data answers 19 (bad file) or 25 (format).
#include <cstdio>
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Utilities/BaseTypes.h"

class FMODByteSource
{
public:
    // A memory block (not copied: the caller keeps it alive while the source lives).
    static FMODByteSource* FromMemory(const void* data, unsigned length);
    // A file range (length 0: to the end); null with the code when it cannot be opened.
    static FMODByteSource* FromFile(const char* path, unsigned offset, unsigned length, int* result);
    // The user callbacks with the name given to createSound.
    static FMODByteSource* FromCallbacks(const char* name, const FMODCreateSoundExInfo& info, int* result);
    virtual ~FMODByteSource() {}
    // Up to size bytes at the current position; 22 at the end with the bytes there were,
    // 54 while the data is not yet there.
    virtual int Read(void* buffer, unsigned size, unsigned* bytesRead) = 0;
    virtual int Seek(unsigned position) = 0;
    virtual unsigned Tell() const = 0;
    // 0xFFFFFFFF when not known.
    virtual unsigned Size() const = 0;
};

class FMODDecoder
{
public:
    virtual ~FMODDecoder() {}
    // Up to frames frames in the decoder's format; 0 read and result 0 means the end.
    // 54 (not ready): nothing was read, try again later.
    virtual int Read(void* out, unsigned frames, unsigned* framesRead) = 0;
    virtual int Seek(unsigned frame) = 0;
    int m_Type = 0, m_Format = 0, m_Channels = 0, m_Frequency = 0;
    unsigned m_LengthFrames = 0xFFFFFFFFu;
};

// Opens the source as the type (0: detected from its first bytes) and takes ownership of it.
// Formats other than WAV, AIFF, Ogg Vorbis and raw answer 80.
int FMODOpenDecoder(FMODByteSource* source, int type, const FMODCreateSoundExInfo* info, bool raw,
                    FMODDecoder** decoder);
// A user sound's decoder over its PCM read callback.
FMODDecoder* FMODCreateUserDecoder(FMODSound* sound, const FMODCreateSoundExInfo& info);
void FMODDeleteDecoder(FMODDecoder* decoder);

// Frames of a format into floats -1..1 (count values).
void FMODConvertToFloat(const void* in, int format, float* out, unsigned count);
