// The bodies of the audio calls of the general binding file: output settings, the listener's
// volume, pause and analysis, and microphone recording, on the audio manager and its
// sound-kit system. Without an audio manager (or its system) each call is neutral.
#include "BaseClassBindings.gen.h"

#include <algorithm>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Scripting/ScriptingAudioServices.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
enum { kMinDSPBufferLength = 64, kMaxDSPBufferLength = 4096, kSoftwareInputChannels = 6 };

FMODSystem* RunningSystem()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

int MicrophoneDevice(ScriptAudioManager& manager, ICallString name) { return manager.GetMicrophoneDeviceIndex(name.AsUTF8()); }
}

int32_t AudioSettings_get_driverCaps()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr ? manager->GetDriverSpeakerMode() : 0;
}

int32_t AudioSettings_get_speakerMode()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

void AudioSettings_set_speakerMode(int32_t mode)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    if (manager == nullptr)
        return;
    manager->SetSpeakerModeSetting(mode);
    if (mode != manager->GetActiveSpeakerMode())
        manager->RestartAudio();
}

double AudioSettings_get_dspTime()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

int32_t AudioSettings_get_outputSampleRate()
{
    FMODSystem* system = RunningSystem();
    int rate = 0;
    if (system != nullptr)
        system->GetSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

void AudioSettings_set_outputSampleRate(int32_t rate)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    int current = 0;
    system->GetSoftwareFormat(&current, nullptr, nullptr, nullptr, nullptr);
    if (rate == current)
        return;
    manager->CloseAudio();
    if (system->SetSoftwareFormat(rate, kFMODSoundFormatPCM16, 0, kSoftwareInputChannels, kFMODResamplerLinear) !=
        kFMODOk)
        ErrorString(Format("%dHz is an invalid output samplerate for this platform", rate));
    manager->RestartAudio();
}

void AudioSettings_SetDSPBufferSize(int32_t bufferLength, int32_t numBuffers)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    const int length = std::min(std::max(bufferLength, int32_t(kMinDSPBufferLength)), int32_t(kMaxDSPBufferLength));
    manager->CloseAudio();
    if (system->SetDSPBufferSize(unsigned(length), numBuffers) != kFMODOk)
        ErrorString(Format("DSP ringbuffer of %d samples (x %d) is invalid for this platform", length, numBuffers));
    manager->RestartAudio();
}

void AudioSettings_GetDSPBufferSize(int32_t& bufferLength, int32_t& numBuffers)
{
    FMODSystem* system = RunningSystem();
    if (system == nullptr)
        return;
    unsigned length = unsigned(bufferLength);
    int count = numBuffers;
    const int result = system->GetDSPBufferSize(&length, &count);
    if (result != kFMODOk)
        ErrorString(FMODErrorString(result));
    bufferLength = int32_t(length);
    numBuffers = count;
}

float AudioListener_get_volume()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}

void AudioListener_set_volume(float volume)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
        manager->SetVolume(volume);
}

mono_byte AudioListener_get_pause()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    return manager != nullptr && manager->GetPause();
}

void AudioListener_set_pause(mono_byte pause)
{
    if (ScriptAudioManager* manager = GetScriptAudioManager())
        manager->SetPause(pause != 0);
}

namespace
{
// The master group's analysis into the whole array: the array's own length bounds the kit.
FMODChannelGroup* MasterGroup(MonoArray* samples)
{
    FMODSystem* system = RunningSystem();
    FMODChannelGroup* group = nullptr;
    if (system == nullptr || samples == nullptr || system->GetMasterChannelGroup(&group) != kFMODOk)
        return nullptr;
    return group;
}
}

void AudioListener_GetOutputDataHelper(MonoArray* samples, int32_t channel)
{
    if (FMODChannelGroup* group = MasterGroup(samples))
        group->GetWaveData(GetScriptingArrayData<float>(samples), int(GetScriptingArrayLength(samples)), channel);
}

void AudioListener_GetSpectrumDataHelper(MonoArray* samples, int32_t channel, int32_t window)
{
    if (FMODChannelGroup* group = MasterGroup(samples))
        group->GetSpectrum(GetScriptingArrayData<float>(samples), int(GetScriptingArrayLength(samples)), channel,
                           window);
}

Object* Microphone_Start(ICallString deviceName, mono_byte loop, int32_t lengthSec, int32_t frequency)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    if (!GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeMicrophone))
        return nullptr;
    if (lengthSec <= 0)
    {
        ErrorString(Format("Length of the recording must be greater than zero (%d)", lengthSec));
        return nullptr;
    }
    if (frequency <= 0)
    {
        ErrorString(Format("Frequency must be greater than zero (%d)", frequency));
        return nullptr;
    }
    return manager->StartRecording(MicrophoneDevice(*manager, deviceName), loop != 0, lengthSec, frequency);
}

void Microphone_End(ICallString deviceName)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
        manager->EndRecording(MicrophoneDevice(*manager, deviceName));
}

mono_byte Microphone_IsRecording(ICallString deviceName)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    return manager->IsRecording(MicrophoneDevice(*manager, deviceName));
}

int32_t Microphone_GetPosition(ICallString deviceName)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return 0;
    unsigned position = 0;
    if (system->GetRecordPosition(MicrophoneDevice(*manager, deviceName), &position) != kFMODOk)
        return 0;
    return int32_t(position);
}

void Microphone_GetDeviceCaps(ICallString deviceName, int32_t& minFreq, int32_t& maxFreq)
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    FMODSystem* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    int low = 0, high = 0;
    const int result = system->GetRecordDriverCaps(MicrophoneDevice(*manager, deviceName), &low, &high);
    if (result != kFMODOk)
    {
        ErrorString(Format("Failed to get record driver caps (%s)", FMODErrorString(result)));
        return;
    }
    minFreq = low;
    maxFreq = high;
}

MonoArray* Microphone_get_devices()
{
    ScriptAudioManager* manager = GetScriptAudioManager();
    const std::vector<EngineString> names = manager != nullptr ? manager->GetRecordDeviceNames() : std::vector<EngineString>();
    return StringVectorToScriptingArray(names.data(), names.size());
}

Object* AudioClip_Construct_Internal()
{
    const ScriptingAudioServices& services = GetScriptingAudioServices();
    return services.constructAudioClip != nullptr ? services.constructAudioClip() : nullptr;
}
