// The OpenGL ES 2.0 window context against a scripted EGL: attributes, failure lines, the quit
// flag, a missing window and the replacement of a context.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Runtime/GfxDevice/gles20/GLES20Context.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
struct ScriptedEGL
{
    std::string failAt; // the entry that fails
    std::vector<EGLint> configAttributes;
    std::vector<EGLint> contextAttributes;
    EGLNativeWindowType surfaceWindow = 0;
    bool quitFlag = false;
    std::vector<bool> quitFlagDuringSetUp;
    int created = 0; // contexts handed out; each gets its own handle
    std::vector<EGLContext> destroyedContexts;
    int destroyedSurfaces = 0;
    int terminated = 0;
    int displays = 0;
};
ScriptedEGL* s_EGL = nullptr;
int s_Handles[16];
void* Handle(int index) { return &s_Handles[index % 16]; }

std::vector<EGLint> Copy(const EGLint* attributes)
{
    std::vector<EGLint> copy;
    while (attributes != nullptr && *attributes != EGL_NONE)
        copy.push_back(*attributes++);
    return copy;
}

EGLDisplay GetDisplay(EGLNativeDisplayType)
{
    ++s_EGL->displays;
    return s_EGL->failAt == "eglGetDisplay" ? nullptr : Handle(0);
}
EGLBoolean Initialize(EGLDisplay, EGLint*, EGLint*)
{
    s_EGL->quitFlagDuringSetUp.push_back(s_EGL->quitFlag);
    return s_EGL->failAt != "eglInitialize";
}
EGLBoolean ChooseConfig(EGLDisplay, const EGLint* attributes, EGLConfig* configs, EGLint size, EGLint* count)
{
    s_EGL->configAttributes = Copy(attributes);
    if (s_EGL->failAt == "eglChooseConfig")
        return EGL_FALSE;
    if (size > 0)
        configs[0] = Handle(1);
    *count = 1;
    return EGL_TRUE;
}
EGLSurface CreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType window, const EGLint*)
{
    s_EGL->surfaceWindow = window;
    return s_EGL->failAt == "eglCreateWindowSurface" ? nullptr : Handle(2);
}
EGLContext CreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint* attributes)
{
    s_EGL->contextAttributes = Copy(attributes);
    return s_EGL->failAt == "eglCreateContext" ? nullptr : Handle(3 + s_EGL->created++);
}
EGLBoolean MakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext context)
{
    return context == nullptr || s_EGL->failAt != "eglMakeCurrent";
}
EGLBoolean DestroyContext(EGLDisplay, EGLContext context)
{
    s_EGL->destroyedContexts.push_back(context);
    return EGL_TRUE;
}
EGLBoolean DestroySurface(EGLDisplay, EGLSurface)
{
    ++s_EGL->destroyedSurfaces;
    return EGL_TRUE;
}
EGLBoolean Terminate(EGLDisplay)
{
    ++s_EGL->terminated;
    return EGL_TRUE;
}
bool GetQuit() { return s_EGL->quitFlag; }
void SetQuit(bool value) { s_EGL->quitFlag = value; }
HWND s_MainWindow = nullptr;
HWND GetMainWindow() { return s_MainWindow; }

class GLES20ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedTable = gGLES20;
        m_SavedServices = GetGLES11ContextServices();
        gGLES20 = GLES20Functions();
        gGLES20.eglGetDisplay = &GetDisplay;
        gGLES20.eglInitialize = &Initialize;
        gGLES20.eglChooseConfig = &ChooseConfig;
        gGLES20.eglCreateWindowSurface = &CreateWindowSurface;
        gGLES20.eglCreateContext = &CreateContext;
        gGLES20.eglMakeCurrent = &MakeCurrent;
        gGLES20.eglDestroyContext = &DestroyContext;
        gGLES20.eglDestroySurface = &DestroySurface;
        gGLES20.eglTerminate = &Terminate;
        s_EGL = &m_EGL;
        GLES11ContextServices services;
        services.getMainWindow = &GetMainWindow;
        services.getQuitRequested = &GetQuit;
        services.setQuitRequested = &SetQuit;
        SetGLES11ContextServices(services);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"GLES20ContextTest";
        RegisterClassExW(&windowClass);
        m_Window = CreateWindowExW(0, u"GLES20ContextTest", u"test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                   nullptr, nullptr, nullptr);
        s_MainWindow = m_Window;
    }
    void TearDown() override
    {
        DestroyEGLContext();
        DestroyWindow(m_Window);
        UnregisterClassW(u"GLES20ContextTest", nullptr);
        SetGLES11ContextServices(m_SavedServices);
        gGLES20 = m_SavedTable;
        s_EGL = nullptr;
        s_MainWindow = nullptr;
    }

    ScriptedEGL m_EGL;
    HWND m_Window = nullptr;

private:
    GLES20Functions m_SavedTable;
    GLES11ContextServices m_SavedServices;
};
}

TEST_F(GLES20ContextTest, SetUpAsksForTheDocumentedAttributesAndHoldsTheQuitFlag)
{
    ASSERT_NE(nullptr, m_Window);
    EXPECT_TRUE(InitializeGLES20Context());
    const std::vector<EGLint> config = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, 4,
                                        EGL_NATIVE_RENDERABLE, 0, EGL_DEPTH_SIZE, 16};
    EXPECT_EQ(config, m_EGL.configAttributes);
    EXPECT_EQ((std::vector<EGLint>{EGL_CONTEXT_CLIENT_VERSION, 2}), m_EGL.contextAttributes);
    EXPECT_EQ(reinterpret_cast<EGLNativeWindowType>(m_Window), m_EGL.surfaceWindow);
    EXPECT_EQ(std::vector<bool>{true}, m_EGL.quitFlagDuringSetUp);
    EXPECT_FALSE(m_EGL.quitFlag);
    const GLES20ContextRecord& record = GetGLES20Context();
    EXPECT_EQ(Handle(0), record.display);
    EXPECT_EQ(Handle(1), record.config);
    EXPECT_EQ(Handle(2), record.surface);
    EXPECT_EQ(Handle(3), record.context);
}

TEST_F(GLES20ContextTest, EachFailingStepLogsItsLineReturnsFalseAndRestoresTheQuitFlag)
{
    const char* const steps[] = {"eglGetDisplay", "eglInitialize", "eglChooseConfig", "eglCreateWindowSurface",
                                 "eglCreateContext", "eglMakeCurrent"};
    for (const char* step : steps)
    {
        m_EGL.failAt = step;
        m_EGL.quitFlag = false;
        LogCapture log;
        EXPECT_FALSE(InitializeGLES20Context()) << step;
        EXPECT_TRUE(log.Contains((std::string("GLES20: ") + step + " failed\n").c_str())) << step;
        // Left set, the player would silently run no frame after a failed set-up.
        EXPECT_FALSE(m_EGL.quitFlag) << step;
    }
    // A quit asked for before set-up stays asked for.
    m_EGL.failAt.clear();
    m_EGL.quitFlag = true;
    EXPECT_TRUE(CreateEGLWindowContext(m_Window));
    EXPECT_TRUE(m_EGL.quitFlag);
}

TEST_F(GLES20ContextTest, ASecondContextReplacesTheFirstAndDestroyIsIdempotent)
{
    ASSERT_TRUE(CreateEGLWindowContext(m_Window));
    ASSERT_TRUE(CreateEGLWindowContext(m_Window));
    EXPECT_EQ(std::vector<EGLContext>{Handle(3)}, m_EGL.destroyedContexts);
    EXPECT_EQ(1, m_EGL.destroyedSurfaces);
    EXPECT_EQ(1, m_EGL.terminated);
    EXPECT_EQ(Handle(4), GetGLES20Context().context);
    DestroyEGLContext();
    EXPECT_EQ((std::vector<EGLContext>{Handle(3), Handle(4)}), m_EGL.destroyedContexts);
    EXPECT_EQ(nullptr, GetGLES20Context().display);
    EXPECT_EQ(nullptr, GetGLES20Context().context);
    DestroyEGLContext();
    EXPECT_EQ(2, m_EGL.terminated);
}

TEST_F(GLES20ContextTest, NoMainWindowReportsTheErrorAndMakesNoContext)
{
    s_MainWindow = nullptr;
    LogCapture log;
    EXPECT_FALSE(InitializeGLES20Context());
    EXPECT_TRUE(log.Contains("gles20: Can't initialize because HWND not set up"));
    EXPECT_EQ(0, m_EGL.displays);
    EXPECT_EQ(nullptr, GetGLES20Context().display);
}
