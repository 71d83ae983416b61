// The Direct3D 9 capabilities probe and its vendor and driver limits, over the recording layer.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace D3D9CapsTestsLocal
{
struct Probed
{
    std::string log;
};

// Loads the context, probes it and cleans up inside one log capture, then returns the captured
// text. The probed values are not returned: callers read them from the global gGraphicsCaps, so a
// second probe overwrites what the first one left. The load is checked with EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
Probed Probe(D3D9TestEnvironment& env, D3DDEVTYPE type = D3DDEVTYPE_HAL)
{
    // The capture has to start before the load, so that lines logged while loading are part of the
    // text as well.
    LogCapture log;
    EXPECT_TRUE(InitializeD3D9(type));
    ProbeD3D9Capabilities();
    // The tests look at gGraphicsCaps only after this cleanup, so the probed values must outlive
    // the context.
    CleanupD3D9();
    return {log.Text()};
}
}  // namespace D3D9CapsTestsLocal

using namespace D3D9CapsTestsLocal;

TEST(D3D9Caps, IdentityVersionAndMemory)
{
    D3D9TestEnvironment env;
    const Probed probed = Probe(env);
    EXPECT_NE(std::string::npos, probed.log.find("    Version:  Direct3D 9.0c [testdrv.dll 7.1.2.3]\n")) << probed.log;
    EXPECT_NE(std::string::npos, probed.log.find("    Renderer: Test Adapter 9000\n"));
    EXPECT_NE(std::string::npos, probed.log.find("    Vendor:   ATI\n"));
    EXPECT_NE(std::string::npos, probed.log.find("    VRAM:     512 MB (via DXGI)\n"));
    // Nothing has been added to env.layer.formats in this test, and each format flag is expected
    // to be 0. FormatsFromTheDriversAnswers adds formats and sees some of the same flags turn to
    // 1.
    EXPECT_NE(std::string::npos, probed.log.find("    Caps:     Shader=20 DepthRT=0 NativeDepth=0 NativeShadow=0 DF16=0 "
                                                 "DF24=0 INTZ=0 RAWZ=0 NULL=0 RESZ=0 SlowINTZ=0\n"));
    EXPECT_EQ(512.0f, gGraphicsCaps.videoMemoryMB);
    // This is the number behind the "ATI" name expected in the log above.
    EXPECT_EQ(0x1002, gGraphicsCaps.vendorID);
    EXPECT_EQ(2, gGraphicsCaps.maxVSyncInterval);
    EXPECT_EQ(4096, gGraphicsCaps.maxTextureSize);
    EXPECT_EQ(16, gGraphicsCaps.maxTexImageUnits);
    EXPECT_EQ(8, gGraphicsCaps.maxTexCoords);
}

TEST(D3D9Caps, ReferenceDeviceAndUnknownVendor)
{
    {
        D3D9TestEnvironment env;
        // With a reference device the adapter's name stays but gains the "REF on " prefix, the
        // vendor name is replaced, and the memory is a fixed-looking 128 MB where the HAL probe of
        // the same adapter gives 512.
        const Probed probed = Probe(env, D3DDEVTYPE_REF);
        EXPECT_EQ("REF on Test Adapter 9000", std::string(gGraphicsCaps.rendererString.c_str()));
        EXPECT_EQ("REFERENCE", std::string(gGraphicsCaps.vendorString.c_str()));
        EXPECT_EQ(128.0f, gGraphicsCaps.videoMemoryMB);
        // The brackets are expected to be empty: no source is named for this amount, unlike "(via
        // DXGI)" for the HAL device.
        EXPECT_NE(std::string::npos, probed.log.find("    VRAM:     128 MB (via )\n")) << probed.log;
    }
    {
        // A new environment in its own scope, so the changed vendor ID starts from an unmodified
        // adapter and the first environment is gone by then.
        D3D9TestEnvironment env;
        env.layer.adapters[0].identifier.VendorId = 0x1234;
        Probe(env);
        // The ID is printed in hexadecimal without a prefix: 0x1234 gives "1234", where decimal
        // would give 4660.
        EXPECT_EQ("Unknown (ID=1234)", std::string(gGraphicsCaps.vendorString.c_str()));
    }
}

TEST(D3D9Caps, FormatsFromTheDriversAnswers)
{
    D3D9TestEnvironment env;
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_A8})
        env.layer.formats.push_back({0, D3DRTYPE_TEXTURE, format});
    // An entry is usage, resource type and format. The same A8R8G8B8 is listed twice because
    // sampling (usage 0) and rendering into a texture are separate questions to the driver.
    env.layer.formats.push_back({D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8});
    env.layer.formats.push_back({D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(kD3D9FourCC_INTZ)});
    env.layer.formats.push_back({D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16});
    const Probed probed = Probe(env);
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatARGB32]);
    // The list holds one 32-bit colour format, A8R8G8B8, and that single answer has to enable both
    // the ARGB32 and the RGBA32 texture format. R5G6B5 is not listed, so RGB565 stays off.
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32]);
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatRGB565]);
    EXPECT_TRUE(gGraphicsCaps.hasS3TCCompression);
    EXPECT_EQ(kTexFormatARGB32, gGraphicsCaps.d3d.defaultTextureFormat);
    EXPECT_TRUE(gGraphicsCaps.d3d.hasTextureFormatA8);
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[1]);  // through INTZ
    EXPECT_TRUE(gGraphicsCaps.hasStencilInDepthTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[3]);  // shadow maps: render textures and D16
    // The search text starts at DepthRT and stops at INTZ, so the shader level and the later flags
    // do not matter here. DF16 and DF24 were not listed and stay 0 beside the INTZ that was.
    EXPECT_NE(std::string::npos, probed.log.find("DepthRT=1 NativeDepth=1 NativeShadow=1 DF16=0 DF24=0 INTZ=1"));
}

TEST(D3D9DriverWorkarounds, VendorAndMemoryRules)
{
    // One adapter and what the workarounds must make of it: setup edits the adapter before the
    // load, videoMB becomes its dedicated memory, each of the lines must appear in the log, and
    // check reads gGraphicsCaps after the probe.
    struct Case
    {
        const char* name;
        std::function<void(D3D9AdapterSetup&)> setup;
        float videoMB;
        std::vector<const char*> lines;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"SiS loses ps2.0 and gets the 8 MB floor, not 32",
         [](D3D9AdapterSetup& a) { a.identifier.VendorId = 0x1039; },
         4.0f,
         {"D3D: disabling ps2.0 due to SiS bugs\n", "D3D: VRAM amount suspiciously low (less than 8MB)\n",
          "D3D: forcing max. texture size of 1024, turning off render textures (16MB card)\n"},
         [] {
             EXPECT_FALSE(gGraphicsCaps.hasFragmentPrograms);
             EXPECT_EQ(10, gGraphicsCaps.shaderCaps);
             // The order of the rules shows here. 4 MB is raised only to 8 because ps2.0 has
             // already been disabled; a card that kept ps2.0 would go to 32, as the 16 MB case
             // further down does. The raised 8 MB still falls under the 16 MB card rule, hence the
             // 1024 limit.
             EXPECT_EQ(8.0f, gGraphicsCaps.videoMemoryMB);
             EXPECT_EQ(1024, gGraphicsCaps.maxTextureSize);
             EXPECT_FALSE(gGraphicsCaps.hasMultiSample);
         }},
        {"20 MB without ps2.0 gets the 32 MB rule",
         [](D3D9AdapterSetup& a) { a.caps.PixelShaderVersion = D3D9ShaderVersion(1, 4); },
         20.0f,
         {"D3D: forcing max. texture size of 1024 and RT size of 512 (32MB card)\n"},
         [] {
             EXPECT_EQ(1024, gGraphicsCaps.maxTextureSize);
             EXPECT_EQ(512, gGraphicsCaps.maxRenderTextureSize);
             // This separates the two memory rules: at 20 MB multisampling survives, while the SiS
             // card under the 16 MB rule loses it.
             EXPECT_TRUE(gGraphicsCaps.hasMultiSample);
         }},
        {"12 MB without ps2.0 gets the 16 MB rule",
         [](D3D9AdapterSetup& a) { a.caps.PixelShaderVersion = D3D9ShaderVersion(1, 4); },
         12.0f,
         {"D3D: forcing max. texture size of 1024, turning off render textures (16MB card)\n"},
         [] { EXPECT_FALSE(gGraphicsCaps.hasRenderToTexture); }},
        {"a ps2.0 card below 32 MB is raised to 32",
         [](D3D9AdapterSetup&) {},
         16.0f,
         {"D3D: VRAM amount suspiciously low (less than 32MB for PS2.0 card)\n"},
         [] { EXPECT_EQ(32.0f, gGraphicsCaps.videoMemoryMB); }},
        {"old Intel with an old driver",
         [](D3D9AdapterSetup& a) {
             a.identifier.VendorId = 0x8086;
             a.caps.PixelShaderVersion = D3D9ShaderVersion(1, 4);
             a.caps.MaxTextureWidth = a.caps.MaxTextureHeight = 2048;
             // Direct3D packs a driver version as four 16-bit numbers, two in each half. 0x6000E
             // is 6.14 and 0xA0EA6 is 10.3750, so this driver is 6.14.10.3750.
             a.identifier.DriverVersionHigh = 0x6000E;
             a.identifier.DriverVersionLow = 0xA0EA6;
         },
         256.0f,
         {"D3D: forcing max. texture size of 1024 on old Intel cards\n",
          "D3D: forcing max. render texture size of 512 on buggy Intel driver\n"},
         [] {
             EXPECT_EQ(1024, gGraphicsCaps.maxTextureSize);
             EXPECT_EQ(512, gGraphicsCaps.maxRenderTextureSize);
         }},
        {"old Intel with a newer driver keeps 1024 render textures",
         [](D3D9AdapterSetup& a) {
             a.identifier.VendorId = 0x8086;
             a.caps.PixelShaderVersion = D3D9ShaderVersion(1, 4);
             a.caps.MaxTextureWidth = a.caps.MaxTextureHeight = 2048;
             a.identifier.DriverVersionHigh = 0x6000E;
             // One build higher, 3751 instead of 3750, is enough to escape the 512 render texture
             // limit. The 1024 texture limit does not depend on the driver and still applies.
             a.identifier.DriverVersionLow = 0xA0EA7;
         },
         256.0f,
         {"D3D: forcing max. texture size of 1024 on old Intel cards\n"},
         [] { EXPECT_EQ(1024, gGraphicsCaps.maxRenderTextureSize); }},
        {"NVIDIA below ps3.0",
         [](D3D9AdapterSetup& a) {
             // The pixel shader version is left alone: the typical adapter already probes as
             // Shader=20, which is below ps3.0.
             a.identifier.VendorId = 0x10DE;
             a.identifier.DriverVersionHigh = 0x6000E;
             a.identifier.DriverVersionLow = 0xA23BB;
         },
         256.0f,
         {"D3D: disabling render to cubemap on pre-GeForce6\n", "D3D: disabling shadows on pre-GeForce6\n",
          "D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n"},
         [] {
             EXPECT_TRUE(gGraphicsCaps.noRenderToCubemap);
             EXPECT_TRUE(gGraphicsCaps.noFullscreenAA);
             EXPECT_FALSE(gGraphicsCaps.hasNativeShadowMap);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9TestEnvironment env;
        c.setup(env.layer.adapters[0]);
        // The DXGI amount is in bytes, so 4 MB becomes 4194304.
        env.dxgi.adapters[0].dedicatedVideo = UInt64(c.videoMB * 1024.0f * 1024.0f);
        const Probed probed = Probe(env);
        // Each line is searched for on its own, so neither their order nor additional log lines
        // make a case fail.
        for (const char* line : c.lines)
            EXPECT_NE(std::string::npos, probed.log.find(line)) << line << " in\n" << probed.log;
        c.check();
    }
}
