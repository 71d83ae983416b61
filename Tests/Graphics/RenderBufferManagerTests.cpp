// RenderBufferManager: camera-sized requests, exact-match reuse, wrong releases, the idle-frame
// collection, invalid cube requests and the names of new textures.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Exercises a pool owned by the fixture: GetTempBuffer hands out a texture, ReleaseTempBuffer puts
// it on the free list, and GarbageCollect advances the frame count and destroys entries that
// stayed idle too long. The constructor fixes the graphics capabilities and installs a camera with
// a known size, so the outcome of a request depends on its arguments and the free list. The
// destructor empties the pool before it resets the services.
class RenderBufferManagerTest : public TextureTest
{
protected:
    RenderBufferManagerTest()
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRT = 2;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        // The fractions tell rounding from truncation: 800.4 becomes 800, but 600.6 becomes 601.
        GetRenderTextureServices().getCurrentCamera = [](float* width, float* height, bool* hdr) {
            *width = 800.4f;
            *height = 600.6f;
            *hdr = false;
            return true;
        };
    }
    ~RenderBufferManagerTest() override
    {
        pool.Cleanup();
        GetRenderTextureServices() = RenderTextureServices();
    }
    RenderBufferManager pool;
};
}

TEST_F(RenderBufferManagerTest, CameraSizedRequestTakesThePixelRectangleRounded)
{
    RenderTexture* texture = pool.GetTempBuffer(-1, -1, 2, kRTFormatDefault, 0, kRTReadWriteDefault);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(800, texture->GetWidth());
    EXPECT_EQ(601, texture->GetHeight());
    // The default format resolves to 0 because the camera reports no HDR.
    EXPECT_EQ(0, texture->GetColorFormat());
    EXPECT_EQ(2, texture->GetDepthFormat());
    EXPECT_FALSE(texture->IsCreated());  // surfaces come on first use
    EXPECT_EQ(4, texture->GetHideFlags());
    // Without a camera the same request gives nothing.
    GetRenderTextureServices().getCurrentCamera = nullptr;
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, -1, 2, kRTFormatDefault, 0, kRTReadWriteDefault));
    EXPECT_EQ(nullptr, pool.GetTempBuffer(0, 64, 2, 0, 0, 0));
}

TEST_F(RenderBufferManagerTest, ReturnedTextureIsReusedOnlyOnAnExactMatch)
{
    RenderTexture* texture = pool.GetTempBuffer(256, 128, 2, 0, 0, kRTReadWriteDefault);
    // Activating the texture creates its surfaces, which the reuse below must keep. It is
    // deactivated again before it is returned.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    RenderTexture::SetActive(nullptr);
    // A setting other than the default, to show that reuse resets it.
    texture->SetFilterMode(2);
    pool.ReleaseTempBuffer(texture);
    // Drops the calls that created the surfaces, so that any creation found below would come from
    // the reuse.
    device.ClearCalls();
    // Only the disposable bit differs: the same texture with its surfaces, contents discarded.
    RenderTexture* again = pool.GetTempBuffer(256, 128, 2, kRTFormatDefault, kRBContentsDisposable, kRTReadWriteLinear);
    EXPECT_EQ(texture, again);
    EXPECT_TRUE(again->GetContentsDisposable());
    EXPECT_TRUE(again->IsCreated());
    EXPECT_EQ(2u, device.CallsNamed("DiscardContents").size());
    EXPECT_TRUE(device.CallsNamed("CreateRenderColorSurface").empty());
    EXPECT_EQ(1, again->GetFilterMode());  // settings back to their defaults
    EXPECT_EQ(1, again->GetWrapMode());
    pool.ReleaseTempBuffer(again);
    // Any other field differing gives a new texture.
    struct Case { int width, height, depth, color; UInt32 flags; int colorMode; };
    // Each row changes one field of the 256 x 128 request, in turn height, width, depth, color
    // format and flags.
    const Case misses[] = {
        { 256, 64, 2, 0, 0, 1 }, { 128, 128, 2, 0, 0, 1 }, { 256, 128, 1, 0, 0, 1 },
        { 256, 128, 2, 2, 0, 1 }, { 256, 128, 2, 0, kRBDepthSurfaceOption, 1 },
    };
    for (const Case& c : misses)
    {
        RenderTexture* other = pool.GetTempBuffer(c.width, c.height, c.depth, c.color, c.flags, c.colorMode);
        EXPECT_NE(texture, other) << c.width << " " << c.height << " " << c.depth << " " << c.color << " " << c.flags;
        pool.ReleaseTempBuffer(other);
    }
    // The misses have been returned too, so the free list now holds several textures and the match
    // has to pick the right one. The disposable setting follows the new request and is off again.
    EXPECT_EQ(texture, pool.GetTempBuffer(256, 128, 2, 0, 0, kRTReadWriteLinear));
    EXPECT_FALSE(texture->GetContentsDisposable());
}

TEST_F(RenderBufferManagerTest, SRGBRequestsMatchBySRGBFlag)
{
    SetActiveColorSpace(1);
    // Despite the variable's name this texture is sRGB, since the default mode resolves to sRGB in
    // color space 1.
    RenderTexture* linear = pool.GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteDefault);
    EXPECT_TRUE(linear->GetSRGBReadWrite());
    pool.ReleaseTempBuffer(linear);
    // The free sRGB texture is passed over and stays in the pool, where the next request finds it.
    EXPECT_NE(linear, pool.GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteLinear));
    EXPECT_EQ(linear, pool.GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteSRGB));
    // The default HDR format never takes sRGB.
    EXPECT_FALSE(pool.GetTempBuffer(64, 64, 0, kRTFormatDefaultHDR, 0, kRTReadWriteSRGB)->GetSRGBReadWrite());
}

TEST_F(RenderBufferManagerTest, ReleasingTwiceLogsAndAddsNoEntry)
{
    RenderTexture* texture = pool.GetTempBuffer(32, 32, 0, 0, 0, 0);
    pool.ReleaseTempBuffer(texture);
    LogCapture log;
    pool.ReleaseTempBuffer(texture);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    // A second entry for one texture would let the pool hand it to two callers at once.
    EXPECT_EQ(1, pool.GetFreeCount());
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(1, pool.GetFreeCount());
}

TEST_F(RenderBufferManagerTest, IdleTexturesDieSixteenFramesAfterTheirReturn)
{
    // Starts at frame 10, so the test shows that age counts from the return and not from frame 0.
    for (int i = 0; i < 10; ++i)
        pool.GarbageCollect();
    ASSERT_EQ(10, pool.GetCurrentFrame());
    RenderTexture* texture = pool.GetTempBuffer(32, 32, 0, 0, 0, 0);
    // The id is kept because the pointer dangles once the texture is destroyed, while a lookup by
    // id then gives null.
    const int id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // Returned at frame 10, the texture is 15 frames old at frame 25 and survives; the next
    // collection makes it 16.
    while (pool.GetCurrentFrame() < 25)
        pool.GarbageCollect();
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(1, pool.GetFreeCount());
    pool.GarbageCollect();
    EXPECT_EQ(26, pool.GetCurrentFrame());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0, pool.GetFreeCount());
}

namespace
{
// Shared at file scope so that the recorder's lambdas can append without capturing anything.
std::vector<std::string> s_Samples;
}

TEST_F(RenderBufferManagerTest, EachDestroyedTextureIsOneProfilerSample)
{
    ProfilerRecorder recorder;
    recorder.beginSample = [](ProfilerInformation* information, const Object*) { s_Samples.push_back(information->name); };
    recorder.endSample = [](UInt64) { s_Samples.push_back("end"); };
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    s_Samples.clear();
    RenderTexture* first = pool.GetTempBuffer(32, 32, 0, 0, 0, 0);
    RenderTexture* second = pool.GetTempBuffer(64, 64, 0, 0, 0, 0);
    pool.ReleaseTempBuffer(first);
    pool.ReleaseTempBuffer(second);
    // Both textures were returned at frame 0, so the sixteenth collection destroys both; each has
    // its own begin and end pair, not nested.
    for (int i = 0; i < 16; ++i)
        pool.GarbageCollect();
    SetProfilerActive(false);
    ClearProfilerRecorder();
    const std::vector<std::string> expected = { "RenderTexture.GarbageCollectTemporary", "end",
                                                "RenderTexture.GarbageCollectTemporary", "end" };
    EXPECT_EQ(expected, s_Samples);
}

TEST_F(RenderBufferManagerTest, InvalidCubeRequestsGiveNull)
{
    gGraphicsCaps.hasCubeTextures = gGraphicsCaps.hasRenderToCubemap = true;
    EXPECT_EQ(nullptr, pool.GetTempBuffer(128, 64, 0, 0, kRBCubemap, 0));
    // Square but not a power of two, which a cube needs even though npotRT is set; 64 below is
    // accepted.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(96, 96, 0, 0, kRBCubemap, 0));
    // The camera's size would be 800 x 601, which is not square.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, -1, 0, 0, kRBCubemap, 0));
    RenderTexture* cube = pool.GetTempBuffer(64, 64, 0, 0, kRBCubemap, 0);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());
}

TEST_F(RenderBufferManagerTest, NamesCountUpFromOne)
{
    RenderTexture* first = pool.GetTempBuffer(16, 16, 0, 0, 0, 0);
    // The first texture is still in use, so an identical request has to create another.
    RenderTexture* second = pool.GetTempBuffer(16, 16, 0, 0, 0, 0);
    EXPECT_STREQ("TempBuffer 1", first->GetName());
    EXPECT_STREQ("TempBuffer 2", second->GetName());
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(first, pool.GetTempBuffer(16, 16, 0, 0, 0, 0));  // reuse makes no new name
    // Nothing of this size is free, so a texture is created and takes the next number.
    EXPECT_STREQ("TempBuffer 3", pool.GetTempBuffer(8, 8, 0, 0, 0, 0)->GetName());
}
