// Direct3D 11 capabilities per feature level over the recording layer, the adapter's texts, the
// multisample masks and the timer-query probe.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The capabilities of hardware that grants exactly that level (forced where the default list
// does not ask for it).
void FillCapsAtLevel(D3D11TestEnvironment& env, D3D_FEATURE_LEVEL level)
{
    // All three switches are passed whatever level is asked for, 10.1 and 11.0 included; the
    // single entry in hardwareLevels decides which level is granted.
    static const char* const kForced[] = {"player", "-force-feature-level-9-1", "-force-feature-level-9-2",
                                          "-force-feature-level-9-3"};
    SetCommandLineArguments(4, kForced);
    env.layer.hardwareLevels = {level};
    const bool initialized = InitializeD3D11();
    // The arguments are cleared before the assertion because a failed ASSERT_TRUE returns at once,
    // and the switches would then carry over into later tests.
    SetCommandLineArguments(0, nullptr);
    ASSERT_TRUE(initialized);
    FillD3D11Caps(gGraphicsCaps);
}

// Undoes InitializeD3D11, shutdown first and cleanup second. Each test calls it as its last
// statement, while its env, and so the recording layer, still exists.
void EndCapsTest()
{
    ShutdownD3D11();
    CleanupD3D11();
}
}  // namespace

TEST(D3D11Caps, Level10_1HasItsLimitsInstancingAndNoComputeOrVolumeTargets)
{
    D3D11TestEnvironment env;
    // The capture has to exist before the capabilities are filled, since the text checked further
    // down is logged during that call.
    LogCapture log;
    FillCapsAtLevel(env, D3D_FEATURE_LEVEL_10_1);
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_EQ(kDX11Level10_1, caps.d3d11.featureLevel);
    // Shader model 4.1 as a whole number; the tests below expect 20 at level 9.1 and 50 at level
    // 11.0.
    EXPECT_EQ(41, caps.shaderCaps);
    EXPECT_EQ(8192, caps.maxTextureSize);
    EXPECT_EQ(8192, caps.maxRenderTextureSize);
    EXPECT_EQ(8192, caps.maxCubeMapSize);
    EXPECT_EQ(4, caps.maxMRTs);
    EXPECT_FALSE(caps.hasComputeShader);
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_FALSE(caps.hasRenderTo3D);
    EXPECT_TRUE(caps.hasSeparateAlphaBlend);
    EXPECT_EQ("Direct3D 11.0 [level 10.1 TODO.dll]", std::string(caps.fixedVersionString.c_str()));
    EXPECT_EQ("Recording Adapter", std::string(caps.rendererString.c_str()));
    EXPECT_EQ("NVIDIA", std::string(caps.vendorString.c_str()));
    EXPECT_EQ(0x0FC6, caps.rendererID);
    EXPECT_EQ(1024.0f, caps.videoMemoryMB);
    EXPECT_TRUE(log.Contains("Direct3D:\n    Version:  Direct3D 11.0 [level 10.1 TODO.dll]\n    Renderer: Recording "
                             "Adapter\n    Vendor:   NVIDIA\n    VRAM:     1024 MB\n"))
        << log.Text();
    // Bit n stands for n samples per pixel, so 2, 4 and 8 samples give 4 + 16 + 256 = 276. One
    // sample sets no bit.
    EXPECT_EQ((1u << 2) | (1u << 4) | (1u << 8), caps.d3d11.msaaSampleMaskRGBA8);
    EXPECT_EQ((1u << 2) | (1u << 4) | (1u << 8), caps.d3d11.msaaSampleMaskRGBA8SRGB);
    EXPECT_TRUE(caps.hasTimerQuery);
    EXPECT_EQ(2, caps.npot);
    EXPECT_FALSE(caps.hasNonFullscreenClear);
    EXPECT_TRUE(caps.hasSRGBReadWrite);
    EndCapsTest();
}

TEST(D3D11Caps, Level9_1LacksSeparateAlphaBlendSomeTextureFormatsAndMostTargetFormats)
{
    D3D11TestEnvironment env;
    // A freshly constructed set of capabilities, kept as the reference for the render-texture
    // formats whose expected value depends on the defaults.
    const GraphicsCaps defaults;
    FillCapsAtLevel(env, D3D_FEATURE_LEVEL_9_1);
    const GraphicsCaps& caps = gGraphicsCaps;
    EXPECT_EQ(kDX11Level9_1, caps.d3d11.featureLevel);
    EXPECT_EQ(2, caps.maxAnisoLevel);
    EXPECT_EQ(1, caps.maxMRTs);
    EXPECT_EQ(20, caps.shaderCaps);
    EXPECT_EQ(512, caps.maxCubeMapSize);
    EXPECT_FALSE(caps.hasSeparateAlphaBlend);
    EXPECT_FALSE(caps.hasInstancing);
    // The upper bound is inclusive: each format from 0 through kTexFormatRGBA4444 must be
    // supported except the three named here.
    for (int format = 0; format <= kTexFormatRGBA4444; ++format)
        EXPECT_EQ(format != kTexFormatARGBFloat && format != kTexFormatRGB565 && format != kTexFormatAlpha16,
                  caps.supportsTextureFormat[format])
            << "texture format " << format;
    for (int format = 0; format < kRTFormatCount; ++format)
    {
        // Format 0 must be supported. Formats 7 and 9 count only if the defaults already allow
        // them, and every other format must be off.
        const bool expected = format == 0 || ((format == 7 || format == 9) && defaults.supportsRenderTextureFormat[format]);
        EXPECT_EQ(expected, caps.supportsRenderTextureFormat[format]) << "render-texture format " << format;
    }
    EndCapsTest();
}

TEST(D3D11Caps, LevelIndicesVendorTextsMultisampleAnswersAndTimerQueries)
{
    // The hex digits spell the level, so 0xA100 is 10.1 and maps to 4. Values outside the six
    // known levels, such as 0xC000 and 0, map to 0, the same index as 9.1, so the index alone
    // cannot tell them apart.
    const struct
    {
        unsigned level;
        int index;
    } kLevels[] = {{0x9100, 0}, {0x9200, 1}, {0x9300, 2}, {0xA000, 3}, {0xA100, 4}, {0xB000, 5}, {0xC000, 0}, {0, 0}};
    for (const auto& entry : kLevels)
        EXPECT_EQ(entry.index, GetD3D11FeatureLevelIndex(entry.level)) << std::hex << entry.level;

    D3D11TestEnvironment env;
    // The layer's answers are set before FillCapsAtLevel, which reads them while it starts the
    // device and fills the capabilities.
    env.layer.adapter.VendorId = 0x1234;
    // Only 4 samples of the linear format; the sRGB format none; no timer queries.
    env.layer.multisamples = {{DXGI_FORMAT_R8G8B8A8_UNORM, 4, 2}, {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 8, 0}};
    env.layer.disjointQueryResult = E_FAIL;
    FillCapsAtLevel(env, D3D_FEATURE_LEVEL_11_0);
    const GraphicsCaps& caps = gGraphicsCaps;
    // An unrecognised vendor is reported by its ID in hexadecimal: 0x1234 appears as 1234, not as
    // 4660.
    EXPECT_EQ("Unknown (ID=1234)", std::string(caps.vendorString.c_str()));
    EXPECT_EQ(1u << 4, caps.d3d11.msaaSampleMaskRGBA8);
    // The sRGB entry for 8 samples reports 0 quality levels, which means unsupported, so bit 8
    // stays clear and the mask is empty.
    EXPECT_EQ(0u, caps.d3d11.msaaSampleMaskRGBA8SRGB);
    // The failing disjoint query turns this off; the 10.1 test leaves that result alone and
    // expects true.
    EXPECT_FALSE(caps.hasTimerQuery);
    EXPECT_TRUE(caps.hasComputeShader);
    EXPECT_TRUE(caps.hasRenderTo3D);
    EXPECT_EQ(50, caps.shaderCaps);
    EXPECT_EQ(16384, caps.maxTextureSize);
    // Formats 4 to 6 are never render targets, at any level.
    for (int format : {4, 5, 6})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EndCapsTest();
}
