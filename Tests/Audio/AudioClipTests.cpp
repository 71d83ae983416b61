// Audio clips on a running audio manager (no-sound output): the stored-format helpers, mode
// bits per kind of clip, sample access in every format, streamed and damaged clips, download
// streams and their file callbacks (also against a real download from a server on 127.0.0.1),
// the movie queue's read callback, and clips loaded from files of the data-folder writer: older
// stored layouts through the safe reader, and data streamed from the file's streamed image.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Graphics/MoviePlayback.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tests/Audio/AudioTestFixtures.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/PollUntil.h"

namespace AudioClipTests
{
// A download that has received the first bytes of its body.
class PartialDownload : public WWW
{
public:
    PartialDownload(const char* url, std::vector<UInt8> body) : WWW(false, 0, 0), m_Url(url), m_Body(std::move(body)) {}
    // Stands in for the network: each call sets how much of the body counts as received, with no
    // thread involved. bytes is a running total, not an increment, and is capped at the body's
    // length, so Receive(200, ...) after Receive(100, ...) means 200 bytes in all.
    void Receive(size_t bytes, float progress, bool done)
    {
        m_Received = std::min(bytes, m_Body.size());
        m_Progress = progress;
        m_Done = done;
    }
    // The pointer leads to the whole body from the start. A reader learns how much of it has
    // arrived from the size getters alone, so code that ignored them would see bytes that count as
    // not yet received.
    const uint8_t* GetData() override { return m_Body.data(); }
    const uint8_t* GetPartialData() const override { return m_Body.data(); }
    size_t GetSize() override { return m_Received; }
    size_t GetPartialSize() const override { return m_Received; }
    double GetETA() const override { return 0.0; }
    // There is no other thread to keep out, so the pair just counts. A balance of 0 afterwards
    // shows that each lock was matched by an unlock, on early returns too.
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    float GetProgress() const override { return m_Progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    void SetError(const char*) override {}
    const char* GetUrl() const override { return m_Url.c_str(); }
    EngineString GetResponseHeaders() override { return EngineString(); }
    bool HasDownloadedOrMayBlock() override { return m_Done; }
    // Returns at once even if the body is incomplete. Tests move the download on with Receive, not
    // by waiting here.
    void BlockUntilDone() override {}
    int GetType() const override { return kTypeCurl; }
    bool IsDownloadThreadDone() const override { return m_Done; }
    int locks = 0;

private:
    EngineString m_Url;
    std::vector<UInt8> m_Body;
    size_t m_Received = 0;
    float m_Progress = 0.0f;
    bool m_Done = false;
};

// Counts captured lines that contain the text, not its occurrences: a line holding it twice adds
// 1. Tests use it to show that a message was logged exactly once, which a plain contains check
// could not.
int CountLines(const LogCapture& log, const std::string& text)
{
    int found = 0;
    for (const CapturedLine& line : log.Lines())
        found += line.text.find(text) != std::string::npos ? 1 : 0;
    return found;
}

class AudioClipTest : public testing::Test
{
protected:
    // The device hooks must be in place before InitializeAudioSystem, because the output is chosen
    // there. Reporting 0 output drivers gives the no-sound output, so the tests run on machines
    // without a sound card.
    void SetUp() override
    {
        FMODDeviceHooks hooks;
        hooks.outputDriverCount = 0;
        SetFMODDeviceHooks(hooks);
        manager = static_cast<AudioManager*>(Object::Produce(CLASS_AudioManager));
        // Produce may leave the manager without an instance ID. One is assigned in that case
        // alone, so an existing ID is not replaced.
        if (manager->GetInstanceID() == 0)
            Object::AllocateAndAssignInstanceID(manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitializeAudioSystem());
    }
    // The clips go first, while the manager and its sound system still exist, since their sounds
    // belong to that system. The context pointer is cleared before the manager is destroyed, so it
    // never points at a dead object, and default hooks are put back for whatever test runs next.
    void TearDown() override
    {
        for (AudioClip* clip : clips)
            DestroySingleObject(clip);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        SetFMODDeviceHooks(FMODDeviceHooks());
    }
    // The fixture owns the clip: it is remembered in clips and destroyed in TearDown, so a test
    // must not destroy it itself. Clips loaded from files do not come through here, and those
    // tests unload them on their own.
    AudioClip* NewClip()
    {
        clips.push_back(CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad));
        return clips.back();
    }
    // Makes a clip from a sound file held in memory. Several callers pass a temporary vector that
    // is gone when the call's statement ends, yet go on using the clip, so the clip may not depend
    // on data after InitFromMemory returns.
    AudioClip* ClipOf(const std::vector<UInt8>& data, int loadType, int type, bool threeD = false)
    {
        AudioClip* clip = NewClip();
        clip->InitFromMemory(data.data(), unsigned(data.size()), threeD, false, loadType, false, type, 0);
        return clip;
    }
    AudioManager* manager = nullptr;
    std::vector<AudioClip*> clips;
};

// Covers the static helpers that need no loaded sound, then loads the output of WrapPCMInWAV as a
// clip, so the header is checked both field by field and by the sound system's own parser.
TEST_F(AudioClipTest, StoredFormatHelpers)
{
    struct Extension { const char* text; int type; bool nonMPEG; };
    const Extension extensions[] = {{"OGG", 14, true}, {"ogg", 14, true}, {"mp3", 13, false}, {"Mp2", 13, false},
                                    {"wav", 20, true}, {"it", 10, true}, {"XM", 21, true}, {"s3m", 17, true},
                                    {"mod", 12, true}, {"flac", 0, false}, {"", 0, false}};
    // Case does not matter in the lookup. An unknown or empty extension gives type 0, and the
    // second helper answers false for it just as for MPEG, so false there does not prove that the
    // extension is an MPEG one.
    for (const Extension& e : extensions)
    {
        EXPECT_EQ(e.type, AudioClip::GetFormatFromExtension(e.text)) << e.text;
        EXPECT_EQ(e.nonMPEG, AudioClip::IsNonMPEGFormatExtension(e.text)) << e.text;
    }
    // The channel count is byte 39 of a proper first page.
    const std::vector<UInt8> mono = MakeOgg(1, 22050, 1000), stereo = MakeOgg(2, 22050, 1000);
    // Offset 39 follows from the layout: a 27-byte page header and one segment length make 28,
    // then come a packet type byte, the six letters \"vorbis\" and a 4-byte version, 28 + 1 + 6 +
    // 4 = 39. The last index needed is 39, hence the refusal of 39 bytes below.
    EXPECT_EQ(1, AudioClip::GetOggVorbisChannels(mono.data(), mono.size()));
    EXPECT_EQ(2, AudioClip::GetOggVorbisChannels(stereo.data(), stereo.size()));
    EXPECT_EQ(0, AudioClip::GetOggVorbisChannels(stereo.data(), 39)) << "fewer than 40 bytes";
    std::vector<UInt8> continued = stereo;
    continued[5] |= 1;  // a continued packet is not a first page
    EXPECT_EQ(0, AudioClip::GetOggVorbisChannels(continued.data(), continued.size()));
    std::vector<UInt8> notVorbis = stereo;
    // Byte 29 is the first letter of the \"vorbis\" signature, right after the packet type byte at
    // 28. The comparison is case-sensitive, so a capital V is enough to make the helper answer 0
    // channels.
    notVorbis[29] = 'V';
    EXPECT_EQ(0, AudioClip::GetOggVorbisChannels(notVorbis.data(), notVorbis.size()));
    // Old format index 4 (stereo 16-bit) becomes format 2 behind a checked 44-byte header.
    int format = -1, type = -1;
    ASSERT_TRUE(AudioClip::ConvertOldFormat(4, &format, &type));
    EXPECT_EQ(2, format);
    // The type reported here is 16, while the wrapped data further down is loaded as type 20. The
    // type of the raw old data and that of the WAV made from it are therefore different values.
    EXPECT_EQ(16, type);
    EXPECT_FALSE(AudioClip::ConvertOldFormat(6, &format, &type));
    std::vector<UInt8> pcm(400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = UInt8(i * 7);
    AudioClip::AudioData wav;
    AudioClip::WrapPCMInWAV(pcm.data(), pcm.size(), 2, 11025, wav);
    // 44 header bytes plus 400 bytes of samples.
    ASSERT_EQ(444u, wav.size());
    // Reads a little-endian number by starting at its highest byte and shifting down to the
    // lowest, so the result does not depend on the byte order of the machine. For bytes 0x11 0x2B
    // it gives 0x2B11, which is 11025.
    auto le = [&](size_t at, int bytes) { UInt32 v = 0; for (int i = bytes - 1; i >= 0; --i) v = v << 8 | wav[at + size_t(i)]; return v; };
    EXPECT_EQ(0, std::memcmp(wav.data(), "RIFF", 4));
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself: 444 - 8 = 436.
    EXPECT_EQ(436u, le(4, 4));
    EXPECT_EQ(0, std::memcmp(wav.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(16u, le(16, 4));
    EXPECT_EQ(1u, le(20, 2));
    EXPECT_EQ(2u, le(22, 2));
    EXPECT_EQ(11025u, le(24, 4));
    // Bytes per second are rate times channels times bytes per sample, 11025 * 2 * 2 = 44100. The
    // next field is the size of one frame, 2 * 2 = 4, which also explains the 100 frames in 400
    // bytes below.
    EXPECT_EQ(44100u, le(28, 4));
    EXPECT_EQ(4u, le(32, 2));
    EXPECT_EQ(16u, le(34, 2));
    EXPECT_EQ(0, std::memcmp(wav.data() + 36, "data", 4));
    EXPECT_EQ(400u, le(40, 4));
    EXPECT_EQ(0, std::memcmp(wav.data() + 44, pcm.data(), pcm.size()));
    // The wrapped data loads as a stereo 16-bit WAV of 100 frames.
    AudioClip* clip = ClipOf(std::vector<UInt8>(wav.begin(), wav.end()), 0, 20);
    ASSERT_NE(nullptr, clip->GetSound());
    EXPECT_EQ(2, clip->GetChannelCount());
    EXPECT_EQ(11025, clip->GetFrequency());
    EXPECT_EQ(100u, clip->GetSampleCount());
}

// Each row pins the complete mode word, so a bit that is set by mistake fails as surely as one
// that is missing. The rows build on base, the bits that each kind of clip has in common.
TEST_F(AudioClipTest, ModeBitsFollowTheKindOfClip)
{
    const unsigned base = 0x4000000u | 0x8000u | 0x40u | 0x2u;
    const std::vector<UInt8> wav = MakeWAV(std::vector<SInt16>(64, 0), 1, 22050);
    const std::vector<UInt8> ogg = MakeOgg(1, 22050, 2000);
    struct Case { const char* name; AudioClip* clip; unsigned mode; };
    AudioClip* user = NewClip();
    // The last two arguments are 3D and stream. This clip is 2D and streams, giving 0x08 and 0x80;
    // the next one is 3D and does not stream, giving 0x10 without 0x80.
    user->CreateUserSound("user", 1000, 1, 22050, false, true);
    AudioClip* userSample = NewClip();
    userSample->CreateUserSound("user sample", 1000, 2, 22050, true, false);
    AudioClip* movie = NewClip();
    MoviePlayback playback;
    movie->SetMoviePlayback(&playback);
    // 0x10 stands in place of 0x08 where the clip is 3D. Load type 2 by itself does not bring 0x80
    // for bytes given in memory, whereas the streamed image test at the end expects
    // kFMODCreateStream for a load type 2 clip with a place on disc.
    const Case cases[] = {
        {"sample", ClipOf(wav, 0, 20, true), base | 0x10 | 0x800},
        {"compressed WAV", ClipOf(wav, 1, 20), base | 0x08 | 0x800 | 0x200},
        {"compressed Ogg streams", ClipOf(ogg, 1, 14), base | 0x08 | 0x800 | 0x80},
        {"stream from disc type", ClipOf(wav, 2, 20), base | 0x08 | 0x800},
        {"MPEG needs accurate time", ClipOf(wav, 0, 13), base | 0x08 | 0x800 | 0x4000},
        {"script stream", user, base | 0x08 | 0x400 | 0x80},
        {"script sample", userSample, base | 0x10 | 0x400},
        {"movie", movie, base | 0x10 | 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, c.clip->GetMode()) << c.name;
    EXPECT_TRUE(user->GetSound() != nullptr && user->GetSound()->IsStream());
    EXPECT_TRUE(userSample->GetSound() != nullptr && !userSample->GetSound()->IsStream());
    // The count is in frames, not single values: the clip has 2 channels, and still 1000 is
    // reported, not 2000.
    EXPECT_EQ(1000u, userSample->GetSampleCount());
    // playback is a local and dies when the test body ends, but the clip lives until TearDown.
    // Detaching it here keeps the clip from holding a pointer to a dead object while it is
    // destroyed.
    movie->SetMoviePlayback(nullptr);
}

// Writes the same ten values into clips of formats 1 to 5 and reads them back, computing what each
// format should return. The values lie on both sides of the limits -1 and 1, where clamping and
// saturation make a difference.
TEST_F(AudioClipTest, SetDataAndGetDataInEveryFormat)
{
    const float written[] = {-1.5f, -1.0f, -0.5f, -0.25f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 2.0f};
    const int count = int(sizeof(written) / sizeof(written[0]));
    for (int format = 1; format <= 5; ++format)
    {
        // For formats 1 to 4 the format number equals the bytes per sample. Format 5 is float and
        // takes 4 bytes, the same width as format 4, which is why MakeWAVBytes needs the separate
        // float flag.
        const int bytes = format == 5 ? 4 : format;
        // Initial samples: a recognisable pattern (WAV's 8-bit samples are unsigned).
        std::vector<UInt8> initial(size_t(count) * size_t(bytes));
        for (size_t i = 0; i < initial.size(); ++i)
            initial[i] = UInt8(0x11 * (i % 7 + 1));
        // The byte pattern would read as arbitrary floats, so the float clip starts with plain
        // values instead: 0, 0.125, 0.25 and so on.
        if (format == 5)
            for (int i = 0; i < count; ++i)
            {
                const float v = 0.125f * float(i);
                std::memcpy(&initial[size_t(i) * 4], &v, 4);
            }
        const std::vector<UInt8> data = MakeWAVBytes(initial.data(), initial.size(), 1, 8000, bytes * 8, format == 5);
        AudioClip* clip = ClipOf(data, 0, 20);
        ASSERT_NE(nullptr, clip->GetSound()) << format;
        ASSERT_EQ(format, clip->GetFormat()) << format;
        // The static_cast matters: with size_t(count) in its place the line would be parsed as the
        // declaration of a function named before. The samples read here are the expected result
        // for the 24-bit format, which SetData accepts without changing.
        std::vector<float> before(static_cast<size_t>(count));
        ASSERT_TRUE(clip->GetData(before.data(), count, 0)) << format;
        ASSERT_TRUE(clip->SetData(written, count, 0)) << format;
        // Prefilled with -7, a value no format can return here, so that an element GetData failed
        // to fill is noticed.
        std::vector<float> after(size_t(count), -7.0f);
        ASSERT_TRUE(clip->GetData(after.data(), count, 0)) << format;
        for (int i = 0; i < count; ++i)
        {
            // Clamped to -1..1, scaled, truncated and saturated; float is copied; 24-bit is not written.
            const double v = std::max(-1.0, std::min(1.0, double(written[i])));
            double expected;
            // Example for 8-bit: 0.3 * 128 = 38.4 is truncated to 38 and reads back as 0.296875.
            // 1.0 * 128 = 128 does not fit and saturates at 127, reading back as 0.9921875, while
            // -1.0 fits exactly as -128. Format 5 uses the unclamped input, so -1.5 and 2.0
            // survive there.
            switch (format)
            {
                case 1: expected = std::min(127.0, std::trunc(v * 128.0)) / 128.0; break;
                case 2: expected = std::min(32767.0, std::trunc(v * 32768.0)) / 32768.0; break;
                case 4: expected = std::min(2147483647.0, std::trunc(v * 2147483648.0)) / 2147483648.0; break;
                case 5: expected = written[i]; break;
                default: expected = before[size_t(i)]; break;
            }
            EXPECT_FLOAT_EQ(float(expected), after[size_t(i)]) << "format " << format << " value " << written[i];
        }
    }
}

TEST_F(AudioClipTest, SampleAccessIsBoundedAndStreamsRefuseIt)
{
    // Each sample's value equals its interleaved index, so frame f holds 2f and 2f + 1 and a value
    // read back tells where it came from.
    std::vector<SInt16> stereo(2 * 600);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = SInt16(i);
    AudioClip* clip = ClipOf(MakeWAV(stereo, 2, 8000), 0, 20);
    ASSERT_EQ(600u, clip->GetSampleCount());
    // 1001 script elements on a stereo clip serve 500 frames; the odd element stays untouched.
    std::vector<float> data(1001, -9.0f);
    ASSERT_TRUE(clip->GetData(data.data(), int(data.size()) / 2, 0));
    EXPECT_FLOAT_EQ(999.0f / 32768.0f, data[999]);
    EXPECT_EQ(-9.0f, data[1000]);
    {
        LogCapture log;
        std::vector<float> longer(2 * 700, -9.0f);
        // Counts passed to GetData and SetData are frames. 700 are asked for and 600 exist, so
        // 1200 floats are filled, index 1200 keeps its -9, and the call still succeeds with a
        // warning.
        ASSERT_TRUE(clip->GetData(longer.data(), 700, 0));
        EXPECT_EQ(1, CountLines(log, "Data longer than the AudioClip: . 600 sample(s) copied"));
        EXPECT_EQ(-9.0f, longer[1200]);
        // From frame 100 there is room for 500 frames. Of the 650 given, 150 are dropped and
        // reported, and the call still returns true. It leaves frames 0 to 99 as they were.
        EXPECT_TRUE(clip->SetData(longer.data(), 650, 100));
        EXPECT_EQ(1, CountLines(log, "Data too long to fit the audioclip: . 150 sample(s) discarded"));
    }
    {
        // Negative and beyond-the-end offsets change nothing.
        LogCapture log;
        // A start outside the clip is an error, unlike a length that runs over, which is cut and
        // accepted. 601 lies past the clip's 600 frames, so even a single frame is refused.
        std::vector<float> ones(20, 1.0f), read(20, 0.0f);
        EXPECT_FALSE(clip->SetData(ones.data(), 10, -5));
        EXPECT_FALSE(clip->SetData(ones.data(), 1, 601));
        EXPECT_FALSE(clip->GetData(read.data(), 10, -1));
        EXPECT_EQ(3, CountLines(log, "Invalid range of the audio clip"));
        ASSERT_TRUE(clip->GetData(read.data(), 10, 0));
    }
    // A compressed Ogg clip streams: no sample access.
    AudioClip* stream = ClipOf(MakeOgg(2, 22050, 3000), 1, 14);
    ASSERT_NE(nullptr, stream->GetSound());
    ASSERT_TRUE(stream->GetSound()->IsStream());
    LogCapture log;
    // 64 floats are 32 frames of 2 channels, so the refusals below come from the clip being a
    // stream and not from a bad range.
    std::vector<float> buffer(64);
    EXPECT_FALSE(stream->GetData(buffer.data(), 32, 0));
    EXPECT_FALSE(stream->SetData(buffer.data(), 32, 0));
    EXPECT_EQ(1, CountLines(log, "Cannot get data from streamed sample"));
    EXPECT_EQ(1, CountLines(log, "Cannot set data on streamed sample"));
    // Each play of a stream has its own sound: two channels at once.
    const FMODChannel first = stream->CreateChannel(nullptr);
    const FMODChannel second = stream->CreateChannel(nullptr);
    EXPECT_FALSE(first.IsNull());
    EXPECT_FALSE(second.IsNull());
    FMODSound *a = nullptr, *b = nullptr;
    first.GetCurrentSound(&a);
    second.GetCurrentSound(&b);
    EXPECT_NE(a, b);
}

// Feeds truncated and scrambled files of the types they claim to be. A failure to load must leave
// a usable object: no sound, 0 samples, a null channel on play, and a single logged error.
TEST_F(AudioClipTest, DamagedDataLeavesTheClipSilentWithTheKitsText)
{
    const std::vector<UInt8> ogg = MakeOgg(2, 22050, 4000);
    const std::vector<UInt8> wav = MakeWAV(std::vector<SInt16>(100, 5), 1, 8000);
    const std::vector<UInt8> aiff = MakeAIFF(std::vector<SInt16>(100, 5), 1, 8000);
    struct Case { const char* name; std::vector<UInt8> data; int type; int code; };
    // The cut falls after the 12-byte RIFF header and the 8-byte head of the first chunk, so the
    // format chunk is announced but its contents are missing.
    std::vector<UInt8> wavHeaderOnly(wav.begin(), wav.begin() + 20);
    std::vector<UInt8> aiffCut(aiff.begin(), aiff.begin() + 30);
    std::vector<UInt8> oggGarbled = ogg;
    // The first page is 58 bytes long, 28 bytes of page header and a 30-byte identification
    // packet. XOR with a nonzero value changes each byte it touches, so neither the page tag nor
    // the signature survives. The cut case ends inside the same page, at 50 bytes.
    for (size_t i = 0; i < 58 && i < oggGarbled.size(); ++i)
        oggGarbled[i] ^= 0x5A;
    const Case cases[] = {
        {"ogg cut", std::vector<UInt8>(ogg.begin(), ogg.begin() + 50), 14, kFMODErrFormat},
        {"ogg garbled", oggGarbled, 14, kFMODErrFormat},
        {"wav header only", wavHeaderOnly, 20, kFMODErrFileBad},
        {"aiff cut", aiffCut, 2, kFMODErrFileBad},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        AudioClip* clip = ClipOf(c.data, 0, c.type);
        EXPECT_EQ(1, CountLines(log, "The audio clip  cannot be played: ")) << c.name << "\n" << log.Text();
        EXPECT_EQ(nullptr, clip->GetSound()) << c.name;
        EXPECT_EQ(0u, clip->GetSampleCount()) << c.name;
        // The last error is kept by the manager, not by the clip, so it has to be read here,
        // before the next case loads another clip. Which code comes back depends on the container:
        // the Ogg cases give a format error, the WAV and AIFF cases a bad file.
        EXPECT_EQ(c.code, manager->GetLastErrorCode()) << c.name;
        EXPECT_EQ(FMODErrorString(c.code), manager->GetLastError()) << c.name;
        EXPECT_TRUE(clip->CreateChannel(nullptr).IsNull()) << c.name;
    }
}

// Damaged headers of WAV data and a bad clip type: each clip logs one error naming it and the
// kit's reason, however often it is loaded again, and plays nothing.
TEST_F(AudioClipTest, AClipTheKitRefusesIsNamedInOneError)
{
    const std::vector<UInt8> wav = MakeWAV(std::vector<SInt16>(100, 5), 1, 8000);
    // Returns a copy of the sound file with one header field overwritten in little-endian order,
    // leaving the original for the next case. The offsets are those checked for the wrapped WAV:
    // 22 for channels, 24 for the rate and 34 for bits per sample.
    auto with = [&](size_t at, UInt32 value, int bytes) {
        std::vector<UInt8> data = wav;
        for (int i = 0; i < bytes; ++i)
            data[at + size_t(i)] = UInt8(value >> (8 * i));
        return data;
    };
    struct Case { const char* name; std::vector<UInt8> data; int type; };
    const Case cases[] = {
        {"0 channels", with(22, 0, 2), 20},         {"255 channels", with(22, 255, 2), 20},
        {"65535 channels", with(22, 65535, 2), 20}, {"rate 0", with(24, 0, 4), 20},
        {"rate 2^31-1", with(24, 0x7FFFFFFF, 4), 20}, {"0 bits", with(34, 0, 2), 20},
        {"7 bits", with(34, 7, 2), 20},             {"64 bits", with(34, 64, 2), 20},
        {"65535 bits", with(34, 65535, 2), 20},     {"bad clip type", wav, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AudioClip* clip = NewClip();
        // The name has to be set before InitFromMemory, because that call may already log the
        // error, and the text must carry the name.
        clip->SetName("Damaged");
        clip->InitFromMemory(c.data.data(), unsigned(c.data.size()), false, false, 0, false, c.type, 0);
        // Loads the same bad data a second time. The count of 1 below then proves that the clip
        // reports its failure once and not once per attempt.
        clip->ReloadForRestart();
        EXPECT_EQ(nullptr, clip->GetSound());
        EXPECT_EQ(1, CountLines(log, "The audio clip Damaged cannot be played: ")) << log.Text();
        EXPECT_TRUE(log.Contains(FMODErrorString(manager->GetLastErrorCode()))) << log.Text();
    }
}

// Has two halves: InitStream deciding from the URL whether to take a download, and the file
// callbacks run by hand against a download whose progress the test sets step by step.
TEST_F(AudioClipTest, DownloadStreamsCheckTheirTypeAndTheirCallbacksWaitForData)
{
    {
        LogCapture log;
        // This download is on the stack, so it may only be given to a clip that refuses it: a kept
        // reference would outlive the object. The check for a reference count of 1 guards this.
        PartialDownload mp3("http://127.0.0.1/music/song.MP3", {});
        EXPECT_FALSE(NewClip()->InitStream(&mp3, nullptr, true, 0));
        EXPECT_EQ(1, CountLines(log, "Streaming of 'MP3' on this platform is not supported"));
        PartialDownload unknown("http://127.0.0.1/music/song", {});
        EXPECT_FALSE(NewClip()->InitStream(&unknown, nullptr, true, 0));
        EXPECT_EQ(1, CountLines(log, "Unable to determine the audio type from the URL (http://127.0.0.1/music/song) . Please specify the type."));
        EXPECT_EQ(1, mp3.GetRefCount()) << "a refused download is not kept";
    }
    const std::vector<UInt8> body = MakeOgg(1, 22050, 20000);
    // On the heap: the clip keeps a reference, released when the clip goes.
    PartialDownload* download = VORNA_NEW(PartialDownload, kMemCurl)("http://127.0.0.1/music/song.ogg?x=1", body);
    AudioClip* clip = NewClip();
    // Nothing received yet: accepted, the sound waits.
    ASSERT_TRUE(clip->InitStream(download, nullptr, true, 0));
    EXPECT_EQ(14, clip->GetType());
    // One reference belongs to the test and one to the clip. The test drops its own with Release
    // once it has finished, and the download then lives on through the clip's.
    EXPECT_EQ(2, download->GetRefCount());
    EXPECT_EQ(nullptr, clip->GetSound());
    EXPECT_FALSE(clip->IsReadyToPlay());
    download->Receive(body.size(), 1.0f, true);
    EXPECT_TRUE(clip->IsReadyToPlay()) << manager->GetLastError();
    ASSERT_NE(nullptr, clip->GetSound());
    EXPECT_EQ(1, clip->GetChannelCount());
    download->Release();

    // The file callbacks themselves: not ready until bytes and a progress arrived.
    const AudioWWWFileCallbacks callbacks = GetAudioWWWFileCallbacks();
    PartialDownload partial("http://127.0.0.1/a.ogg", body);
    // The callbacks take a file name, but what travels through that parameter is the address of an
    // AudioWWWSource, cast to a char pointer. It must not be treated as text. The second member
    // says whether the download is played as a stream.
    AudioWWWSource source = {&partial, false};
    const char* name = reinterpret_cast<const char*>(&source);
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    EXPECT_EQ(kFMODErrNotReady, callbacks.open(name, 0, &size, &handle, &userData));
    partial.Receive(100, 0.0f, false);
    EXPECT_EQ(kFMODErrNotReady, callbacks.open(name, 0, &size, &handle, &userData)) << "progress 0: no estimate";
    partial.Receive(100, 0.25f, false);
    ASSERT_EQ(kFMODOk, callbacks.open(name, 0, &size, &handle, &userData));
    // The total size is not known yet and is estimated as bytes received divided by progress: 100
    // / 0.25 = 400. With progress 0 the division has no answer, which is why open refused above
    // although 100 bytes were there.
    EXPECT_EQ(400u, size);
    EXPECT_EQ(0, partial.locks) << "every lock is released";
    UInt8 buffer[150];
    unsigned got = 0;
    EXPECT_EQ(kFMODOk, callbacks.read(handle, buffer, 60, &got, nullptr));
    EXPECT_EQ(60u, got);
    EXPECT_EQ(0, std::memcmp(buffer, body.data(), 60));
    // The handle stands at 60 of 100 received bytes, so a request for 60 yields 40 and still
    // counts as success. Not ready is reported only when not a single byte can be given, and then
    // the position does not move.
    EXPECT_EQ(kFMODOk, callbacks.read(handle, buffer, 60, &got, nullptr)) << "the 40 bytes there are";
    EXPECT_EQ(40u, got);
    EXPECT_EQ(kFMODErrNotReady, callbacks.read(handle, buffer, 60, &got, nullptr)) << "the rest is missing";
    EXPECT_EQ(0u, got);
    partial.Receive(200, 0.5f, false);
    // Reading goes on at byte 100, where the short read stopped, so the 100 new bytes fill this
    // request exactly.
    EXPECT_EQ(kFMODOk, callbacks.read(handle, buffer, 100, &got, nullptr));
    EXPECT_EQ(0, std::memcmp(buffer, body.data() + 100, 100));
    EXPECT_EQ(kFMODErrFileCouldNotSeek, callbacks.seek(handle, 401, nullptr)) << "beyond the estimate";
    EXPECT_EQ(kFMODOk, callbacks.seek(handle, 10, nullptr));
    partial.Receive(body.size(), 1.0f, true);
    std::vector<UInt8> rest(body.size());
    // The handle was moved to byte 10, so the request for the whole body runs 10 bytes short.
    // Since the download is finished, the shortfall is the end of the file and not a wait, and the
    // bytes that do exist are delivered along with the EOF code.
    EXPECT_EQ(kFMODErrFileEOF, callbacks.read(handle, rest.data(), unsigned(rest.size()), &got, nullptr));
    EXPECT_EQ(body.size() - 10, size_t(got));
    EXPECT_EQ(kFMODOk, callbacks.close(handle, nullptr));
    AudioWWWSource streamed = {&partial, true};
    ASSERT_EQ(kFMODOk, callbacks.open(reinterpret_cast<const char*>(&streamed), 0, &size, &handle, &userData));
    // Even a seek to the position the handle already has is refused once the source is marked as
    // streamed.
    EXPECT_EQ(kFMODErrFileCouldNotSeek, callbacks.seek(handle, 0, nullptr)) << "a download stream cannot seek";
    callbacks.close(handle, nullptr);
    EXPECT_EQ(kFMODErrInvalidParam, callbacks.open(nullptr, 0, &size, &handle, &userData));
}

// Shows that the movie's byte queue serves a request in full or not at all. A partial answer would
// leave a gap in the sound, so the bytes wait in the queue until enough have come.
TEST_F(AudioClipTest, MovieReadCallbackTakesWholeRequestsOnly)
{
    AudioClip* clip = NewClip();
    FMODCreateSoundExInfo info;
    info.format = kFMODSoundFormatPCM16;
    info.channelCount = 2;
    info.defaultFrequency = 22050;
    // The callback receives just the sound and finds its clip through the sound's user data, so
    // this must be set before CreateSound.
    info.userData = clip;
    FMODSound* sound = nullptr;
    ASSERT_EQ(kFMODOk, manager->GetFMODSystem()->CreateSound(nullptr, kFMODOpenUser | kFMODCreateStream, &info, &sound));
    std::vector<UInt8> pcm(1000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = UInt8(i);
    ASSERT_TRUE(clip->QueueAudioData(pcm.data(), 600));
    std::vector<UInt8> out(800, 0xEE);
    EXPECT_EQ(kFMODErrNotReady, AudioClip::MovieReadCallback(sound, out.data(), 800));
    EXPECT_EQ(0xEE, out[0]) << "untouched while not ready";
    EXPECT_EQ(600u, clip->GetQueuedBytes()) << "the queued bytes stay";
    ASSERT_TRUE(clip->QueueAudioData(pcm.data() + 600, 400));
    // The queue now holds 600 + 400 = 1000 bytes. 800 are taken from its front, across the
    // boundary between the two pieces, and 200 remain.
    EXPECT_EQ(kFMODOk, AudioClip::MovieReadCallback(sound, out.data(), 800));
    EXPECT_EQ(0, std::memcmp(out.data(), pcm.data(), 800));
    EXPECT_EQ(200u, clip->GetQueuedBytes());
    std::vector<UInt8> big(65536);
    // 200 bytes are already queued, so adding 65336 would make 65536, one more than the limit. The
    // piece is refused as a whole.
    EXPECT_FALSE(clip->QueueAudioData(big.data(), 65536 - 200)) << "at most 65535 bytes queued";
    sound->Release();
}

// An HTTP server on 127.0.0.1 for one GET: it answers with the headers of the whole body at once
// and sends the body in the parts it is released for (Release(n): up to byte n).
class PartsServer
{
public:
    // The address has port 0, which lets the system pick a free port; getsockname then reads back
    // which one. If a step fails, m_Port stays 0 and no thread is started, so a test must check
    // the port before using it. The thread starts in the body, after the mutex and condition
    // variable declared below it exist.
    explicit PartsServer(std::vector<UInt8> body) : m_Body(std::move(body))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listener, 1) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    // Order matters: releasing the whole body ends a wait in Serve, and the shutdown wakes an
    // accept that no client ever answered. Without these the join could hang. The listener is
    // closed after the join, when the thread can no longer be using it.
    ~PartsServer()
    {
        Release(m_Body.size());
        shutdown(m_Listener, SHUT_RDWR);
        if (m_Thread.joinable())
            m_Thread.join();
        close(m_Listener);
    }
    int GetPort() const { return m_Port; }
    void Release(size_t upTo)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // The mark never goes down and never passes the end of the body, so a smaller or repeated
        // value has no effect. It is changed under the lock so that Serve cannot miss the wake-up
        // between testing it and going to sleep.
        m_Released = std::max(m_Released, std::min(upTo, m_Body.size()));
        m_Changed.notify_all();
    }
    // True once the request was read and the headers went out.
    bool Answering() const { return m_Answering.load(); }

private:
    // Runs on the server's thread and handles a single connection: it reads the request up to the
    // blank line, sends the headers, then sends the body as far as Release allows until all of it
    // is out.
    void Serve()
    {
        const int connection = accept(m_Listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        char buffer[1024];
        // The request may come in several pieces, with the closing blank line split between two of
        // them, so the search runs over the text collected so far and not over the latest piece.
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, size_t(got));
        }
        // The length of the whole body is announced although its bytes follow later. This is what
        // lets the client work out a progress, such as one half when half the body has arrived.
        const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: application/ogg\r\nContent-Length: " +
                                    std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the client into an error return. Without it
        // the signal for a broken pipe would end the whole test process.
        send(connection, headers.data(), headers.size(), MSG_NOSIGNAL);
        m_Answering.store(true);
        size_t sent = 0;
        while (sent < m_Body.size())
        {
            size_t upTo = 0;
            {
                std::unique_lock<std::mutex> hold(m_Mutex);
                m_Changed.wait(hold, [&] { return m_Released > sent; });
                // The mark is copied under the lock and the send happens outside it, so Release
                // does not block while the socket is slow.
                upTo = m_Released;
            }
            const ssize_t done = send(connection, m_Body.data() + sent, upTo - sent, MSG_NOSIGNAL);
            if (done <= 0)
                break;
            // send may take fewer bytes than offered. Advancing by what was really taken makes the
            // loop offer the rest again without waiting, since the mark is still ahead.
            sent += size_t(done);
        }
        close(connection);
    }

    std::vector<UInt8> m_Body;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    size_t m_Released = 0;
    std::atomic<bool> m_Answering{false};
};

// Repeats the callback checks against a real transfer, where bytes arrive on another thread. Each
// step first polls until the download has reached a known state, because the results would
// otherwise depend on timing.
TEST_F(AudioClipTest, DownloadCallbacksReadARealDownloadAsItsBytesArrive)
{
    // The download library honours these variables, and a proxy would take the request away from
    // the local server.
    for (const char* variable : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(variable);
    const std::vector<UInt8> body = MakeOgg(1, 22050, 20000);
    const size_t half = body.size() / 2;
    PartsServer server(body);
    ASSERT_NE(0, server.GetPort());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/sound.ogg";
    WWW* download = CreateWWW(url.c_str(), nullptr, -1, nullptr, false, 0, 0);
    ASSERT_NE(nullptr, download);
    AudioClip* clip = NewClip();
    ASSERT_TRUE(clip->InitStream(download, nullptr, false, 0));
    EXPECT_EQ(14, clip->GetType()) << "from the URL's extension";
    ASSERT_TRUE(PollUntil([&] { return server.Answering(); }));

    const AudioWWWFileCallbacks callbacks = GetAudioWWWFileCallbacks();
    AudioWWWSource source = {download, false};
    const char* name = reinterpret_cast<const char*>(&source);
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    EXPECT_EQ(kFMODErrNotReady, callbacks.open(name, 0, &size, &handle, &userData)) << "no byte yet";
    EXPECT_FALSE(clip->IsReadyToPlay());

    server.Release(half);
    const float halfProgress = float(double(half) / double(body.size()));
    // Size and progress need not change at the same instant, so both are awaited. The exact
    // comparison of floats works because halfProgress is computed here in double and rounded once
    // to float.
    ASSERT_TRUE(PollUntil([&] { return download->GetPartialSize() == half && download->GetProgress() == halfProgress; }));
    ASSERT_EQ(kFMODOk, callbacks.open(name, 0, &size, &handle, &userData));
    // The progress is a float, so dividing by it does not return the exact length. A difference of
    // one byte is allowed for rounding.
    EXPECT_NEAR(double(body.size()), double(size), 1.0) << "the size estimated from the progress";
    std::vector<UInt8> read(body.size());
    unsigned got = 0;
    EXPECT_EQ(kFMODOk, callbacks.read(handle, read.data(), unsigned(half), &got, nullptr));
    ASSERT_EQ(half, size_t(got));
    EXPECT_EQ(0, std::memcmp(read.data(), body.data(), half));
    EXPECT_EQ(kFMODErrNotReady, callbacks.read(handle, read.data() + half, 100, &got, nullptr)) << "the rest is missing";
    EXPECT_FALSE(clip->IsReadyToPlay()) << "a clip that does not stream waits for the whole download";

    server.Release(body.size());
    ASSERT_TRUE(PollUntil([&] { return download->IsDownloadThreadDone(); }));
    // Asks for more than is left. The finished download delivers the second half and answers with
    // end of file, and got tells how many bytes came.
    EXPECT_EQ(kFMODErrFileEOF, callbacks.read(handle, read.data() + half, unsigned(body.size()), &got, nullptr));
    ASSERT_EQ(body.size() - half, size_t(got));
    EXPECT_TRUE(read == body);
    EXPECT_EQ(kFMODOk, callbacks.close(handle, nullptr));
    EXPECT_TRUE(clip->IsReadyToPlay()) << manager->GetLastError();
    EXPECT_EQ(1, clip->GetChannelCount());
    download->Release();
}

// A clip in an older stored layout: versions 1 and 2 hold an old format index, the rate, the byte
// count and the bytes; version 3 the type, the 3D flag and the data; all end with the
// decompress-on-load flag.
struct LegacyClip
{
    int version = 1;
    EngineString name = "Old";
    int oldFormat = 0, frequency = 0, type = 0;
    bool threeD = false, decompressOnLoad = true;
    AudioClip::AudioData data;

    // One function serves both for building the type tree and for writing the bytes, so the two
    // always describe the same fields. The branches follow version, which is passed to SetVersion
    // and not stored as a field, so it must be set before either use.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        if (version < 3)
        {
            transfer.Transfer(oldFormat, "m_Format");
            // The rate changed its name between versions 1 and 2. A reader that matches fields by
            // name has to know both, which is what these two versions exercise.
            transfer.Transfer(frequency, version == 2 ? "m_Frequency" : "m_Freq");
            unsigned size = unsigned(data.size());
            transfer.Transfer(size, "m_Size");
            transfer.Transfer(data, "audio data");
        }
        else
        {
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(threeD, "m_3D");
            transfer.Transfer(data, "m_AudioData");
        }
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad");
    }
};

// Writes the legacy clip as the only object (path ID 2) of a serialized file with its layout's
// type tree, so that loading it goes through the safe reader.
void WriteLegacyClipFile(LegacyClip& legacy, bool bigEndian, const EngineString& path)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kTransferTypeTreeForFile, &legacy, int(sizeof(legacy)));
    proxy.TransferWithTypeString(legacy, "Base", "AudioClip");
    // Writing big-endian swaps numbers such as the rate and the sizes, but the sound data is an
    // array of bytes and goes out unchanged. A caller who wants big-endian samples has to order
    // their bytes beforehand.
    const ByteArray bytes = bigEndian ? WriteWith<true>([&](StreamedBinaryWrite<true>& t) { legacy.Transfer(t); })
                                      : WriteWith<false>([&](StreamedBinaryWrite<false>& t) { legacy.Transfer(t); });
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(options);
    writer.SetRawTypeTree(CLASS_AudioClip, tree);
    writer.AddRawObject(2, CLASS_AudioClip, std::vector<unsigned char>(bytes.begin(), bytes.end()), false);
    ASSERT_TRUE(writer.WriteToFile(path));
}

// Gives null both when nothing could be read and when the object at that path ID is not an audio
// clip. A clip obtained here is not in the fixture's list, so the test has to unload it.
AudioClip* LoadClip(const EngineString& path, int pathID)
{
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID);
    return dynamic_cast<AudioClip*>(ReadObjectFromPersistentManager(id));
}

TEST_F(AudioClipTest, OlderStoredClipsAreConvertedWhenReadFromFiles)
{
    const std::vector<SInt16> stereo = {1000, -1000, 2000, -2000, 32767, -32768, 0, 5};
    const std::vector<UInt8> ogg = MakeOgg(1, 22050, 2000);
    struct Case
    {
        const char* label;
        int version, oldFormat, type, rate;
        bool bigEndian, decompress;
        int expectedType, expectedChannels, expectedStream;
        bool expected3D;
        unsigned expectedFrames;
    };
    // Decompress-on-load turns into stream mode 0, its absence into 1. The 3D flag is not stored
    // before version 3, and there the stereo cases come out as 2D and the mono ones as 3D. The
    // same eight values make 4 stereo or 8 mono frames.
    const Case cases[] = {
        {"version 1, stereo 16-bit", 1, 4, 0, 11025, false, true, 20, 2, 0, false, 4},
        {"version 1, stereo 16-bit, big-endian", 1, 4, 0, 11025, true, true, 20, 2, 0, false, 4},
        {"version 2, mono 16-bit", 2, 2, 0, 22050, false, false, 20, 1, 1, true, 8},
        {"version 2, Ogg Vorbis", 2, 5, 0, 22050, false, true, 14, 1, 0, true, 2000},
        {"version 3, WAV", 3, 0, 20, 8000, false, false, 20, 2, 1, false, 4},
    };
    for (const Case& c : cases)
    {
        LegacyClip legacy;
        legacy.version = c.version;
        legacy.oldFormat = c.oldFormat;
        legacy.frequency = c.rate;
        legacy.type = c.type;
        legacy.decompressOnLoad = c.decompress;
        std::vector<UInt8> bytes;
        if (c.oldFormat == 5)
            bytes = ogg;
        else if (c.version == 3)
            bytes = MakeWAV(stereo, 2, c.rate);
        else
            for (SInt16 sample : stereo)
            {
                // A big-endian file holds its 16-bit samples big-endian.
                const UInt8 low = UInt8(UInt16(sample) & 0xFF), high = UInt8(UInt16(sample) >> 8);
                // For 1000, which is 0x03E8, a little-endian file gets E8 03 and a big-endian one
                // 03 E8.
                bytes.push_back(c.bigEndian ? high : low);
                bytes.push_back(c.bigEndian ? low : high);
            }
        legacy.data.assign(bytes.begin(), bytes.end());
        TempFolder folder;
        const EngineString path = folder.Sub("sharedassets0.assets");
        WriteLegacyClipFile(legacy, c.bigEndian, path);
        AudioClip* clip = LoadClip(path, 2);
        ASSERT_NE(nullptr, clip) << c.label;
        EXPECT_EQ(c.expectedType, clip->GetType()) << c.label;
        EXPECT_EQ(2, clip->GetFormat()) << c.label;
        EXPECT_EQ(c.expectedChannels, clip->GetChannelCount()) << c.label;
        EXPECT_EQ(c.expected3D, clip->Is3D()) << c.label;
        EXPECT_EQ(c.expectedStream, clip->GetStreamMode()) << c.label;
        EXPECT_EQ(c.rate, clip->GetFrequency()) << c.label;
        ASSERT_NE(nullptr, clip->GetSound()) << c.label << ": " << manager->GetLastError();
        EXPECT_EQ(c.expectedFrames, clip->GetSampleCount()) << c.label;
        // The Ogg case is left out because its sound comes from MakeOgg and not from the list of
        // samples.
        if (c.oldFormat != 5)
        {
            // The samples as the old data held them, whatever the file's byte order.
            std::vector<float> read(stereo.size());
            // The frame count is the eight values divided by the channels, so read is filled
            // completely for mono and stereo alike.
            ASSERT_TRUE(clip->GetData(read.data(), int(stereo.size()) / c.expectedChannels, 0)) << c.label;
            for (size_t i = 0; i < stereo.size(); ++i)
                EXPECT_FLOAT_EQ(float(stereo[i]) / 32768.0f, read[i]) << c.label << " sample " << i;
        }
        // The clip is unloaded while its file still exists, before the folder of this case goes
        // away, and before the next case loads a file of the same name.
        UnloadObjectWithInstanceID(clip->GetInstanceID());
    }
}

TEST_F(AudioClipTest, ClipsStreamedFromDiscFindTheirDataInTheStreamedImage)
{
    // Six values in 2 channels make the 3 frames expected further down.
    const std::vector<SInt16> samples = {100, -100, 200, -200, 300, -300};
    const std::vector<UInt8> wav = MakeWAV(samples, 2, 16000);
    // The data lies 100 bytes into the streamed image; the second clip names a place beyond it.
    std::vector<UInt8> image(100, 0xEE);
    image.insert(image.end(), wav.begin(), wav.end());
    // A clip streamed from disc as the streamed readers find it: the fields of version 4, then in
    // place of the data array the (size, offset) words of its place in the image.
    auto streamed = [&](uint32_t size, uint32_t offset) {
        const ByteArray bytes = WriteWith<false>([&](StreamedBinaryWrite<false>& t) {
            EngineString name = "Streamed";
            int format = 2, type = 20, loadType = 2;
            bool threeD = false, useHardware = false;
            t.Transfer(name, "m_Name");
            t.Transfer(format, "m_Format");
            t.Transfer(type, "m_Type");
            t.Transfer(threeD, "m_3D");
            t.Transfer(useHardware, "m_UseHardware");
            // The two flags take one byte each. The padding brings the load type back to a 4-byte
            // boundary, and without it each later field would be read from the wrong place.
            t.Align();
            t.Transfer(loadType, "m_Stream");
            t.Transfer(size, "size");
            t.Transfer(offset, "offset");
        });
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    };
    TempFolder folder;
    const EngineString path = folder.Sub("level0");
    SerializedFileWriterOptions options;
    // With no type tree in the file the reader cannot match fields by name. The order, widths and
    // padding written by the lambda above must therefore agree exactly with what AudioClip reads.
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddRawObject(2, CLASS_AudioClip, streamed(uint32_t(wav.size()), 100), false);
    writer.AddRawObject(3, CLASS_AudioClip, streamed(uint32_t(wav.size()), 100000), false);
    writer.AddResourceFile("resS", image);
    ASSERT_TRUE(writer.WriteToFile(path));

    AudioClip* clip = LoadClip(path, 2);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(2, clip->GetStreamMode());
    // The clip holds no sound bytes of its own, just the path, offset and size of its place in the
    // image. The path is the serialized file's own with the name given to AddResourceFile added
    // after a dot.
    EXPECT_TRUE(clip->GetAudioData().empty());
    EXPECT_EQ(100u, clip->GetStreamingInfo().offset);
    EXPECT_EQ(wav.size(), clip->GetStreamingInfo().size);
    EXPECT_STREQ((path + ".resS").c_str(), clip->GetStreamingInfo().path.c_str());
    EXPECT_NE(0u, clip->GetMode() & kFMODCreateStream);
    ASSERT_NE(nullptr, clip->GetSound()) << manager->GetLastError();
    EXPECT_EQ(3u, clip->GetSampleCount());
    EXPECT_EQ(2, clip->GetChannelCount());
    // The stream draws on the image file, so the clip is let go before the folder is removed.
    UnloadObjectWithInstanceID(clip->GetInstanceID());

    // A place outside the image: the clip stays silent, with the kit's text as the last error.
    AudioClip* beyond = LoadClip(path, 3);
    ASSERT_NE(nullptr, beyond);
    EXPECT_EQ(nullptr, beyond->GetSound());
    EXPECT_STRNE("No errors.", manager->GetLastError().c_str());
    UnloadObjectWithInstanceID(beyond->GetInstanceID());
}
}
