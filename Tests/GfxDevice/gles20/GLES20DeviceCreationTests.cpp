// Creation of the OpenGL ES 2.0 device: Mesa's ES 2.0 entry points for the driver, a scripted EGL
// for the window context. Without a window, a context or an entry point there is no device (the
// player falls back); with them the device is kind 8, presents through eglSwapBuffers and
// forgets its generated programs when creation completes.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Win32/Window.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"
#include "Tests/Utilities/LogCapture.h"

namespace GLES20DeviceCreationTests
{

namespace
{
// Builds and deletes a real GLES20GfxDevice whose window system is faked while its drawing calls
// reach Mesa. The fixture overwrites the EGL entries in gGLES20 and the context services with
// lambdas that read and write s_System, leaving Mesa's GL entries in place. Tests remove one
// obstacle at a time through m_System or the table and call CreateGLES20GfxDevice. Tear-down has
// to destroy the scripted context before it gives Mesa's table back.
struct FakeWindowSystem
{
    bool failInitialize = false;
    bool quit = false;
    int swaps = 0;
    int terminated = 0;
    HWND window = nullptr;
};
FakeWindowSystem* s_System = nullptr;
// Only the addresses matter: four distinct non-null values for the display, config, surface and
// context.
int s_Handles[4];

class GLES20DeviceCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test body doesn't run after a skip, but TearDown still does, which is why it makes
        // the same check before undoing anything.
        if (!m_Mesa.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
        // m_Mesa is built before SetUp runs, so the table saved here already holds Mesa's entries.
        m_MesaTable = gGLES20;
        m_SavedServices = GetGLES11ContextServices();
        s_System = &m_System;
        // The window context is scripted; the driver calls go to Mesa's current pbuffer context.
        GLES20Functions& egl = gGLES20;
        egl.eglGetDisplay = [](EGLNativeDisplayType) -> EGLDisplay { return &s_Handles[0]; };
        egl.eglInitialize = [](EGLDisplay, EGLint*, EGLint*) -> EGLBoolean { return !s_System->failInitialize; };
        egl.eglChooseConfig = [](EGLDisplay, const EGLint*, EGLConfig* configs, EGLint, EGLint* count) -> EGLBoolean {
            configs[0] = &s_Handles[1];
            *count = 1;
            return EGL_TRUE;
        };
        egl.eglCreateWindowSurface = [](EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*) -> EGLSurface {
            return &s_Handles[2];
        };
        egl.eglCreateContext = [](EGLDisplay, EGLConfig, EGLContext, const EGLint*) -> EGLContext {
            return &s_Handles[3];
        };
        // Reports success without switching anything, so Mesa's pbuffer context stays current and
        // the device's GL calls have somewhere to go.
        egl.eglMakeCurrent = [](EGLDisplay, EGLSurface, EGLSurface, EGLContext) -> EGLBoolean { return EGL_TRUE; };
        egl.eglDestroyContext = [](EGLDisplay, EGLContext) -> EGLBoolean { return EGL_TRUE; };
        egl.eglDestroySurface = [](EGLDisplay, EGLSurface) -> EGLBoolean { return EGL_TRUE; };
        egl.eglTerminate = [](EGLDisplay) -> EGLBoolean {
            ++s_System->terminated;
            return EGL_TRUE;
        };
        egl.eglSwapBuffers = [](EGLDisplay, EGLSurface) -> EGLBoolean {
            ++s_System->swaps;
            return EGL_TRUE;
        };
        GLES11ContextServices services;
        services.getMainWindow = []() { return s_System->window; };
        services.getQuitRequested = []() { return s_System->quit; };
        services.setQuitRequested = [](bool value) { s_System->quit = value; };
        SetGLES11ContextServices(services);

        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"GLES20DeviceCreationTest";
        RegisterClassExW(&windowClass);
        // The window is never shown and the scripted surface ignores it; it exists to give the
        // creation code a real handle. FakeWindowSystem::window stays null until a test assigns
        // it.
        m_Window = CreateWindowExW(0, u"GLES20DeviceCreationTest", u"test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (!m_Mesa.IsValid())
            return;
        // Must run while the scripted entries are installed, so that it ends the scripted context
        // through them and not through Mesa's EGL.
        DestroyEGLContext();
        DestroyWindow(m_Window);
        UnregisterClassW(u"GLES20DeviceCreationTest", nullptr);
        SetGLES11ContextServices(m_SavedServices);
        // Mesa's own EGL entries again, for the test context to end itself.
        gGLES20 = m_MesaTable;
        s_System = nullptr;
    }

    // Declared first and therefore destroyed last, after TearDown has restored the table its own
    // clean-up uses.
    GLES20TestContext m_Mesa;
    FakeWindowSystem m_System;
    HWND m_Window = nullptr;
    GLES20Functions m_MesaTable;
    GLES11ContextServices m_SavedServices;
};
}

TEST_F(GLES20DeviceCreationTest, NoWindowNoContextOrAMissingEntryGivesNoDevice)
{
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateGLES20GfxDevice());
        EXPECT_TRUE(log.Contains("gles20: Can't initialize because HWND not set up"));
    }
    // Each step clears the previous obstacle, so creation gets as far as the next one: first no
    // window, then a failing eglInitialize, then a missing GL entry.
    m_System.window = m_Window;
    m_System.failInitialize = true;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateGLES20GfxDevice());
        EXPECT_TRUE(log.Contains("GLES20: eglInitialize failed\n"));
        // The creation line belongs to a later stage, so it must be absent when the context fails.
        EXPECT_FALSE(log.Contains("Creating OpenGLES2.0 graphics device"));
        // The quit flag held during set-up is given back: the player's loop keeps running.
        EXPECT_FALSE(m_System.quit);
        EXPECT_EQ(nullptr, GetGLES20Context().display);
    }
    m_System.failInitialize = false;
    // One null entry is enough to refuse the device, even though the context can now be made.
    // TearDown puts the entry back with the rest of the table.
    gGLES20.glUseProgram = nullptr;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, CreateGLES20GfxDevice());
        EXPECT_TRUE(log.Contains("GLES20: the OpenGL ES 2.0 library is missing entry points\n"));
    }
}

TEST_F(GLES20DeviceCreationTest, ADeviceOfKindEightPresentsAndForgetsGeneratedProgramsOnCompletion)
{
    m_System.window = m_Window;
    LogCapture log;
    GfxDevice* device = CreateGLES20GfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_TRUE(log.Contains("Creating OpenGLES2.0 graphics device\n"));
    EXPECT_TRUE(log.Contains("Renderer: "));
    EXPECT_EQ(kGfxDeviceKindGLES20, device->GetRenderer());
    EXPECT_TRUE(device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(device->UsesHalfTexelOffset());
    // Creation fills the global capabilities itself; this fixture never calls the probe.
    EXPECT_TRUE(gGraphicsCaps.gles20.hasGLSL);
    EXPECT_EQ(4, gGraphicsCaps.maxLights);

    device->PresentFrame();
    device->PresentFrame();
    EXPECT_EQ(2, m_System.swaps);

    // Asking for the program of the default state generates it and puts it in the cache, so there
    // is something for completion to throw away.
    GetFixedFunctionProgram(FixedFunctionStateGLES20());
    size_t programs = 0, vertexShaders = 0, fragmentShaders = 0;
    GetFixedFunctionCacheSizes(programs, vertexShaders, fragmentShaders);
    EXPECT_EQ(1u, programs);
    static_cast<GfxThreadableDevice*>(device)->FinishDeviceCreation(false);
    GetFixedFunctionCacheSizes(programs, vertexShaders, fragmentShaders);
    // The sizes are unsigned, so a sum of zero means all three are zero.
    EXPECT_EQ(0u, programs + vertexShaders + fragmentShaders);

    // The device takes the programs generated for it along when it goes.
    GetFixedFunctionProgram(FixedFunctionStateGLES20());
    // Deletion must empty the program cache again and end the EGL display, which the checks below
    // read from the global cache, the terminate counter and the context record.
    VORNA_DELETE(device, kMemGfxDevice);
    GetFixedFunctionCacheSizes(programs, vertexShaders, fragmentShaders);
    EXPECT_EQ(0u, programs + vertexShaders + fragmentShaders);
    EXPECT_EQ(1, m_System.terminated);
    EXPECT_EQ(nullptr, GetGLES20Context().display);
}
}  // namespace GLES20DeviceCreationTests
