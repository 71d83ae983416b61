#include <gtest/gtest.h>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace GfxDeviceWorkerGLTests
{

namespace
{
const WCHAR kWorkerTestClass[] = u"GLWorkerTestWindow";
GfxDevice* CreateGLBackend(bool) { return CreateGLGfxDevice(); }

void Send(GfxDeviceWorker& worker, CommandStreamBuffer& ring, GfxCommand command)
{
    WriteGfxCommand(ring, command);
    ring.SubmitWrites();
    worker.WaitForDone();
}

// The OpenGL device driven from the worker thread: its context moves there at start, comes back
// to the main thread for a window context through the ownership commands, and a clear written by
// the main thread reaches the pixels the worker reads back.
TEST(GfxDeviceWorkerGL, ContextMovesBetweenThreadsAndAClearFromTheStreamReachesThePixels)
{
    const GraphicsCaps savedCaps = gGraphicsCaps;
    RegisterGLTestWindowClass(kWorkerTestClass);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CreateGLBackend);
    SetGfxThreadingMode(kGfxThreadingModeThreaded);

    CommandStreamBuffer ring;
    ring.Create(CommandStreamBuffer::kModeRing, 64 * 1024);
    GfxDeviceWorker* worker = new GfxDeviceWorker(4, &ring);
    GfxThreadableDevice* device = static_cast<GfxThreadableDevice*>(worker->CreateRealDevice(kGfxDeviceKindOpenGL, true, false));
    if (device == nullptr)
    {
        delete worker;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
        UnregisterClassW(kWorkerTestClass, nullptr);
        GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
    }

    // The main thread takes the device over to make a window context, then hands it back.
    Send(*worker, ring, GfxCmdReleaseThreadOwnership);
    device->AcquireThreadOwnership();
    SetGfxDeviceThread();
    HWND window = CreateWindowExW(0, kWorkerTestClass, u"GL worker test", WS_OVERLAPPEDWINDOW, 0, 0, 8, 8, nullptr,
                                  nullptr, nullptr, nullptr);
    int samples = -1;
    ASSERT_NE(CreateGLContextForWindow(window, 8, 8, 0, &samples), nullptr);
    device->ReleaseThreadOwnership();
    EXPECT_FALSE(GetWGLCurrentContext().IsValid());
    Send(*worker, ring, GfxCmdAcquireThreadOwnership);

    WriteGfxCommand(ring, GfxCmdSetViewport);
    WriteGfxCommandField(ring, GfxCmdRectBlock{ 0, 0, 8, 8 });
    WriteGfxCommand(ring, GfxCmdClear);
    WriteGfxCommandField(ring, GfxCmdClearBlock{ kGfxClearAll, { 1.0f, 0.5f, 0.0f, 1.0f }, 1.0f, 0 });
    UInt8 pixel[4] = {};
    bool result = false;
    WriteGfxCommand(ring, GfxCmdCaptureScreenshot);
    WriteGfxCommandField(ring, GfxCmdReadRectBlock{ 3, 3, 1, 1 });
    WriteGfxCommandField(ring, static_cast<UInt8*>(pixel));
    WriteGfxCommandField(ring, &result);
    ring.SubmitWrites();
    worker->WaitForDone();
    EXPECT_TRUE(result);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    // Back to the main thread for the clean-up, which runs as on a device without worker.
    Send(*worker, ring, GfxCmdReleaseThreadOwnership);
    device->AcquireThreadOwnership();
    SetGfxDeviceThread();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    EXPECT_TRUE(GetWGLCurrentContext().IsValid());
    ReleaseWindowGraphicsContext();
    Send(*worker, ring, GfxCmdQuit);
    delete worker;
    DestroyWindow(window);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    UnregisterClassW(kWorkerTestClass, nullptr);
    gGraphicsCaps = savedCaps;
}
}
}  // namespace GfxDeviceWorkerGLTests
