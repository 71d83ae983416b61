#pragma once
// AudioClip, its movie side: the queue of 16-bit PCM that a movie's playback fills and the
// kit sound streams from. The clip keeps the channel count and rate of the movie it is bound
// to. The asset side (class 83, its stored sound and the kit sound itself) comes with the
// audio subsystem. The queue is filled on the main thread and drained by the mixer.
#include <vector>
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"

class AudioClip : public MovieAudioClip
{
public:
    enum { kMaxQueueBytes = 65535, kLoadStateFailed = 3 };

    AudioClip();
    ~AudioClip() override;

    bool QueueAudioData(const void* bytes, unsigned length) override;
    void ClearQueue() override;
    void SetMoviePlayback(MoviePlayback* playback) override;
    MoviePlayback* GetMoviePlayback() const override { return m_MoviePlayback; }
    // A bound clip with a channel count and rate gets its stream; false (load state 3) otherwise.
    bool ReloadMovieSound() override;

    // Takes up to length bytes from the front of the queue (the mixer's side); the bytes taken.
    unsigned ReadQueue(void* out, unsigned length);
    unsigned GetQueuedBytes() const;
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsMovieStream() const { return m_MoviePlayback != nullptr; }
    int GetLoadState() const { return m_LoadState; }

private:
    mutable Mutex m_QueueLock;
    std::vector<UInt8, stl_allocator<UInt8, kMemAudioDataId> > m_Queue;
    MoviePlayback* m_MoviePlayback;
    int m_Channels, m_Frequency, m_BitsPerSample;
    int m_LoadState;
};
