#include "Runtime/Audio/AudioClip.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/MoviePlayback.h"

AudioClip::AudioClip()
    : m_MoviePlayback(nullptr), m_Channels(0), m_Frequency(0), m_BitsPerSample(0), m_LoadState(0)
{
}

AudioClip::~AudioClip()
{
    if (m_MoviePlayback != nullptr && m_MoviePlayback->GetMovieAudioClip() == this)
        m_MoviePlayback->SetMovieAudioClip(nullptr);
}

bool AudioClip::QueueAudioData(const void* bytes, unsigned length)
{
    Mutex::AutoLock lock(m_QueueLock);
    if (m_Queue.size() + length > kMaxQueueBytes)
        return false;
    const UInt8* source = static_cast<const UInt8*>(bytes);
    m_Queue.insert(m_Queue.end(), source, source + length);
    return true;
}

void AudioClip::ClearQueue()
{
    Mutex::AutoLock lock(m_QueueLock);
    m_Queue.clear();
}

unsigned AudioClip::ReadQueue(void* out, unsigned length)
{
    Mutex::AutoLock lock(m_QueueLock);
    const unsigned taken = unsigned(std::min<size_t>(length, m_Queue.size()));
    if (taken == 0)
        return 0;
    std::memcpy(out, m_Queue.data(), taken);
    m_Queue.erase(m_Queue.begin(), m_Queue.begin() + taken);
    return taken;
}

unsigned AudioClip::GetQueuedBytes() const
{
    Mutex::AutoLock lock(m_QueueLock);
    return unsigned(m_Queue.size());
}

void AudioClip::SetMoviePlayback(MoviePlayback* playback)
{
    m_MoviePlayback = playback;
    m_Channels = playback != nullptr ? playback->GetMovieAudioChannelCount() : 0;
    m_Frequency = playback != nullptr ? playback->GetMovieAudioRate() : 0;
    m_BitsPerSample = playback != nullptr ? 16 : 0;
}

bool AudioClip::ReloadMovieSound()
{
    if (m_MoviePlayback != nullptr)
    {
        m_Channels = m_MoviePlayback->GetMovieAudioChannelCount();
        m_Frequency = m_MoviePlayback->GetMovieAudioRate();
    }
    const bool ok = m_MoviePlayback != nullptr && m_Channels > 0 && m_Frequency > 0;
    m_LoadState = ok ? 2 : kLoadStateFailed;
    return ok;
}
