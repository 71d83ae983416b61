// Window contexts on a real X display (Xvfb): a clear reads back from the back buffer before
// the swap, and the X server shows it after the device presents the frame.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"

// The file's names live in a namespace of its own, so that the jumbo build can put it in one unit with its neighbours.
namespace GLWindowTestsFile
{

TEST(GLWindow, ClearIsShownAfterPresent)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Win32Backend* sdl = CreateSDLBackend();
    if (sdl == nullptr)
        GTEST_SKIP() << "SDL's X11 video driver does not start on this display";
    SetWin32Backend(sdl);

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = u"GLWindowTest";
    ASSERT_NE(0, RegisterClassExW(&windowClass));
    HWND window = CreateWindowExW(0, u"GLWindowTest", u"GL window test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    ShowWindow(window, SW_SHOW);
    const unsigned long native = sdl->GetNativeX11Window(window);
    ASSERT_NE(0ul, native);

    GLGfxDevice* device = static_cast<GLGfxDevice*>(CreateGLGfxDevice());
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 64, 48, 0, nullptr));

    device->SetViewport(0, 0, 64, 48);
    const float color[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    device->Clear(kGfxClearAll, color, 1.0f, 0);
    unsigned char back[4] = {};
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_NEAR(204, back[0], 1);
    EXPECT_NEAR(102, back[1], 1);
    EXPECT_NEAR(51, back[2], 1);
    device->PresentFrame();
    gGL.glFinish();

    unsigned char shown[3] = {};
    // The server shows the swapped buffer once it has processed the swap; read until it does.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        ASSERT_TRUE(ReadXWindowPixel(native, 10, 10, shown));
        if (shown[0] == back[0] && shown[1] == back[1] && shown[2] == back[2])
            break;
        Thread::Sleep(0.02);
    }
    EXPECT_NEAR(back[0], shown[0], 1);
    EXPECT_NEAR(back[1], shown[1], 1);
    EXPECT_NEAR(back[2], shown[2], 1);

    ReleaseWindowGraphicsContext();
    SetGfxDevice(nullptr);
    VORNA_DELETE(device, kMemGfxDevice);
    DestroyWindow(window);
    UnregisterClassW(u"GLWindowTest", nullptr);
    SetWin32Backend(nullptr);
    DestroySDLBackend(sdl);
}

}  // namespace GLWindowTestsFile
