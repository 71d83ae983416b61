/*
 * Puts an OpenGL device in place as the registered one for the lifetime of an object, and brings
 * back the previous device and caps at the end. The constructor registers the window class that
 * later windows need, then makes the device. MakeClearedWindowContext builds on both and leaves a
 * current context, which ReadPixel relies on.
 */
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

namespace
{
const WCHAR kTestClass[] = u"GLTestWindow";
}

GLTestDevice::GLTestDevice()
    : m_Device(nullptr), m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr), m_SavedCaps(gGraphicsCaps),
      m_Windows{}, m_WindowCount(0)
{
    RegisterGLTestWindowClass(kTestClass);
    m_Device = static_cast<GLGfxDevice*>(CreateGLGfxDevice());
    if (m_Device != nullptr)
        SetGfxDevice(m_Device);
}

GLTestDevice::~GLTestDevice()
{
    if (m_Device != nullptr)
    {
        // The context is released while the device is still alive and registered. The windows go
        // after the device, and the class last, because Windows refuses to unregister a class that
        // still has windows.
        ReleaseWindowGraphicsContext();
        SetGfxDevice(m_Previous);
        VORNA_DELETE(m_Device, kMemGfxDevice);
    }
    for (int i = 0; i < m_WindowCount; ++i)
        DestroyWindow(m_Windows[i]);
    UnregisterClassW(kTestClass, nullptr);
    gGraphicsCaps = m_SavedCaps;
}

HWND GLTestDevice::MakeWindow(int width, int height)
{
    HWND window = CreateWindowExW(0, kTestClass, u"GL test", WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window != nullptr && m_WindowCount < 8)
        m_Windows[m_WindowCount++] = window;
    return window;
}

bool GLTestDevice::MakeClearedWindowContext(int size)
{
    HWND window = MakeWindow(size, size);
    int samples = -1;
    if (CreateGLContextForWindow(window, size, size, 0, &samples) == nullptr)
        return false;
    // The cached state describes whatever context was current before. It is dropped first, so that
    // the viewport and clear state really reach the new context.
    m_Device->InvalidateState();
    m_Device->SetViewport(0, 0, size, size);
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    return true;
}

void RegisterGLTestWindowClass(const WCHAR* name)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void ReadPixel(int x, int y, unsigned char rgba[4])
{
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
