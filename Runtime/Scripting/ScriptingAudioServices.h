#pragma once
// The audio manager as the scripts' audio settings, listener and microphone calls see it.
// The audio subsystem lies above the scripting host and installs the accessor; without it
// there is no audio manager and every call gives its neutral result.
#include <vector>
#include "Runtime/Utilities/EngineString.h"

class FMODSystem;
class Object;

class ScriptAudioManager
{
public:
    virtual ~ScriptAudioManager() = default;
    // Null when audio failed to start.
    virtual FMODSystem* GetFMODSystem() = 0;
    virtual float GetVolume() const = 0;
    // Applies the volume to the output and stores it.
    virtual void SetVolume(float volume) = 0;
    virtual bool GetPause() const = 0;
    virtual void SetPause(bool pause) = 0;
    // The speaker-mode setting, the mode the system runs with and the output driver's mode.
    virtual int GetSpeakerMode() const = 0;
    virtual void SetSpeakerModeSetting(int mode) = 0;
    virtual int GetActiveSpeakerMode() const = 0;
    virtual int GetDriverSpeakerMode() const = 0;
    // The DSP clock in seconds; any thread.
    virtual double GetDSPTime() const = 0;
    // Closes the audio system, so that its format and buffers may be set.
    virtual void CloseAudio() = 0;
    // Starts it again with the current settings, reloading every clip.
    virtual void RestartAudio() = 0;
    // The recording-device index of a name (devices enumerated on first use).
    virtual int GetMicrophoneDeviceIndex(const EngineString& name) = 0;
    // A new clip named "Microphone" recording from the device, null (logged) when it fails.
    virtual Object* StartRecording(int device, bool loop, int lengthSeconds, int frequency) = 0;
    virtual void EndRecording(int device) = 0;
    virtual bool IsRecording(int device) = 0;
    // The recording devices' unique names, in device order (none without the user's consent).
    virtual std::vector<EngineString> GetRecordDeviceNames() = 0;
};

struct ScriptingAudioServices
{
    ScriptAudioManager* (*getAudioManager)() = nullptr;
    // A new, empty AudioClip with an instance ID, neither reset nor awakened.
    Object* (*constructAudioClip)() = nullptr;
};

void SetScriptingAudioServices(const ScriptingAudioServices& services);
const ScriptingAudioServices& GetScriptingAudioServices();
// The installed audio manager, null without one.
ScriptAudioManager* GetScriptAudioManager();
