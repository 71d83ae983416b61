#pragma once
// Sound fixtures for the audio tests: files the tests write themselves.
#include <cstddef>
#include <vector>
#include "Runtime/Utilities/BaseTypes.h"

// A 16-bit PCM WAV of the interleaved samples.
std::vector<UInt8> MakeWAV(const std::vector<SInt16>& samples, int channels, int rate);
// A WAV of raw sample bytes: PCM of bits 8 (unsigned, as WAV stores it), 16, 24, 32, or 32-bit float.
std::vector<UInt8> MakeWAVBytes(const void* data, size_t bytes, int channels, int rate, int bits, bool isFloat);
// The same in the extensible form (format tag 0xFFFE, a 40-byte "fmt " chunk whose sub-format
// GUID carries the tag: 1 PCM, 3 IEEE float, or any other for a sub-format nobody decodes).
std::vector<UInt8> MakeWAVExtensible(const void* data, size_t bytes, int channels, int rate, int bits, int subFormatTag);
// A 16-bit AIFF (big-endian samples, the rate as an 80-bit float).
std::vector<UInt8> MakeAIFF(const std::vector<SInt16>& samples, int channels, int rate);
// Ogg Vorbis of a 440 Hz sine of amplitude 0.5 on every channel.
std::vector<UInt8> MakeOgg(int channels, int rate, int frames);
