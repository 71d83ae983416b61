#include "Runtime/Audio/ScriptBuffers.h"
#include <algorithm>
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// A pinned float array of the current domain, null without one.
MonoArray* NewPinnedFloatArray(size_t samples, uint32_t* handle)
{
    *handle = 0;
    if (mono_domain_get == nullptr || mono_array_new == nullptr || mono_get_single_class == nullptr ||
        mono_gchandle_new == nullptr || mono_domain_get() == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), samples);
    if (array != nullptr)
        *handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    return array;
}
}

ScriptBuffers::ScriptBuffers(size_t pcmReaderSamples, size_t filterSamples)
    : m_PCMReaderCapacity(pcmReaderSamples), m_FilterCapacity(filterSamples)
{
    m_PCMReaderArray = NewPinnedFloatArray(pcmReaderSamples, &m_PCMReaderHandle);
    m_FilterArray = NewPinnedFloatArray(filterSamples, &m_FilterHandle);
}

ScriptBuffers::~ScriptBuffers()
{
    for (MonoArray* array : {m_PCMReaderArray, m_FilterArray})
        if (array != nullptr)
            Present(array, array == m_PCMReaderArray ? m_PCMReaderCapacity : m_FilterCapacity, SIZE_MAX);
    if (m_PCMReaderHandle != 0)
        mono_gchandle_free(m_PCMReaderHandle);
    if (m_FilterHandle != 0)
        mono_gchandle_free(m_FilterHandle);
}

MonoArray* ScriptBuffers::Present(MonoArray* array, size_t capacity, size_t samples)
{
    if (array == nullptr)
        return nullptr;
    // Only ever shortened: the managed length never exceeds what was allocated.
    *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + kScriptingArrayLengthOffset) =
        uintptr_t(std::min(samples, capacity));
    return array;
}

MonoArray* ScriptBuffers::GetPCMReaderArray(size_t samples) { return Present(m_PCMReaderArray, m_PCMReaderCapacity, samples); }
MonoArray* ScriptBuffers::GetFilterArray(size_t samples) { return Present(m_FilterArray, m_FilterCapacity, samples); }
