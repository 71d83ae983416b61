#include <gtest/gtest.h>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Platform/Win32/Window.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"

namespace
{
const WCHAR kClientTestClass[] = u"GLClientTestWindow";
GfxDevice* CreateGLBackend(bool) { return CreateGLGfxDevice(); }

// The client over the OpenGL device: the main thread takes the device for the window context,
// hands it back, and a clear made on the client reaches the pixels read back through it.
class GfxClientDeviceGL : public testing::TestWithParam<bool>
{
};

TEST_P(GfxClientDeviceGL, AClearThroughTheClientReachesThePixels)
{
    const bool threaded = GetParam();
    const GraphicsCaps savedCaps = gGraphicsCaps;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = kClientTestClass;
    RegisterClassExW(&windowClass);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CreateGLBackend);

    GfxDevice* device = CreateGfxClientDevice(kGfxDeviceKindOpenGL, threaded ? kGfxCreateDeviceThreaded : 0);
    if (device == nullptr)
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
        UnregisterClassW(kClientTestClass, nullptr);
        gGraphicsCaps = savedCaps;
        GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
    }
    GfxClientDevice& client = static_cast<GfxClientDevice&>(*device);
    EXPECT_EQ(client.IsRenderingThreaded(), threaded ? 1 : 0);

    client.AcquireThreadOwnership();
    HWND window = CreateWindowExW(0, kClientTestClass, u"GL client test", WS_OVERLAPPEDWINDOW, 0, 0, 8, 8, nullptr,
                                  nullptr, nullptr, nullptr);
    int samples = -1;
    ASSERT_NE(CreateGLContextForWindow(window, 8, 8, 0, &samples), nullptr);
    client.ReleaseThreadOwnership();

    client.SetCurrentWindowSize(8, 8);
    client.SetViewport(0, 0, 8, 8);
    client.Clear(kGfxClearAll, (const float[4]){ 1.0f, 0.5f, 0.0f, 1.0f }, 1.0f, 0);
    UInt8 pixel[4] = {};
    EXPECT_TRUE(client.CaptureScreenshot(3, 3, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    // The clean-up runs on the main thread, which keeps the device from here on.
    client.AcquireThreadOwnership();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    ReleaseWindowGraphicsContext();
    VORNA_DELETE(device, kMemGfxDevice);
    DestroyWindow(window);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    UnregisterClassW(kClientTestClass, nullptr);
    gGraphicsCaps = savedCaps;
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxClientDeviceGL, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
