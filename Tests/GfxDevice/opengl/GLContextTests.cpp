// Master and window contexts on Mesa: clearing and reading back, objects shared with the master,
// destruction rules, make-current failures and pixel-format choice.
#include <gtest/gtest.h>
#include <cstdlib>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/LogCapture.h"

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body,
// before the first use of the device. In a helper it would leave just the helper and the test
// would run on.
#define REQUIRE_GL_DEVICE(device) \
    if (!(device).IsValid())      \
    GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)"

namespace
{
// One step of tolerance per channel allows for rounding between float colours and bytes.
void ExpectNear(const unsigned char got[4], int r, int g, int b, int a)
{
    EXPECT_NEAR(r, got[0], 1);
    EXPECT_NEAR(g, got[1], 1);
    EXPECT_NEAR(b, got[2], 1);
    EXPECT_NEAR(a, got[3], 1);
}
}

TEST(GLContext, DeviceReportsMesaDesktopOpenGL)
{
    // Capturing starts before the device is made, because the probe logs during creation.
    LogCapture log;
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    EXPECT_EQ(kGfxDeviceKindOpenGL, gl.Device().GetRenderer());
    EXPECT_NE(std::string::npos, log.Text().find("    Version:  OpenGL 4.5 [4.5 (Compatibility Profile) Mesa"));
    EXPECT_TRUE(log.Contains("    VRAM:     64 MB (via fallback)\n"));
    EXPECT_TRUE(log.Contains("    WGL extensions: " VORNA_WGL_EXTENSIONS "\n"));
    EXPECT_TRUE(gGraphicsCaps.gl.hasGLSL);
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[4]); // RGB565 completes on llvmpipe
    EXPECT_EQ(30, gGraphicsCaps.shaderCaps);
    // A new device has one context, the master, and leaves it current.
    EXPECT_EQ(1u, GetGLContexts().size());
    EXPECT_EQ(GetMasterGraphicsContext(), GetCurrentGraphicsContext());
}

TEST(GLContext, WindowContextClearsAndPresents)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    HWND window = gl.MakeWindow(64, 48);
    // The -1 cannot be a real sample count, so the later check for 0 proves that the call wrote
    // it.
    int samples = -1;
    GraphicsContextHandle* context = CreateGLContextForWindow(window, 64, 48, 0, &samples);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(0, samples);
    EXPECT_EQ(context, GetCurrentGraphicsContext());
    EXPECT_EQ(2u, GetGLContexts().size());
    EXPECT_EQ(wglGetCurrentContext(), context->hglrc);

    gl.Device().SetViewport(0, 0, 64, 48);
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    gl.Device().Clear(kGfxClearAll, color, 1.0f, 0);
    unsigned char pixel[4];
    // This is the last pixel of the 64 x 48 window. The clear colour in bytes is 0.2 * 255 = 51,
    // 0.4 * 255 = 102 and 0.6 * 255 = 153.
    ReadPixel(63, 47, pixel);
    ExpectNear(pixel, 51, 102, 153, 255);
    gl.Device().PresentFrame();

    // Releasing the window context must hand over to the master in both records: the engine's
    // current handle and the one WGL holds.
    ReleaseWindowGraphicsContext();
    EXPECT_EQ(GetMasterGraphicsContext(), GetCurrentGraphicsContext());
    EXPECT_EQ(1u, GetGLContexts().size());
    EXPECT_EQ(GetMasterGraphicsContext()->hglrc, wglGetCurrentContext());
}

TEST(GLContext, TextureOfTheMasterReadsBackInAWindowContext)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    const unsigned char texels[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 200, 210, 220, 255};
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The upload has to be complete before another context uses the texture; sharing objects does
    // not order commands between contexts.
    gGL.glFinish();

    HWND window = gl.MakeWindow(16, 16);
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 16, 16, 0, nullptr));
    GLuint framebuffer = 0;
    // Framebuffer objects are not shared between contexts, so this one is made after the switch.
    // Just the texture comes from the master.
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    unsigned char pixel[4];
    // Texel (1, 1) is the last four bytes of the array: 200, 210, 220, 255.
    ReadPixel(1, 1, pixel);
    ExpectNear(pixel, 200, 210, 220, 255);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gGL.glDeleteFramebuffersEXT(1, &framebuffer);
    gGL.glDeleteTextures(1, &texture);
}

TEST(GLContext, MasterIsNotDestroyedAsAWindowContext)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GraphicsContextHandle* master = GetMasterGraphicsContext();
    LogCapture log;
    // The call is refused with a logged assertion, and the master stays registered, valid and
    // usable.
    DestroyGraphicsContext(master);
    EXPECT_TRUE(log.Contains("GetMasterGraphicsContext () == contextHandle"));
    EXPECT_EQ(master, GetMasterGraphicsContext());
    EXPECT_TRUE(master->IsValid());
    EXPECT_EQ(1u, GetGLContexts().count(master));
    EXPECT_TRUE(ActivateMasterGraphicsContext());
}

TEST(GLContext, DestroyingTheCurrentWindowContextMakesTheMasterCurrent)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GraphicsContextHandle* context = CreateGLContextForWindow(gl.MakeWindow(8, 8), 8, 8, 0, nullptr);
    ASSERT_NE(nullptr, context);
    // The handle is gone after this call, so the checks below look at the master and the count of
    // contexts instead.
    DestroyGraphicsContext(context);
    EXPECT_EQ(GetMasterGraphicsContext(), GetCurrentGraphicsContext());
    EXPECT_EQ(1u, GetGLContexts().size());
}

TEST(GLContext, FailedMakeCurrentIsLoggedAndAnsweredFalse)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    GraphicsContextHandle broken;
    broken.hglrc = GetMasterGraphicsContext()->hglrc; // no device context: the switch fails
    LogCapture log;
    EXPECT_FALSE(MakeGraphicsContextCurrent(broken, 0));
    EXPECT_TRUE(log.Contains("GLContext: failed to activate "));
    EXPECT_TRUE(log.Contains("The handle is not valid.\n"));
    EXPECT_EQ(GetMasterGraphicsContext()->hglrc, wglGetCurrentContext()); // the current one stays
}

TEST(GLContext, SecondContextOnAWindowSetsNoPixelFormat)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    HWND window = gl.MakeWindow(32, 32);
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 32, 32, 0, nullptr));
    // Windows lets a window's pixel format be set just once, so a second context has to reuse the
    // format found here.
    const int format = GetPixelFormat(GetDC(window));
    ASSERT_NE(0, format);
    ReleaseWindowGraphicsContext();
    // Counting starts after the first creation, which may choose a format; the second must not.
    GLCallCounter counter;
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 32, 32, 0, nullptr));
    EXPECT_EQ(0, counter.Count("wglChoosePixelFormatARB"));
    EXPECT_EQ(format, GetPixelFormat(GetDC(window)));
}

TEST(GLContext, ClassicChoiceWithoutTheARBInterface)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    // Multisampling and ample memory are forced on, so the missing entry point is what brings the
    // samples down from 4 to 0.
    gGraphicsCaps.hasMultiSample = true;
    gGraphicsCaps.videoMemoryMB = 256.0f;
    const GLFunctions saved = gGL;
    gGL.wglChoosePixelFormatARB = nullptr;
    HWND window = gl.MakeWindow(32, 32);
    int samples = -1;
    HDC dc = GetDC(window);
    EXPECT_TRUE(SetupGLPixelFormat(32, 32, window, dc, true, false, 4, &samples));
    EXPECT_EQ(0, samples);
    const int query = WGL_SAMPLES_ARB;
    int formatSamples = -1;
    // The chosen format is asked as well, through the saved table, so the reported 0 is checked
    // against the real format.
    ASSERT_TRUE(saved.wglGetPixelFormatAttribivARB(dc, GetPixelFormat(dc), 0, 1, &query, &formatSamples));
    EXPECT_EQ(0, formatSamples);
    gGL = saved;
}

namespace
{
int s_Formats[3];
BOOL ThreeFormats(HDC, const int*, const float*, UINT, int* formats, UINT* count)
{
    // Three formats are written whatever room the caller offers, so its array must hold at least
    // three.
    for (int i = 0; i < 3; ++i)
        formats[i] = s_Formats[i];
    *count = 3;
    return TRUE;
}
BOOL SamplesZeroTwoFour(HDC, int format, int, UINT, const int*, int* values)
{
    // Just the first value is filled in, which suits a query for a single attribute.
    values[0] = format == s_Formats[0] ? 0 : format == s_Formats[1] ? 2 : 4;
    return TRUE;
}
}

TEST(GLContext, NearestSampleCountWinsTheFirstOnTies)
{
    GLTestDevice gl;
    REQUIRE_GL_DEVICE(gl);
    gGraphicsCaps.hasMultiSample = true;
    gGraphicsCaps.videoMemoryMB = 256.0f; // a 32 x 32 buffer of 3 samples fits
    const GLFunctions saved = gGL;
    // Formats 1, 2 and 3 have 0, 2 and 4 samples. For a request of 3 the distances are 3, 1 and 1,
    // so formats 2 and 3 tie and the earlier one, with 2 samples, must win.
    s_Formats[0] = 1;
    s_Formats[1] = 2;
    s_Formats[2] = 3;
    gGL.wglChoosePixelFormatARB = &ThreeFormats;
    gGL.wglGetPixelFormatAttribivARB = &SamplesZeroTwoFour;
    HWND window = gl.MakeWindow(32, 32);
    HDC dc = GetDC(window);
    int samples = -1;
    EXPECT_TRUE(SetupGLPixelFormat(32, 32, window, dc, true, false, 3, &samples));
    EXPECT_EQ(2, samples);
    EXPECT_EQ(2, GetPixelFormat(dc));
    gGL = saved;
}

namespace
{
// Never called here: its address alone shows which lookup name filled the table entry.
void Marker(GLfloat, GLfloat, GLfloat, GLfloat) {}
PROC WithoutBlendColor(const char* name)
{
    if (std::string(name) == "glBlendColor")
        return nullptr;
    if (std::string(name) == "glBlendColorEXT")
        return reinterpret_cast<PROC>(&Marker);
    return nullptr;
}

const GLubyte* MirageString(GLenum name)
{
    // Names other than these three get an empty string rather than null.
    const char* text = name == GL_VENDOR ? "SiS" : name == GL_RENDERER ? "Mirage 3" : name == GL_VERSION ? "1.4" : "";
    return reinterpret_cast<const GLubyte*>(text);
}
PROC MirageDriver(const char* name)
{
    if (std::string(name) == "glGetString")
        return reinterpret_cast<PROC>(&MirageString);
    // Other functions come from the real driver, so creation gets as far as the probe before it
    // fails.
    return wglGetProcAddress(name);
}
}

TEST(GLContext, BlendColorFallsBackToTheEXTName)
{
    GLFunctions table = {};
    LoadGLFunctionTable(table, &WithoutBlendColor);
    EXPECT_EQ(&Marker, table.glBlendColor);
    // A function found under no name stays null in the table.
    EXPECT_EQ(nullptr, table.glActiveTextureARB);
}

TEST(GLContext, BrokenImplementationFailsCreation)
{
    // Creation overwrites both globals even when it fails, so they are saved first and put back at
    // the end.
    const GraphicsCaps savedCaps = gGraphicsCaps;
    const GLFunctions savedTable = gGL;
    SetGLProcAddressLookup(&MirageDriver);
    LogCapture log;
    GfxDevice* device = CreateGLGfxDevice();
    // The lookup is reset before the checks, so that later tests do not get the Mirage strings.
    SetGLProcAddressLookup(nullptr);
    EXPECT_EQ(nullptr, device);
    EXPECT_TRUE(log.Contains("GL: SiS Mirage, broken OpenGL\n"));
    EXPECT_TRUE(log.Contains("GL: OpenGL implementation totally broken, disable\n"));
    // A failed creation must clean up after itself, leaving no master and no registered context.
    EXPECT_EQ(nullptr, GetMasterGraphicsContext());
    EXPECT_TRUE(GetGLContexts().empty());
    gGL = savedTable;
    gGraphicsCaps = savedCaps;
    // Extension answers gathered from the fake strings must not carry over to the next device.
    ResetGLExtensionCaches();
}
