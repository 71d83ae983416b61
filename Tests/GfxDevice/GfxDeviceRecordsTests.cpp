/*
 * Checks the small records behind the device interface: state descriptors and the objects made
 * from them, fog and depth format helpers, and the per-frame statistics. State objects are
 * compared by pointer, since equal descriptors must give back the same object. The statistics take
 * their time and texture sizes from replaceable static sources, so tests that install fakes put
 * null back at the end.
 */
#include <gtest/gtest.h>
#include <climits>
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

TEST(GfxStateObjects, ByteEqualDescriptorsShareOneObject)
{
    RecordingGfxDevice device;
    GfxBlendState a, b;
    a.srcBlend = b.srcBlend = kBlendSrcAlpha;
    a.dstBlend = b.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(b));
    b.alphaToMask = 1;
    // One changed field is enough for a new object. Looking up the unchanged descriptor again must
    // still miss it, and the object carries its own descriptor in sourceState.
    GfxBlendStateObject* other = device.CreateBlendState(b);
    EXPECT_NE(device.CreateBlendState(a), other);
    EXPECT_EQ(1u, other->sourceState.alphaToMask);

    GfxStencilState s1, s2;
    s2.stencilEnable = 1;
    EXPECT_NE(device.CreateStencilState(s1), device.CreateStencilState(s2));
    EXPECT_EQ(device.CreateStencilState(s1), device.CreateStencilState(GfxStencilState()));
    GfxDepthState d;
    EXPECT_EQ(device.CreateDepthState(d), device.CreateDepthState(GfxDepthState()));
    GfxRasterState r;
    r.depthBias = 3;
    EXPECT_NE(device.CreateRasterState(r), device.CreateRasterState(GfxRasterState()));
}

TEST(GfxDeviceRecords, DescriptorDefaultsAndBlendOff)
{
    GfxBlendState blend;
    EXPECT_TRUE(blend.IsBlendingOff());
    EXPECT_EQ(15u, blend.renderTargetWriteMask);
    // Only the alpha destination factor changes here, so the check has to look at the alpha
    // factors as well as the colour ones.
    blend.dstBlendAlpha = kBlendOne;
    EXPECT_FALSE(blend.IsBlendingOff());
    EXPECT_EQ(kDepthFormatNone, DepthBitsToDepthFormat(0));
    // Negative depths count as no depth buffer, and 17 below moves up to the 24-bit format because
    // it exceeds 16.
    EXPECT_EQ(kDepthFormatNone, DepthBitsToDepthFormat(-8));
    EXPECT_EQ(kDepthFormat16, DepthBitsToDepthFormat(16));
    EXPECT_EQ(kDepthFormat24, DepthBitsToDepthFormat(17));
    GfxFogParams fog;
    fog.Invalidate();
    EXPECT_EQ(-1.0f, fog.color[3]);
    EXPECT_EQ(-1.0f, fog.density);
}

TEST(GfxFrameStatistics, ScreenBytes)
{
    GfxFrameStatistics stats;
    EXPECT_EQ(49152, stats.screenBytes); // 64 * 64 * ((4 + 4) * 1 + 4)
    // An antialiasing value of 0 counts as one sample: 640 * 480 * ((4 + 4) * 1 + 4) = 3686400.
    stats.SetScreenParams(640, 480, 4, 4, 4, 0);
    EXPECT_EQ(3686400, stats.screenBytes);
    // With 4 samples only the first two buffers are multiplied: 1000 pixels * (8 * 4 + 4) = 36000
    // bytes.
    stats.SetScreenParams(100, 10, -1, -1, -1, 4); // negative values keep bpp; aa 4
    EXPECT_EQ(100 * 10 * ((4 + 4) * 4 + 4), stats.screenBytes);
}

namespace
{
double s_FakeNow = 0.0;
double FakeTime() { return s_FakeNow; }
int FakeTextureSize(GfxTextureId id) { return int(id) * 10; }
}

TEST(GfxFrameStatistics, CountersChangeOnlyWhileActiveAndResetKeepsScreen)
{
    GfxFrameStatistics::SetTimeSource(FakeTime);
    GfxFrameStatistics::SetTextureMemorySizeSource(FakeTextureSize);
    GfxFrameStatistics stats;
    // BeginFrameStats() has not run yet, so both of these additions must be dropped.
    stats.AddUsedTexture(5);
    stats.AddBatching(1, 2, 3);
    EXPECT_TRUE(stats.usedTextures.empty());
    EXPECT_EQ(0, stats.batchedTris);

    s_FakeNow = 10.0;
    stats.BeginFrameStats();
    stats.AddUsedTexture(5);
    stats.AddUsedTexture(7);
    // Texture 5 is used twice but counted once, so the size is 5 * 10 + 7 * 10 = 120 bytes, not
    // 170.
    stats.AddUsedTexture(5);
    s_FakeNow = 10.5;
    stats.EndFrameStats();
    EXPECT_FLOAT_EQ(0.5f, stats.clientFrameTime);
    // Turns the collected IDs into a count and a byte total, and empties the set for the next
    // round.
    stats.ComputeUsedTextures();
    EXPECT_EQ(2, stats.usedTextureCount);
    EXPECT_EQ(120, stats.usedTextureBytes);
    EXPECT_TRUE(stats.usedTextures.empty());

    stats.SetScreenParams(640, 480, 4, 4, 4, 0);
    // Render texture memory, like the screen size, describes what exists rather than what one
    // frame did, and the reset must keep it.
    stats.renderTextureBytes = 99;
    stats.ResetFrameStats();
    EXPECT_EQ(0, stats.usedTextureCount);
    EXPECT_EQ(0.0f, stats.clientFrameTime);
    EXPECT_EQ(3686400, stats.screenBytes);
    EXPECT_EQ(99, stats.renderTextureBytes);
    GfxFrameStatistics::SetTimeSource(nullptr);
    GfxFrameStatistics::SetTextureMemorySizeSource(nullptr);
}

TEST(GfxFrameStatistics, UsedTextureBytesSaturateAtTheIntMaximum)
{
    // Just over half the range: with a 32-bit int this is 1073741824, and two of them exceed
    // INT_MAX by exactly one.
    static const int kHalf = INT_MAX / 2 + 1;
    GfxFrameStatistics::SetTextureMemorySizeSource([](GfxTextureId) { return kHalf; });
    const struct
    {
        int textures;
        int frames; // ComputeUsedTextures calls before the record is read
        int expected;
    } cases[] = {{1, 1, kHalf}, {2, 1, INT_MAX}, {3, 1, INT_MAX}, {1, 2, INT_MAX}, {1, 3, INT_MAX}};
    for (const auto& c : cases)
    {
        GfxFrameStatistics stats;
        stats.BeginFrameStats();
        // Nothing is reset between rounds, so totals add up across them. Two rounds with one
        // texture therefore saturate just like one round with two, and the same ID counts again in
        // each round because the set was emptied.
        for (int frame = 0; frame < c.frames; ++frame)
        {
            for (int i = 1; i <= c.textures; ++i)
                stats.AddUsedTexture(GfxTextureId(i));
            stats.ComputeUsedTextures();
        }
        EXPECT_EQ(c.expected, stats.usedTextureBytes) << c.textures << " textures, " << c.frames << " frames";
        EXPECT_EQ(c.textures * c.frames, stats.usedTextureCount);
    }
    GfxFrameStatistics::SetTextureMemorySizeSource(nullptr);
}

TEST(GfxFrameStatistics, CopyLeavesScreenFields)
{
    GfxFrameStatistics a, b;
    a.calls = 7;
    a.shadowCasters = 3;
    a.SetScreenParams(640, 480, 4, 4, 4, 0);
    // The counters come across, but b keeps its default 64-pixel width and the byte size that goes
    // with it.
    b.CopyFrameCountersFrom(a);
    EXPECT_EQ(7, b.calls);
    EXPECT_EQ(3, b.shadowCasters);
    EXPECT_EQ(64, b.screenWidth);
    EXPECT_EQ(49152, b.screenBytes);
}
