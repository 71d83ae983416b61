// Screenshots of a real back buffer (desktop OpenGL on Mesa, surfaceless EGL): the window's
// contents written as an RGB PNG and read back with libpng.
#include <gtest/gtest.h>
#include <fstream>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/KeepGraphicsDriversLoaded.h"
#include "Tests/Misc/ScreenshotPNG.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// Both are even, so the quadrants are exactly 32 x 24, and they differ, so swapped sides would be
// noticed.
const int kWidth = 64, kHeight = 48;

// glClear ignores the viewport but obeys the scissor box, which makes a scissored clear a way to
// fill a rectangle without shaders or geometry. The test is switched off again so that later
// clears reach the whole window.
void FillRect(int x, int y, int w, int h, const std::array<int, 3>& rgb)
{
    gGL.glEnable(GL_SCISSOR_TEST);
    gGL.glScissor(x, y, w, h);
    gGL.glClearColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glDisable(GL_SCISSOR_TEST);
}

// Quadrants, GL's y counted from the bottom: top-left red, top-right green, bottom-left blue,
// bottom-right white.
const std::array<int, 3> kTopLeft = { 255, 0, 0 }, kTopRight = { 0, 255, 0 }, kBottomLeft = { 0, 0, 255 },
                         kBottomRight = { 255, 255, 255 };
void DrawQuadrants()
{
    FillRect(0, kHeight / 2, kWidth / 2, kHeight / 2, kTopLeft);
    FillRect(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, kTopRight);
    FillRect(0, 0, kWidth / 2, kHeight / 2, kBottomLeft);
    FillRect(kWidth / 2, 0, kWidth / 2, kHeight / 2, kBottomRight);
}

// A missing file gives an empty vector, not an error of its own.
std::vector<uint8_t> ReadFile(const EngineString& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts the renders of one capture, so the render callback can tell which tile it is drawing.
// SetUp puts it back to 0 for each test.
int gTile = 0;

class ScreenshotGLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs, so it must cope
        // with services that were not set.
        if (!gl.IsValid())
            GTEST_SKIP() << "no OpenGL context on this machine";
        HWND window = gl.MakeWindow(kWidth, kHeight);
        int samples = -1;
        if (CreateGLContextForWindow(window, kWidth, kHeight, 0, &samples) == nullptr)
            GTEST_SKIP() << "no window context";
        KeepLoadedGraphicsDriversResident();
        ScreenshotCameraServices cameras;
        cameras.getWindowRect = [] { return Rectf(0, 0, float(kWidth), float(kHeight)); };
        SetScreenshotCameraServices(cameras);
        gTile = 0;
    }
    void TearDown() override
    {
        // The services are global and outlive the fixture, so defaults go back in before the next
        // test.
        SetScreenshotCameraServices(ScreenshotCameraServices());
        SetPlayerLoopServices(PlayerLoopCameraServices());
    }

    GLTestDevice gl;
    TempFolder folder;
};
}

TEST_F(ScreenshotGLTest, QuadrantsKeepTheirPlaceInTheFile)
{
    // Factors 0 and 1 must both give a picture of the window's own size.
    for (int factor : { 0, 1 })
    {
        DrawQuadrants();
        const EngineString path = folder.Sub(factor == 0 ? "zero.png" : "one.png");
        QueueScreenshot(path, factor);
        UpdateCaptureScreenshot();
        const DecodedPNG png = DecodeScreenshotPNG(ReadFile(path));
        ASSERT_TRUE(png.rgb) << factor;
        ASSERT_EQ(kWidth, png.width);
        ASSERT_EQ(kHeight, png.height);
        EXPECT_EQ(kTopLeft, PNGPixel(png, 0, 0));
        EXPECT_EQ(kTopRight, PNGPixel(png, kWidth - 1, 0));
        EXPECT_EQ(kBottomLeft, PNGPixel(png, 0, kHeight - 1));
        EXPECT_EQ(kBottomRight, PNGPixel(png, kWidth - 1, kHeight - 1));
        // These two pixels, (31, 23) and (32, 24), touch the point where the quadrants meet, so a
        // shift of one row or column fails here even if the corners are right.
        EXPECT_EQ(kTopLeft, PNGPixel(png, kWidth / 2 - 1, kHeight / 2 - 1));
        EXPECT_EQ(kBottomRight, PNGPixel(png, kWidth / 2, kHeight / 2));
    }
}

// The colour of a tile encodes its place, so each pixel of the result tells which render it came
// from. At x = 5, y = 7 both are odd, so the pixel must be (100, 100, 50). The loops step by 7 and
// 5, both odd, so even and odd rows and columns are all sampled.
TEST_F(ScreenshotGLTest, SuperSizeInterleavesRealRenders)
{
    // Each render clears the window to its tile's colour: (i x 100, j x 100, 50).
    PlayerLoopCameraServices camera;
    camera.renderCameras = [] {
        // The tiles are rendered row by row: renders 0 to 3 are (0, 0), (0, 1), (1, 0), (1, 1).
        // Render 2 has i = 1 and j = 0 and clears to (100, 0, 50).
        const int i = gTile / 2, j = gTile % 2;
        FillRect(0, 0, kWidth, kHeight, { i * 100, j * 100, 50 });
        ++gTile;
    };
    SetPlayerLoopServices(camera);
    QueueScreenshot(folder.Sub("two.png"), 2);
    UpdateCaptureScreenshot();
    const DecodedPNG png = DecodeScreenshotPNG(ReadFile(folder.Sub("two.png")));
    ASSERT_TRUE(png.rgb);
    ASSERT_EQ(kWidth * 2, png.width);
    ASSERT_EQ(kHeight * 2, png.height);
    // Result (x, y) from the bottom holds tile (y % 2, x % 2); file row = 2h - 1 - y.
    for (int y = 0; y < kHeight * 2; y += 7)
        for (int x = 0; x < kWidth * 2; x += 5)
            EXPECT_EQ(PNGPixel(png, x, kHeight * 2 - 1 - y), (std::array<int, 3>{ (y % 2) * 100, (x % 2) * 100, 50 }))
                << x << ", " << y;
}
