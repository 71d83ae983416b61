/*
 * Gives the movie tests a clock they move by hand, a device that keeps a copy of each 2D upload
 * before handing it on, and a fixture that swaps global state in and out. The constructor puts the
 * fake-clock time manager in its slot and the destructor undoes this in turn. A test then compares
 * captured pixels, read through PixelAt, with the colour ExpectedRgb computes.
 */
#include "Tests/Graphics/Movie/MovieTestSupport.h"
#include <cmath>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

double g_MovieTestNow = 0.0;

namespace
{
double FakeNow() { return g_MovieTestNow; }
// Moves the clock instead of blocking, so a wait costs no real time.
void FakeSleep(double seconds) { g_MovieTestNow += seconds; }

void RegisterMovieTestClasses()
{
    RegisterTextureClasses();
    RegisterTimeManagerClass();
    RegisterAudioClipClass();
}

// Runs during static initialisation; googletest owns the environment and deletes it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterMovieTestClasses));

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Rounds towards minus infinity, which a plain cast would not: -15414 / 256 is -60.2 and gives
// -61, not -60.
int FloorDiv256(double v) { return int(std::floor(v / 256.0)); }
}

void MovieUploadDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize,
                                        int width, int height, int format, int mipCount, UInt32 uploadFlags,
                                        int skipMipLevels, int usageMode, int colorSpace)
{
    // The bytes are copied because the caller may overwrite its buffer for the next frame.
    uploads.push_back(Upload{true, std::vector<UInt8>(srcData, srcData + srcSize), width, height, uploadFlags});
    RecordingGfxDevice::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                        uploadFlags, skipMipLevels, usageMode, colorSpace);
}

void MovieUploadDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel,
                                               int x, int y, int width, int height, int format, int colorSpace)
{
    uploads.push_back(Upload{false, std::vector<UInt8>(srcData, srcData + srcSize), width, height, 0});
    RecordingGfxDevice::UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                               colorSpace);
}

MovieTest::MovieTest() : m_Scope(&device), m_SavedCaps(gGraphicsCaps)
{
    gGraphicsCaps.npot = 0;
    SetMovieAudioServices(MovieAudioServices());
    g_MovieTestNow = 100.0;
    time = dynamic_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
    // Set before ResetTime, so that any clock reading there already comes from the fake clock.
    time->SetClock(&FakeNow, &FakeSleep);
    time->ResetTime();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

MovieTest::~MovieTest()
{
    // The slot is emptied first, so it never points to a destroyed manager.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    SetMovieAudioServices(MovieAudioServices());
    gGraphicsCaps = m_SavedCaps;
}

Rgb ExpectedRgb(const MovieYuv& c)
{
    // Each term of R = 1.164 (Y - 16) + 1.596 (V - 128) etc. in the integer scale of 256,
    // floored on its own.
    const int y = FloorDiv256(298.0 * c.y - 4768.0);
    // Neutral chroma 128 leaves 128 / 256 in each chroma term, floored to 0, so greys keep R = G =
    // B.
    const int r = FloorDiv256(409.0 * c.v - 52224.0);
    const int gu = FloorDiv256(100.0 * c.u - 12672.0);
    const int gv = FloorDiv256(208.0 * c.v - 26496.0);
    const int b = FloorDiv256(516.0 * c.u - 65920.0);
    return Rgb{Clamp255(y + r), Clamp255(y - gu - gv), Clamp255(y + b)};
}

Rgb PixelAt(const UInt32* buffer, int bufferWidth, int x, int row)
{
    const UInt8* p = reinterpret_cast<const UInt8*>(buffer + size_t(row) * bufferWidth + x);
    return Rgb{p[1], p[2], p[3]};
}
