// Display modes over fake mode lists of the platform stand-in: the filter and the order of the
// list, the best resolution and refresh rate for a request, the OpenGL switch with its fallback
// and its error details, and the window's style and placement.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/DisplayModesWin.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
Win32TestDisplayMode Mode(int width, int height, int bits = 32, int rate = 60, bool passesTest = true,
                          bool switches = true)
{
    return {{width, height, bits, rate}, passesTest, switches};
}
// Passes the mode test but refuses the real switch, so it gets into the list and fails only when
// SetResolutionGL tries it.
Win32TestDisplayMode Failing(int width, int height) { return Mode(width, height, 32, 60, true, false); }

struct DisplayModesFixture : testing::Test
{
    // Enumeration lists nothing without a current device. The device is declared before scoped,
    // which holds its address and is destroyed first.
    RecordingGfxDevice device{kGfxDeviceKindOpenGL};
    ScopedGfxDevice scoped{&device};
    HWND window = nullptr;

    void SetUp() override { ClearErrorDetails(); }
    void TearDown() override
    {
        ClearErrorDetails();
        if (window != nullptr)
            DestroyWindow(window);
        SetDisplayModesForTesting(nullptr, -1, {0, 0, 0, 0}, {0, 0, 0, 0});
    }
    // A virtual screen whose right edge is 0 counts as not given and becomes the desktop's
    // rectangle. {-1024, 0, 1024, 768} is kept, because its right edge is 1024.
    void SetModes(const std::vector<Win32TestDisplayMode>& modes, int desktopWidth, int desktopHeight,
                  RECT virtualScreen = {0, 0, 0, 0}, int desktopRate = 60)
    {
        if (virtualScreen.right == 0)
            virtualScreen = {0, 0, desktopWidth, desktopHeight};
        SetDisplayModesForTesting(modes.data(), int(modes.size()), {desktopWidth, desktopHeight, 32, desktopRate},
                                  virtualScreen);
    }
    // Stores the handle in the fixture, where TearDown destroys it. A second call in one test
    // would overwrite the first handle, so a test that needs the window again uses the member.
    HWND MakeWindow()
    {
        static const WCHAR kClass[] = u"DisplayModesTestClass";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = kClass;
        // The result is ignored: a class registered by an earlier test has the same name and
        // procedure and serves as well.
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, kClass, u"", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 10, 320, 240, nullptr,
                                 nullptr, nullptr, nullptr);
        return window;
    }
};

// Drops refresh rates and keeps the order, so one comparison checks both which sizes are listed
// and how they are sorted.
std::vector<std::pair<int, int>> Sizes(const DisplayModesWin& modes)
{
    std::vector<std::pair<int, int>> sizes;
    for (const DisplayModesWin::Resolution& r : modes.GetResolutionList())
        sizes.push_back({r.width, r.height});
    return sizes;
}


typedef std::vector<std::pair<int, int>> SizeList;
}

TEST_F(DisplayModesFixture, ListsUsableModesOnceLandscapeFirstAndLogsTheDesktop)
{
    // 511 is too narrow, 383 too low, and 1280x720 fails its mode test, so these three sizes
    // vanish. 15 bits are enough for 640x480.
    SetModes({Mode(1024, 768), Mode(800, 600, 32, 75), Mode(511, 768), Mode(640, 383), Mode(640, 480, 14),
              Mode(768, 1024), Mode(1280, 720, 32, 60, false), Mode(800, 600, 16, 60), Mode(600, 800), Mode(640, 480, 15)},
             1024, 768, {-1024, 0, 1024, 768});
    DisplayModesWin modes;
    LogCapture log;
    modes.EnumerateDisplayModes();
    // The portrait sizes follow every landscape one, although 600 and 768 are smaller widths than
    // 1024.
    EXPECT_EQ((SizeList{{640, 480}, {800, 600}, {1024, 768}, {600, 800}, {768, 1024}}), Sizes(modes));
    const DisplayModesWin::Resolution& eight = modes.GetResolutionList()[1];
    // The two 800x600 modes, 75 Hz at 32 bits and 60 Hz at 16 bits, share one entry and keep their
    // input order as its rates.
    ASSERT_EQ(2u, eight.refreshRates.size());
    EXPECT_EQ(75, eight.refreshRates[0].rate);
    EXPECT_EQ(16, eight.refreshRates[1].bitsPerPixel);
    // The virtual width runs from -1024 to 1024, hence 2048.
    EXPECT_TRUE(log.Contains("desktop: 1024x768 60Hz; virtual: 2048x768 at -1024,0\n"));

    // Built once: a changed list is not read again.
    SetModes({Mode(1920, 1080)}, 1920, 1080);
    modes.EnumerateDisplayModes();
    EXPECT_EQ(5u, modes.GetResolutionList().size());
}

TEST_F(DisplayModesFixture, EqualWidthsKeepEveryLandscapeEntryFirst)
{
    SetModes({Mode(800, 900), Mode(800, 600), Mode(800, 800), Mode(800, 1000)}, 1920, 1080);
    DisplayModesWin modes;
    modes.EnumerateDisplayModes();
    // With equal widths the height decides, so 600 comes first and the portrait 900 and 1000 end
    // up last, whatever the input order.
    EXPECT_EQ((SizeList{{800, 600}, {800, 800}, {800, 900}, {800, 1000}}), Sizes(modes));
}

TEST_F(DisplayModesFixture, NothingIsListedWithoutADeviceAndTheScreenSizeWhenNothingQualifies)
{
    // 320x200 is below the size limits, so no mode qualifies in either half of the test.
    SetModes({Mode(320, 200)}, 1280, 1024);
    {
        // Replaces the fixture's device until the block ends. The list then stays empty, and a
        // search in it gives -1 rather than an index.
        ScopedGfxDevice none(nullptr);
        DisplayModesWin modes;
        modes.EnumerateDisplayModes();
        EXPECT_TRUE(modes.GetResolutionList().empty());
        EXPECT_EQ(-1, modes.FindBestResolution(640, 480, true));
    }
    // With the fixture's device current again, the empty result is replaced by one entry of the
    // desktop's size.
    DisplayModesWin modes;
    modes.EnumerateDisplayModes();
    EXPECT_EQ((SizeList{{1280, 1024}}), Sizes(modes));
}

TEST_F(DisplayModesFixture, BestResolutionForARequest)
{
    struct Case
    {
        const char* name;
        std::vector<Win32TestDisplayMode> list;
        int desktopWidth, desktopHeight, width, height;
        bool fullscreen;
        std::pair<int, int> expected;
    };
    // The window case excludes 800x600 because it equals the desktop, leaving 640x480. In the
    // portrait case 768x1024 is nearer to 800x900 in width (32 off against 224) and in height (124
    // against 132), yet the landscape entry has to win. In the tie, 800 and 1000 are both 100 away
    // from 900, and the first in list order is kept.
    const Case cases[] = {
        {"largest entry below the request", {Mode(800, 600), Mode(1280, 720), Mode(1600, 900)}, 1920, 1080, 1920, 1080,
         true, {1600, 900}},
        {"a window smaller than the desktop", {Mode(640, 480), Mode(800, 600)}, 800, 600, 800, 600, false, {640, 480}},
        {"portrait costs sixteen times", {Mode(1024, 768), Mode(768, 1024)}, 1920, 1080, 800, 900, true, {1024, 768}},
        // 1280x1024 does not fit a 1280x960 desktop: d = 64 costs 512, 1280x960 costs d = 64.
        {"full screen above the desktop costs eight times", {Mode(1280, 960), Mode(1280, 1024)}, 1280, 960, 1280, 1088,
         true, {1280, 960}},
        {"ties keep the earlier entry", {Mode(800, 600), Mode(1000, 600)}, 1920, 1080, 900, 600, true, {800, 600}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetModes(c.list, c.desktopWidth, c.desktopHeight);
        // A new object for each case, since an enumerated one would keep the previous case's list.
        DisplayModesWin modes;
        modes.EnumerateDisplayModes();
        const int index = modes.FindBestResolution(c.width, c.height, c.fullscreen);
        // Stops before the cast below, which would turn -1 into a huge index.
        ASSERT_GE(index, 0);
        const DisplayModesWin::Resolution& r = modes.GetResolutionList()[size_t(index)];
        EXPECT_EQ(c.expected, std::make_pair(r.width, r.height));
    }
}

TEST_F(DisplayModesFixture, RefreshRatesOfferedAtEveryDepthQualify)
{
    // 1024x768 has 60 Hz at both depths but 75 Hz only at 32 bits. 800x600 exists only at 32 bits,
    // so both its rates qualify: depths are counted per resolution, not over the whole list.
    SetModes({Mode(1024, 768, 16, 60), Mode(1024, 768, 32, 60), Mode(1024, 768, 32, 75), Mode(800, 600, 32, 56),
              Mode(800, 600, 32, 72), Mode(640, 480, 16, 60), Mode(640, 480, 32, 75)},
             1024, 768, {0, 0, 1024, 768}, 70);
    DisplayModesWin modes;
    modes.EnumerateDisplayModes();
    // Entries in order: 640x480, 800x600, 1024x768.
    EXPECT_EQ(60, modes.GetBestRefreshRate(2, 75));
    // 72 is 3 away from 75, while 56 is 19 away.
    EXPECT_EQ(72, modes.GetBestRefreshRate(1, 75));
    EXPECT_EQ(56, modes.GetBestRefreshRate(1, 64));  // 8 from both: the lower rate
    EXPECT_EQ(72, modes.GetBestRefreshRate(1, 0));   // the desktop's 70
    EXPECT_EQ(0, modes.GetBestRefreshRate(0, 60));   // no rate at both depths
    // Index 3 is one past the last of three entries and gives 0 instead of reading outside the
    // list.
    EXPECT_EQ(0, modes.GetBestRefreshRate(3, 60));
}

TEST_F(DisplayModesFixture, AFullScreenSwitchTakesTheModeAndPlacesTheWindowOverIt)
{
    SetModes({Mode(800, 600, 32, 60), Mode(800, 600, 32, 75), Mode(1024, 768)}, 1024, 768);
    DisplayModesWin modes;
    modes.SetWindow(MakeWindow());
    // Before any switch the size is that of the window handed over, which MakeWindow created 320
    // wide.
    EXPECT_EQ(320, modes.GetCurrentWidth());
    // The rate of 75 has to select the second of the two 800x600 modes.
    ASSERT_TRUE(modes.SetResolutionGL(800, 600, true, 75));
    ASSERT_EQ(1, GetDisplayChangeCountForTesting());
    const Win32DisplayChange change = GetDisplayChangeForTesting(0);
    EXPECT_EQ(DWORD(CDS_FULLSCREEN), change.flags);
    EXPECT_EQ(800, change.mode.width);
    EXPECT_EQ(75, change.mode.refreshRate);
    EXPECT_TRUE(modes.IsFullscreen());
    EXPECT_EQ(75, modes.GetCurrentRefreshRate());
    EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(800, rect.right);
    EXPECT_EQ(600, rect.bottom);
    const DWORD style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
    // The mask shows that the popup bit is set and the caption bits are gone.
    EXPECT_EQ(DWORD(WS_POPUP), style & (WS_POPUP | WS_CAPTION));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(800, modes.GetCurrentWidth());

    // Back to a window: the desktop mode returns and the frame style with it, centred.
    ASSERT_TRUE(modes.SetResolutionGL(640, 480, false, 0));
    EXPECT_FALSE(modes.IsFullscreen());
    EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_GE(GetDisplayChangeCountForTesting(), 2);
    // A change record without a mode is the return to the desktop's own mode; it directly follows
    // the full-screen change at index 0.
    EXPECT_FALSE(GetDisplayChangeForTesting(1).hasMode);
    GetWindowRect(window, &rect);
    // Gives 192 here and 144 for the top, measured on the restored 1024x768 desktop rather than on
    // the 800x600 mode just left.
    EXPECT_EQ((1024 - 640) / 2, rect.left);
    EXPECT_EQ((768 - 480) / 2, rect.top);
    // WS_OVERLAPPEDWINDOW in the mask also covers the sizing frame and the maximize box, so
    // equality proves that neither they nor the popup bit are set.
    EXPECT_EQ(DWORD(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              DWORD(GetWindowLongPtrW(window, GWL_STYLE)) & (WS_POPUP | WS_OVERLAPPEDWINDOW));
}

TEST_F(DisplayModesFixture, FailedModesFallBackToLowerOnesThenToAWindow)
{
    SetModes({Mode(640, 480), Failing(800, 600), Failing(1024, 768)}, 1024, 768);
    DisplayModesWin modes;
    modes.SetWindow(MakeWindow());
    // Tries 1024x768, then 800x600, and succeeds at 640x480. The call returns true, yet the two
    // failed attempts stay in the error details.
    ASSERT_TRUE(modes.SetResolutionGL(1024, 768, true, 0));
    EXPECT_EQ(640, modes.GetCurrentWidth());
    std::string details = GetErrorDetails().c_str();
    EXPECT_NE(std::string::npos, details.find("Switching to resolution 1024x768 failed, trying lower one"));
    EXPECT_NE(std::string::npos, details.find("Switching to resolution 800x600 failed, trying lower one"));
    EXPECT_EQ(std::string::npos, details.find("640x480"));
    EXPECT_EQ(std::string::npos, details.find("All resolution switches have failed"));

    // Every mode refuses: two passes of failures, the final report, false, no display change.
    SetModes({Failing(640, 480), Failing(800, 600)}, 1024, 768);
    DisplayModesWin refusing;
    refusing.SetWindow(window);
    // The first half left its own 800x600 failure in the details, which would make the count below
    // 3.
    ClearErrorDetails();
    EXPECT_FALSE(refusing.SetResolutionGL(800, 600, true, 0));
    details = GetErrorDetails().c_str();
    size_t count = 0;
    for (size_t at = details.find("Switching to resolution 800x600 failed"); at != std::string::npos;
         at = details.find("Switching to resolution 800x600 failed", at + 1))
        ++count;
    // The same size is tried once in each of the two passes, and both attempts are reported.
    EXPECT_EQ(2u, count);
    EXPECT_NE(std::string::npos, details.find("Switching to resolution 640x480 failed, trying lower one"));
    EXPECT_NE(std::string::npos, details.rfind("All resolution switches have failed"));
    // Searching both from the end shows that the final report follows the last failed attempt, not
    // just the first pass.
    EXPECT_GT(details.rfind("All resolution switches have failed"), details.rfind("640x480"));
    EXPECT_FALSE(refusing.IsFullscreen());
    EXPECT_FALSE(refusing.IsDisplayChanged());
    EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(DisplayModesFixture, WindowsAreClampedToTheVirtualScreenAndCentredOnIt)
{
    SetModes({Mode(640, 480), Mode(1024, 768)}, 1024, 768, {-200, -100, 1124, 868});
    DisplayModesWin modes;
    modes.SetWindow(MakeWindow());
    ASSERT_TRUE(modes.SetResolutionGL(3000, 2000, false, 0));
    // The virtual screen spans -200 to 1124 and -100 to 868, so 3000x2000 is cut to 1324x968.
    EXPECT_EQ(1324, modes.GetCurrentWidth());
    EXPECT_EQ(968, modes.GetCurrentHeight());
    RECT rect;
    GetWindowRect(window, &rect);
    // Larger than the desktop: centred on the virtual screen.
    EXPECT_EQ(-200, rect.left);
    EXPECT_EQ(-100, rect.top);
    EXPECT_EQ(1124, rect.right);
    // A window that was never full screen is resized without touching the display mode.
    EXPECT_EQ(0, GetDisplayChangeCountForTesting());

    // Each dimension is limited by itself: 5000 is cut to 1324, while 300 fits and stays.
    ASSERT_TRUE(modes.SetWindowedResolution(5000, 300));
    EXPECT_EQ(1324, modes.GetCurrentWidth());
    EXPECT_EQ(300, modes.GetCurrentHeight());
}

TEST_F(DisplayModesFixture, ThePlayerSettingsChooseTheAspectRatiosAndTheWindowFrame)
{
    PlayerSettings settings(MemLabelId(kMemManagerId), kCreateObjectDefault);
    settings.m_SupportedAspectRatios.m_Ratios[AspectRatios::k16x9] = false;
    settings.m_ResizableWindow = true;
    // Has to happen before enumeration, which reads the allowed aspect ratios from the registered
    // settings.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
    SetModes({Mode(1024, 768), Mode(1280, 720), Mode(1920, 1080), Mode(1280, 800)}, 1920, 1080);
    DisplayModesWin modes;
    modes.SetWindow(MakeWindow());
    modes.EnumerateDisplayModes();
    // 1280x720 and 1920x1080 are both 16:9 and drop out; 4:3 and 16:10 remain.
    EXPECT_EQ((SizeList{{1024, 768}, {1280, 800}}), Sizes(modes));

    ASSERT_TRUE(modes.SetResolutionGL(800, 600, false, 0));
    // The resizable setting adds the sizing frame and maximize box to the fixed frame seen in the
    // full-screen test.
    EXPECT_EQ(DWORD(WS_OVERLAPPEDWINDOW), DWORD(GetWindowLongPtrW(window, GWL_STYLE)) & (WS_POPUP | WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(modes.SetResolutionGL(1024, 768, true, 0));
    EXPECT_EQ(DWORD(WS_POPUP), DWORD(GetWindowLongPtrW(window, GWL_STYLE)) & (WS_POPUP | WS_OVERLAPPEDWINDOW));
    // The context holds a pointer to a local object, so it is cleared before the body ends.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
}
