/*
 * Creates a graphics device over the OpenGL backend in one of three modes, gives it a window and
 * context, and undoes this on destruction. The constructor replaces shared state: the backend
 * creator, the current device and possibly the graphics caps. The destructor puts back the
 * previous device and caps and clears the creator. The main thread takes ownership of the device
 * only around context creation and for the final clean-up.
 */
#include "Tests/GfxDevice/opengl/GLDeviceInMode.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

namespace
{
const WCHAR kModeTestClass[] = u"GLDeviceInModeWindow";
GfxDevice* CreateGLBackend(bool) { return CreateGLGfxDevice(); }

UInt32 CreationFlags(GLDeviceMode mode)
{
    switch (mode)
    {
    case kGLDeviceDirect: return kGfxCreateDeviceDirect;
    case kGLDeviceSameThread: return 0;
    case kGLDeviceThreaded: return kGfxCreateDeviceThreaded;
    }
    return kGfxCreateDeviceDirect;
}
}

const char* GLDeviceModeName(GLDeviceMode mode)
{
    switch (mode)
    {
    case kGLDeviceDirect: return "Direct";
    case kGLDeviceSameThread: return "SameThread";
    case kGLDeviceThreaded: return "Threaded";
    }
    return "Unknown";
}

// The previous device and the caps are captured in the initialiser list, before the new device
// exists, so the destructor can put them back. If creation fails, the window stays null and
// IsValid() is false.
GLDeviceInMode::GLDeviceInMode(GLDeviceMode mode, int size)
    : m_Mode(mode), m_Size(size), m_Device(nullptr), m_Previous(IsGfxDevice() ? &GetGfxDevice() : nullptr),
      m_SavedCaps(gGraphicsCaps), m_Window(nullptr), m_HasContext(false)
{
    RegisterGLTestWindowClass(kModeTestClass);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CreateGLBackend);
    m_Device = CreateGfxClientDevice(kGfxDeviceKindOpenGL, CreationFlags(mode));
    if (m_Device == nullptr)
        return;
    SetGfxDevice(m_Device);
    // The window context is made on the main thread, which holds the device meanwhile.
    m_Device->AcquireThreadOwnership();
    m_Window = CreateWindowExW(0, kModeTestClass, u"GL mode test", WS_OVERLAPPEDWINDOW, 0, 0, size, size, nullptr,
                               nullptr, nullptr, nullptr);
    int samples = -1;
    m_HasContext = CreateGLContextForWindow(m_Window, size, size, 0, &samples) != nullptr;
    m_Device->ReleaseThreadOwnership();
    m_Device->SetCurrentWindowSize(size, size);
    // The context was made current outside the device's own setters, so cached state is dropped
    // before the viewport is set.
    m_Device->InvalidateState();
    m_Device->SetViewport(0, 0, size, size);
}

GLDeviceInMode::~GLDeviceInMode()
{
    if (m_Device != nullptr)
    {
        // The clean-up runs on the main thread, which keeps the device from here on.
        m_Device->AcquireThreadOwnership();
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ReleaseWindowGraphicsContext();
        SetGfxDevice(m_Previous);
        VORNA_DELETE(m_Device, kMemGfxDevice);
    }
    if (m_Window != nullptr)
        DestroyWindow(m_Window);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    UnregisterClassW(kModeTestClass, nullptr);
    gGraphicsCaps = m_SavedCaps;
}

std::vector<unsigned char> GLDeviceInMode::ReadWindow()
{
    // Widening before multiplying keeps the product out of int range limits; a size of 64 gives
    // 16384 bytes.
    std::vector<unsigned char> pixels(size_t(m_Size) * size_t(m_Size) * 4);
    if (!m_Device->CaptureScreenshot(0, 0, m_Size, m_Size, pixels.data()))
        pixels.clear();
    return pixels;
}
