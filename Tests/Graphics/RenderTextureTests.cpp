// RenderTexture: the checks of Create and their messages, halving, surface flags and IDs,
// memory accounting, setters once created, the target switch, release, load and the stored form.
#include <cstring>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A device that accepts no render-texture size at all.
class RefusingSizeDevice : public UploadCapturingDevice
{
public:
    // The refusal ignores the size asked for, so however far Create scales a texture down, this
    // device never accepts the result.
    bool IsRenderTextureSizeSupported(int, int, int, int) override { return false; }
};

// Fixture for the tests below. It opens up the global capabilities so that a plain Create
// succeeds, and each test then narrows the one it is about. Textures built through Make are
// remembered and destroyed at teardown, which also keeps the static created count and memory exact
// for the next test.
class RenderTextureTest : public TextureTest
{
protected:
    RenderTextureTest()
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 1024;
        gGraphicsCaps.npotRT = 2;
        gGraphicsCaps.hasCubeTextures = gGraphicsCaps.hasRenderToCubemap = true;
        gGraphicsCaps.has3DTextures = gGraphicsCaps.hasRenderTo3D = true;
        gGraphicsCaps.hasMipMappedRenderTextures = true;
        // These three stay off so that the default texture takes the plain path: a colour surface
        // with the texture's id and a depth surface without one. Tests that need another path
        // switch one on.
        gGraphicsCaps.hasSampleableDepthSurface = false;
        gGraphicsCaps.hasNativeDepthTexture = false;
        gGraphicsCaps.hasNativeShadowMap = false;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
    }
    ~RenderTextureTest() override
    {
        // The active texture is dropped before the textures are destroyed, because releasing one
        // that is still active logs a warning and has to clear the active target itself.
        if (IsGfxDevice())
            GetGfxDevice().SetActiveRenderTexture(nullptr);
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
        // The services are global. A window rectangle installed by one test would otherwise still
        // answer in the next.
        GetRenderTextureServices() = RenderTextureServices();
    }
    // Describes a texture but does not create its surfaces, so a test can still change settings
    // before Create. The order matters because the setters refuse once surfaces exist.
    RenderTexture* Make(int width, int height, int dim = kTexDim2D, int colorFormat = 0, int depthFormat = 2)
    {
        RenderTexture* texture = NewTexture<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dim);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        m_Textures.push_back(texture);
        return texture;
    }
    // Returns the single recorded call of that name. The count check is not fatal, so with no
    // calls the empty string makes the caller's comparison fail too instead of indexing an empty
    // vector.
    std::string Only(const char* name)
    {
        const std::vector<std::string> calls = device.CallsNamed(name);
        EXPECT_EQ(1u, calls.size()) << name;
        return calls.empty() ? std::string() : calls[0];
    }

private:
    std::vector<RenderTexture*> m_Textures;
};
}

TEST_F(RenderTextureTest, CreateRefusalsLogTheirOwnTextInOrder)
{
    struct Case
    {
        int width, height, dim, colorFormat, depthFormat;
        // A plain function pointer is enough, since the lambdas capture nothing and change only
        // the global capabilities.
        void (*caps)();
        const char* message;
    };
    // Each row reaches one refusal. 1500 x 100 is over the limit of 1024 and is not a power of
    // two, so it is refused, not halved. 2048 x 2048 can be halved, but not down to a limit of 2.
    // Colour format 25 and depth format 3 fail although all entries of the support table are true.
    // The second cube row has cubemap rendering enabled and is refused for its depth-type colour
    // format 1.
    const Case cases[] = {
        { 0, 16, kTexDim2D, 0, 2, [] {}, "RenderTexture.Create failed: width & height must be larger than 0" },
        { 256, 128, kTexDimCUBE, 0, 2, [] {},
          "RenderTexture.Create failed: cube maps must be power of two and width must match height" },
        { 1500, 100, kTexDim2D, 0, 2, [] {}, "RenderTexture.Create failed: requested size is too large." },
        { 2048, 2048, kTexDim2D, 0, 2, [] { gGraphicsCaps.maxRenderTextureSize = 2; },
          "RenderTexture.Create failed: maxRenderTextureSize is too small" },
        { 64, 64, kTexDim2D, 2, 2, [] { gGraphicsCaps.supportsRenderTextureFormat[2] = false; },
          "RenderTexture.Create failed: format unsupported." },
        { 64, 64, kTexDim2D, 25, 2, [] {}, "RenderTexture.Create failed: format unsupported." },
        { 64, 64, kTexDim2D, 0, 3, [] {}, "RenderTexture.Create failed: format unsupported." },
        { 100, 64, kTexDim2D, 0, 2, [] { gGraphicsCaps.npotRT = 0; },
          "RenderTexture.Create failed: non-power-of-two sizes not supported." },
        { 64, 64, kTexDimCUBE, 0, 2, [] { gGraphicsCaps.hasRenderToCubemap = false; },
          "RenderTexture.Create failed: cubemap not supported." },
        { 64, 64, kTexDimCUBE, 1, 2, [] {}, "RenderTexture.Create failed: cubemap not supported." },
        { 64, 64, kTexDim3D, 0, 2, [] { gGraphicsCaps.hasRenderTo3D = false; },
          "RenderTexture.Create failed: volume texture not supported." },
    };
    // Kept so that each row starts from the fixture's capabilities. Without the reset, the limit
    // of 2 from the fourth row would make the later 64 x 64 rows fail with a size message.
    const GraphicsCaps configured = gGraphicsCaps;
    for (const Case& c : cases)
    {
        gGraphicsCaps = configured;
        c.caps();
        RenderTexture* texture = Make(c.width, c.height, c.dim, c.colorFormat, c.depthFormat);
        // Cleared after Make, so the check for no colour surface sees only what this row's Create
        // did.
        device.ClearCalls();
        LogCapture log;
        EXPECT_FALSE(texture->Create()) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message << " got: " << log.Text();
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_TRUE(device.CallsNamed("CreateRenderColorSurface").empty()) << c.message;
    }
    // Without render-to-texture nothing is said.
    gGraphicsCaps = configured;
    gGraphicsCaps.hasRenderToTexture = false;
    // A fresh capture is needed here, as the assertion is that there are no lines at all and not
    // that one particular message is absent.
    LogCapture log;
    EXPECT_FALSE(Make(64, 64)->Create());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RenderTextureTest, PowerOfTwoOverTheLimitIsHalvedButNeverBelowFour)
{
    gGraphicsCaps.maxRenderTextureSize = 256;
    RenderTexture* wide = Make(2048, 8);
    EXPECT_TRUE(wide->Create());
    // 2048 x 8 -> 1024 x 4 -> 512 x 4 -> 256 x 4.
    EXPECT_EQ(256, wide->GetWidth());
    EXPECT_EQ(4, wide->GetHeight());
    // Texel sizes come from the reduced size, not the requested one: 1/256 across and 1/4 down,
    // where 2048 x 8 would have given 1/2048 and 1/8.
    EXPECT_FLOAT_EQ(1.0f / 256, wide->GetTexelSizeX());
    EXPECT_FLOAT_EQ(0.25f, wide->GetTexelSizeY());
}

TEST_F(RenderTextureTest, DeviceRefusingEveryScaleStopsAtFourByFour)
{
    // 64 is well within the limit of 1024, so only the device's answer drives the scaling: 64, 32,
    // 16, 8, 4, and then Create gives up. The scope is declared after the device and so ends
    // before it.
    RefusingSizeDevice refusing;
    ScopedGfxDevice scope(&refusing);
    RenderTexture* texture = Make(64, 64);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    // A failed Create leaves the reduced size in the description. It does not put 64 x 64 back.
    EXPECT_EQ(4, texture->GetWidth());
    EXPECT_EQ(4, texture->GetHeight());
    EXPECT_TRUE(refusing.CallsNamed("CreateRenderColorSurface").empty());
}

TEST_F(RenderTextureTest, SurfaceFlagsIdsAndMemoryFollowTheDescription)
{
    // The frame statistics are compared with a starting value, while the static count and memory
    // further down are compared with absolute numbers. Those hold only while no other texture is
    // created.
    const int before = device.GetFrameStats().renderTextureBytes;
    RenderTexture* texture = Make(64, 32);
    texture->SetMipMap(true);
    texture->SetEnableRandomWrite(true);
    texture->SetDepthSurfaceOption(true);
    texture->SetContentsDisposable(true);
    // The colour space has to be set before the sRGB flag, because the setter drops the request in
    // colour space 0.
    SetActiveColorSpace(1);
    texture->SetSRGBReadWrite(true);
    EXPECT_TRUE(texture->Create());
    const unsigned id = unsigned(texture->GetTextureID());
    // Flags 2 | 4 | 0x10 on the colour surface, 0x20 on the depth surface without a texture id.
    EXPECT_EQ("CreateRenderColorSurface(" + std::to_string(id) + ", 64, 32, 1, 2, 0, 22)",
              Only("CreateRenderColorSurface"));
    EXPECT_EQ("CreateRenderDepthSurface(0, 64, 32, 2, 2, 32)", Only("CreateRenderDepthSurface"));
    EXPECT_EQ(2u, device.CallsNamed("SetSurfaceFlags").size());
    EXPECT_EQ(1, texture->GetStoredColorSpace());
    // Colour 64 * 32 * 4 = 8192 plus a third for the mips (2730), depth 64 * 32 * 4 = 8192.
    EXPECT_EQ(8192 + 2730 + 8192, texture->GetRuntimeMemorySize());
    // The device statistics, the texture's own size and the static total must agree on 8192 + 2730
    // + 8192 = 19114 bytes. The mip share is 8192 / 3 rounded down.
    EXPECT_EQ(before + 8192 + 2730 + 8192, device.GetFrameStats().renderTextureBytes);
    EXPECT_EQ(1, RenderTexture::GetCreatedCount());
    EXPECT_EQ(8192 + 2730 + 8192, RenderTexture::GetCreatedMemory());
    // Release must subtract exactly what Create added, mips included, or the counter would drift
    // with each create and release.
    texture->Release();
    EXPECT_EQ(before, device.GetFrameStats().renderTextureBytes);
    EXPECT_EQ(0, RenderTexture::GetCreatedCount());
}

TEST_F(RenderTextureTest, ShadowMapAndSampleableDepthTakeTheirIds)
{
    // With sampleable depth the depth surface gets the secondary texture id, and its flags fall
    // from 32 to 0.
    gGraphicsCaps.hasSampleableDepthSurface = true;
    RenderTexture* sampled = Make(16, 16);
    EXPECT_TRUE(sampled->Create());
    EXPECT_TRUE(sampled->IsDepthSampleable());
    EXPECT_EQ("CreateRenderDepthSurface(" + std::to_string(unsigned(sampled->GetSecondaryTextureID())) +
                  ", 16, 16, 2, 2, 0)",
              Only("CreateRenderDepthSurface"));
    // The calls of the first texture are dropped, since Only expects a single call of each name.
    device.ClearCalls();
    gGraphicsCaps.hasNativeShadowMap = true;
    // Colour format 3 with native shadow maps swaps the roles: the colour surface gets id 0 and
    // the depth surface takes the main texture id with flag 8. Depth does not count as sampleable
    // here, although that capability is still on.
    RenderTexture* shadow = Make(16, 16, kTexDim2D, 3, 1);
    EXPECT_TRUE(shadow->Create());
    EXPECT_FALSE(shadow->IsDepthSampleable());
    EXPECT_EQ("CreateRenderColorSurface(0, 16, 16, 1, 2, 3, 0)", Only("CreateRenderColorSurface"));
    EXPECT_EQ("CreateRenderDepthSurface(" + std::to_string(unsigned(shadow->GetTextureID())) + ", 16, 16, 2, 1, 8)",
              Only("CreateRenderDepthSurface"));
}

TEST_F(RenderTextureTest, NativeDepthFormatCountsOnlyDepthBytes)
{
    gGraphicsCaps.hasNativeDepthTexture = true;
    RenderTexture* texture = Make(32, 32, kTexDim2D, 1, 2);
    EXPECT_TRUE(texture->Create());
    EXPECT_EQ("CreateRenderColorSurface(0, 32, 32, 1, 2, 1, 0)", Only("CreateRenderColorSurface"));
    // 32 * 32 * 4 = 4096 bytes. The colour surface exists but has no texture id and is not
    // counted.
    EXPECT_EQ(32 * 32 * 4, texture->GetRuntimeMemorySize());
    // Without native depth textures the colour part counts too (4 bytes); cube x 6, volume x depth.
    gGraphicsCaps.hasNativeDepthTexture = false;
    EXPECT_EQ(32 * 32 * 8, CalcRenderTextureMemorySize(32, 32, 1, 1, 2, kTexDim2D, false));
    // Colour format 4 takes 2 bytes a pixel on six faces, 768 bytes. The 2-byte depth buffer is
    // counted once and not per face, adding 128 for a total of 896.
    EXPECT_EQ(8 * 8 * 2 * 6 + 8 * 8 * 2, CalcRenderTextureMemorySize(8, 8, 1, 4, 1, kTexDimCUBE, false));
    // Colour format 11 takes 16 bytes a pixel, so three 8 x 8 slices make 3072 bytes. Depth format
    // 0 adds nothing.
    EXPECT_EQ(8 * 8 * 16 * 3, CalcRenderTextureMemorySize(8, 8, 3, 11, 0, kTexDim3D, false));
    // Formats outside the tables read nothing past them.
    EXPECT_EQ(8 * 8 * 4, CalcRenderTextureMemorySize(8, 8, 1, 20, 2, kTexDim2D, false));
    // Depth format -1 contributes nothing, which leaves the 4 colour bytes a pixel. In the line
    // above it is the other way round: colour format 20 contributes nothing and the 4 depth bytes
    // remain.
    EXPECT_EQ(8 * 8 * 4, CalcRenderTextureMemorySize(8, 8, 1, 0, -1, kTexDim2D, false));
}

TEST_F(RenderTextureTest, SettersRefuseOnceCreated)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    struct Case
    {
        void (*set)(RenderTexture&);
        const char* message;
    };
    // SetWidth(64), SetDepthFormat(2) and SetColorFormat(0) pass the value the texture already has
    // and are still refused. Dimension, volume depth, mipmap and random write compare first, so
    // their rows need a different value to provoke the message.
    const Case cases[] = {
        { [](RenderTexture& t) { t.SetWidth(64); }, "Resizing of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetHeight(32); }, "Resizing of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetDepthFormat(2); }, "Setting depth of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetColorFormat(0); }, "Changing format of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetDimension(kTexDimCUBE); },
          "Setting dimension of already created render texture is not supported!" },
        { [](RenderTexture& t) { t.SetVolumeDepth(4); },
          "Setting volume depth of already created render texture is not supported!" },
        { [](RenderTexture& t) { t.SetMipMap(true); }, "Setting mipmap mode of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetSRGBReadWrite(false); },
          "Changing srgb mode of render texture that is loaded not supported!" },
        { [](RenderTexture& t) { t.SetEnableRandomWrite(true); },
          "Can't change random write mode of already created render texture!" },
    };
    for (const Case& c : cases)
    {
        // One capture per row, as several rows share a text and a message from an earlier setter
        // must not satisfy a later one.
        LogCapture log;
        c.set(*texture);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    // A refusal must also leave the value alone: the height stays 64 after SetHeight(32), and the
    // dimension stays 2D after the cube request.
    EXPECT_EQ(64, texture->GetHeight());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    // Equal values of these setters say nothing.
    LogCapture log;
    texture->SetDimension(kTexDim2D);
    texture->SetVolumeDepth(1);
    texture->SetMipMap(false);
    texture->SetEnableRandomWrite(false);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(RenderTextureTest, ColorFormatSetterResolvesTheDefaultAndSRGBFollowsColourSpace)
{
    RenderTexture* texture = Make(8, 8);
    texture->SetAnisoLevel(4);
    texture->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(0, texture->GetColorFormat());
    texture->SetColorFormat(kRTFormatDefaultHDR);
    EXPECT_EQ(kRTFormatDefaultHDR, texture->GetColorFormat());
    // Choosing colour format 3 resets the anisotropy set above from 4 to 0.
    texture->SetColorFormat(3);
    EXPECT_EQ(0, texture->GetAnisoLevel());
    // In colour space 0 the sRGB request is dropped without being remembered as true.
    SetActiveColorSpace(0);
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    SetActiveColorSpace(1);
    texture->SetColorFormat(2);  // the device default HDR format never takes sRGB
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite());
    // The same request succeeds now that only the colour format differs, which shows that the
    // refusal above came from format 2 and not from the colour space.
    texture->SetColorFormat(0);
    texture->SetSRGBReadWrite(true);
    EXPECT_TRUE(texture->GetSRGBReadWrite());
    gGraphicsCaps.hasMipMappedRenderTextures = false;
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->GetMipMap());
}

TEST_F(RenderTextureTest, SetActiveSwitchesTargetsViewportAndProjection)
{
    // A Direct3D device is used because it needs the projection inverted while a texture is the
    // target. The fixture's own device does not.
    RecordingGfxDevice direct3D(kGfxDeviceKindD3D9);
    ScopedGfxDevice scope(&direct3D);
    RenderTexture* texture = Make(128, 64);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(texture, RenderTexture::GetActive());
    ASSERT_TRUE(texture->IsCreated());
    int viewport[4];
    direct3D.GetViewport(viewport);
    EXPECT_EQ(128, viewport[2]);
    EXPECT_EQ(64, viewport[3]);
    EXPECT_TRUE(direct3D.GetInvertProjectionMatrix());

    // The same surfaces again: false, the viewport stays.
    direct3D.SetViewport(1, 2, 3, 4);
    direct3D.ClearCalls();
    // The return value tells whether the target changed, not whether the call worked. The device
    // still gets one SetRenderTargets, but the viewport a caller has set in between survives.
    EXPECT_FALSE(RenderTexture::SetActive(texture));
    EXPECT_EQ(1u, direct3D.CallsNamed("SetRenderTargets").size());
    EXPECT_TRUE(direct3D.CallsNamed("SetViewport").empty());

    // The back buffer always proceeds and takes the render manager's window rectangle.
    GetRenderTextureServices().getWindowViewport = [](int rect[4]) {
        rect[0] = 0; rect[1] = 0; rect[2] = 640; rect[3] = 480;
        return true;
    };
    // Called twice on purpose: a repeated switch to the back buffer returns true both times,
    // unlike the repeated texture above.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    direct3D.GetViewport(viewport);
    EXPECT_EQ(640, viewport[2]);
    EXPECT_FALSE(direct3D.GetInvertProjectionMatrix());

    // Flags bit 0 keeps the viewport.
    direct3D.SetViewport(1, 2, 3, 4);
    // The third argument holds the flags. With bit 0 set the target changes to the 128 x 64
    // texture, yet the viewport width stays 3.
    EXPECT_TRUE(RenderTexture::SetActive(texture, -1, 1));
    direct3D.GetViewport(viewport);
    EXPECT_EQ(3, viewport[2]);
    // Back to the back buffer while this local device is still current. The fixture's teardown
    // runs only after it is gone.
    RenderTexture::SetActive(nullptr);
}

TEST_F(RenderTextureTest, OpenGLConventionsNeitherInvertNorFlip)
{
    RenderTexture* texture = Make(16, 8);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    // On this device the call leaves the texel height at 1/8 = 0.125, positive.
    texture->FlipTexelSizeY(false);
    EXPECT_FLOAT_EQ(0.125f, texture->GetTexelSizeY());

    RecordingGfxDevice direct3D(kGfxDeviceKindD3D9);
    ScopedGfxDevice scope(&direct3D);
    texture->FlipTexelSizeY(false);
    EXPECT_FLOAT_EQ(-0.125f, texture->GetTexelSizeY());
    // A second call with the same argument keeps -0.125, so the method sets the sign and does not
    // toggle it. Callers may repeat it.
    texture->FlipTexelSizeY(false);
    EXPECT_FLOAT_EQ(-0.125f, texture->GetTexelSizeY());
    texture->FlipTexelSizeY(true);
    EXPECT_FLOAT_EQ(0.125f, texture->GetTexelSizeY());
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureWarnsAndClearsIt)
{
    RenderTexture* texture = Make(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    {
        LogCapture log;
        texture->Release();
        EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    }
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(texture->IsCreated());
    // One call for the colour surface and one for the depth surface. Neither may be left behind
    // because the texture was active.
    EXPECT_EQ(2u, device.CallsNamed("DestroyRenderSurface").size());
}

TEST_F(RenderTextureTest, ReleaseAllAndDisablingDropEverySurface)
{
    RenderTexture* a = Make(16, 16);
    RenderTexture* b = Make(32, 32);
    ASSERT_TRUE(a->Create());
    // One texture is only created and the other is also active, so ReleaseAll has to deal with
    // both states.
    ASSERT_TRUE(RenderTexture::SetActive(b));
    LogCapture log;
    RenderTexture::ReleaseAll();
    EXPECT_TRUE(log.Lines().empty()) << log.Text();  // the back buffer is made active first
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    // ReleaseAll drops the surfaces but keeps the object and its description, so the texture can
    // simply be created again.
    ASSERT_TRUE(a->Create());
    // Disabling releases what exists at that moment and also blocks new surfaces: EnsureCreated
    // gives null until it is enabled again.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(RenderTexture::IsAvailable());
    EXPECT_EQ(nullptr, RenderTexture::EnsureCreated(a));
    RenderTexture::SetActive(a);  // falls back to the back buffer
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    // The switch is static and the fixture does not reset it, so leaving it off would affect the
    // tests that follow.
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(a, RenderTexture::EnsureCreated(a));
}

TEST_F(RenderTextureTest, GrabPixelsCreatesClipsAndCopies)
{
    RenderTexture* texture = Make(32, 16);
    device.ClearCalls();
    device.GetFrameStats().BeginFrameStats();
    // The texture has no surfaces yet, so the grab has to create them first. The negative x moves
    // to 0 and takes 4 off the width before the width is clipped, while y stays 2.
    texture->GrabPixels(-4, 2, 100, 100);
    ASSERT_TRUE(texture->IsCreated());
    const std::vector<std::string> grabs = device.CallsNamed("GrabIntoRenderTexture");
    ASSERT_EQ(1u, grabs.size());
    // Width 100 - 4 clipped to 32, height to 16.
    EXPECT_NE(std::string::npos, grabs[0].find(", 0, 2, 32, 16)")) << grabs[0];
    EXPECT_EQ(1, device.GetFrameStats().renderTextureGrabs);
}

TEST_F(RenderTextureTest, AwakeFromLoadNormalisesTheDescription)
{
    struct Case { int width, height, dim, colorFormat, wrap, wantHeight, wantWrap; };
    const Case cases[] = {
        { 100, 100, kTexDim2D, 0, 0, 100, 1 },   // non-power-of-two repeat becomes clamp
        { 128, 128, kTexDim2D, 0, 0, 128, 0 },   // power of two keeps repeat
        { 128, 128, kTexDim2D, 1, 0, 128, 1 },   // depth formats always clamp
        { 64, 16, kTexDimCUBE, 0, 0, 64, 0 },    // a cube takes height = width
        { 0, -3, kTexDim2D, 0, 1, 1, 1 },        // raised to 1
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = Make(c.width, c.height, c.dim, c.colorFormat);
        // Written straight into the settings, so the repeat mode (0) reaches AwakeFromLoad as a
        // stored file would bring it.
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->SetMipMap(true);
        texture->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(c.wantHeight, texture->GetHeight()) << c.width;
        EXPECT_EQ(c.wantWrap, texture->GetWrapMode()) << c.width << " " << c.colorFormat;
        // Mipmaps are requested for each row, and loading must switch them off for depth formats
        // such as 1 and keep them for the others.
        EXPECT_EQ(!IsDepthRTFormat(c.colorFormat), texture->GetMipMap());
    }
}

TEST_F(RenderTextureTest, StoredFormRoundTripsItsFields)
{
    RenderTexture* source = Make(320, 200, kTexDim2D, 2, 1);
    source->SetMipMap(true);
    source->SetFilterMode(2);
    const ByteArray bytes = WriteObject(*source);
    // Name (4 + 0), four ints, two bools padded to 4, then settings 16 bytes.
    ASSERT_EQ(4u + 16u + 4u + 16u, bytes.size());
    int ints[4];
    // The first 4 bytes are the length of the empty name. The integers follow as width, height,
    // depth format and colour format, so depth comes before colour here, while Make takes them the
    // other way round.
    std::memcpy(ints, bytes.data() + 4, sizeof(ints));
    EXPECT_EQ(320, ints[0]);
    EXPECT_EQ(200, ints[1]);
    EXPECT_EQ(1, ints[2]);
    EXPECT_EQ(2, ints[3]);
    // Offset 20 is 4 + 16, the first of the two bools: the mipmap flag.
    EXPECT_EQ(1, bytes[20]);
    // Built with other values (1 x 1, depth format 2, colour format 0), so each value checked for
    // these fields must have come from the bytes. The returned size shows that the reader consumed
    // all of them.
    RenderTexture* copy = Make(1, 1);
    EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
    EXPECT_EQ(320, copy->GetWidth());
    EXPECT_EQ(1, copy->GetDepthFormat());
    EXPECT_EQ(2, copy->GetColorFormat());
    EXPECT_TRUE(copy->GetMipMap());
    EXPECT_EQ(2, copy->GetFilterMode());
}
