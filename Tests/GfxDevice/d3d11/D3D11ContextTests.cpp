// The Direct3D 11 context over the recording layer: the feature levels asked for, loading and
// its failures, the device selection's fallback, the swap chain per resolution and sample count,
// the back-buffer views and their names, window resizes and the release order.
#include <gtest/gtest.h>
#include "Platform/D3D9/D3D9Layer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The process's command line for one test.
struct D3D11CommandLine
{
    explicit D3D11CommandLine(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        // Index 0 of a command line is the program's name, so one is put in front and the switches
        // under test start at 1. The insert can reallocate the array, so it has to come before
        // data() is read. The array stays a member and lives until the destructor sets an empty
        // command line again.
        m_Arguments.insert(m_Arguments.begin(), "player");
        SetCommandLineArguments(int(m_Arguments.size()), m_Arguments.data());
    }
    ~D3D11CommandLine() { SetCommandLineArguments(0, nullptr); }
    std::vector<const char*> m_Arguments;
};
}  // namespace

// Forced levels come out ascending whatever the order of their switches, and the three defaults
// follow without removal of duplicates. The last case passes 10-1, 9-1 and 11-0 and expects
// 0x9100, 0xA100, 0xB000, then 0xB000, 0xA100, 0xA000, so 11_0 and 10_1 are listed twice.
TEST(D3D11FeatureLevels, ForcedLevelsComeFirstLowestFirstThenTheDefaults)
{
    const struct
    {
        std::vector<const char*> arguments;
        std::vector<D3D_FEATURE_LEVEL> levels;
    } kCases[] = {
        {{}, {0xB000, 0xA100, 0xA000}},
        {{"-force-feature-level-9-3"}, {0x9300, 0xB000, 0xA100, 0xA000}},
        {{"-force-feature-level-10-1", "-force-feature-level-9-1", "-force-feature-level-11-0"},
         {0x9100, 0xA100, 0xB000, 0xB000, 0xA100, 0xA000}},
    };
    for (const auto& entry : kCases)
    {
        D3D11CommandLine commandLine(entry.arguments);
        EXPECT_EQ(entry.levels, BuildD3D11FeatureLevelList()) << entry.arguments.size() << " switches";
    }
    // The runtime is asked for exactly that list, single-threaded, for the hardware driver.
    D3D11TestEnvironment env;
    D3D11CommandLine commandLine({"-force-feature-level-9-3"});
    ASSERT_TRUE(InitializeD3D11());
    EXPECT_EQ(std::vector<D3D_FEATURE_LEVEL>({0x9300, 0xB000, 0xA100, 0xA000}), env.layer.requestedLevels);
    const D3D11Call create = env.layer.CallsNamed("D3D11CreateDevice").at(0);
    // In order: no adapter, driver type 1 (hardware), no software module, flags 1
    // (single-threaded), four requested levels and SDK version 7. The 4 is one forced level plus
    // the three defaults.
    EXPECT_EQ((std::vector<int64_t>{0, 1, 0, 1, 4, 7}), create.args);
    // The first level in the list that the hardware has is taken, so 9_3 wins although higher ones
    // follow it. This is why forced levels must come first.
    EXPECT_EQ(D3D_FEATURE_LEVEL_9_3, GetD3D11FeatureLevel());
    ShutdownD3D11();
    CleanupD3D11();
}

// Each case breaks one stage of start-up: the module is missing, its creation entry point is
// missing, or the device call fails with DXGI_ERROR_UNSUPPORTED (0x887a0004). CreateDevice must
// then return null, log the line for that stage and give back what it had taken.
TEST(D3D11Loading, FailuresAreLoggedAndLeaveNothingAllocated)
{
    const struct
    {
        bool withD3D11, withCreate;
        std::vector<D3D_FEATURE_LEVEL> hardware;
        const char* line;
    } kCases[] = {
        {false, true, {0xB000}, "d3d11: no D3D11 installed\n"},
        {true, false, {0xB000}, "d3d11: D3D11CreateDevice not found\n"},
        // Hardware of level 9_x only: the default list does not ask for it.
        {true, true, {0x9300, 0x9200, 0x9100}, "d3d11: failed to create D3D11 device (0x887a0004)\n"},
    };
    for (const auto& entry : kCases)
    {
        D3D11TestEnvironment env(true);
        env.InstallModules(entry.withD3D11, entry.withCreate, true);
        env.layer.hardwareLevels = entry.hardware;
        LogCapture log;
        EXPECT_EQ(nullptr, env.CreateDevice());
        EXPECT_TRUE(log.Contains(entry.line)) << log.Text();
        // Live objects and module loads are counts that must be back at zero. The Direct3D 9 layer
        // is checked as well because the profile markers go through it, so its module could stay
        // loaded after a failed start.
        EXPECT_EQ(0, env.layer.liveObjects);
        EXPECT_EQ(0, env.layer.moduleLoads);
        EXPECT_EQ(0, GetD3D9Layer().moduleLoads);
        EXPECT_EQ(nullptr, GetD3D11Device());
    }
}

// The marker entry points are optional: without them device creation still succeeds, nothing about
// d3d9 is logged, and profile events become calls that do nothing.
TEST(D3D11Loading, WithoutTheEventModuleTheMarkersStayOffSilently)
{
    D3D11TestEnvironment env(false);
    LogCapture log;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(nullptr, GetD3D11BeginEventEntry());
    EXPECT_EQ(nullptr, GetD3D11EndEventEntry());
    EXPECT_FALSE(log.Contains("d3d9")) << log.Text();
    device->BeginProfileEvent("Frame");
    device->EndProfileEvent();
    EXPECT_TRUE(GetD3D9Layer().openMarkers.empty());
}

namespace
{
int s_D3D9Creations = 0;
GfxDevice* CreateD3D11ForSelection(bool) { return CreateD3D11GfxDevice(); }
// Returns a null device, so the counter can show the fallback without Direct3D 9 being started.
GfxDevice* CreateStandInForDirect3D9(bool)
{
    ++s_D3D9Creations;
    return CreateNullGfxDevice();
}
}  // namespace

// A forced kind sets where selection starts, not where it ends. The hardware has just 9_1 while
// the default list asks for 11_0, 10_1 and 10_0, so creation fails and selection calls the
// Direct3D 9 creator once.
TEST(D3D11Loading, HardwareWithoutALevelAskedForMakesSelectionMoveOnToDirect3D9)
{
    D3D11TestEnvironment env;
    env.layer.hardwareLevels = {D3D_FEATURE_LEVEL_9_1};
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, &CreateD3D11ForSelection);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, &CreateStandInForDirect3D9);
    SetForcedGfxDeviceKind(kGfxDeviceKindD3D11);
    s_D3D9Creations = 0;
    LogCapture log;
    const GfxDeviceSetupInput input = {1, false, false, nullptr};
    EXPECT_TRUE(InitializeGfxDevice(input));
    EXPECT_TRUE(log.Contains("Forcing GfxDevice: 2\n"));
    EXPECT_TRUE(log.Contains("d3d11: failed to create D3D11 device (0x887a0004)\n"));
    EXPECT_EQ(1, s_D3D9Creations);
    // The device goes first, while the selection that made it is still in place. Selection state
    // and creators are global, so they are then reset to keep them from later tests.
    DestroyGfxDevice();
    ResetGfxDeviceSelection();
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D11, nullptr);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
}

// The request is an upper bound, and 1 is the result when nothing supported fits under it. With 2
// and 4 supported, a request of 8 gives 4 and a request of 3 gives 2; requests of 0 and 1 both
// give 1.
TEST(D3D11Resolution, TheSampleCountIsTheHighestSupportedAtOrBelowTheRequest)
{
    const struct
    {
        int antiAliasing;
        std::vector<UINT> supported;
        UINT samples;
    } kCases[] = {
        {8, {2, 4}, 4}, {0, {2, 4, 8}, 1}, {1, {2, 4}, 1}, {8, {}, 1}, {2, {2}, 2}, {3, {2, 4}, 2},
    };
    for (const auto& entry : kCases)
    {
        D3D11TestEnvironment env;
        // The layer's own list is emptied first, so a case's counts are the complete set. A count
        // of 1 is not listed in any case, yet it must work as the fallback.
        env.layer.multisamples.clear();
        for (UINT samples : entry.supported)
            env.layer.multisamples.push_back({DXGI_FORMAT_R8G8B8A8_UNORM, samples, 1});
        ASSERT_NE(nullptr, env.CreateDevice());
        ASSERT_TRUE(env.SetupResolution(640, 480, entry.antiAliasing));
        const D3D11Call create = env.layer.CallsNamed("CreateSwapChain").at(0);
        EXPECT_EQ(int64_t(entry.samples), create.args[4]) << "anti-aliasing " << entry.antiAliasing;
        EXPECT_EQ(int(entry.samples), GetD3D11BackBufferSampleCount());
    }
}

TEST(D3D11Resolution, AnUnchangedSampleCountSwitchesInPlaceAChangedOneMakesANewSwapChain)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(env.SetupResolution(640, 480, 4));
    IDXGISwapChain* first = GetD3D11SwapChain();
    ASSERT_NE(nullptr, first);
    env.layer.calls.clear();
    ASSERT_TRUE(env.SetupResolution(800, 600, 4, true));
    EXPECT_EQ(first, GetD3D11SwapChain());
    EXPECT_EQ(0, env.layer.CountCalls("CreateSwapChain"));
    // The target first, then full screen, then the target once more without a refresh rate.
    const std::vector<D3D11Call> resizes = env.layer.CallsNamed("ResizeTarget");
    ASSERT_EQ(2u, resizes.size());
    // Width, height, refresh rate 60/1 and format 28 (R8G8B8A8_UNORM). The second call has 0/0,
    // which leaves the rate unspecified.
    EXPECT_EQ((std::vector<int64_t>{800, 600, 60, 1, 28}), resizes[0].args);
    EXPECT_EQ((std::vector<int64_t>{800, 600, 0, 0, 28}), resizes[1].args);
    EXPECT_EQ(TRUE, GetD3D11SwapChainState(first).fullscreen);
    EXPECT_EQ(800, GetD3D11BackBufferColor().width);
    EXPECT_EQ(800, device->GetWindowWidth());

    env.layer.calls.clear();
    // The sample count of a swap chain is fixed at creation, so going from 4 to 2 needs a new one.
    // Full screen is not asked for this time, and DXGI does not allow a chain to be released while
    // it is full screen.
    ASSERT_TRUE(env.SetupResolution(800, 600, 2));
    // Full screen is left before the old chain goes; the new one is windowed with 2 samples.
    EXPECT_EQ(std::vector<int64_t>{FALSE}, env.layer.CallsNamed("SetFullscreenState").at(0).args);
    ASSERT_EQ(1, env.layer.CountCalls("CreateSwapChain"));
    EXPECT_EQ(2, env.layer.CallsNamed("CreateSwapChain")[0].args[4]);
    EXPECT_EQ(1, env.layer.CountCalls("MakeWindowAssociation"));
    // 3 is no-window-changes (1) plus no-alt-enter (2), so DXGI does not switch to full screen by
    // itself.
    EXPECT_EQ(3, env.layer.CallsNamed("MakeWindowAssociation")[0].args[1]);
}

TEST(D3D11Resolution, BackBufferViewsFollowTheFeatureLevelAndCarryTheirNames)
{
    const struct
    {
        D3D_FEATURE_LEVEL level;
        bool shaderView;
    } kCases[] = {{D3D_FEATURE_LEVEL_9_3, false}, {D3D_FEATURE_LEVEL_10_0, true}, {D3D_FEATURE_LEVEL_11_0, true}};
    for (const auto& entry : kCases)
    {
        D3D11TestEnvironment env;
        env.layer.hardwareLevels = {entry.level};
        // 9_3 is not in the default list and has to be forced. "-none" matches no level switch, so
        // the other cases run with the defaults.
        const char* force = entry.level == D3D_FEATURE_LEVEL_9_3 ? "-force-feature-level-9-3" : "-none";
        D3D11CommandLine commandLine({force});
        ASSERT_NE(nullptr, env.CreateDevice());
        ASSERT_TRUE(env.SetupResolution(320, 200, 1));
        const D3D11SwapChainState& chain = GetD3D11SwapChainState(GetD3D11SwapChain());
        // 0x20 is render-target output and 0x10 shader input, so 0x30 is both.
        EXPECT_EQ(entry.shaderView ? 0x30u : 0x20u, chain.desc.BufferUsage);
        EXPECT_EQ(1u, chain.desc.BufferCount);
        EXPECT_EQ(TRUE, chain.desc.Windowed);
        EXPECT_EQ(2u, chain.desc.Flags);
        const D3D11ColorSurface& color = GetD3D11BackBufferColor();
        EXPECT_EQ(entry.shaderView, color.shaderView != nullptr);
        ASSERT_NE(nullptr, color.targetViews[0]);
        ASSERT_NE(nullptr, color.secondaryTargetViews[0]);
        EXPECT_EQ("SwapChain-BackBuffer-Texture-320x200", color.texture->GetDebugName());
        EXPECT_EQ("SwapChain-BackBuffer-RTV-320x200", color.targetViews[0]->GetDebugName());
        EXPECT_EQ("SwapChain-BackBuffer-RTVSec-320x200", color.secondaryTargetViews[0]->GetDebugName());
        if (color.shaderView != nullptr)
        {
            EXPECT_EQ("SwapChain-BackBuffer-SRV-320x200", color.shaderView->GetDebugName());
        }
        D3D11_RENDER_TARGET_VIEW_DESC primary, secondary;
        color.targetViews[0]->GetDesc(&primary);
        color.secondaryTargetViews[0]->GetDesc(&secondary);
        // 28 is R8G8B8A8_UNORM and 29 its sRGB form: two views of one texture, so sRGB writing can
        // change by binding the other view.
        EXPECT_EQ(28u, primary.Format);
        EXPECT_EQ(29u, secondary.Format);
        EXPECT_EQ(UINT(D3D11_RTV_DIMENSION_TEXTURE2D), primary.ViewDimension);
        // The depth surface: D24S8, typeless from 10_0 on so that it could be sampled.
        const D3D11DepthSurface& depth = GetD3D11BackBufferDepth();
        ASSERT_NE(nullptr, depth.depthView);
        // 44 is R24G8_TYPELESS, 45 is D24_UNORM_S8_UINT.
        EXPECT_EQ(entry.shaderView ? 44u : 45u, depth.texture->Format());
        EXPECT_EQ(2, depth.depthFormat);
        // Both are bound, the secondary view unused while sRGB writing is off.
        ID3D11DeviceContext* context = GetD3D11Context();
        EXPECT_EQ(color.targetViews[0], context->RenderTarget(0));
        EXPECT_EQ(depth.depthView, context->DepthTarget());
    }
}

TEST(D3D11Resolution, AFailedSwapChainReportsFailureAndAWindowResizeResizesTheBuffers)
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    // Nothing to present into: the screen manager must hear of it.
    env.layer.createSwapChainResults = {E_OUTOFMEMORY};
    // The listed result applies to one CreateSwapChain call. The same request succeeds right
    // after, so a failed setup must not be remembered as the current resolution.
    EXPECT_FALSE(env.SetupResolution(640, 480, 1));
    EXPECT_EQ(nullptr, GetD3D11SwapChain());
    ASSERT_TRUE(env.SetupResolution(640, 480, 1));
    env.layer.calls.clear();
    // The views go before the buffers are resized (the layer refuses a resize while referenced).
    ResizeD3D11SwapChain(device, 1000, 700);
    EXPECT_TRUE(env.layer.errors.empty());
    EXPECT_EQ((std::vector<int64_t>{1, 1000, 700, 28, 2}), env.layer.CallsNamed("ResizeBuffers").at(0).args);
    EXPECT_EQ(1000, GetD3D11BackBufferColor().width);
    EXPECT_EQ(1000u, GetD3D11SwapChainState(GetD3D11SwapChain()).desc.BufferDesc.Width);
    EXPECT_EQ(1000, device->GetCurrentTargetWidth());
    EXPECT_EQ(700, device->GetWindowHeight());
    EXPECT_EQ("SwapChain-BackBuffer-RTV-1000x700", GetD3D11BackBufferColor().targetViews[0]->GetDebugName());
}
