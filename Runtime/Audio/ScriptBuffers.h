#pragma once
// ScriptBuffers: the two managed float arrays through which script PCM readers and script
// filters exchange samples, each pinned by a GC handle and never reallocated. Before a callback
// hands an array to a script its visible length is set to the request, at most the capacity:
// callers serve larger requests in parts of at most the capacity. Without a running managed
// domain the arrays are null and callbacks leave their data untouched.
#include <cstddef>
#include "PlatformDependent/Win/MonoLoader.h"

class ScriptBuffers
{
public:
    ScriptBuffers(size_t pcmReaderSamples, size_t filterSamples);
    ~ScriptBuffers();

    // The array with its visible length set to min(samples, capacity); null without a domain.
    MonoArray* GetPCMReaderArray(size_t samples);
    MonoArray* GetFilterArray(size_t samples);
    size_t GetPCMReaderCapacity() const { return m_PCMReaderCapacity; }
    size_t GetFilterCapacity() const { return m_FilterCapacity; }

private:
    static MonoArray* Present(MonoArray* array, size_t capacity, size_t samples);
    MonoArray* m_PCMReaderArray = nullptr;
    MonoArray* m_FilterArray = nullptr;
    uint32_t m_PCMReaderHandle = 0, m_FilterHandle = 0;
    size_t m_PCMReaderCapacity, m_FilterCapacity;
};
