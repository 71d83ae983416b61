#pragma once
// AudioCustomFilter: the script filter of a behaviour whose script has OnAudioFilterRead. It
// owns a custom DSP of the kit whose read callback hands each block to the script as a float
// array (the manager's filter array) and takes the array back as the block's output. The
// behaviour holds the record; the record is freed with it. The read callback runs on the
// mixing thread, under the kit's lock: releasing the DSP (which takes the lock) waits for a
// running callback.
#include <atomic>

class AudioSource;
class FMODDSP;
class MonoBehaviour;
class Object;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    ~AudioCustomFilter();

    // The DSP, created (bypassed while the behaviour is disabled) when missing; null when the
    // kit cannot make it.
    FMODDSP* GetDSP();
    FMODDSP* GetExistingDSP() const { return m_DSP; }
    // Stops the source that plays the DSP and releases the DSP.
    void Cleanup();
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    bool IsInCallback() const { return m_InCallback.load(); }

    static int ReadCallback(FMODDSP* dsp, const float* in, float* out, unsigned length, int inChannels, int outChannels);

private:
    void CreateDSP();

    void* m_Domain;
    FMODDSP* m_DSP;
    MonoBehaviour* m_Behaviour;
    std::atomic<bool> m_InCallback;
    AudioSource* m_PlayingSource;
};

// The behaviour's script-filter DSP: with create, made when its script has OnAudioFilterRead
// and its game object is active; else only an existing one. Null for none.
FMODDSP* GetScriptFilterDSP(Object& behaviour, bool create);
// The record behind a DSP, or null for a DSP that is no script filter.
AudioCustomFilter* GetScriptFilterOfDSP(FMODDSP* dsp);
// Releases the script filters' DSPs of the game object's behaviours (the audio system closes).
void CleanupScriptFilter(Object& behaviour);
// The behaviour service that frees a record with its behaviour.
void InstallAudioCustomFilterServices();
