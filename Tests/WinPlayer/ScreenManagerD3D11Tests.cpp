// The screen manager and its display modes with the Direct3D 11 device over the recording layer:
// a full-screen switch whose first swap chain fails, the window styled once before the first
// attempt, and a window resize that resizes the swap chain and stores its size without a switch.
#include <gtest/gtest.h>
#include <string>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Modules.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/DisplayModesWin.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "PlatformDependent/WinPlayer/ScreenManagerWin.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace ScreenManagerD3D11TestsLocal
{
// Shared setup for the tests. SetUp fills process-wide state (registry store, player settings,
// display modes, Direct3D layer and context, graphics caps, module map) and TearDown puts it back,
// so one test's values do not reach the next. TearDown also checks the layer's live object count
// and error list, so a leak or misuse fails a test whose own expectations all passed.
struct ScreenManagerD3D11Fixture : testing::Test
{
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    ModuleMapEntry modules[2] = {MakeD3D11ModuleEntry(), {"d3d9.dll", nullptr, nullptr, 0, nullptr, nullptr}};
    GfxDevice* device = nullptr;
    HWND window = nullptr;

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Direct3D 11 Screens";
        // The context holds the address of a fixture member, so TearDown must clear it before the
        // fixture is destroyed.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        // The fallback tests depend on these three sizes: a failed 1024x768 switch goes to
        // 800x600, then to 640x480. Adding or removing a mode changes the number of swap chains
        // they expect.
        const Win32TestDisplayMode modes[] = {{{1024, 768, 32, 60}, true, true},
                                              {{800, 600, 32, 60}, true, true},
                                              {{640, 480, 32, 60}, true, true}};
        SetDisplayModesForTesting(modes, 3, {1024, 768, 32, 60}, {0, 0, 1024, 768});
        static const WCHAR kClass[] = u"ScreenManagerD3D11TestClass";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = kClass;
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, kClass, u"", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ClearErrorDetails();
        ResetD3D11Layer();
        ResetD3D11Context();
        // The caps are a global, reset before the device is created and again after it is deleted.
        gGraphicsCaps = GraphicsCaps();
        // The map is in place before the device is created and is removed only after the device is
        // gone.
        SetModuleNameMap(modules, 2);
        device = CreateD3D11GfxDevice();
    }
    void TearDown() override
    {
        // The device goes first, because the live object count below is expected to be zero only
        // once it has released what it holds. It can be null here: TearDown also runs after a test
        // stops at its ASSERT_NE on the device.
        if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        EXPECT_EQ(0, GetD3D11Layer().liveObjects);
        // The errors must be read before ResetD3D11Layer; each one becomes a failure of its own.
        for (const std::string& error : GetD3D11Layer().errors)
            ADD_FAILURE() << "Direct3D 11 misuse: " << error;
        SetModuleNameMap(nullptr, 0);
        ResetD3D11Context();
        ResetD3D11Layer();
        gGraphicsCaps = GraphicsCaps();
        DestroyWindow(window);
        SetDisplayModesForTesting(nullptr, -1, {0, 0, 0, 0}, {0, 0, 0, 0});
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
        ClearErrorDetails();
    }
};
}  // namespace ScreenManagerD3D11TestsLocal

using namespace ScreenManagerD3D11TestsLocal;

TEST_F(ScreenManagerD3D11Fixture, AFailedSwitchReportsTheD3D11TextAndTakesTheNextLowerMode)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    DisplayModesWin modes;
    modes.SetWindow(window);
    D3D11Layer& layer = GetD3D11Layer();
    // One queued result fails only the first CreateSwapChain; the second attempt is expected to
    // succeed.
    layer.createSwapChainResults = {E_OUTOFMEMORY};
    // samples starts at -1, so the 0 expected later shows that the call wrote it.
    int back = 0, front = 0, depth = 0, samples = -1;
    ASSERT_TRUE(modes.SetResolutionD3D11(1024, 768, true, 0, back, front, depth, samples));
    const std::string details = GetErrorDetails().c_str();
    EXPECT_NE(std::string::npos, details.find("Switching D3D11 to resolution 1024x768 failed, trying lower one"))
        << details;
    const std::vector<D3D11Call> creates = layer.CallsNamed("CreateSwapChain");
    // This must be an ASSERT, since creates[1] is indexed next.
    ASSERT_EQ(2u, creates.size());
    // Arguments 1 and 2 of the recorded call are the width and height.
    EXPECT_EQ(800, creates[1].args[1]);
    EXPECT_EQ(600, creates[1].args[2]);
    EXPECT_FALSE(GetD3D11SwapChainState(GetD3D11SwapChain()).desc.Windowed);
    EXPECT_TRUE(modes.IsFullscreen());
    EXPECT_EQ(800, modes.GetCurrentWidth());
    EXPECT_EQ(4, back);
    EXPECT_EQ(4, front);
    EXPECT_EQ(4, depth);
    EXPECT_EQ(0, samples);
    // The window was styled for full screen once, before the first attempt (a popup window).
    EXPECT_NE(0u, DWORD(GetWindowLongPtrW(window, GWL_STYLE)) & DWORD(WS_POPUP));

}

TEST_F(ScreenManagerD3D11Fixture, EveryFailedSwapChainEndsInAllSwitchesFailed)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    DisplayModesWin modes;
    modes.SetWindow(window);
    D3D11Layer& layer = GetD3D11Layer();
    // One failure for each attempt: 1024x768, 800x600, 640x480 and the windowed one. With fewer
    // entries the last attempt would not be made to fail.
    layer.createSwapChainResults = {E_FAIL, E_FAIL, E_FAIL, E_FAIL};
    int back, front, depth, samples;
    EXPECT_FALSE(modes.SetResolutionD3D11(1024, 768, true, 0, back, front, depth, samples));
    const std::string details = GetErrorDetails().c_str();
    // The lowest mode logs this text too, although the attempt after it is the windowed one.
    EXPECT_NE(std::string::npos, details.find("Switching D3D11 to resolution 640x480 failed, trying lower one"))
        << details;
    EXPECT_NE(std::string::npos, details.find("All resolution switches have failed")) << details;
    // Three full-screen modes, then one windowed attempt.
    const std::vector<D3D11Call> creates = layer.CallsNamed("CreateSwapChain");
    ASSERT_EQ(4u, creates.size());
    // After total failure no swap chain is left behind and the mode is not reported as full
    // screen.
    EXPECT_EQ(nullptr, GetD3D11SwapChain());
    EXPECT_FALSE(modes.IsFullscreen());
}

TEST_F(ScreenManagerD3D11Fixture, AWindowResizeResizesTheSwapChainAndStoresTheSizeWithoutASwitch)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    ScreenManagerWin screen;
    screen.SetWindow(window);
    ASSERT_TRUE(screen.SetResolutionImmediate(640, 480, false, 0));
    // This is a reference, so the checks after the resize read the device's current statistics
    // without fetching them again.
    const GfxFrameStatistics& stats = device->GetFrameStats();
    EXPECT_EQ(640, stats.screenWidth);
    EXPECT_EQ(4, stats.screenBPP);
    EXPECT_EQ(640, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    D3D11Layer& layer = GetD3D11Layer();
    EXPECT_EQ(1, layer.CountCalls("CreateSwapChain"));
    // Dropping the calls of the first switch makes the counts below cover the resize alone;
    // otherwise its CreateSwapChain would still be counted.
    layer.calls.clear();
    // 700x500 is not one of the listed display modes, and the window is not full screen, so the
    // size has to be taken as given.
    screen.OnWindowResized(700, 500);
    EXPECT_EQ(0, layer.CountCalls("CreateSwapChain"));
    EXPECT_EQ(0, layer.CountCalls("ResizeTarget"));
    EXPECT_EQ(0, layer.CountCalls("SetFullscreenState"));
    ASSERT_EQ(1, layer.CountCalls("ResizeBuffers"));
    EXPECT_EQ(700, screen.GetWidth());
    // The new width is checked in each place that keeps it: screen manager, device target, stored
    // preferences, statistics and back buffer. All of them would differ from the earlier 640 only
    // if the resize reached them.
    EXPECT_EQ(700, device->GetCurrentTargetWidth());
    EXPECT_EQ(700, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(500, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
    // The -1 format values leave the statistics' bytes per pixel as they were.
    EXPECT_EQ(700, stats.screenWidth);
    EXPECT_EQ(4, stats.screenBPP);
    EXPECT_EQ(700, GetD3D11BackBufferColor().width);
}
