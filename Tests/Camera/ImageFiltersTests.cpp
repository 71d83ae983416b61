// Image effects on the recording device: the lists in component order, the chains' targets through
// whole camera renders (first target, back-buffer grab with antialiasing, the LDR switch, a refused
// temporary), the one-time error without render textures, and the blits' passes.
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// What one effect saw.
struct EffectCall
{
    Object* behaviour;
    RenderTexture* source;
    RenderTexture* destination;
    int destinationFormat;  // -1 for a null destination
    RenderSurfaceRef boundDepth;  // the depth surface bound once the effect set its destination active
};
// A function-local static, because the effect callbacks are plain function pointers and have no
// fixture to write to. It outlives a single test, so the fixture's constructor empties it.
std::vector<EffectCall>& Calls()
{
    static std::vector<EffectCall> s_Calls;
    return s_Calls;
}
// The active target while the forward path drew each stage (opaque, then transparent).
std::vector<RenderTexture*>& StageTargets()
{
    // Each forward call appends one entry, so after one render index 0 is the opaque stage's
    // target and index 1 the transparent stage's. A null entry means the back buffer was active.
    static std::vector<RenderTexture*> s_Targets;
    return s_Targets;
}

// Binds its destination as a blit would, and records what it got.
void RecordEffect(Object* behaviour, Object* source, Object* destination)
{
    RenderTexture* dst = static_cast<RenderTexture*>(destination);
    // The bind has to come before the record: boundDepth is read from the device and would
    // otherwise show the surface left by whatever was bound earlier.
    ImageFilters::SetActiveTarget(dst, 0);
    // The format is taken now, with -1 standing in when there is no destination to ask, so tests
    // can compare formats without checking for null first.
    Calls().push_back({behaviour, static_cast<RenderTexture*>(source), dst, dst != nullptr ? dst->GetColorFormat() : -1,
                       GetGfxDevice().GetActiveRenderDepthSurface()});
}

// A second callback, so that removal can be told to match the callback too.
void OtherEffect(Object* behaviour, Object* source, Object* destination) { RecordEffect(behaviour, source, destination); }

// Temporary textures are refused once this many were asked for (-1: never).
int s_TemporariesLeft = -1;

// Takes the place of the getCurrentCamera service, which temporaries sized after the camera go
// through. Returning false is what makes such a request fail. The camera pointer is used
// unchecked, so a camera must be current when this is called.
bool LimitedCameraSize(float* width, float* height, bool* hdr)
{
    // Tested before the countdown, so a limit of n lets exactly n requests through: 2 becomes 1,
    // then 0, and the third call is refused. The countdown skips negative values, so -1 stays -1
    // and never reaches the refusal.
    if (s_TemporariesLeft == 0)
        return false;
    if (s_TemporariesLeft > 0)
        --s_TemporariesLeft;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    const Rectf r = camera->GetScreenViewportRect();
    *width = r.width;
    *height = r.height;
    *hdr = camera->GetUsingHDR();
    return true;
}

// Fixture with one forward-rendered skybox camera in a 64x64 window and three components on its
// game object to act as effects. The forward path is replaced by a recorder, so a test adds
// effects, renders, then reads Calls() and StageTargets().
class ImageFiltersTest : public RendererTest
{
protected:
    // The capabilities and path services are copied before the body changes them, since both are
    // globals that later tests share. The scope takes the device's address, which is why device is
    // declared ahead of it.
    ImageFiltersTest() : scope(&device), savedCaps(gGraphicsCaps), savedPaths(GetRenderLoopPathServices())
    {
        Calls().clear();
        StageTargets().clear();
        s_TemporariesLeft = -1;
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        caps.hasMultiSample = true;
        caps.shaderCaps = 30;
        caps.hasFragmentPrograms = true;
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        caps.hasRenderTargetStencil = false;  // keeps cameras off the pre-pass path
        // The error about missing render textures is logged once and then remembered. Without the
        // reset, the test that counts it would depend on which tests ran earlier.
        ImageFilters::ResetUnsupportedWarning();
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        // Needs the quality object to exist and be reset, because the helper indexes its settings
        // by the current level. Tests that want antialiasing raise the value afterwards.
        SetAntiAliasing(0);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        InstallCameraRenderTextureServices();
        // Set after the install, so that the limiting version is the one left in place.
        GetRenderTextureServices().getCurrentCamera = &LimitedCameraSize;
        InitializeRenderBufferManager();
        InstallImageFilters();
        // Draws nothing and just notes the active target, so the recorded device calls come from
        // the surrounding camera and effect code rather than from scene geometry.
        GetRenderLoopPathServices().forward = [](RenderLoop&, RenderQueueEntries&, bool, bool, RenderTexture*, bool) {
            StageTargets().push_back(RenderTexture::GetActive());
        };

        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kSkybox);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        // The order of adding fixes the component order: effects[0] sits before effects[1], and
        // that before effects[2]. The chain tests rely on these positions.
        for (int i = 0; i < 3; ++i)
        {
            effects[i] = NewTestObject<RenderMessageLogger>();
            go->AddComponentInternal(effects[i]);
        }
    }
    ~ImageFiltersTest() override
    {
        // Unbinds the active texture first, so that none of the textures destroyed below is still
        // the current target.
        RenderTexture::SetActive(nullptr);
        // The camera and its effects go while the managers and services they were set up with
        // still exist. Those are taken down afterwards.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Object* o : objects)
            DestroySingleObject(o);
        GetCameraRenderServices() = CameraRenderServices();
        GetRenderLoopPathServices() = savedPaths;
        GetRenderTextureServices() = RenderTextureServices();
        CleanupRenderBufferManager();
        // The context lets go of the pointer before the object is destroyed, so a lookup in
        // between finds null instead of a dead manager. The render manager below follows the same
        // order.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(quality);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
        ImageFilters::CleanupBlitCopyMaterial();
        gGraphicsCaps = savedCaps;
    }
    // Changes the current quality level alone; the other levels keep their values.
    void SetAntiAliasing(int samples) { quality->m_QualitySettings[size_t(quality->m_CurrentQuality)].antiAliasing = samples; }
    void Add(int effect, bool toLDR = false, bool opaque = false, ImageFilterCallback* callback = &RecordEffect)
    {
        camera->AddImageFilter(ImageFilter{effects[effect], callback, toLDR, opaque});
    }
    // Culling comes first and its device calls are dropped, so CallsNamed sees the render itself.
    // Calls() and StageTargets() are not cleared here and keep growing if a test renders twice.
    void Render()
    {
        camera->Cull();
        device.ClearCalls();
        camera->Render(Camera::kRenderFlagSetRenderTarget);
    }
    // The size equals the window's, so a camera covering the whole window gets chain textures as
    // large as this target. The fixture destroys it after the cameras that may point to it.
    RenderTexture* MakeTarget()
    {
        RenderTexture* texture = NewTestObject<RenderTexture>();
        objects.push_back(texture);
        texture->SetWidth(64);
        texture->SetHeight(64);
        return texture;
    }
    std::vector<Object*> Order(const dynamic_array<ImageFilter>& list)
    {
        std::vector<Object*> out;
        for (const ImageFilter& f : list)
            out.push_back(f.behaviour);
        return out;
    }

    // Members are destroyed in reverse order, so the scope ends while the device it refers to is
    // still alive.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    GraphicsCaps savedCaps;
    RenderLoopPathServices savedPaths;
    RenderManager* manager = nullptr;
    QualitySettings* quality = nullptr;
    Camera* camera = nullptr;
    // Not destroyed by the fixture directly: they are components of the camera's game object and
    // go with it.
    RenderMessageLogger* effects[3] = {};
    std::vector<Object*> objects;
};
}  // namespace

TEST_F(ImageFiltersTest, ListsFollowComponentOrderAndRemovalMatchesBehaviourAndCallback)
{
    // Added out of order on purpose. The final list grows as 2, then 0 2, then 0 1 2, and the last
    // call puts the second entry for effect 1 behind the first, giving 0 1 1 2.
    Add(2);
    Add(0);
    Add(1, false, true);
    Add(1);
    Add(1, false, false, &OtherEffect);  // an equal index goes behind the earlier one
    const ImageFilters& filters = camera->GetRenderLoop().imageFilters;
    EXPECT_EQ((std::vector<Object*>{effects[0], effects[1], effects[1], effects[2]}), Order(filters.GetFinalFilters()));
    EXPECT_EQ(&OtherEffect, filters.GetFinalFilters()[2].callback);
    EXPECT_EQ((std::vector<Object*>{effects[1]}), Order(filters.GetAfterOpaqueFilters()));

    // The opaque flag given here is false, yet the entry added with true disappears as well:
    // behaviour and callback decide the match, and both lists are searched. The entry with
    // OtherEffect stays.
    camera->RemoveImageFilter(ImageFilter{effects[1], &RecordEffect, false, false});
    EXPECT_EQ((std::vector<Object*>{effects[0], effects[1], effects[2]}), Order(filters.GetFinalFilters()));
    EXPECT_EQ(&OtherEffect, filters.GetFinalFilters()[1].callback);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
}

TEST_F(ImageFiltersTest, TwoEffectsChainThroughATemporaryIntoTheCamerasTarget)
{
    RenderTexture* target = MakeTarget();
    camera->SetTargetTexture(target);
    // The later component is added first, so the calls below show that component order, not the
    // order of adding, drives the chain.
    Add(1);
    Add(0);
    Render();
    ASSERT_EQ(2u, StageTargets().size());
    RenderTexture* first = StageTargets()[0];
    ASSERT_NE(nullptr, first);
    EXPECT_NE(target, first);
    // The scene is drawn into this texture, so it needs depth. The temporary between the two
    // effects is only written by a blit and has depth format 0.
    EXPECT_EQ(2, first->GetDepthFormat());
    ASSERT_EQ(2u, Calls().size());
    EXPECT_EQ(effects[0], Calls()[0].behaviour);
    EXPECT_EQ(effects[1], Calls()[1].behaviour);
    EXPECT_EQ(first, Calls()[0].source);
    ASSERT_NE(nullptr, Calls()[0].destination);
    EXPECT_NE(first, Calls()[0].destination);
    EXPECT_NE(target, Calls()[0].destination);
    EXPECT_EQ(0, Calls()[0].destination->GetDepthFormat());
    EXPECT_EQ(Calls()[0].destination, Calls()[1].source);
    EXPECT_EQ(target, Calls()[1].destination);
    // A temporary keeps its own depth; the chain's final destination of the source's size is bound
    // with the source's depth.
    EXPECT_EQ(Calls()[0].destination->GetDepthSurfaceHandle(), Calls()[0].boundDepth);
    EXPECT_EQ(Calls()[1].source->GetDepthSurfaceHandle(), Calls()[1].boundDepth);
    EXPECT_NE(target->GetDepthSurfaceHandle(), Calls()[1].boundDepth);
    // Every temporary went back to the pool with the camera.
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersTest, AnEffectOnASkyboxCameraReadsTheFirstTargetAndWritesTheScreen)
{
    Add(0);
    Render();
    ASSERT_EQ(2u, StageTargets().size());
    ASSERT_NE(nullptr, StageTargets()[0]);
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ(StageTargets()[0], Calls()[0].source);
    EXPECT_EQ(nullptr, Calls()[0].destination);
    // The scene was already drawn into a texture the effect can read, so no copy from the back
    // buffer is needed, unlike in the antialiased case.
    EXPECT_TRUE(device.CallsNamed("GrabIntoRenderTexture").empty());
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersTest, AntiAliasedCamerasDrawTheBackBufferAndTheEffectReadsACopyOfTheirRectangle)
{
    SetAntiAliasing(4);
    // In the 64x64 window this is x 0.25 * 64 = 16, y 0.5 * 64 = 32, and 32 by 32 pixels, the
    // numbers looked for in the grab calls.
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    Add(0);
    Render();
    ASSERT_EQ(2u, StageTargets().size());
    EXPECT_EQ(nullptr, StageTargets()[0]);
    ASSERT_EQ(1u, Calls().size());
    ASSERT_NE(nullptr, Calls()[0].source);
    EXPECT_EQ(nullptr, Calls()[0].destination);
    // Both chains resolve (the opaque one with nothing to run, the final one for the effect), each
    // copying the camera's pixel rectangle.
    const std::vector<std::string> grabs = device.CallsNamed("GrabIntoRenderTexture");
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(grabs.empty());
    for (const std::string& grab : grabs)
        EXPECT_NE(std::string::npos, grab.find(", 16, 32, 32, 32)")) << grab;
    EXPECT_EQ(32, Calls()[0].source->GetWidth());
}

TEST_F(ImageFiltersTest, TransformsToLDRMakesEveryLaterTemporaryTheDefaultFormat)
{
    camera->SetHDR(true);
    const int hdrFormat = device.GetDefaultHDRRTFormat();
    const int ldrFormat = device.GetDefaultRTFormat();
    // If the two formats were equal, the comparisons below could not tell whether the switch took
    // place.
    ASSERT_NE(hdrFormat, ldrFormat);
    Vorna::GameObject& go = camera->GetGameObject();
    // With a fourth effect, the one that switches to LDR is followed by another that still writes
    // a temporary. The last effect writes the screen and has no format to check.
    RenderMessageLogger* fourth = NewTestObject<RenderMessageLogger>();
    go.AddComponentInternal(fourth);
    Add(0);
    Add(1, true);
    Add(2);
    camera->AddImageFilter(ImageFilter{fourth, &RecordEffect, false, false});
    Render();
    ASSERT_EQ(4u, Calls().size());
    EXPECT_EQ(hdrFormat, Calls()[0].source->GetColorFormat());
    EXPECT_EQ(hdrFormat, Calls()[0].destinationFormat);
    EXPECT_EQ(ldrFormat, Calls()[1].destinationFormat);
    // Effect 2 did not ask for LDR itself; it reads what effect 1 wrote, and its own destination
    // stays in the LDR format too.
    EXPECT_EQ(ldrFormat, Calls()[2].source->GetColorFormat());
    EXPECT_EQ(ldrFormat, Calls()[2].destinationFormat);
    EXPECT_EQ(-1, Calls()[3].destinationFormat);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersTest, ARefusedTemporaryReachesTheEffectAsANullDestination)
{
    Add(0);
    Add(1);
    s_TemporariesLeft = 2;  // the first and second targets, then nothing
    Render();
    ASSERT_EQ(2u, Calls().size());
    EXPECT_NE(nullptr, Calls()[0].source);
    // This null is the refused temporary, and it is handed on as the next effect's source. The
    // null destination of the second effect is the screen, as usual for a camera without a target
    // texture.
    EXPECT_EQ(nullptr, Calls()[0].destination);
    EXPECT_EQ(nullptr, Calls()[1].source);
    EXPECT_EQ(nullptr, Calls()[1].destination);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersTest, WithoutRenderTexturesTheErrorIsLoggedOnceAndNoEffectRuns)
{
    gGraphicsCaps.hasRenderToTexture = false;
    Add(0);
    LogCapture log;
    Render();
    // The second render is what shows that the error is not repeated; the count over both must be
    // 1.
    Render();
    const std::vector<CapturedLine> lines = log.Lines();
    const long count = std::count_if(lines.begin(), lines.end(), [](const CapturedLine& line) {
        return line.text.find("can't use image filters (npot-RT are not supported or RT are disabled completely)") !=
               std::string::npos;
    });
    EXPECT_EQ(1, count);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ImageFiltersTest, AfterOpaqueEffectsRunBeforeTheTransparentStageIntoTheSecondTarget)
{
    Add(0, false, true);
    Add(1);
    Render();
    ASSERT_EQ(2u, StageTargets().size());
    ASSERT_EQ(2u, Calls().size());
    RenderTexture* first = StageTargets()[0];
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Calls()[0].source);
    ASSERT_NE(nullptr, Calls()[0].destination);
    EXPECT_EQ(0, Calls()[0].destination->GetDepthFormat());
    // The destination has no depth of its own, so it is bound with the depth the opaque stage
    // filled. The transparent stage then goes on in that same destination.
    EXPECT_EQ(first->GetDepthSurfaceHandle(), Calls()[0].boundDepth);
    // The transparent stage draws where the opaque effect wrote; the final effect reads it.
    EXPECT_EQ(Calls()[0].destination, StageTargets()[1]);
    EXPECT_EQ(Calls()[0].destination, Calls()[1].source);
    EXPECT_EQ(nullptr, Calls()[1].destination);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFiltersTest, BlitMaterialDrawsAllPassesOrOneAndRefusesOthers)
{
    Material* material = Material::CreateMaterialFromShaderText(
        "Shader \"Two\" { SubShader { Pass { } Pass { } } }", 0);
    // Both the material and the shader made for it are registered for cleanup, the material first,
    // so it is destroyed before the shader it uses.
    objects.push_back(material);
    objects.push_back(material->GetShader());
    struct Case
    {
        int pass;
        size_t quads;
        bool error;
    };
    // Pass -1 draws both passes, 0 and 1 draw one each, and 5 and -2 lie outside the range, so
    // they draw nothing and log the error.
    const Case cases[] = {{-1, 2, false}, {0, 1, false}, {1, 1, false}, {5, 0, true}, {-2, 0, true}};
    for (const Case& c : cases)
    {
        // A new capture for each case, so an error logged by one case is not counted for the next.
        LogCapture log;
        device.ClearCalls();
        ImageFilters::BlitMaterial(nullptr, nullptr, *material, c.pass, true);
        EXPECT_EQ(c.quads, device.CallsNamed("ImmediateBegin").size()) << c.pass;
        // Four vertices per quad: pass -1 gives 2 begins and 8 vertices, a refused pass gives none
        // of either.
        EXPECT_EQ(4 * c.quads, device.CallsNamed("ImmediateVertex").size()) << c.pass;
        EXPECT_EQ(c.error, log.Contains("Invalid pass number for Graphics.Blit")) << c.pass;
    }
}
