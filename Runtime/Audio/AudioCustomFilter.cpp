/*
 * Runs a script's audio callback as a DSP inside the kit's mixer. GetScriptFilterDSP creates a
 * filter on demand in a slot of the behaviour, and the DSP carries that filter as its user data,
 * which is how the static read callback and GetScriptFilterOfDSP get back to it. For each block
 * the callback copies samples into the manager's script array, invokes the method and copies the
 * result out. Cleanup releases the DSP but leaves the record in its slot, so a later GetDSP can
 * build a new one.
 */
#include "Runtime/Audio/AudioCustomFilter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptThread.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour)
    : m_Domain(nullptr), m_DSP(nullptr), m_Behaviour(behaviour), m_InCallback(false), m_PlayingSource(nullptr)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Does nothing when a DSP exists or the audio system is not running, so it can be called
// repeatedly. A failed attempt leaves null behind and the next GetDSP tries again.
void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (m_DSP != nullptr || system == nullptr)
        return;
    const int result = system->CreateDSP(&AudioCustomFilter::ReadCallback, this, &m_DSP);
    if (result != kFMODOk)
    {
        ErrorString(Format("Failed to create the script filter's DSP: %s", FMODErrorString(result)));
        m_DSP = nullptr;
        return;
    }
    m_DSP->SetBypass(!m_Behaviour->GetEnabled());
    // Remembers the domain current on the creating thread, because the read callback attaches the
    // mixing thread to it before invoking the script.
    m_Domain = mono_domain_get();
}

FMODDSP* AudioCustomFilter::GetDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_PlayingSource != nullptr)
    {
        // The field is cleared before Stop runs, so a Cleanup reached from within Stop would not
        // stop the source a second time.
        AudioSource* source = m_PlayingSource;
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    if (m_DSP != nullptr)
    {
        const int result = m_DSP->Release();
        if (result != kFMODOk)
            ErrorString(Format("Failed to release the script filter's DSP: %s", FMODErrorString(result)));
    }
    m_DSP = nullptr;
}

int AudioCustomFilter::ReadCallback(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels,
                                    int outChannels)
{
    void* userData = nullptr;
    dsp->GetUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr || !filter->m_Behaviour->GetEnabled())
        return kFMODOk;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptBuffers* buffers = manager != nullptr ? manager->GetScriptBuffers() : nullptr;
    MonoObject* instance = filter->m_Behaviour->GetInstance();
    ScriptingMethod* method = filter->m_Behaviour->GetMethod(kAudioFilterRead);
    if (buffers == nullptr || instance == nullptr || method == nullptr || inChannels <= 0 || outChannels <= 0)
        return kFMODOk;
    // Set only once the early returns are past; both breaks in the loop still reach the reset at
    // the end.
    filter->m_InCallback = true;
    if (filter->m_Domain != nullptr)
        AttachAudioThreadToScripting(static_cast<MonoDomain*>(filter->m_Domain));
    // The block is served in slices the filter array holds; each frame's first min(in, out)
    // channels go to the script and come back, so a narrower output is never written past.
    const unsigned channels = unsigned(std::min(inChannels, outChannels));
    // If the capacity were 4096 floats, 2 channels would give slices of 2048 frames, and a block
    // of 5000 would run as 2048, 2048 and 904. The minimum of 1 keeps a slice from being zero
    // frames, with which the loop would never advance.
    const unsigned sliceFrames = unsigned(std::max<size_t>(1, buffers->GetFilterCapacity() / channels));
    for (unsigned done = 0; done < length;)
    {
        const unsigned frames = std::min(length - done, sliceFrames);
        MonoArray* array = buffers->GetFilterArray(size_t(frames) * channels);
        if (array == nullptr)
            break;
        float* data = GetScriptingArrayData<float>(array);
        // The script array is packed to the shared channel count while the input keeps its own
        // stride: with 6 inputs and 2 outputs, frame 1 is read from in[6] and stored at data[2].
        for (unsigned f = 0; f < frames; ++f)
            std::memcpy(data + size_t(f) * channels, in + size_t(done + f) * unsigned(inChannels), channels * sizeof(float));
        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.AddObject(array);
        invocation.AddInt(int(channels));
        MonoObject* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            // An exception ends the block: slices already copied out stay, and this one is not
            // copied.
            LogMonoException(exception, filter->m_Behaviour->GetInstanceID(), "");
            break;
        }
        for (unsigned f = 0; f < frames; ++f)
            std::memcpy(out + size_t(done + f) * unsigned(outChannels), data + size_t(f) * channels, channels * sizeof(float));
        done += frames;
    }
    filter->m_InCallback = false;
    return kFMODOk;
}

namespace
{
MonoBehaviour* AsBehaviour(Object& object)
{
    return dynamic_cast<MonoBehaviour*>(&object);
}

void ReleaseAudioFilterRecord(void* record)
{
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(record);
    VORNA_DELETE(filter, kMemAudio);
}
}  // namespace

FMODDSP* GetScriptFilterDSP(Object& object, bool create)
{
    MonoBehaviour* behaviour = AsBehaviour(object);
    if (behaviour == nullptr)
        return nullptr;
    // A reference into the behaviour, so the assignment below stores the new record there.
    void*& slot = behaviour->GetAudioFilterSlot();
    if (slot != nullptr)
        return create ? static_cast<AudioCustomFilter*>(slot)->GetDSP() : static_cast<AudioCustomFilter*>(slot)->GetExistingDSP();
    if (!create || behaviour->GetMethod(kAudioFilterRead) == nullptr || !behaviour->IsActive())
        return nullptr;
    AudioCustomFilter* filter = VORNA_NEW(AudioCustomFilter, kMemAudio)(behaviour);
    slot = filter;
    // The constructor has already tried to create the DSP, so this returns its result, null on
    // failure.
    return filter->GetExistingDSP();
}

AudioCustomFilter* GetScriptFilterOfDSP(FMODDSP* dsp)
{
    void* userData = nullptr;
    // Comparing the read callback tells script filters from other DSPs, whose user data must not
    // be cast to this class.
    if (dsp == nullptr || dsp->m_Read != &AudioCustomFilter::ReadCallback || dsp->GetUserData(&userData) != kFMODOk)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

void CleanupScriptFilter(Object& object)
{
    MonoBehaviour* behaviour = AsBehaviour(object);
    if (behaviour != nullptr && behaviour->GetAudioFilterSlot() != nullptr)
        static_cast<AudioCustomFilter*>(behaviour->GetAudioFilterSlot())->Cleanup();
}

void InstallAudioCustomFilterServices()
{
    // The current services are fetched and written back so that the other entries survive.
    MonoBehaviourHostServices host = GetMonoBehaviourHostServices();
    host.releaseAudioFilter = &ReleaseAudioFilterRecord;
    SetMonoBehaviourHostServices(host);
}
