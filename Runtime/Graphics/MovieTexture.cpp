// MovieTexture: serialized form, awake, stream set-up and the transport controls over
// the embedded playback.
#include "Runtime/Graphics/MovieTexture.h"
#include <algorithm>
#include "Runtime/Export/WWW.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(MovieTexture)

MovieTexture::MovieTexture(MemLabelId label, ObjectCreationMode mode)
    : BaseVideoTexture(label, mode), m_StreamData(nullptr)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // The playback reaches its texture through this back pointer; being a member of that texture,
    // it never outlives what it points to.
    m_MoviePlayback.SetMovieTexture(this);
}

MovieTexture::~MovieTexture()
{
    if (m_StreamData != nullptr)
        m_StreamData->Release();
    m_StreamData = nullptr;
    // The playback (a member) is destroyed before m_MovieData, which it reads.
}

template<class TransferFunction>
void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The loop flag lives in the playback, so a local carries it: writing sends the current value,
    // reading hands the result back through SetLoop.
    bool loop = m_MoviePlayback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    if (transfer.IsReading())
        m_MoviePlayback.SetLoop(loop);
    transfer.Align();
    transfer.Transfer(m_AudioClip, "m_AudioClip", 16);
    // A remap pass is concerned with object references, and the fields below hold none, so the
    // movie bytes are not walked.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MovieData, "m_MovieData", kMetaHidden);
    transfer.Align();
    transfer.Transfer(m_ColorSpace, "m_ColorSpace", kMetaHidden);
}

INSTANTIATE_TEMPLATE_TRANSFER(MovieTexture)

void MovieTexture::BindAudioClip()
{
    const MovieAudioServices& audio = GetMovieAudioServices();
    // Without a resolver, or when the reference resolves to nothing, the clip is null and the
    // playback is told so, which drops a clip bound to it earlier.
    MovieAudioClip* clip = audio.resolveClip != nullptr ? audio.resolveClip(m_AudioClip.GetInstanceID()) : nullptr;
    if (clip != nullptr)
        clip->SetMoviePlayback(&m_MoviePlayback);
    m_MoviePlayback.SetMovieAudioClip(clip);
}

void MovieTexture::SetAudioClip(PPtr<AudioClip> clip)
{
    m_AudioClip = clip;
    BindAudioClip();
}

void MovieTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BindAudioClip();
    InitStream();
}

bool MovieTexture::InitStream()
{
    bool loaded;
    if (m_StreamData != nullptr)
        loaded = m_MoviePlayback.LoadMovieData(m_StreamData);
    else if (!m_MovieData.empty())
        loaded = m_MoviePlayback.LoadMovieData(m_MovieData.data(), int(m_MovieData.size()));
    else
        loaded = false;  // made from code, data still to come: nothing to parse (and nothing to report)
    if (IsLoaded())
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    return loaded;
}

void MovieTexture::Update()
{
    // Only a newly written frame is uploaded; between frames the texture keeps its last picture.
    if (IsLoaded() && m_MoviePlayback.Update())
        UploadTextureData();
}

void MovieTexture::Play()
{
    // Parsing is tried again on each call while nothing is active, so a download that was too
    // short earlier can start once more bytes are in.
    if (!IsLoaded())
        InitStream();
    if (!IsLoaded())
        return;
    m_MoviePlayback.Play();
    m_IsPlaying = true;
}

void MovieTexture::Pause()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Pause();
    m_IsPlaying = false;
}

void MovieTexture::Stop()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Stop();
    m_IsPlaying = false;
}

void MovieTexture::ReloadToGfxDevice()
{
    if (!IsLoaded())
        return;
    ReleaseVideoMemory();
    InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    UploadTextureData();
}

void MovieTexture::SetMovieStream(WWW* download)
{
    // Retaining before releasing matters when the same download is set again: the other order
    // could drop its last reference before it is taken anew.
    if (download != nullptr)
        download->Retain();
    if (m_StreamData != nullptr)
        m_StreamData->Release();
    m_StreamData = download;
    const MovieAudioServices& audio = GetMovieAudioServices();
    if (download != nullptr && audio.createStreamedClip != nullptr)
        m_AudioClip = PPtr<AudioClip>(audio.createStreamedClip());
    else
        m_AudioClip = PPtr<AudioClip>();
    BindAudioClip();
}

bool MovieTexture::IsReadyToPlay()
{
    if (!IsLoaded())
        InitStream();
    if (!IsLoaded())
        return false;
    if (m_StreamData == nullptr)
        return true;
    double duration = m_MoviePlayback.GetDuration();
    if (duration <= 0.0)
    {
        // Estimated from the bytes per second so far; nothing to estimate with while the
        // progress or the bitrate is still 0.
        m_StreamData->LockPartialData();
        // Progress and size are read under one lock so that both describe the same moment of the
        // download.
        const double progress = m_StreamData->GetProgress();
        const double bytes = double(m_StreamData->GetPartialSize());
        m_StreamData->UnlockPartialData();
        const int bitrate = m_MoviePlayback.GetMovieBitrate();
        if (progress <= 0.0 || bitrate <= 0)
            return false;
        // Bytes over progress gives the expected total, and bitrate times 0.125 the bytes per
        // second. 500,000 bytes at progress 0.25 and 800,000 bits per second give 2,000,000 /
        // 100,000 = 20 s. The cap keeps the conversion to int in range when progress is tiny.
        duration = double(int(std::min(bytes / progress, 2147483647.0))) / (double(bitrate) * 0.125);
    }
    // A 20 s movie is ready once less than 22 s of download remain.
    return duration * 1.1 > m_StreamData->GetETA();
}
