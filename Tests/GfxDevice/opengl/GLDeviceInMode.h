#pragma once
// The OpenGL device on Mesa (surfaceless EGL) in one of three modes: alone, or behind the client
// device in its same-thread or threaded mode; a window context of the given size made current on
// the thread that drives the device, the viewport over it, and the device registered as the
// current one for the fixture's scope.
#include <vector>
#include "Platform/Win32/Window.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

class GfxDevice;

enum GLDeviceMode
{
    kGLDeviceDirect,
    kGLDeviceSameThread,
    kGLDeviceThreaded,
};
const char* GLDeviceModeName(GLDeviceMode mode);

class GLDeviceInMode
{
public:
    GLDeviceInMode(GLDeviceMode mode, int size);
    ~GLDeviceInMode();
    // False (the test then skips) when Mesa's EGL gave no context.
    bool IsValid() const { return m_Device != nullptr && m_HasContext; }
    GfxDevice& Device() { return *m_Device; }
    // The window's RGBA bytes, rows bottom-up, read back through the device (empty on failure).
    std::vector<unsigned char> ReadWindow();

    GLDeviceInMode(const GLDeviceInMode&) = delete;
    GLDeviceInMode& operator=(const GLDeviceInMode&) = delete;

private:
    GLDeviceMode m_Mode;
    int m_Size;
    GfxDevice* m_Device;
    GfxDevice* m_Previous;
    GraphicsCaps m_SavedCaps;
    HWND m_Window;
    bool m_HasContext;
};
