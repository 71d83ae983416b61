// The Direct3D 9 device's readbacks against the OpenGL device's on Mesa for the same engine
// calls: clears into the back buffer (with scissored rectangles), a render texture and a cube
// face, a grab of the back buffer into a render texture, each read with CaptureScreenshot and
// with ReadbackImage into ARGB32 and RGB24 images.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/Support/SquareTargetReadings.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
const int kSide = 16;
typedef std::vector<UInt8> Pixels;

// Everything read in one run, in order.
typedef std::vector<Pixels> Readings;

void ClearColor(GfxDevice& device, UInt8 r, UInt8 g, UInt8 b)
{
    const float color[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    device.Clear(kGfxClearColor, color, 1.0f, 0);
}

// The engine's rectangle (origin bottom-left) of a target targetHeight high, in the device's own
// convention as the render pipeline hands it over: Direct3D counts rows from the top.
void FillRect(GfxDevice& device, bool topDown, int targetHeight, int x, int y, int w, int h, UInt8 r, UInt8 g,
              UInt8 b)
{
    device.SetScissorRect(x, topDown ? targetHeight - y - h : y, w, h);
    ClearColor(device, r, g, b);
    device.DisableScissor();
}

void Read(GfxDevice& device, Readings& out)
{
    ReadSquareTarget(device, kSide, out);
}

// The same calls on either device; backBufferHeight is the height of its back buffer.
void RunFrame(GfxDevice& device, bool topDown, int backBufferHeight, Readings& out)
{
    ClearColor(device, 10, 20, 30);
    FillRect(device, topDown, backBufferHeight, 0, 0, 8, 4, 200, 0, 0);
    FillRect(device, topDown, backBufferHeight, 8, 8, 8, 8, 0, 200, 100);
    FillRect(device, topDown, backBufferHeight, 3, 12, 2, 3, 255, 255, 255);
    Read(device, out);

    const GfxTextureId textureID = device.CreateTextureID(), cubeID = device.CreateTextureID();
    RenderSurfaceRef texture = device.CreateRenderColorSurface(textureID, kSide, kSide, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef cube = device.CreateRenderColorSurface(cubeID, kSide, kSide, 1, kTexDimCUBE, 0, 0);
    RenderSurfaceRef depth = device.CreateRenderDepthSurface(0, kSide, kSide, kTexDim2D, 2, 0);
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, cube);
    // The back buffer grabbed into the texture, read once the texture is bound.
    device.GrabIntoRenderTexture(texture, nullptr, 0, 0, kSide, kSide);
    device.SetRenderTargets(1, &texture, depth, 0);
    Read(device, out);
    ClearColor(device, 40, 50, 60);
    FillRect(device, topDown, kSide, 4, 2, 4, 8, 90, 0, 180);
    Read(device, out);
    device.SetRenderTargets(1, &cube, depth, 3);
    ClearColor(device, 70, 140, 210);
    FillRect(device, topDown, kSide, 10, 1, 3, 3, 1, 2, 3);
    Read(device, out);

    RenderSurfaceRef backBuffer = nullptr;
    device.SetRenderTargets(1, &backBuffer, nullptr, -1);
    device.DestroyRenderSurface(texture);
    device.DestroyRenderSurface(cube);
    device.DestroyRenderSurface(depth);
}
}  // namespace

TEST(D3D9ReadbackAgainstOpenGL, ClearsAndAGrabReadBackAsOnMesa)
{
    Readings openGL, direct3D;
    {
        D3D9TestEnvironment::RecordPluginEvents(true);
        {
            GLTestDevice gl;
            if (!gl.IsValid() || !gl.MakeClearedWindowContext(kSide))
                GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
            ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
            RunFrame(gl.Device(), false, kSide, openGL);
        }
        // The OpenGL device's end reaches the plug-ins once, from its destruction.
        EXPECT_EQ(std::vector<int>{1}, D3D9TestEnvironment::PluginEvents());
        D3D9TestEnvironment::RecordPluginEvents(false);
    }
    {
        D3D9TestEnvironment env;
        D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        ASSERT_NE(nullptr, device);
        ScopedGfxDevice current(device);
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.supportsRenderTextureFormat[0] = true;
        gGraphicsCaps.d3d.d3dcaps.RasterCaps |= D3DPRASTERCAPS_SCISSORTEST;
        device->InvalidateState();
        RunFrame(*device, true, int(GetD3D9Layer().device->GetPresentParameters().BackBufferHeight), direct3D);
        EXPECT_TRUE(GetD3D9Layer().errors.empty());
    }
    ASSERT_EQ(openGL.size(), direct3D.size());
    for (size_t i = 0; i < openGL.size(); ++i)
        EXPECT_EQ(openGL[i], direct3D[i]) << "reading " << i;
}
