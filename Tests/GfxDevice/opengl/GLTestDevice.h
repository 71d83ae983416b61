#pragma once
// A desktop OpenGL device on Mesa (surfaceless EGL with the headless window back end) for the
// scope of a test, registered as the device, with headless windows to make contexts for.
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"

class GLTestDevice
{
public:
    GLTestDevice();
    ~GLTestDevice();
    // False (the test then skips) when Mesa's EGL could not give a context.
    bool IsValid() const { return m_Device != nullptr; }
    GLGfxDevice& Device() { return *m_Device; }
    // A window of the test class with that client size (destroyed with the fixture).
    HWND MakeWindow(int width, int height);
    // A size x size window context made current, the viewport over it, state caches reset and
    // a black clear: the starting point of the drawing tests. False when no context was made.
    bool MakeClearedWindowContext(int size);

private:
    GLGfxDevice* m_Device;
    GfxDevice* m_Previous;
    GraphicsCaps m_SavedCaps;
    HWND m_Windows[8];
    int m_WindowCount;
};

// Registers a window class of that name with the default procedure and a device context of each
// window's own (what window contexts need).
void RegisterGLTestWindowClass(const WCHAR* name);

// Reads one RGBA pixel of the current context's read buffer.
void ReadPixel(int x, int y, unsigned char rgba[4]);
