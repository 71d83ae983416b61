#pragma once
// What movie playback asks of the audio subsystem, which sits above this one: the clip
// that receives a movie's decoded sound, the kit channel playing it, and the few
// look-ups the movie texture needs. The audio subsystem implements the two interfaces
// and installs the services; with the null defaults a movie has no sound and its
// frames follow the real-time clock. Main thread only.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AudioClip;  // class 83 of the audio subsystem; movies keep only its reference
class MoviePlayback;

// Interleaved 16-bit PCM of a movie, queued for the kit sound that streams it.
class MovieAudioClip
{
public:
    // Appends length bytes when the queue then holds at most 65,535 bytes, else false.
    virtual bool QueueAudioData(const void* bytes, unsigned length) = 0;
    virtual void ClearQueue() = 0;
    // The bytes queued and not yet taken by the kit.
    virtual unsigned GetQueuedBytes() const = 0;
    // Binds the clip to the movie's sound (channels and rate from the playback, 16-bit samples,
    // movie stream type); null unbinds.
    virtual void SetMoviePlayback(MoviePlayback* playback) = 0;
    virtual MoviePlayback* GetMoviePlayback() const = 0;
    // Creates the kit sound of the movie-bound clip; false on failure.
    virtual bool ReloadMovieSound() = 0;

protected:
    virtual ~MovieAudioClip() {}
};

// The kit channel that plays a movie's clip.
class MovieAudioChannel
{
public:
    // Mode bits: loop off 1, loop normal 2, two-dimensional 8, three-dimensional 0x10.
    enum { kLoopOff = 1, kLoopNormal = 2, kMode2D = 8, kMode3D = 0x10 };

    virtual bool IsPlaying() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // The audio source that owns the channel, or null.
    virtual void* GetUserData() const = 0;
    virtual unsigned GetMode() const = 0;
    virtual void SetMode(unsigned mode) = 0;

protected:
    virtual ~MovieAudioChannel() {}
};

struct MovieAudioServices
{
    // The clip object of an instance ID; null: the movie has no clip.
    MovieAudioClip* (*resolveClip)(int instanceID) = nullptr;
    // A new clip object (with instance ID) set up as a downloaded movie's streamed sound;
    // null or 0: none.
    int (*createStreamedClip)() = nullptr;
    // AudioSource::Pause of the source a channel names as its user data.
    void (*pauseSource)(void* source) = nullptr;
};
void SetMovieAudioServices(const MovieAudioServices& services);
const MovieAudioServices& GetMovieAudioServices();

// The stored reference to an audio clip: its instance ID as any PPtr, typed "PPtr<AudioClip>".
template<>
struct SerializeTraits<PPtr<AudioClip> >
{
    static const char* GetTypeString() { return "PPtr<AudioClip>"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr int MinimumStoredSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(PPtr<AudioClip>& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        transfer.TransferPPtr(instanceID);
        if (transfer.IsReadingPPtr())
            data.SetInstanceID(instanceID);
    }
};
