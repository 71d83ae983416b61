/*
 * Checks the values a newly built capabilities record starts with, and how a requested
 * antialiasing level is lowered to fit video memory. Both tests build their own records, so the
 * global one is neither read nor changed. The clamp depends on the record's memory size and
 * multisample flag together with the surface size and bytes per pixel passed in.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"

TEST(GraphicsCaps, FreshRecordDefaults)
{
    GraphicsCaps caps;
    EXPECT_EQ(5, caps.shaderCaps);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_EQ(16.0f, caps.videoMemoryMB);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(1, caps.maxTexUnits);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasNonFullscreenClear);
    EXPECT_TRUE(caps.noNativeShadowKeyword);
    EXPECT_TRUE(caps.threeUnitRenderPath);
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_FALSE(caps.deviceUnusable);
    for (int i = 0; i < kRTFormatCount; ++i)
        EXPECT_EQ(i == 7 || i == 9, caps.supportsRenderTextureFormat[i]) << i;
    // Formats 0 to 13 start as supported and the rest do not, so inserting a format among the
    // first fourteen shifts this boundary.
    for (int i = 0; i < kTexFormatTotalCount; ++i)
        EXPECT_EQ(i <= 13, caps.supportsTextureFormat[i]) << i;
    EXPECT_TRUE(caps.rendererString.empty());
}

TEST(GraphicsCaps, ClampAntiAliasingToVRAM)
{
    // The request is halved until it fits, as in 8, 4, 2 for the 32 MB row. A result of one sample
    // is reported as 0, which is also the answer without multisample support.
    struct Case { float vramMB; bool multisample; int w, h, color, depth, back, requested, expected; } cases[] = {
        // 256 MB: budget min(262144 - 16384, 262144, 131072) = 131072 KB; 8 samples need
        // (8 * 8 + 4) * 786432 / 1024 = 52224 KB.
        { 256, true, 1024, 768, 4, 4, 4, 8, 8 },
        // 32 MB: budget min(32768 - 16384, 262144, 16384) = 16384 KB; 8 samples need 52224, 4 need
        // (32 + 4) * 768 = 27648, 2 need (16 + 4) * 768 = 15360 which fits.
        { 32, true, 1024, 768, 4, 4, 4, 8, 2 },
        // 16 MB: budget 0 KB; nothing fits, 2 falls to 1 and gives 0.
        { 16, true, 1024, 768, 4, 4, 4, 2, 0 },
        { 256, false, 1024, 768, 4, 4, 4, 8, 0 },
        { 256, true, 64, 64, 4, 4, 4, 1, 0 },
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.videoMemoryMB = c.vramMB;
        caps.hasMultiSample = c.multisample;
        EXPECT_EQ(c.expected, caps.ClampAntiAliasingToVRAM(c.w, c.h, c.color, c.depth, c.back, c.requested))
            << c.vramMB << " MB, " << c.requested << " samples";
    }
}
