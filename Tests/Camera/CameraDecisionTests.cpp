// The camera's per-frame decisions over device capabilities and quality: the rendering path it
// can have, HDR in effect, the back-buffer grab, and the HDR warnings at load time.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The tests look for these texts in the captured log, so a change to the camera's wording has to
// be made here too.
const char kMsaaWarning[] = "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                            "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
const char kFormatWarning[] = "HDR RenderTexture format is not supported on this platform. This camera will render without "
                              "HDR buffers.";

// A capable device, quality settings and player settings in their slots; all put back afterwards.
class CameraDecisionTest : public CameraTest
{
protected:
    // The capabilities are a global shared by the whole test program, so they are copied in the
    // initialiser list before the body changes them. Tests may then alter gGraphicsCaps freely, as
    // the destructor writes the copy back.
    CameraDecisionTest() : savedCaps(gGraphicsCaps)
    {
        GraphicsCaps& caps = gGraphicsCaps;
        caps.shaderCaps = 30;
        caps.hasFragmentPrograms = true;
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        caps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
        caps.hasRenderTargetStencil = true;
        caps.hasMultiSample = true;
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        player = NewTestObject<PlayerSettings>();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
    }
    ~CameraDecisionTest() override
    {
        // The slots are emptied before the managers are destroyed, so nobody can fetch a dead
        // manager through them.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        DestroySingleObject(quality);
        DestroySingleObject(player);
        gGraphicsCaps = savedCaps;
    }
    // Changes the quality level in use, since that is the one whose antialiasing the camera reads.
    void SetAntiAliasing(int samples) { quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].antiAliasing = samples; }

    GraphicsCaps savedCaps;
    RecordingGfxDevice device;
    // Declared after the device it points to: members are destroyed in reverse order, so the
    // device is still alive when the scope ends.
    ScopedGfxDevice scope{ &device };
    QualitySettings* quality = nullptr;
    PlayerSettings* player = nullptr;
};
}  // namespace

// Paths are numbered 0 vertex-lit, 1 forward and 2 pre-pass, with -1 for the one in the player
// settings. An unsupported path falls one step at a time: pre-pass at shader level 10 fails the
// pre-pass test, becomes forward, fails that too and ends at 0. Fragment programs are looked at in
// the forward step, which is why a pre-pass camera without them stays at 2.
TEST_F(CameraDecisionTest, RenderingPathFallsToWhatTheDeviceCanDo)
{
    struct Case
    {
        const char* name;
        int path;
        bool ortho;
        int shaderCaps;
        bool fragmentPrograms;
        bool depthFormat;
        bool stencil;
        int playerPath;
        int expected;
    };
    const Case cases[] = {
        { "pre-pass on a capable device", 2, false, 30, true, true, true, 1, 2 },
        { "pre-pass orthographic renders forward", 2, true, 30, true, true, true, 1, 1 },
        { "pre-pass at shader level 2.0", 2, false, 20, true, true, true, 1, 1 },
        { "pre-pass without a depth format", 2, false, 30, true, false, true, 1, 1 },
        { "pre-pass without stencil targets", 2, false, 30, true, true, false, 1, 1 },
        { "pre-pass, no fragment programs", 2, false, 30, false, true, true, 1, 2 },
        { "forward, no fragment programs", 1, false, 30, false, true, true, 1, 0 },
        { "forward below shader level 2.0", 1, false, 10, true, true, true, 1, 0 },
        { "pre-pass at level 1 falls to vertex-lit", 2, false, 10, true, true, true, 1, 0 },
        { "player settings' pre-pass", -1, false, 30, true, true, true, 2, 2 },
        { "player settings' vertex-lit", -1, false, 30, true, true, true, 0, 0 },
        { "vertex-lit stays", 0, false, 30, true, true, true, 1, 0 },
    };
    Camera* camera = MakeCamera();
    // Each row sets all the inputs, so no row depends on what an earlier one left behind.
    for (const Case& c : cases)
    {
        gGraphicsCaps.shaderCaps = c.shaderCaps;
        gGraphicsCaps.hasFragmentPrograms = c.fragmentPrograms;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = c.depthFormat;
        gGraphicsCaps.hasRenderTargetStencil = c.stencil;
        player->m_RenderingPath = c.playerPath;
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.ortho);
        EXPECT_EQ(c.expected, camera->CalculateRenderingPath()) << c.name;
    }
    // Render textures switched off: no pre-pass.
    gGraphicsCaps.shaderCaps = 30;
    // Puts back a fully capable device whatever the last row was, so that the switch below is the
    // one thing standing against the pre-pass.
    gGraphicsCaps.hasFragmentPrograms = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    gGraphicsCaps.hasRenderTargetStencil = true;
    camera->SetRenderingPath(2);
    camera->SetOrthographic(false);
    // A global switch, separate from the device capabilities. It is turned on again at once, and
    // the second check shows that the path returns to 2 without the camera being touched.
    RenderTexture::SetEnabled(false);
    EXPECT_EQ(1, camera->CalculateRenderingPath());
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(2, camera->CalculateRenderingPath());
}

// One camera is led through the conditions in turn. Antialiasing of 2 rules HDR out on the forward
// path but not on the pre-pass, a missing HDR format rules it out on both, and with the camera's
// own HDR flag off a capable device makes no difference.
TEST_F(CameraDecisionTest, HdrAndTheBackBufferGrab)
{
    Camera* camera = MakeCamera();
    camera->SetHDR(true);
    camera->SetRenderingPath(1);
    EXPECT_TRUE(camera->CalculateUsingHDR());
    SetAntiAliasing(2);
    EXPECT_FALSE(camera->CalculateUsingHDR());
    camera->SetRenderingPath(2);
    EXPECT_TRUE(camera->CalculateUsingHDR());
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = false;
    EXPECT_FALSE(camera->CalculateUsingHDR());
    camera->SetHDR(false);
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
    EXPECT_FALSE(camera->CalculateUsingHDR());

    // Multisampled targets with antialiasing above 1 grab; else only clears that keep the old frame.
    EXPECT_FALSE(camera->NeedsBackBufferGrab(true));
    EXPECT_TRUE(camera->NeedsBackBufferGrab(false));
    // With antialiasing out of the way the clear flags decide. Skybox and solid colour overwrite
    // the whole colour image, while a depth-only clear needs the earlier frame underneath.
    SetAntiAliasing(0);
    camera->SetClearFlags(Camera::kSkybox);
    EXPECT_FALSE(camera->NeedsBackBufferGrab(false));
    camera->SetClearFlags(Camera::kSolidColor);
    EXPECT_FALSE(camera->NeedsBackBufferGrab(false));
    camera->SetClearFlags(Camera::kDepthOnly);
    EXPECT_TRUE(camera->NeedsBackBufferGrab(false));
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    // The clear flags are still depth-only, so the target texture alone turns the answer to false:
    // such a camera does not draw over the back buffer.
    camera->SetTargetTexture(target);
    EXPECT_FALSE(camera->NeedsBackBufferGrab(false));
    // The camera outlives this block, so the texture is detached before it is destroyed.
    camera->SetTargetTexture(nullptr);
    DestroySingleObject(target);
}

TEST_F(CameraDecisionTest, HdrWarningsAtLoadNameTheCamera)
{
    Camera* camera = MakeCamera();
    camera->SetHDR(true);
    camera->SetRenderingPath(1);
    SetAntiAliasing(2);
    {
        // A capture per block keeps the warnings of one load out of the checks for the next.
        LogCapture log;
        camera->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(log.Contains(kMsaaWarning));
        EXPECT_FALSE(log.Contains(kFormatWarning));
    }
    SetAntiAliasing(0);
    // With antialiasing off and the format gone, the other warning is due. The two blocks together
    // show that each cause brings its own message and not both.
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = false;
    {
        LogCapture log;
        camera->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_FALSE(log.Contains(kMsaaWarning));
        EXPECT_TRUE(log.Contains(kFormatWarning));
    }
    // The HDR format is still missing here, yet nothing is logged: a camera that does not ask for
    // HDR has nothing to warn about.
    camera->SetHDR(false);
    {
        LogCapture log;
        camera->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(log.Lines().empty());
    }
}
