// Video textures and movie textures against the recording device: buffer and texture
// sizes, the YUV conversion, edge replication, uploads, frame timing under a capture
// frame rate, every decoded frame's colour, the registry and the serialized form.
#include <climits>
#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Tests/Graphics/Movie/MovieTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef MovieTest MovieTextureTest;

MovieTexture* NewMovie(const MovieFixture* movie)
{
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    if (movie != nullptr)
    {
        texture->SetMovieData(movie->bytes.data(), movie->bytes.size());
        texture->InitStream();
    }
    return texture;
}

// A flat frame of one luma value per row (rows top to bottom) and one chroma pair.
struct SyntheticFrame
{
    std::vector<UInt8> y, u, v;
    YuvFrame frame;
    SyntheticFrame(int width, int height, const std::vector<int>& rowLuma, int chromaU, int chromaV)
    {
        const int yStride = width + 8;
        const int uvStride = (width + 1) / 2 + 4;
        y.assign(size_t(yStride) * (height + 1), 0);
        for (int row = 0; row < height + 1; ++row)
            std::fill(y.begin() + row * yStride, y.begin() + (row + 1) * yStride, UInt8(rowLuma[std::min(row, height - 1)]));
        u.assign(size_t(uvStride) * ((height + 1) / 2), UInt8(chromaU));
        v.assign(size_t(uvStride) * ((height + 1) / 2), UInt8(chromaV));
        frame = YuvFrame{y.data(), u.data(), v.data(), width, height, yStride, uvStride, 0, 0, 1, yStride, height + 1};
    }
};

void ExpectNear(const Rgb& expected, const Rgb& actual, int tolerance, const char* what)
{
    EXPECT_NEAR(expected.r, actual.r, tolerance) << what;
    EXPECT_NEAR(expected.g, actual.g, tolerance) << what;
    EXPECT_NEAR(expected.b, actual.b, tolerance) << what;
}
}

TEST_F(MovieTextureTest, SizesFollowPowerOfTwoSupport)
{
    struct Case { int npot, width, height, texW, texH, bufW, bufH; float u, v; };
    const Case cases[] = {
        {0, 320, 240, 512, 256, 321, 241, 0.625f, 0.9375f},
        {1, 320, 240, 320, 240, 320, 240, 1.0f, 1.0f},
        {0, 64, 48, 64, 64, 64, 49, 1.0f, 0.75f},
        {0, 321, 241, 512, 256, 322, 242, 321.0f / 512.0f, 241.0f / 256.0f},
    };
    MovieTexture* texture = NewMovie(nullptr);
    for (const Case& c : cases)
    {
        gGraphicsCaps.npot = c.npot;
        device.uploads.clear();
        texture->InitVideoMemory(c.width, c.height);
        EXPECT_EQ(c.texW, texture->GetTextureWidth());
        EXPECT_EQ(c.texH, texture->GetTextureHeight());
        EXPECT_EQ(c.bufW, texture->GetBufferWidth());
        EXPECT_EQ(c.bufH, texture->GetBufferHeight());
        EXPECT_FLOAT_EQ(c.u, texture->GetUVScaleX());
        EXPECT_FLOAT_EQ(c.v, texture->GetUVScaleY());
        EXPECT_EQ(c.texW * c.texH * 4, texture->GetRuntimeMemorySize());
        // The whole texture uploaded black (opaque), with upload flags 1.
        ASSERT_EQ(1u, device.uploads.size());
        const MovieUploadDevice::Upload& black = device.uploads[0];
        EXPECT_TRUE(black.whole);
        EXPECT_EQ(1u, black.flags);
        EXPECT_EQ(c.texW, black.width);
        EXPECT_EQ(c.texH, black.height);
        ASSERT_EQ(size_t(c.texW * c.texH * 4), black.bytes.size());
        for (size_t i = 0; i < black.bytes.size(); i += 4)
            ASSERT_TRUE(black.bytes[i] == 255 && black.bytes[i + 1] == 0 && black.bytes[i + 2] == 0 && black.bytes[i + 3] == 0);
        EXPECT_TRUE(texture->IsUpdatedThisFrame());
    }
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, OversizedBuffersAreRefused)
{
    gGraphicsCaps.npot = 1;
    MovieTexture* texture = NewMovie(nullptr);
    struct Case { int width, height; const char* message; };
    const Case cases[] = {
        {2, INT_MAX, "integer overflow in addition"},
        {100000, 100000, "integer overflow in multiplication"},
        {30000, 30000, "integer overflow in multiplication"},  // the pixel count fits, its bytes do not
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        device.uploads.clear();
        texture->InitVideoMemory(c.width, c.height);
        EXPECT_TRUE(log.Contains(c.message)) << c.width << " x " << c.height;
        EXPECT_EQ(nullptr, texture->GetImageBuffer());
        EXPECT_TRUE(device.uploads.empty());
        texture->UploadTextureData();
        EXPECT_TRUE(device.uploads.empty());
    }
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, ConversionIsStudioRangeBottomUpAndReplicatesEdges)
{
    MovieTexture* texture = NewMovie(nullptr);
    texture->InitVideoMemory(5, 3);  // texture 8 x 4, buffer 6 x 4
    ASSERT_EQ(6, texture->GetBufferWidth());
    ASSERT_EQ(4, texture->GetBufferHeight());
    struct Case { int y; Rgb expected; };
    const Case cases[] = {{16, {0, 0, 0}}, {235, {254, 254, 254}}, {255, {255, 255, 255}}, {0, {0, 0, 0}}};
    for (const Case& c : cases)
    {
        SyntheticFrame frame(5, 3, {c.y, c.y, c.y}, 128, 128);
        texture->YUVToRGB(frame.frame);
        ExpectNear(c.expected, PixelAt(texture->GetImageBuffer(), 6, 2, 1), 0, "flat grey");
    }
    // Rows differ: the first picture row lands in the last picture row of the buffer (row 2).
    SyntheticFrame rows(5, 3, {235, 16, 126}, 128, 128);
    texture->YUVToRGB(rows.frame);
    const UInt32* buffer = texture->GetImageBuffer();
    EXPECT_EQ(254, PixelAt(buffer, 6, 0, 2).r);
    EXPECT_EQ(0, PixelAt(buffer, 6, 0, 1).r);
    EXPECT_EQ(ExpectedRgb({126, 128, 128}).r, PixelAt(buffer, 6, 0, 0).r);
    // A colour: every channel as the studio-range terms give it.
    SyntheticFrame colour(5, 3, {120, 120, 120}, 90, 200);
    texture->YUVToRGB(colour.frame);
    ExpectNear(ExpectedRgb({120, 90, 200}), PixelAt(texture->GetImageBuffer(), 6, 3, 1), 0, "colour");
    // Alpha is never written.
    EXPECT_EQ(255, reinterpret_cast<const UInt8*>(texture->GetImageBuffer())[0]);

    // The upload copies column 4 into the spare column 5 and row 2 into the spare row 3.
    texture->YUVToRGB(rows.frame);
    device.uploads.clear();
    texture->UploadTextureData();
    ASSERT_EQ(1u, device.uploads.size());
    const MovieUploadDevice::Upload& upload = device.uploads[0];
    EXPECT_FALSE(upload.whole);
    EXPECT_EQ(6, upload.width);
    EXPECT_EQ(4, upload.height);
    ASSERT_EQ(size_t(6 * 4 * 4), upload.bytes.size());
    const UInt32* uploaded = reinterpret_cast<const UInt32*>(upload.bytes.data());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(uploaded[row * 6 + 4], uploaded[row * 6 + 5]) << row;
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(uploaded[2 * 6 + x], uploaded[3 * 6 + x]) << x;
    EXPECT_EQ(254, PixelAt(uploaded, 6, 5, 3).r);
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, OddPictureAtThePlaneEdgeRepeatsItsLastRowAndColumn)
{
    // The picture fills its planes exactly: the row and column after it do not exist.
    gGraphicsCaps.npot = 0;
    MovieTexture* texture = NewMovie(nullptr);
    texture->InitVideoMemory(3, 3);  // buffer 4 x 4: spare column and row
    std::vector<UInt8> y = {16, 16, 235, 16, 16, 235, 235, 235, 235};
    std::vector<UInt8> u = {128, 128, 128, 128};
    std::vector<UInt8> v = {128, 128, 128, 128};
    const YuvFrame frame{y.data(), u.data(), v.data(), 3, 3, 3, 2, 0, 0, 1, 3, 3};
    texture->YUVToRGB(frame);
    const UInt32* buffer = texture->GetImageBuffer();
    EXPECT_EQ(254, PixelAt(buffer, 4, 0, 0).r);   // picture row 2
    EXPECT_EQ(0, PixelAt(buffer, 4, 0, 2).r);     // picture row 0
    EXPECT_EQ(254, PixelAt(buffer, 4, 2, 2).r);   // column 2
    EXPECT_EQ(254, PixelAt(buffer, 4, 3, 2).r);   // the spare column repeats column 2
    // The spare row before the buffer got picture row 2 again.
    EXPECT_EQ(254, PixelAt(buffer - 4, 4, 0, 0).r);
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, EveryFrameIsUploadedInOrderWithItsColour)
{
    const MovieFixture movie = EncodeMovie(MovieFixtureOptions());
    MovieTexture* texture = NewMovie(&movie);
    ASSERT_EQ(64, texture->GetVideoWidth());
    ASSERT_EQ(48, texture->GetVideoHeight());
    time->SetCaptureFramerate(25);
    device.uploads.clear();
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    // Frame k (1-based) is shown k player frames after Play.
    for (int k = 1; k <= 8; ++k)
    {
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
        ASSERT_EQ(size_t(k), device.uploads.size()) << "player frame " << k;
        const MovieUploadDevice::Upload& upload = device.uploads.back();
        EXPECT_FALSE(upload.whole);
        EXPECT_EQ(64, upload.width);
        EXPECT_EQ(49, upload.height);
        ASSERT_EQ(size_t(64 * 49 * 4), upload.bytes.size());
        const Rgb expected = ExpectedRgb(MovieFrameColour(k - 1));
        const UInt32* pixels = reinterpret_cast<const UInt32*>(upload.bytes.data());
        for (int row = 0; row < 49; row += 8)
            for (int x = 0; x < 64; x += 9)
                ExpectNear(expected, PixelAt(pixels, 64, x, row), 3, "frame colour");
    }
    // The end of the movie: no more uploads, not playing any more.
    for (int i = 0; i < 3; ++i)
    {
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
    }
    EXPECT_EQ(8u, device.uploads.size());
    EXPECT_FALSE(texture->GetMoviePlayback().IsPlaying());
    EXPECT_FALSE(texture->IsPlaying()) << "what scripts read: the movie ended by itself";
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, LateFramesAreSkipped)
{
    const MovieFixture movie = EncodeMovie(MovieFixtureOptions());
    MovieTexture* texture = NewMovie(&movie);
    time->SetCaptureFramerate(25);
    texture->Play();
    // Five frames' time passes before the first update: the clock moves only 0.1 s, past
    // the ends of frames 0 and 1 (0.04, 0.08); frame 2 (ends 0.12) is the first shown.
    for (int i = 0; i < 5; ++i)
        time->Update();
    device.uploads.clear();
    for (int i = 0; i < 3 && device.uploads.empty(); ++i)
    {
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
    }
    ASSERT_EQ(1u, device.uploads.size());
    const UInt32* pixels = reinterpret_cast<const UInt32*>(device.uploads[0].bytes.data());
    ExpectNear(ExpectedRgb(MovieFrameColour(2)), PixelAt(pixels, 64, 10, 10), 3, "first frame shown");
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, OddSizedMovieWithOffsetDecodes)
{
    MovieFixtureOptions o;
    o.width = 321;
    o.height = 241;
    o.offsetX = 3;
    o.offsetY = 5;
    o.frames = 3;
    const MovieFixture movie = EncodeMovie(o);
    MovieTexture* texture = NewMovie(&movie);
    ASSERT_EQ(321, texture->GetVideoWidth());
    ASSERT_EQ(322, texture->GetBufferWidth());
    ASSERT_EQ(242, texture->GetBufferHeight());
    time->SetCaptureFramerate(25);
    texture->Play();
    device.uploads.clear();
    for (int k = 0; k < 3; ++k)
    {
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
        ASSERT_EQ(size_t(k + 1), device.uploads.size());
        const UInt32* pixels = reinterpret_cast<const UInt32*>(device.uploads.back().bytes.data());
        const Rgb expected = ExpectedRgb(MovieFrameColour(k));
        ExpectNear(expected, PixelAt(pixels, 322, 0, 0), 3, "corner");
        ExpectNear(expected, PixelAt(pixels, 322, 321, 241), 3, "spare corner");
        ExpectNear(expected, PixelAt(pixels, 322, 160, 120), 3, "centre");
    }
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, TransportNeedsAParsedMovie)
{
    MovieTexture* broken = NewMovie(nullptr);
    const std::vector<UInt8> noise(3000, 0x21);
    broken->SetMovieData(noise.data(), noise.size());
    broken->Play();
    EXPECT_FALSE(broken->IsPlaying());
    EXPECT_EQ(nullptr, broken->GetImageBuffer());
    EXPECT_EQ(16, broken->GetDataWidth());

    const MovieFixture movie = EncodeMovie(MovieFixtureOptions());
    MovieTexture* texture = NewMovie(&movie);
    time->SetCaptureFramerate(25);
    texture->Play();
    time->Update();
    BaseVideoTexture::UpdateAllVideoTextures();
    ASSERT_NE(0, PixelAt(texture->GetImageBuffer(), 64, 5, 5).r);
    // Reload shows black again: a black whole upload and a black buffer upload.
    device.uploads.clear();
    texture->ReloadToGfxDevice();
    ASSERT_EQ(2u, device.uploads.size());
    EXPECT_TRUE(device.uploads[0].whole);
    EXPECT_FALSE(device.uploads[1].whole);
    for (size_t i = 0; i < device.uploads[1].bytes.size(); i += 4)
        ASSERT_EQ(0, device.uploads[1].bytes[i + 1] | device.uploads[1].bytes[i + 2] | device.uploads[1].bytes[i + 3]);

    // Pause stops the updates, the registry's pause and stop reach every texture.
    BaseVideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());
    device.uploads.clear();
    time->Update();
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_TRUE(device.uploads.empty());
    texture->Play();
    BaseVideoTexture::StopAllVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_FALSE(texture->GetMoviePlayback().IsPlaying());
    // Stop rewinds: the movie is loaded again from its start, and the stop reloaded it black.
    EXPECT_TRUE(texture->GetMoviePlayback().IsVideoActive());
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(0, PixelAt(texture->GetImageBuffer(), 64, 5, 5).r);

    const int count = BaseVideoTexture::GetVideoTextureCount();
    DestroySingleObject(broken);
    EXPECT_EQ(count - 1, BaseVideoTexture::GetVideoTextureCount());
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, DownloadIsReadyWhenItOutrunsPlayback)
{
    MovieFixtureOptions o;
    o.width = 160;
    o.height = 120;
    o.frames = 20;
    o.lumaNoise = true;
    const MovieFixture movie = EncodeMovie(o);
    FakeDownload* download = NewFakeDownload(movie.bytes);
    MovieTexture* texture = NewMovie(nullptr);
    texture->SetMovieStream(download);
    download->SetReceived(1000, false);
    EXPECT_FALSE(texture->IsReadyToPlay());
    download->SetReceived(kMovieMinimumDownloadBytes, false);
    // No progress measured yet: nothing to estimate the duration with.
    download->SetProgressAndETA(0.0f, 1.0);
    EXPECT_FALSE(texture->IsReadyToPlay());
    // 16,384 bytes at a quarter: 65,536 bytes, at 500,000 bit/s 1.048576 s; x 1.1 = 1.153 s.
    download->SetProgressAndETA(0.25f, 1.15);
    EXPECT_TRUE(texture->IsReadyToPlay());
    download->SetProgressAndETA(0.25f, 1.16);
    EXPECT_FALSE(texture->IsReadyToPlay());
    EXPECT_EQ(0, download->lockDepth);
    DestroySingleObject(texture);
    EXPECT_EQ(1, download->GetRefCount());
    download->Release();

    // A "DURATION" tag is used as it is; a movie without download is always ready.
    o.theoraDuration = "4";
    const MovieFixture tagged = EncodeMovie(o);
    download = NewFakeDownload(tagged.bytes);
    texture = NewMovie(nullptr);
    texture->SetMovieStream(download);
    download->SetReceived(tagged.bytes.size(), false);
    download->SetProgressAndETA(0.9f, 4.3);
    EXPECT_TRUE(texture->IsReadyToPlay());
    download->SetProgressAndETA(0.9f, 4.5);
    EXPECT_FALSE(texture->IsReadyToPlay());
    DestroySingleObject(texture);
    download->Release();
    MovieTexture* stored = NewMovie(&tagged);
    EXPECT_TRUE(stored->IsReadyToPlay());
    DestroySingleObject(stored);
}

TEST_F(MovieTextureTest, SerializedFormRoundTrips)
{
    const MovieFixture movie = EncodeMovie(MovieFixtureOptions());
    MovieTexture* texture = NewMovie(&movie);
    texture->SetName("Clip");
    texture->SetLoop(true);
    texture->SetAudioClip(PPtr<AudioClip>(0));
    EXPECT_EQ(int(movie.bytes.size()), texture->GetStorageMemorySize());
    EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode());
    EXPECT_FALSE(texture->ShouldIgnoreInGarbageDependencyTracking());
    const ByteArray bytes = WriteObject(*texture);
    // Name (4 + 4 bytes), loop (1 + 3 align), clip (8), data (4 + size, aligned), colour space (4).
    const size_t dataBytes = (movie.bytes.size() + 3) & ~size_t(3);
    EXPECT_EQ(8u + 4u + 8u + 4u + dataBytes + 4u, bytes.size());

    MovieTexture* copy = NewMovie(nullptr);
    ReadObject(*copy, bytes);
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(copy->GetLoop());
    EXPECT_EQ(texture->GetMovieData(), copy->GetMovieData());
    EXPECT_EQ(64, copy->GetVideoWidth());
    EXPECT_TRUE(copy->GetMoviePlayback().IsVideoActive());
    DestroySingleObject(copy);
    DestroySingleObject(texture);
}

TEST_F(MovieTextureTest, SoundShorterThanThePictureFollowsTheAudioClockToTheEnd)
{
    // All data read, the sound used up before its buffer filled, a frame waiting for the
    // audio clock: each update returns, and the clock (real time since the last sound)
    // brings the frames in turn. Three channels leave a buffer 4 bytes short of 16,384.
    struct Case { int channels; unsigned bufferBytes; };
    const Case cases[] = {{1, 16384}, {3, 16380}};
    for (const Case& c : cases)
    {
        MovieFixtureOptions o;
        o.audio = true;
        o.channels = c.channels;
        o.audioSeconds = 0.6;
        const MovieFixture movie = EncodeMovie(o);
        ScopedAudioClip scoped;
        AudioClip& clip = scoped.clip;
        AudioChannel channel;
        channel.Start();
        MovieTexture* texture = NewMovie(nullptr);
        texture->GetMoviePlayback().SetMovieAudioClip(&clip);
        texture->SetMovieData(movie.bytes.data(), movie.bytes.size());
        texture->InitStream();
        texture->GetMoviePlayback().SetAudioChannel(&channel);
        texture->Play();
        device.uploads.clear();
        unsigned queued = 0;
        for (int i = 0; i < 150 && texture->GetMoviePlayback().IsPlaying(); ++i)
        {
            g_MovieTestNow += 0.04;
            BaseVideoTexture::UpdateAllVideoTextures();
            const unsigned bytes = clip.GetQueuedBytes();
            EXPECT_EQ(0u, bytes % c.bufferBytes) << c.channels;
            SInt16 drain[65536 / 2];
            queued += clip.ReadQueue(drain, sizeof(drain));
        }
        // Frames run to the last one (the first may be late when the sound is decoded ahead:
        // the clock assumes 65,536 bytes in flight).
        ASSERT_GE(device.uploads.size(), 6u) << c.channels;
        const UInt32* last = reinterpret_cast<const UInt32*>(device.uploads.back().bytes.data());
        ExpectNear(ExpectedRgb(MovieFrameColour(7)), PixelAt(last, 64, 8, 8), 3, "last frame");
        // 0.6 s of sound: at least one whole buffer went to the clip.
        EXPECT_GE(queued, c.bufferBytes) << c.channels;
        EXPECT_FALSE(texture->GetMoviePlayback().IsPlaying());
        texture->GetMoviePlayback().SetAudioChannel(nullptr);
        DestroySingleObject(texture);
    }
}

TEST_F(MovieTextureTest, FileReadWholeWithItsHeadersStillPlays)
{
    // The first chunk holds the whole file: its frames wait in the sync layer after the headers.
    MovieFixtureOptions o;
    o.width = 16;
    o.height = 16;
    o.frames = 3;
    const MovieFixture movie = EncodeMovie(o);
    ASSERT_LT(movie.bytes.size(), size_t(kMovieReadChunkBytes));
    MovieTexture* texture = NewMovie(&movie);
    time->SetCaptureFramerate(25);
    texture->Play();
    device.uploads.clear();
    for (int i = 0; i < 5; ++i)
    {
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
    }
    ASSERT_EQ(3u, device.uploads.size());
    const UInt32* last = reinterpret_cast<const UInt32*>(device.uploads.back().bytes.data());
    ExpectNear(ExpectedRgb(MovieFrameColour(2)), PixelAt(last, 16, 4, 4), 3, "last frame");
    DestroySingleObject(texture);
}
