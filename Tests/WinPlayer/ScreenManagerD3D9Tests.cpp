// The screen manager and its display modes with the Direct3D 9 device over the recording layer:
// the adapter's mode list, a full-screen switch whose first reset fails, and the back-buffer
// values reaching the frame statistics.
#include <gtest/gtest.h>
#include <string>
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Modules.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/DisplayModesWin.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/ScreenManagerWin.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace ScreenManagerD3D9TestsLocal
{
// Kept at namespace scope because MainWindow, the callback given to the context services, takes no
// argument through which a fixture could be passed.
HWND s_Window = nullptr;
HWND MainWindow() { return s_Window; }

// Builds the Direct3D 9 environment before each test and takes it down afterwards. Registry,
// player settings and window come first, then the recording layer with its adapter, then the
// module map and services, and the device last. A test that needs other adapter modes would have
// to add them before CreateD3D9GfxDevice.
struct ScreenManagerD3D9Fixture : testing::Test
{
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    // Passed to SetModuleNameMap by address, so it lives as long as the fixture; TearDown clears
    // the map before this member goes.
    ModuleMapEntry module = MakeD3D9ModuleEntry();
    GfxDevice* device = nullptr;

    void SetUp() override
    {
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Direct3D Screens";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        // The display itself offers one mode, 1024x768, so a list with more sizes than that can be
        // told apart as the adapter's.
        const Win32TestDisplayMode modes[] = {{{1024, 768, 32, 60}, true, true}};
        SetDisplayModesForTesting(modes, 1, {1024, 768, 32, 60}, {0, 0, 1024, 768});
        static const WCHAR kClass[] = u"ScreenManagerD3D9TestClass";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = kClass;
        RegisterClassExW(&windowClass);
        s_Window = CreateWindowExW(0, kClass, u"", WS_CAPTION, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ClearErrorDetails();

        // Layer, context and capabilities are process-wide. Resetting them here keeps calls,
        // queued results and capabilities of an earlier test out of this one.
        ResetD3D9Layer();
        ResetD3D9Context();
        gGraphicsCaps = GraphicsCaps();
        D3D9Layer& layer = GetD3D9Layer();
        ConfigureTypicalD3D9Layer(layer);
        // Too small for the list, and a 16-bit mode of a listed size.
        layer.adapters[0].modes.push_back({320, 240, 60, D3DFMT_X8R8G8B8});
        layer.adapters[0].modes.push_back({800, 600, 75, D3DFMT_R5G6B5});
        SetModuleNameMap(&module, 1);
        D3D9ContextServices services;
        services.getMainWindow = &MainWindow;
        SetD3D9ContextServices(services);
        device = CreateD3D9GfxDevice(false);
    }
    void TearDown() override
    {
        // Null when creation failed. The tests assert on that themselves, and TearDown still runs
        // after such an assertion.
        if (device != nullptr)
            VORNA_DELETE(device, kMemGfxDevice);
        // A leak check for each test in the fixture: with the device gone, no Direct3D object may
        // be left. It has to stand between deleting the device and ResetD3D9Layer.
        EXPECT_EQ(0, GetD3D9Layer().liveObjects);
        SetModuleNameMap(nullptr, 0);
        SetD3D9ContextServices(D3D9ContextServices());
        ResetD3D9Context();
        ResetD3D9Layer();
        gGraphicsCaps = GraphicsCaps();
        DestroyWindow(s_Window);
        s_Window = nullptr;
        SetDisplayModesForTesting(nullptr, -1, {0, 0, 0, 0}, {0, 0, 0, 0});
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
        ClearErrorDetails();
    }
};
}  // namespace ScreenManagerD3D9TestsLocal

using namespace ScreenManagerD3D9TestsLocal;

TEST_F(ScreenManagerD3D9Fixture, TheModeListIsTheAdaptersWithTheirBits)
{
    ASSERT_NE(nullptr, device);
    // The scope ends with the test body, so the device is no longer in use there when TearDown
    // deletes it.
    ScopedGfxDevice scoped(device);
    DisplayModesWin modes;
    modes.EnumerateDisplayModes();
    const DisplayModesWin::ResolutionList& list = modes.GetResolutionList();
    // 320x240 is left out, and the 16-bit 800x600 mode adds no fourth size because it joins the
    // 800x600 already listed.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(640, list[0].width);
    EXPECT_EQ(800, list[1].width);
    EXPECT_EQ(1024, list[2].width);
    // One resolution with two rates, each with its own depth: 60 Hz at 32 bits, and the added
    // R5G6B5 mode of 75 Hz at 16 bits.
    ASSERT_EQ(2u, list[1].refreshRates.size());
    EXPECT_EQ(60, list[1].refreshRates[0].rate);
    EXPECT_EQ(32, list[1].refreshRates[0].bitsPerPixel);
    EXPECT_EQ(75, list[1].refreshRates[1].rate);
    EXPECT_EQ(16, list[1].refreshRates[1].bitsPerPixel);
    EXPECT_EQ(1024, modes.GetDesktopWidth());
}

TEST_F(ScreenManagerD3D9Fixture, AFailedFirstResetTakesTheNextLowerMode)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    DisplayModesWin modes;
    modes.SetWindow(s_Window);
    // One queued result fails the first reset only; once the queue is used up, the next reset
    // succeeds.
    GetD3D9Layer().resetResults = {D3DERR_INVALIDCALL};
    // Forgets the calls made so far, so that the resets counted below belong to this switch.
    GetD3D9Layer().calls.clear();
    // The start values differ from the expected ones (4, 4, 4 and 0), so a value the switch did
    // not write would show. That is why samples begins at -1.
    int back = 0, front = 0, depth = 0, samples = -1;
    ASSERT_TRUE(modes.SetResolutionD3D9(1024, 768, true, 0, back, front, depth, samples));
    const std::string details = GetErrorDetails().c_str();
    EXPECT_NE(std::string::npos, details.find("Switching to resolution 1024x768 failed, trying lower one")) << details;
    const std::vector<D3D9Call> resets = GetD3D9Layer().CallsNamed("Reset");
    ASSERT_EQ(2u, resets.size());
    EXPECT_EQ(800, resets[1].args[0]);
    EXPECT_EQ(600, resets[1].args[1]);
    EXPECT_EQ(0, resets[1].args[3]);  // full screen
    // The size kept is that of the reset that succeeded, 800x600, and not the 1024x768 asked for.
    EXPECT_EQ(800, modes.GetCurrentWidth());
    EXPECT_TRUE(modes.IsFullscreen());
    EXPECT_EQ(4, back);
    EXPECT_EQ(4, front);
    EXPECT_EQ(4, depth);
    EXPECT_EQ(0, samples);
}

TEST_F(ScreenManagerD3D9Fixture, EveryFailureEndsInAllSwitchesFailed)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    DisplayModesWin modes;
    modes.SetWindow(s_Window);
    // One failure for each attempt. With three entries the fourth reset, the windowed one, would
    // succeed and the switch with it.
    GetD3D9Layer().resetResults = {E_FAIL, E_FAIL, E_FAIL, E_FAIL};
    // Not read after the failed switch, so they carry no start value.
    int back, front, depth, samples;
    EXPECT_FALSE(modes.SetResolutionD3D9(1024, 768, true, 0, back, front, depth, samples));
    const std::string details = GetErrorDetails().c_str();
    EXPECT_NE(std::string::npos, details.find("All resolution switches have failed")) << details;
    // Three full-screen modes, then one windowed attempt.
    const std::vector<D3D9Call> resets = GetD3D9Layer().CallsNamed("Reset");
    ASSERT_EQ(4u, resets.size());
    // The windowed flag of the reset: 1 here for the last attempt, 0 for a full-screen one.
    EXPECT_EQ(1, resets[3].args[3]);
}

TEST_F(ScreenManagerD3D9Fixture, ScreenBytesFollowTheBackBufferValues)
{
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice scoped(device);
    ScreenManagerWin screen;
    screen.SetWindow(s_Window);
    ASSERT_TRUE(screen.SetResolutionImmediate(640, 480, false, 0));
    const GfxFrameStatistics& stats = device->GetFrameStats();
    EXPECT_EQ(640, stats.screenWidth);
    EXPECT_EQ(4, stats.screenBPP);
    EXPECT_EQ(4, stats.screenFrontBPP);
    EXPECT_EQ(4, stats.screenDepthBPP);
    // (front + depth) x samples (none counts 1) + back, per pixel.
    EXPECT_EQ(640 * 480 * ((4 + 4) * 1 + 4), stats.screenBytes);
    // The call log is not cleared in this test, so the count also shows that creating the device
    // made no reset of its own.
    EXPECT_EQ(1, GetD3D9Layer().CountCalls("Reset"));
}
