#pragma once
// MovieTexture (class 152): a serialized asset holding an Ogg file (Theora video, Vorbis
// sound) that it plays through its MoviePlayback into its video buffer, optionally with its
// sound in an audio clip. A streamed movie texture plays the growing data of a download.
// Main thread only.
#include <vector>
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/MoviePlayback.h"

class MovieTexture : public BaseVideoTexture
{
    REGISTER_DERIVED_CLASS(MovieTexture, BaseVideoTexture)
public:
    typedef std::vector<UInt8, stl_allocator<UInt8, kMemTextureId> > MovieData;

    // Wrap mode clamp.
    MovieTexture(MemLabelId label, ObjectCreationMode mode);
    // Releases the download; the playback goes before the movie bytes it reads.
    ~MovieTexture() override;

    // The serialized "MovieTexture": m_Name, m_Loop, m_AudioClip, m_MovieData, m_ColorSpace.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Binds the clip when m_AudioClip resolves, then InitStream.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    int GetStorageMemorySize() const override { return int(m_MovieData.size()); }
    // Shows black again (new buffer, black upload) when the movie is loaded.
    void ReloadToGfxDevice() override;

    void Update() override;
    // Parses the movie first when it is not loaded; nothing when it still is not.
    void Play() override;
    void Pause() override;
    void Stop() override;
    // The playback's state: a movie that played to its end without looping has stopped (for
    // scripts and for the per-frame update), though nothing called Stop.
    bool IsPlaying() const override { return m_MoviePlayback.IsPlaying(); }

    // Parses the download (or the stored bytes) and sets up the buffer when something became active.
    bool InitStream();
    // A downloaded movie: retains the request and makes a streamed clip for its sound.
    void SetMovieStream(WWW* download);
    // Whether enough of the download has arrived to play through: duration x 1.1 above the
    // remaining download time. False while the movie cannot be parsed or nothing measures it yet.
    bool IsReadyToPlay();

    float GetMovieDuration() const { return m_MoviePlayback.GetDuration(); }
    void SetLoop(bool loop) { m_MoviePlayback.SetLoop(loop); }
    bool GetLoop() const { return m_MoviePlayback.GetLoop(); }
    void SetMovieData(const UInt8* data, size_t size) { m_MovieData.assign(data, data + size); }
    const MovieData& GetMovieData() const { return m_MovieData; }
    MoviePlayback& GetMoviePlayback() { return m_MoviePlayback; }
    PPtr<AudioClip> GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(PPtr<AudioClip> clip);

private:
    bool IsLoaded() const { return m_MoviePlayback.IsAudioActive() || m_MoviePlayback.IsVideoActive(); }
    // The playback's clip follows m_AudioClip.
    void BindAudioClip();

    MovieData m_MovieData;
    MoviePlayback m_MoviePlayback;
    PPtr<AudioClip> m_AudioClip;
    WWW* m_StreamData;
};
