#pragma once
// AudioChannel: a kit channel as the movie playback sees it (playing, paused, owning
// source, mode bits). The mixer behind it comes with the audio subsystem.
#include "Runtime/Graphics/MovieAudio.h"

class AudioChannel : public MovieAudioChannel
{
public:
    explicit AudioChannel(void* userData = nullptr) : m_UserData(userData) {}
    ~AudioChannel() override {}

    // Playing while started and not paused.
    bool IsPlaying() const override { return m_Started && !m_Paused; }
    void SetPaused(bool paused) override { m_Paused = paused; }
    void* GetUserData() const override { return m_UserData; }
    unsigned GetMode() const override { return m_Mode; }
    void SetMode(unsigned mode) override { m_Mode = mode; }

    void Start() { m_Started = true; }
    bool IsPaused() const { return m_Paused; }

private:
    void* m_UserData;
    unsigned m_Mode = MovieAudioChannel::kLoopOff;
    bool m_Started = false;
    bool m_Paused = false;
};
