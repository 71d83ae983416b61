#pragma once
// Shared fixture of the movie tests: a recording device that keeps every 2D upload, the
// device capabilities restored per case, a time manager in its slot on a fake clock, the
// movie audio services reset, and a download whose bytes grow as the test says.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/MovieAudio.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Graphics/Movie/MovieFixtures.h"

class MovieUploadDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        bool whole;  // UploadTexture2D, else UploadTextureSubData2D
        std::vector<UInt8> bytes;
        int width, height;
        UInt32 flags;
    };
    std::vector<Upload> uploads;

    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
};

// The real clock of the time manager, moved by the tests.
extern double g_MovieTestNow;

// An audio clip made from code for the movie's sound, destroyed with the scope (no audio
// manager: the clip keeps only its queue).
struct ScopedAudioClip
{
    ScopedAudioClip() : clip(*CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad)) {}
    ~ScopedAudioClip() { DestroySingleObject(&clip); }
    AudioClip& clip;
};

class MovieTest : public testing::Test
{
protected:
    MovieTest();
    ~MovieTest() override;

    MovieUploadDevice device;
    TimeManager* time;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

// A download that has received the first `received` bytes of its body.
class FakeDownload : public WWW
{
public:
    explicit FakeDownload(std::vector<UInt8> body) : WWW(false, 0, 0), m_Body(std::move(body)) {}
    void SetReceived(size_t received, bool done) { m_Received = std::min(received, m_Body.size()); m_Done = done; }
    void SetProgressAndETA(float progress, double eta) { m_Progress = progress; m_ETA = eta; }
    int lockDepth = 0;
    int locks = 0;

    const uint8_t* GetData() override { return m_Body.data(); }
    const uint8_t* GetPartialData() const override { return m_Body.data(); }
    size_t GetSize() override { return m_Received; }
    size_t GetPartialSize() const override { return m_Received; }
    double GetETA() const override { return m_ETA; }
    void LockPartialData() override { ++lockDepth; ++locks; }
    void UnlockPartialData() override { --lockDepth; }
    void Cancel() override {}
    float GetProgress() const override { return m_Progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetError() override { return nullptr; }
    void SetError(const char*) override {}
    const char* GetUrl() const override { return "http://127.0.0.1/movie.ogv"; }
    EngineString GetResponseHeaders() override { return EngineString(); }
    bool HasDownloadedOrMayBlock() override { return m_Done; }
    void BlockUntilDone() override {}
    int GetType() const override { return kTypeCurl; }
    bool IsDownloadThreadDone() const override { return m_Done; }

private:
    std::vector<UInt8> m_Body;
    size_t m_Received = 0;
    bool m_Done = false;
    float m_Progress = 0.0f;
    double m_ETA = 0.0;
};

// Allocated as requests are (their last Release deletes them).
inline FakeDownload* NewFakeDownload(std::vector<UInt8> body) { return VORNA_NEW(FakeDownload, kMemCurl)(std::move(body)); }

// The colour the conversion gives a flat frame (R, G, B), worked out in double precision
// from the BT.601 studio-range formulas and rounded down as each table term is.
struct Rgb
{
    int r, g, b;
};
Rgb ExpectedRgb(const MovieYuv& yuv);
// Pixel (x, y) of a buffer row (bytes A, R, G, B).
Rgb PixelAt(const UInt32* buffer, int bufferWidth, int x, int row);
