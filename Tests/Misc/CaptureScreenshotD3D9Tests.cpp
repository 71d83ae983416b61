// A screenshot of the Direct3D 9 device over the recording layer against the OpenGL device's on
// Mesa: the same four-quadrant frame, made by the same engine calls, gives the same PNG file.
#include <gtest/gtest.h>
#include <fstream>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/KeepGraphicsDriversLoaded.h"
#include "Tests/Misc/ScreenshotPNG.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
const int kShotWidth = 64, kShotHeight = 48;

// The engine's rectangle (origin bottom-left) in the device's convention, as the render pipeline
// hands it over: Direct3D counts rows from the top of its back buffer.
void FillQuadrant(GfxDevice& device, bool topDown, int targetHeight, int x, int y, UInt8 r, UInt8 g, UInt8 b)
{
    const int w = kShotWidth / 2, h = kShotHeight / 2;
    device.SetScissorRect(x, topDown ? targetHeight - y - h : y, w, h);
    const float color[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    device.Clear(kGfxClearColor, color, 1.0f, 0);
    device.DisableScissor();
}

// Top-left red, top-right green, bottom-left blue, bottom-right white; written to path.
std::vector<uint8_t> ShootQuadrants(GfxDevice& device, bool topDown, int targetHeight, const EngineString& path)
{
    FillQuadrant(device, topDown, targetHeight, 0, kShotHeight / 2, 255, 0, 0);
    FillQuadrant(device, topDown, targetHeight, kShotWidth / 2, kShotHeight / 2, 0, 255, 0);
    FillQuadrant(device, topDown, targetHeight, 0, 0, 0, 0, 255);
    FillQuadrant(device, topDown, targetHeight, kShotWidth / 2, 0, 255, 255, 255);
    QueueScreenshot(path, 1);
    UpdateCaptureScreenshot();
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(ScreenshotD3D9, QuadrantsWriteTheOpenGLDevicesFile)
{
    TempFolder folder;
    ScreenshotCameraServices cameras;
    cameras.getWindowRect = [] { return Rectf(0, 0, float(kShotWidth), float(kShotHeight)); };
    SetScreenshotCameraServices(cameras);
    std::vector<uint8_t> openGL, direct3D;
    {
        GLTestDevice gl;
        if (!gl.IsValid())
            GTEST_SKIP() << "no OpenGL context on this machine";
        int samples = -1;
        if (CreateGLContextForWindow(gl.MakeWindow(kShotWidth, kShotHeight), kShotWidth, kShotHeight, 0, &samples) == nullptr)
            GTEST_SKIP() << "no window context";
        KeepLoadedGraphicsDriversResident();
        gl.Device().InvalidateState();
        openGL = ShootQuadrants(gl.Device(), false, kShotHeight, folder.Sub("opengl.png"));
    }
    {
        D3D9TestEnvironment env;
        D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        ASSERT_NE(nullptr, device);
        ScopedGfxDevice current(device);
        gGraphicsCaps.d3d.d3dcaps.RasterCaps |= D3DPRASTERCAPS_SCISSORTEST;
        device->InvalidateState();
        const int backBufferHeight = int(GetD3D9Layer().device->GetPresentParameters().BackBufferHeight);
        direct3D = ShootQuadrants(*device, true, backBufferHeight, folder.Sub("direct3d.png"));
        EXPECT_TRUE(GetD3D9Layer().errors.empty());
    }
    SetScreenshotCameraServices(ScreenshotCameraServices());
    const DecodedPNG png = DecodeScreenshotPNG(direct3D);
    ASSERT_TRUE(png.rgb);
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), PNGPixel(png, 0, 0));
    EXPECT_EQ((std::array<int, 3>{255, 255, 255}), PNGPixel(png, kShotWidth - 1, kShotHeight - 1));
    EXPECT_EQ(openGL, direct3D);
}
