#pragma once
// The context suites of both OpenGL ES devices against a scripted EGL: the entries a device's
// window-context set-up calls, answering from the test's script (the step that fails, the
// attributes asked for, the quit flag seen during set-up, the objects made and released), and a
// fixture with a window and the shell's context services (main window and quit flag). A device's
// fixture installs the entries into its own table and puts the table back afterwards.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <EGL/egl.h>
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/gles11/GLES11Context.h"
#include "Tests/Utilities/LogCapture.h"

struct ScriptedEGL
{
    std::string failAt;  // the entry that fails
    std::vector<EGLint> configAttributes;
    std::vector<EGLint> contextAttributes;
    EGLNativeWindowType surfaceWindow = 0;
    bool quitFlag = false;
    std::vector<bool> quitFlagDuringSetUp;
    int created = 0;  // contexts handed out; each gets its own handle
    std::vector<EGLContext> destroyedContexts;
    int destroyedSurfaces = 0;
    int terminated = 0;
    int displays = 0;

    // The script the entries answer from (one test at a time).
    static ScriptedEGL*& Current()
    {
        static ScriptedEGL* s_Current = nullptr;
        return s_Current;
    }
    // Distinct non-null handles: display 0, config 1, surface 2, contexts from 3 on.
    static void* Handle(int index)
    {
        static int s_Handles[16];
        return &s_Handles[index % 16];
    }
    static std::vector<EGLint> Copy(const EGLint* attributes)
    {
        std::vector<EGLint> copy;
        while (attributes != nullptr && *attributes != EGL_NONE)
            copy.push_back(*attributes++);
        return copy;
    }

    static EGLDisplay GetDisplay(EGLNativeDisplayType)
    {
        ++Current()->displays;
        return Current()->failAt == "eglGetDisplay" ? nullptr : Handle(0);
    }
    static EGLBoolean Initialize(EGLDisplay, EGLint*, EGLint*)
    {
        Current()->quitFlagDuringSetUp.push_back(Current()->quitFlag);
        return Current()->failAt != "eglInitialize";
    }
    static EGLBoolean ChooseConfig(EGLDisplay, const EGLint* attributes, EGLConfig* configs, EGLint size, EGLint* count)
    {
        Current()->configAttributes = Copy(attributes);
        if (Current()->failAt == "eglChooseConfig")
            return EGL_FALSE;
        if (size > 0)
            configs[0] = Handle(1);
        *count = 1;
        return EGL_TRUE;
    }
    static EGLSurface CreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType window, const EGLint*)
    {
        Current()->surfaceWindow = window;
        return Current()->failAt == "eglCreateWindowSurface" ? nullptr : Handle(2);
    }
    static EGLContext CreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint* attributes)
    {
        Current()->contextAttributes = Copy(attributes);
        return Current()->failAt == "eglCreateContext" ? nullptr : Handle(3 + Current()->created++);
    }
    static EGLBoolean MakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext context)
    {
        return context == nullptr || Current()->failAt != "eglMakeCurrent";
    }
    static EGLBoolean DestroyContext(EGLDisplay, EGLContext context)
    {
        Current()->destroyedContexts.push_back(context);
        return EGL_TRUE;
    }
    static EGLBoolean DestroySurface(EGLDisplay, EGLSurface)
    {
        ++Current()->destroyedSurfaces;
        return EGL_TRUE;
    }
    static EGLBoolean Terminate(EGLDisplay)
    {
        ++Current()->terminated;
        return EGL_TRUE;
    }

    // Points the context entries of a device's table at the script.
    template<class Functions>
    static void Install(Functions& table)
    {
        table.eglGetDisplay = &GetDisplay;
        table.eglInitialize = &Initialize;
        table.eglChooseConfig = &ChooseConfig;
        table.eglCreateWindowSurface = &CreateWindowSurface;
        table.eglCreateContext = &CreateContext;
        table.eglMakeCurrent = &MakeCurrent;
        table.eglDestroyContext = &DestroyContext;
        table.eglDestroySurface = &DestroySurface;
        table.eglTerminate = &Terminate;
    }
};

// A window, the main window and quit flag of the shell's services answering from the script,
// and the checks both devices' set-ups must pass. A device's fixture installs the entries before
// SetUp and destroys its context before TearDown.
class ScriptedEGLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedEGL::Current() = &m_EGL;
        m_SavedServices = GetGLES11ContextServices();
        GLES11ContextServices services;
        services.getMainWindow = &MainWindow;
        services.getQuitRequested = [] { return ScriptedEGL::Current()->quitFlag; };
        services.setQuitRequested = [](bool value) { ScriptedEGL::Current()->quitFlag = value; };
        SetGLES11ContextServices(services);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);
        m_Window = CreateWindowExW(0, kWindowClass, u"test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                   nullptr, nullptr);
        MainWindowSlot() = m_Window;
    }
    void TearDown() override
    {
        DestroyWindow(m_Window);
        UnregisterClassW(kWindowClass, nullptr);
        SetGLES11ContextServices(m_SavedServices);
        ScriptedEGL::Current() = nullptr;
        MainWindowSlot() = nullptr;
    }

    // The shell has no main window from now on.
    void ForgetMainWindow() { MainWindowSlot() = nullptr; }

    // A successful set-up asked for the documented attributes on the test's window, with the quit
    // flag held set during it and put back after.
    void ExpectDocumentedSetUp() const
    {
        const std::vector<EGLint> config = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, 4,
                                            EGL_NATIVE_RENDERABLE, 0, EGL_DEPTH_SIZE, 16};
        EXPECT_EQ(config, m_EGL.configAttributes);
        EXPECT_EQ((std::vector<EGLint>{EGL_CONTEXT_CLIENT_VERSION, 2}), m_EGL.contextAttributes);
        EXPECT_EQ(reinterpret_cast<EGLNativeWindowType>(m_Window), m_EGL.surfaceWindow);
        EXPECT_EQ(std::vector<bool>{true}, m_EGL.quitFlagDuringSetUp);
        EXPECT_FALSE(m_EGL.quitFlag);
    }

    // Each step failing in turn: setUp() answers false, "<prefix>: <step> failed" is logged and the
    // quit flag is put back (left set, the player would silently run no frame); then a quit asked
    // for before a successful set-up through create() stays asked for.
    template<class SetUpFn, class CreateFn>
    void ExpectEachFailingStepLoggedAndTheQuitFlagRestored(const char* prefix, SetUpFn setUp, CreateFn create)
    {
        const char* const steps[] = {"eglGetDisplay", "eglInitialize", "eglChooseConfig", "eglCreateWindowSurface",
                                     "eglCreateContext", "eglMakeCurrent"};
        for (const char* step : steps)
        {
            m_EGL.failAt = step;
            m_EGL.quitFlag = false;
            LogCapture log;
            EXPECT_FALSE(setUp()) << step;
            EXPECT_TRUE(log.Contains((std::string(prefix) + ": " + step + " failed\n").c_str())) << step;
            EXPECT_FALSE(m_EGL.quitFlag) << step;
        }
        m_EGL.failAt.clear();
        m_EGL.quitFlag = true;
        EXPECT_TRUE(create());
        EXPECT_TRUE(m_EGL.quitFlag);
    }

    ScriptedEGL m_EGL;
    HWND m_Window = nullptr;

private:
    static constexpr const char16_t* kWindowClass = u"ScriptedEGLContextTest";
    static HWND& MainWindowSlot()
    {
        static HWND s_MainWindow = nullptr;
        return s_MainWindow;
    }
    static HWND MainWindow() { return MainWindowSlot(); }

    GLES11ContextServices m_SavedServices;
};
