// The Direct3D 9 context over the recording layer: loading and its failures, the adapter choice,
// device combinations and creation flags, resets, scripted device loss and the frame fences.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace D3D9ContextTestsLocal
{
int s_OpenGLCreations = 0;
// Takes the place of the OpenGL creator. It counts the call and hands out a null device, so a test
// can tell that selection got this far without needing OpenGL.
GfxDevice* CountingOpenGLCreator(bool)
{
    ++s_OpenGLCreations;
    return CreateNullGfxDevice();
}
GfxDevice* D3D9Creator(bool useRef) { return CreateD3D9GfxDevice(useRef); }

int s_RenderTextureReleases = 0;
void CountRenderTextureRelease() { ++s_RenderTextureReleases; }

// Resets the device in the current window at 60 Hz and passes on the answer. The four output
// values are dropped, since the tests judge a reset by the recorded calls and the device's state.
// The device must have been created first, because the window is taken from the context.
bool ResetTo(GfxDevice* device, int width, int height, bool fullscreen = false, int vSync = 0, int aa = 0)
{
    int back, front, depth, samples;
    return InitializeOrResetD3D9Device(device, GetD3D9DeviceWindow(), width, height, 60, fullscreen, vSync, aa, back,
                                       front, depth, samples);
}
}  // namespace D3D9ContextTestsLocal

using namespace D3D9ContextTestsLocal;

TEST(D3D9Loading, EachFailureLogsFreesTheModuleAndSelectionFallsBackToOpenGL)
{
    // Each setup breaks one step of loading, and text is the log line that step must leave behind.
    struct Case
    {
        const char* name;
        std::function<void(D3D9TestEnvironment&)> setup;
        const char* text;
    };
    const Case cases[] = {
        {"no library", [](D3D9TestEnvironment& env) { env.RemoveModule(); }, "d3d: no D3D9 installed\n"},
        {"no create export", [](D3D9TestEnvironment& env) { env.InstallModule(false, true); },
         "d3d: Direct3DCreate9 not found\n"},
        {"null runtime", [](D3D9TestEnvironment& env) { env.layer.createReturnsNull = true; }, "d3d: no 9.0c available\n"},
        {"adapter mode", [](D3D9TestEnvironment& env) { env.layer.adapters[0].displayModeResult = E_FAIL; },
         "d3d: failed to get adapter mode (adapter 0 error 0x80004005)\n"},
        {"device type", [](D3D9TestEnvironment& env) { env.layer.deviceTypes.clear(); },
         "d3d: no support for this device type (accelerated/ref)\n"},
        {"small modes",
         [](D3D9TestEnvironment& env) {
             // One mode is too narrow and the other too short, 511 by 384 and 640 by 383. The list
             // is therefore not empty, yet neither mode may count as usable.
             env.layer.adapters[0].modes = {{511, 384, 60, D3DFMT_X8R8G8B8}, {640, 383, 60, D3DFMT_X8R8G8B8}};
         },
         "d3d: no video modes available\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9TestEnvironment env;
        c.setup(env);
        // The creators are global, so they are registered for each case and cleared again at its
        // end; otherwise later tests would pick them up.
        SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, &D3D9Creator);
        SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CountingOpenGLCreator);
        s_OpenGLCreations = 0;
        LogCapture log;
        const GfxDeviceSetupInput input = {1, false, false, nullptr};
        // True although Direct3D 9 failed, because the fallback supplied a device.
        EXPECT_TRUE(InitializeGfxDevice(input));
        EXPECT_TRUE(log.Contains(c.text)) << log.Text();
        EXPECT_TRUE(log.Contains("D3D9 initialization failed, trying OpenGL\n"));
        EXPECT_EQ(1, s_OpenGLCreations);
        // The null renderer is what CountingOpenGLCreator returns, so this confirms that the
        // device in use came from the fallback.
        EXPECT_EQ(kGfxDeviceKindNull, GetGfxDevice().GetRenderer());
        // This must hold even in the cases that fail after the module was loaded, such as the null
        // runtime: the failure path has to give the module back.
        EXPECT_EQ(0, env.layer.moduleLoads);
        EXPECT_EQ(nullptr, GetD3D9Object());
        DestroyGfxDevice();
        SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
        SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    }
}

TEST(D3D9Loading, AdapterBeyondTheCountUsesTheFirst)
{
    D3D9TestEnvironment env;
    // The environment starts with one adapter, so index 3 lies beyond the end. The load must
    // succeed on adapter 0 instead of failing.
    SetD3D9AdapterIndex(3);
    ASSERT_TRUE(InitializeD3D9(D3DDEVTYPE_HAL));
    EXPECT_EQ(0u, GetD3D9AdapterIndex());
    CleanupD3D9();
}

TEST(D3D9Loading, PerfHUDAsLastAdapterGetsAReferenceDeviceOnIt)
{
    D3D9TestEnvironment env;
    D3D9AdapterSetup hud = MakeTypicalD3D9Adapter();
    std::strcpy(hud.identifier.Description, "Tools PerfHUD Adapter");
    // Appended behind the one default adapter, so it becomes adapter 1, the last.
    env.layer.adapters.push_back(hud);
    ASSERT_NE(nullptr, env.CreateDevice());
    const std::vector<D3D9Call> creates = env.layer.CallsNamed("CreateDevice");
    ASSERT_EQ(1u, creates.size());
    // The arguments are recorded in the order of the CreateDevice parameters: adapter first, then
    // device type, with the behaviour flags at index 3.
    EXPECT_EQ(1, creates[0].args[0]);
    EXPECT_EQ(D3DDEVTYPE_REF, creates[0].args[1]);
    // The switch to the PerfHUD adapter applies to the create call alone. The context goes on
    // reporting the HAL type and adapter 0.
    EXPECT_EQ(D3DDEVTYPE_HAL, GetD3D9DeviceType());
    EXPECT_EQ(0u, GetD3D9AdapterIndex());
}

TEST(D3D9Combinations, ChoiceOfFormatIntervalAndMultisampling)
{
    struct Case
    {
        const char* name;
        bool windowed;
        int vSync, antiAliasing;
        bool multiSample;  // the capabilities allow multisampling (else the clamp answers 0)
        D3DFORMAT backBuffer;
        DWORD interval;
        D3DMULTISAMPLE_TYPE samples;
    };
    // An interval of 2 is honoured only in full screen; in a window it becomes 1. A request for 8
    // samples drops to 4, the highest count the layer accepts below, or to none when the
    // capabilities rule multisampling out.
    const Case cases[] = {
        {"32-bit desktop", true, 0, 0, true, D3DFMT_A8R8G8B8, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE},
        {"vsync 2 windowed", true, 2, 0, true, D3DFMT_A8R8G8B8, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE},
        {"vsync 2 full screen", false, 2, 0, true, D3DFMT_A8R8G8B8, D3DPRESENT_INTERVAL_TWO, D3DMULTISAMPLE_NONE},
        {"aa 8 of 0 1 2 4", true, 1, 8, true, D3DFMT_A8R8G8B8, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_TYPE(4)},
        {"aa clamped away", true, 1, 8, false, D3DFMT_A8R8G8B8, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9TestEnvironment env;
        // D3DFMT_UNKNOWN and -1 act as wildcards in the layer's lists, so these sample counts pass
        // for any format, windowed or not.
        for (int type : {1, 2, 4})
            env.layer.multiSamples.push_back({D3DFMT_UNKNOWN, -1, D3DMULTISAMPLE_TYPE(type)});
        // Only the 32-bit back buffers and a 16-bit one pass.
        env.layer.deviceTypes = {{D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, -1}, {D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8, -1},
                                 {D3DFMT_UNKNOWN, D3DFMT_R5G6B5, -1}};
        ASSERT_TRUE(InitializeD3D9(D3DDEVTYPE_HAL));
        EXPECT_EQ(D3DFMT_X8R8G8B8, GetFirstAdapterFormat());
        // ProbeD3D9Capabilities is not called in this test, so the two capabilities are set by
        // hand. Without that, gGraphicsCaps would carry over whatever an earlier test left in it.
        gGraphicsCaps.hasMultiSample = c.multiSample;
        gGraphicsCaps.videoMemoryMB = 1024.0f;
        D3DPRESENT_PARAMETERS params = {};
        // This only fills in the parameters and needs no device, which is why a load without
        // CreateDevice is enough.
        ChooseDeviceSettings(640, 480, D3DFMT_X8R8G8B8, c.windowed, c.vSync, c.antiAliasing, params);
        // All three accepted formats would work, and the desktop itself is X8R8G8B8; the one with
        // alpha is preferred.
        EXPECT_EQ(c.backBuffer, params.BackBufferFormat);
        EXPECT_EQ(D3DFMT_D24S8, params.AutoDepthStencilFormat);
        EXPECT_EQ(c.interval, params.PresentationInterval);
        EXPECT_EQ(c.samples, params.MultiSampleType);
        EXPECT_EQ(0u, params.MultiSampleQuality);
        CleanupD3D9();
    }
}

TEST(D3D9Combinations, NoCandidateFallsBackToTheDesktopFormat)
{
    D3D9TestEnvironment env;
    env.layer.deviceTypes = {{D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, 0}};  // full screen only
    env.layer.adapters[0].displayMode.Format = D3DFMT_X8R8G8B8;
    // The load checks the desktop format windowed; let that one pass too.
    env.layer.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 1});
    // The load checks the adapter's own mode, X8R8G8B8 in a window, which the entry above accepts.
    ASSERT_TRUE(InitializeD3D9(D3DDEVTYPE_HAL));
    D3DPRESENT_PARAMETERS params = {};
    // The desktop format given here differs from the adapter's mode on purpose. The only windowed
    // entry is for an X8R8G8B8 desktop, so with R5G6B5 every candidate is refused and the fallback
    // has to answer.
    ChooseDeviceSettings(640, 480, D3DFMT_R5G6B5, true, 1, 0, params);
    EXPECT_EQ(D3DFMT_R5G6B5, params.BackBufferFormat);
    EXPECT_EQ(D3DFMT_D16, params.AutoDepthStencilFormat);
    // An interval of 1 was asked for and would normally give INTERVAL_ONE. The fallback ignores it
    // and uses the default.
    EXPECT_EQ(DWORD(D3DPRESENT_INTERVAL_DEFAULT), params.PresentationInterval);
    CleanupD3D9();
}

TEST(D3D9Creation, BehaviourFlagsFollowTheVertexCapsAndThreading)
{
    struct Case
    {
        DWORD devCaps, vertexShader;
        GfxThreadingMode threading;
        DWORD flags;
        bool mixed;
    };
    // In Direct3D's creation flags 0x20 is software, 0x40 hardware and 0x80 mixed vertex
    // processing; 0x4 is multithreaded and 0x2 preserves the FPU state. Without hardware transform
    // even vertex shader 3.0 ends in software. With it, version 1.1 is enough for hardware, while
    // 1.0 gives mixed. Only the threaded mode adds 0x4, and 0x2 is in each row.
    const Case cases[] = {
        {0, D3D9ShaderVersion(3, 0), kGfxThreadingModeDirect, 0x20 | 0x2, false},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3D9ShaderVersion(1, 1), kGfxThreadingModeDirect, 0x40 | 0x2, false},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3D9ShaderVersion(1, 0), kGfxThreadingModeDirect, 0x80 | 0x2, true},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3D9ShaderVersion(2, 0), kGfxThreadingModeThreaded, 0x40 | 0x4 | 0x2, false},
    };
    // The threading mode is global, so the value found here is put back right after each creation.
    const GfxThreadingMode saved = GetGfxThreadingMode();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        D3D9TestEnvironment env;
        env.layer.adapters[0].caps.DevCaps = c.devCaps;
        env.layer.adapters[0].caps.VertexShaderVersion = c.vertexShader;
        SetGfxThreadingMode(c.threading);
        ASSERT_NE(nullptr, env.CreateDevice());
        SetGfxThreadingMode(saved);
        const std::vector<D3D9Call> creates = env.layer.CallsNamed("CreateDevice");
        ASSERT_EQ(1u, creates.size());
        EXPECT_EQ(int64_t(c.flags), creates[0].args[3]);
        EXPECT_EQ(c.mixed, IsD3D9MixedVertexProcessing());
    }
}

TEST(D3D9Creation, TheBackBufferAndItsDepthSurfaceBecomeTheTargets)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DDevice9* device = GetD3D9Device();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(640u, device->GetPresentParameters().BackBufferWidth);
    EXPECT_EQ(480u, device->GetPresentParameters().BackBufferHeight);
    // These compare pointers: the surfaces bound on the device must be the very ones the context
    // holds as its back buffer, not merely surfaces of equal size.
    EXPECT_EQ(GetD3D9BackBufferDepth().surface, device->GetBoundDepthStencil());
    EXPECT_EQ(GetD3D9BackBufferColor().surface, device->GetBoundRenderTarget());
    EXPECT_EQ(DWORD(D3DZB_TRUE), device->GetRenderState(D3DRS_ZENABLE));
    // The size is asked again through the GfxDevice, which must agree with the present parameters.
    EXPECT_EQ(640, env.device->GetCurrentTargetWidth());
    EXPECT_EQ(480, env.device->GetCurrentTargetHeight());
    EXPECT_TRUE(D3D9TargetHasDepth());
    EXPECT_EQ(D3DFMT_D24S8, GetD3D9CurrentDepthFormat());
}

TEST(D3D9Reset, SizesAtLeastOneAndTheSceneEndsAndRestartsAroundIt)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    // Opens a scene, so that the reset arrives in the middle of a frame.
    env.device->BeginFrame();
    // The BeginScene of the frame just opened must not stay in the record: the search below takes
    // the first match and would find it ahead of the reset.
    env.layer.calls.clear();
    D3D9TestEnvironment::PluginEvents().clear();
    // Neither size is usable. Both 0 and -3 have to reach Reset as 1.
    ASSERT_TRUE(ResetTo(env.device, 0, -3));
    const std::string names = env.layer.CallNames();
    // CallNames joins the calls in the order made, so comparing positions in the text compares
    // order in time: the scene ends, the device resets, the scene begins again.
    const size_t end = names.find("EndScene"), reset = names.find("Reset"), begin = names.find("BeginScene");
    ASSERT_NE(std::string::npos, end);
    ASSERT_NE(std::string::npos, reset);
    ASSERT_NE(std::string::npos, begin);
    EXPECT_LT(end, reset);
    EXPECT_LT(reset, begin);
    const std::vector<D3D9Call> resets = env.layer.CallsNamed("Reset");
    ASSERT_EQ(1u, resets.size());
    EXPECT_EQ(1, resets[0].args[0]);
    EXPECT_EQ(1, resets[0].args[1]);
    // The list was cleared just before, so the reset itself sent exactly these two events, 2 and
    // then 3.
    EXPECT_EQ((std::vector<int>{2, 3}), D3D9TestEnvironment::PluginEvents());
    // The caller's frame continues across the reset, and the matching EndFrame is still due.
    EXPECT_TRUE(env.device->IsInsideFrame());
    EXPECT_TRUE(GetD3D9Device()->IsInsideScene());
    env.device->EndFrame();
}

TEST(D3D9Reset, FindingTheDeviceLostAnswersTrueAndFailuresAnswerFalse)
{
    {
        D3D9TestEnvironment env;
        ASSERT_NE(nullptr, env.CreateDevice());
        env.layer.calls.clear();
        env.layer.resetResults = {D3DERR_DEVICELOST};
        // True does not mean the device is usable. A device found lost during the reset is left
        // for the loss handling to bring back, so callers also have to look at IsValidState.
        EXPECT_TRUE(ResetTo(env.device, 800, 600));
        // The reset stops once the loss is known: no back buffer is fetched and no depth surface
        // made, and the old colour surface is already given up.
        EXPECT_EQ(0, env.layer.CountCalls("GetRenderTarget"));
        EXPECT_EQ(0, env.layer.CountCalls("CreateDepthStencilSurface"));
        EXPECT_FALSE(env.device->IsValidState());
        EXPECT_EQ(nullptr, GetD3D9BackBufferColor().surface);
    }
    {
        D3D9TestEnvironment env;
        ASSERT_NE(nullptr, env.CreateDevice());
        env.layer.resetResults = {E_FAIL};
        LogCapture log;
        // The reverse of the block above: the answer is false, yet the device is not marked as
        // lost.
        EXPECT_FALSE(ResetTo(env.device, 800, 600));
        EXPECT_TRUE(log.Contains("D3D device reset failed [E_FAIL]")) << log.Text();
        EXPECT_TRUE(env.device->IsValidState());
    }
}

TEST(D3D9Loss, PresentLosesTheDeviceAndTheLoopBringsItBack)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    // Scripts the layer's answer to the next Present; the device learns of the loss from that
    // result.
    env.layer.presentResults = {D3DERR_DEVICELOST};
    env.device->PresentFrame();
    EXPECT_FALSE(env.device->IsValidState());
    env.layer.calls.clear();
    env.device->BeginFrame();
    env.device->PresentFrame();
    EXPECT_EQ("", env.layer.CallNames()) << "a lost device neither begins nor presents";

    LogCapture log;
    // Only the release handler is set, to count its calls. It is removed after the first attempt,
    // so the count covers that attempt alone.
    GfxDevice::SetReloadResourcesHandlers(nullptr, nullptr, &CountRenderTextureRelease);
    s_RenderTextureReleases = 0;
    // A device that is still lost cannot be reset yet, so this attempt answers false and leaves
    // the state invalid.
    env.layer.cooperativeResults = {D3DERR_DEVICELOST};
    EXPECT_FALSE(env.device->HandleInvalidState());
    GfxDevice::SetReloadResourcesHandlers(nullptr, nullptr, nullptr);
    EXPECT_EQ(1, s_RenderTextureReleases) << "render textures give up their surfaces first";
    EXPECT_TRUE(log.Contains("  HandleD3DDeviceLost: still lost\n"));
    EXPECT_FALSE(env.device->IsValidState());

    log.Clear();
    // The device now reports that it can be reset, which is the answer that lets the handler go
    // through the full reset.
    env.layer.cooperativeResults = {D3DERR_DEVICENOTRESET};
    EXPECT_TRUE(env.device->HandleInvalidState());
    const std::string text = log.Text();
    size_t at = 0;
    for (const char* line : {"  HandleD3DDeviceLost: needs reset, doing it\n", "FullResetD3DDevice\n",
                             "ResetD3DDevice\n", "dev->Reset\n"})
    {
        const size_t found = text.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << " in " << text;
        at = found;
    }
    EXPECT_TRUE(env.device->IsValidState());
    env.layer.calls.clear();
    // A whole frame after recovery shows that calls reach the device again, where the same methods
    // recorded nothing while it was lost.
    env.device->BeginFrame();
    env.device->EndFrame();
    env.device->PresentFrame();
    EXPECT_EQ(1, env.layer.CountCalls("Present"));
    EXPECT_EQ(GetD3D9BackBufferColor().surface, GetD3D9Device()->GetBoundRenderTarget());
}

TEST(D3D9Loss, AnUnexpectedCodeKeepsItLost)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    env.layer.presentResults = {D3DERR_DRIVERINTERNALERROR};
    env.device->PresentFrame();
    ASSERT_FALSE(env.device->IsValidState());
    // This code is neither "still lost" nor "ready for a reset", so the handler must not attempt
    // one.
    env.layer.cooperativeResults = {D3DERR_INVALIDCALL};
    EXPECT_FALSE(env.device->HandleInvalidState());
    EXPECT_FALSE(env.device->IsValidState());
    // The record was not cleared after creation, so this covers the device's whole life.
    EXPECT_EQ(0, env.layer.CountCalls("Reset"));
}

TEST(D3D9FrameFences, TheMaximumBoundsTheQueriesInFlight)
{
    // The first row sets the limit, how many times a query answers busy before it is done, and the
    // number of presents. The second row holds what must be counted afterwards.
    struct Case
    {
        int maximum, busy, presents;
        int getData, eventQueries, inFlight;
    };
    // With a maximum of 1 the first present leaves its query open. The second asks it 3 times in
    // vain and once with success, 4 calls, and leaves its own query open, so one stays in flight.
    // With 0 both presents wait at once, 3 calls each, 6 in all, and nothing remains.
    const Case cases[] = {
        // Maximum 1: the second present waits for the first's query (busy n times, then done).
        {1, 3, 2, 3 + 1, 2, 1},
        // Maximum 0: each present waits for its own query.
        {0, 2, 2, 2 * (2 + 1), 2, 0},
        // -1: no query at all.
        {-1, 2, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        D3D9TestEnvironment env;
        ASSERT_NE(nullptr, env.CreateDevice());
        env.device->SetMaxBufferedFrames(c.maximum);
        env.layer.queryBusyAnswers = c.busy;
        // Drops what device creation recorded, so the counts belong to the presents alone.
        env.layer.calls.clear();
        for (int i = 0; i < c.presents; ++i)
            env.device->PresentFrame();
        EXPECT_EQ(c.getData, env.layer.CountCalls("GetData"));
        int events = 0;
        // The first argument is the query type; queries of other types are not counted as fences.
        for (const D3D9Call& call : env.layer.CallsNamed("CreateQuery"))
            events += call.args[0] == D3DQUERYTYPE_EVENT ? 1 : 0;
        EXPECT_EQ(c.eventQueries, events);
        EXPECT_EQ(c.inFlight, GetD3D9FrameFenceCount());
    }
}

// Every call of the layer that makes an object notes the object, so that a log tells a new object
// from a released one whose address it reuses; a refused call notes none.
TEST(D3D9Creation, EveryMadeObjectIsNotedWithItsCall)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DDevice9* device = GetD3D9Device();
    ASSERT_NE(nullptr, device);
    std::vector<IDirect3DResource9*> made;
    // Looks at the last recorded call, so it has to run directly after the creation it checks,
    // with no other device call in between.
    auto expectNoted = [&env, &made](const char* name, IDirect3DResource9* object) {
        ASSERT_NE(nullptr, object) << name;
        // Kept alive until the end of the test. Objects that exist together cannot share an
        // address, so each noted value stands for one object.
        made.push_back(object);
        EXPECT_EQ(name, env.layer.calls.back().name);
        // The record stores the object's address as a 64-bit integer, hence the cast.
        EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(object)), env.layer.calls.back().made) << name;
    };
    IDirect3DVertexBuffer9* vertices = nullptr;
    EXPECT_EQ(S_OK, device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    expectNoted("CreateVertexBuffer", vertices);
    IDirect3DIndexBuffer9* indices = nullptr;
    EXPECT_EQ(S_OK, device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    expectNoted("CreateIndexBuffer", indices);
    // The element list carries no length; the end marker closes it.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          D3D9DeclarationEnd()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    EXPECT_EQ(S_OK, device->CreateVertexDeclaration(elements, &declaration));
    expectNoted("CreateVertexDeclaration", declaration);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(S_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    expectNoted("CreateTexture", texture);
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(S_OK, device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr));
    expectNoted("CreateCubeTexture", cube);
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(S_OK, device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr));
    expectNoted("CreateVolumeTexture", volume);
    IDirect3DSurface9* target = nullptr;
    EXPECT_EQ(S_OK, device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr));
    expectNoted("CreateRenderTarget", target);
    IDirect3DSurface9* plain = nullptr;
    EXPECT_EQ(S_OK, device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr));
    expectNoted("CreateOffscreenPlainSurface", plain);
    IDirect3DSurface9* depth = nullptr;
    EXPECT_EQ(S_OK, device->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr));
    expectNoted("CreateDepthStencilSurface", depth);
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(S_OK, device->CreateQuery(D3DQUERYTYPE_EVENT, &query));
    expectNoted("CreateQuery", query);

    IDirect3DVertexBuffer9* none = nullptr;
    // A buffer of zero length is refused. The call is still recorded, but with 0 for the object,
    // and the output pointer stays null.
    EXPECT_NE(S_OK, device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &none, nullptr));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0, env.layer.calls.back().made);
    // The refused buffer was never added to the list, so each entry is a real object whose one
    // reference is given back here.
    for (IDirect3DResource9* object : made)
        object->Release();
}
