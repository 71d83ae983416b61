// The OpenGL ES 1.1 window context against a scripted EGL: the set-up steps in order, their
// failure lines, the attributes asked for, the quit flag and the replacement of a context.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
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
};
ScriptedEGL* s_EGL = nullptr;
int s_Handle = 0; // distinct non-null handles
void* Handle() { return &s_Handle; }

std::vector<EGLint> Copy(const EGLint* attributes)
{
    std::vector<EGLint> copy;
    while (attributes != nullptr && *attributes != EGL_NONE)
        copy.push_back(*attributes++);
    return copy;
}

EGLDisplay GetDisplay(EGLNativeDisplayType) { return s_EGL->failAt == "eglGetDisplay" ? nullptr : Handle(); }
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
        configs[0] = Handle();
    *count = 1;
    return EGL_TRUE;
}
EGLSurface CreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType window, const EGLint*)
{
    s_EGL->surfaceWindow = window;
    return s_EGL->failAt == "eglCreateWindowSurface" ? nullptr : Handle();
}
EGLContext CreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint* attributes)
{
    s_EGL->contextAttributes = Copy(attributes);
    return s_EGL->failAt == "eglCreateContext" ? nullptr : Handle();
}
EGLBoolean MakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext context)
{
    return context == nullptr || s_EGL->failAt != "eglMakeCurrent";
}
bool GetQuit() { return s_EGL->quitFlag; }
void SetQuit(bool value) { s_EGL->quitFlag = value; }

class GLES11ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedTable = gGLES11;
        m_SavedServices = GetGLES11ContextServices();
        gGLES11 = MakeDoNothingGLES11Functions();
        gGLES11.eglGetDisplay = &GetDisplay;
        gGLES11.eglInitialize = &Initialize;
        gGLES11.eglChooseConfig = &ChooseConfig;
        gGLES11.eglCreateWindowSurface = &CreateWindowSurface;
        gGLES11.eglCreateContext = &CreateContext;
        gGLES11.eglMakeCurrent = &MakeCurrent;
        s_EGL = &m_EGL;
        GLES11ContextServices services;
        services.getQuitRequested = &GetQuit;
        services.setQuitRequested = &SetQuit;
        SetGLES11ContextServices(services);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = u"GLES11ContextTest";
        RegisterClassExW(&windowClass);
        m_Window = CreateWindowExW(0, u"GLES11ContextTest", u"test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyGLES11Context();
        DestroyWindow(m_Window);
        UnregisterClassW(u"GLES11ContextTest", nullptr);
        SetGLES11ContextServices(m_SavedServices);
        gGLES11 = m_SavedTable;
        s_EGL = nullptr;
    }

    ScriptedEGL m_EGL;
    HWND m_Window = nullptr;

private:
    GLES11Functions m_SavedTable;
    GLES11ContextServices m_SavedServices;
};
}

TEST_F(GLES11ContextTest, SetUpAsksForTheDocumentedAttributesAndHoldsTheQuitFlag)
{
    ASSERT_NE(nullptr, m_Window);
    EXPECT_TRUE(CreateGLES11WindowContext(m_Window));
    const std::vector<EGLint> config = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, 4,
                                        EGL_NATIVE_RENDERABLE, 0, EGL_DEPTH_SIZE, 16};
    EXPECT_EQ(config, m_EGL.configAttributes);
    EXPECT_EQ((std::vector<EGLint>{EGL_CONTEXT_CLIENT_VERSION, 2}), m_EGL.contextAttributes);
    EXPECT_EQ(reinterpret_cast<EGLNativeWindowType>(m_Window), m_EGL.surfaceWindow);
    EXPECT_EQ(std::vector<bool>{true}, m_EGL.quitFlagDuringSetUp);
    EXPECT_FALSE(m_EGL.quitFlag);
    const GLES11ContextRecord& record = GetGLES11Context();
    EXPECT_NE(nullptr, record.display);
    EXPECT_NE(nullptr, record.context);
    EXPECT_NE(nullptr, record.surface);
}

TEST_F(GLES11ContextTest, EachFailingStepLogsItsLineAndRestoresTheQuitFlag)
{
    const char* const steps[] = {"eglGetDisplay", "eglInitialize", "eglChooseConfig", "eglCreateWindowSurface",
                                 "eglCreateContext", "eglMakeCurrent"};
    for (const char* step : steps)
    {
        m_EGL.failAt = step;
        m_EGL.quitFlag = false;
        LogCapture log;
        EXPECT_FALSE(CreateGLES11WindowContext(m_Window)) << step;
        EXPECT_TRUE(log.Contains((std::string("GLES11: ") + step + " failed\n").c_str())) << step;
        // The player would otherwise never run a frame after a failed set-up.
        EXPECT_FALSE(m_EGL.quitFlag) << step;
    }
    // A quit asked for before set-up stays asked for.
    m_EGL.failAt.clear();
    m_EGL.quitFlag = true;
    EXPECT_TRUE(CreateGLES11WindowContext(m_Window));
    EXPECT_TRUE(m_EGL.quitFlag);
}

TEST_F(GLES11ContextTest, ASecondContextReplacesTheFirst)
{
    ASSERT_TRUE(CreateGLES11WindowContext(m_Window));
    GLES11CallCounter calls;
    ASSERT_TRUE(CreateGLES11WindowContext(m_Window));
    EXPECT_EQ(1, calls.Count("eglDestroyContext"));
    EXPECT_EQ(1, calls.Count("eglDestroySurface"));
    EXPECT_EQ(1, calls.Count("eglTerminate"));
    EXPECT_EQ(1, calls.Count("eglCreateContext"));
    calls.Reset();
    DestroyGLES11Context();
    EXPECT_EQ(1, calls.Count("eglTerminate"));
    EXPECT_EQ(nullptr, GetGLES11Context().display);
    calls.Reset();
    DestroyGLES11Context();
    EXPECT_EQ(0, calls.Total());
}

TEST_F(GLES11ContextTest, NoMainWindowMakesNoContext)
{
    GLES11CallCounter calls;
    EXPECT_FALSE(InitializeGLES11Context());
    EXPECT_EQ(0, calls.Count("eglGetDisplay"));
}
