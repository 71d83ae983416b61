// One frame on the Direct3D 11 device over the recording layer, on the Direct3D 9 device over its
// layer and on the OpenGL device on Mesa: full-viewport clears into the back buffer and two render
// textures, a grab of the back buffer, each target read with CaptureScreenshot and with
// ReadbackImage into ARGB32 and RGB24 images, and the frame's screenshot file. All three agree.
#include <gtest/gtest.h>
#include <fstream>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/Support/SquareTargetReadings.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/KeepGraphicsDriversLoaded.h"
#include "Tests/Misc/ScreenshotPNG.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// The back buffers and both render textures share this one size, so a single viewport fits each
// target and the grab fills the whole texture.
const int kSide = 16;
typedef std::vector<UInt8> Pixels;
// Everything one device read, in order, then its screenshot file.
typedef std::vector<Pixels> Readings;

// Fills the bound target with one opaque colour. The bytes are divided by 255, so an 8-bit target
// stores the same numbers again: 10 becomes 10 / 255 and reads back as 10. Depth and stencil
// values are passed along, but the flag asks for colour alone.
void ClearTarget(GfxDevice& device, UInt8 r, UInt8 g, UInt8 b)
{
    device.SetViewport(0, 0, kSide, kSide);
    const float color[4] = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    device.Clear(kGfxClearColor, color, 1.0f, 0);
}

void ReadTarget(GfxDevice& device, Readings& out)
{
    ReadSquareTarget(device, kSide, out);
}

// The order of the readings is what the test compares: the fresh back buffer, the grab, the first
// texture cleared, the second texture cleared, the back buffer cleared again, and last the bytes
// of the screenshot file. Each clear uses a new colour, so a read of the wrong or stale target
// shows up as a difference.
void RunFrame(GfxDevice& device, const EngineString& path, Readings& out)
{
    ClearTarget(device, 10, 20, 30);
    ReadTarget(device, out);
    const GfxTextureId firstID = device.CreateTextureID(), secondID = device.CreateTextureID();
    RenderSurfaceRef first = device.CreateRenderColorSurface(firstID, kSide, kSide, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef second = device.CreateRenderColorSurface(secondID, kSide, kSide, 1, kTexDim2D, 0, 0);
    RenderSurfaceRef depth = device.CreateRenderDepthSurface(0, kSide, kSide, kTexDim2D, 2, 0);
    // A failed assertion here leaves RunFrame alone and not the test, so the readings end early
    // and the size comparison in the test then reports it.
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The back buffer grabbed into the first texture, read once it is bound.
    device.GrabIntoRenderTexture(first, nullptr, 0, 0, kSide, kSide);
    // Nothing has been drawn into this texture yet, so the read must give the grabbed 10, 20, 30.
    device.SetRenderTargets(1, &first, depth, 0);
    ReadTarget(device, out);
    ClearTarget(device, 40, 50, 60);
    ReadTarget(device, out);
    device.SetRenderTargets(1, &second, depth, 0);
    ClearTarget(device, 70, 140, 210);
    ReadTarget(device, out);
    RenderSurfaceRef backBuffer = nullptr;
    // A null colour surface selects the back buffer. This also unbinds the second texture and the
    // depth surface before they are destroyed below.
    device.SetRenderTargets(1, &backBuffer, nullptr, -1);
    ClearTarget(device, 100, 110, 120);
    ReadTarget(device, out);
    device.DestroyRenderSurface(first);
    device.DestroyRenderSurface(second);
    device.DestroyRenderSurface(depth);
    // Queueing just notes the request; the update below does the capture. Both come after the last
    // clear, so the file shows 100, 110, 120.
    QueueScreenshot(path, 1);
    UpdateCaptureScreenshot();
    std::ifstream in(path.c_str(), std::ios::binary);
    // A file that was not written gives an empty entry, which keeps the count of readings the same
    // on each device.
    out.push_back(Pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}
}  // namespace

TEST(ScreenshotD3D11, ClearsAGrabAndReadbacksMatchDirect3D9AndOpenGL)
{
    TempFolder folder;
    ScreenshotCameraServices cameras;
    // The screenshot takes its size from this rectangle, so it has to match the back buffers made
    // below.
    cameras.getWindowRect = [] { return Rectf(0, 0, float(kSide), float(kSide)); };
    SetScreenshotCameraServices(cameras);
    Readings openGL, direct3D9, direct3D11;
    {
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(kSide))
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        KeepLoadedGraphicsDriversResident();
        ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
        RunFrame(gl.Device(), folder.Sub("opengl.png"), openGL);
    }
    {
        D3D9TestEnvironment env;
        D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
        ASSERT_NE(nullptr, device);
        // The screenshot calls take no device argument and work on the current one, so the device
        // is made current for this block. Being declared after the environment, the scope ends
        // before the environment goes.
        ScopedGfxDevice current(device);
        // A back buffer of the frame's size.
        int back = 0, front = 0, depth = 0, samples = 0;
        ASSERT_TRUE(InitializeOrResetD3D9Device(device, GetD3D9DeviceWindow(), kSide, kSide, 60, false, 0, 0, back, front,
                                                depth, samples));
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.supportsRenderTextureFormat[0] = true;
        device->InvalidateState();
        RunFrame(*device, folder.Sub("direct3d9.png"), direct3D9);
        EXPECT_TRUE(GetD3D9Layer().errors.empty());
    }
    {
        D3D11TestEnvironment env;
        D3D11GfxDevice* device = env.CreateDevice();
        ASSERT_NE(nullptr, device);
        ScopedGfxDevice current(device);
        ASSERT_TRUE(env.SetupResolution(kSide, kSide, 1));
        device->InvalidateState();
        RunFrame(*device, folder.Sub("direct3d11.png"), direct3D11);
        // Each recorded layer error becomes a failure of its own with its text, and the comparison
        // still runs.
        for (const std::string& error : env.layer.errors)
            ADD_FAILURE() << error;
        env.layer.errors.clear();
    }
    SetScreenshotCameraServices(ScreenshotCameraServices());
    // The loop below indexes all three lists by the OpenGL count, so unequal lengths must stop the
    // test first.
    ASSERT_EQ(openGL.size(), direct3D11.size());
    ASSERT_EQ(direct3D9.size(), direct3D11.size());
    for (size_t i = 0; i < openGL.size(); ++i)
    {
        // The last reading is the PNG itself, so the files have to match byte for byte and not
        // just in their pixels.
        EXPECT_EQ(openGL[i], direct3D11[i]) << "reading " << i << " against OpenGL";
        EXPECT_EQ(direct3D9[i], direct3D11[i]) << "reading " << i << " against Direct3D 9";
    }
    // Agreement alone would also hold if all three were wrong in the same way, so one pixel is
    // checked against the colour of the last clear.
    const DecodedPNG png = DecodeScreenshotPNG(direct3D11.back());
    ASSERT_TRUE(png.rgb);
    EXPECT_EQ((std::array<int, 3>{100, 110, 120}), PNGPixel(png, 0, 0));
}
