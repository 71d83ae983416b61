/*
 * Keeps two process-wide pointers, the master and the current context record, in step with what
 * WGL has bound, and tears contexts down. Switching goes through two layers: the inner one wraps
 * wglMakeCurrent in binding release and state invalidation, and the outer one adds thread
 * ownership, timer query framing and the notice to the device. Neither layer moves the current
 * pointer; callers do that with the setter or the release and destroy functions. The window
 * contexts must go through DestroyGraphicsContext, the master through its own function.
 */
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/TimerQueryGL.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxThreadOwnershipScope.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GraphicsContextHandle* s_MasterContext = nullptr;
GraphicsContextHandle* s_CurrentContext = nullptr;

// The desktop OpenGL device when it is the registered real device.
GLGfxDevice* GetRealGLDevice()
{
    // Tested first so that the device getter isn't reached before a device is registered.
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    // The renderer kind is what justifies the static cast; another kind of device yields null and
    // callers skip their GL steps.
    return device.GetRenderer() == kGfxDeviceKindOpenGL ? static_cast<GLGfxDevice*>(&device) : nullptr;
}

unsigned HandleBits(const void* handle) { return unsigned(uintptr_t(handle)); }
}

GLContextSet& GetGLContexts()
{
    static GLContextSet contexts;
    return contexts;
}

GraphicsContextHandle* GetMasterGraphicsContext() { return s_MasterContext; }
void SetMasterGraphicsContext(GraphicsContextHandle* context) { s_MasterContext = context; }
GraphicsContextHandle* GetCurrentGraphicsContext() { return s_CurrentContext; }
void SetCurrentGraphicsContext(GraphicsContextHandle* context) { s_CurrentContext = context; }

GraphicsContextHandle GetWGLCurrentContext()
{
    GraphicsContextHandle handle;
    handle.hdc = wglGetCurrentDC();
    handle.hglrc = wglGetCurrentContext();
    return handle;
}

bool MakeGraphicsContextCurrent(const GraphicsContextHandle& context, int flags)
{
    // This first release acts on the outgoing context while it is still current; the one after the
    // switch acts on the incoming context.
    if (!(flags & kGLContextNoReleaseBindings))
        if (GLGfxDevice* device = GetRealGLDevice())
            device->ReleaseContextBindings();
    const bool result = wglMakeCurrent(context.hdc, context.hglrc) != FALSE;
    if (!result)
        LogPrintf("GLContext: failed to activate %x: %s\n", HandleBits(context.hglrc),
                  ErrorCodeToMessage(GetLastError()).c_str());
    // This and the invalidation also run after a failed switch, since there is no early return.
    // The device's cached state is then rebuilt rather than trusted.
    if (!(flags & kGLContextNoReleaseBindings))
        if (GLGfxDevice* device = GetRealGLDevice())
            device->ReleaseContextBindings();
    if (!(flags & kGLContextNoInvalidate))
        if (GLGfxDevice* device = GetRealGLDevice())
            device->InvalidateState();
    return result;
}

bool ActivateGraphicsContext(const GraphicsContextHandle& context, bool suppressNotice, int flags)
{
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    const bool hasDevice = IsGfxDevice();
    if (mainThread && hasDevice)
        GetGfxDevice().AcquireThreadOwnership();
    // A time-elapsed query cannot run across contexts: the frame of queries ends before the
    // switch and a new one begins after it.
    const bool timerFrame = hasDevice && IsTimerQueryFrameOpenGL();
    if (timerFrame)
        EndTimerQueriesGL();
    const bool result = MakeGraphicsContextCurrent(context, flags);
    if (timerFrame)
        BeginTimerQueriesGL();
    if (mainThread && hasDevice)
        GetGfxDevice().ReleaseThreadOwnership();
    // Sent after ownership has been released, and only from the main thread.
    if (!suppressNotice && hasDevice && mainThread)
        GetGfxDevice().SetActiveContext(const_cast<GraphicsContextHandle*>(&context));
    return result;
}

bool ActivateMasterGraphicsContext()
{
    if (s_MasterContext == nullptr)
    {
        ErrorString("!ctx.IsValid()");
        return false;
    }
    return ActivateGraphicsContext(*s_MasterContext, false, 0);
}

void ReleaseWindowGraphicsContext()
{
    GfxThreadOwnershipScope ownership;
    if (s_CurrentContext != s_MasterContext && s_CurrentContext != nullptr)
    {
        GraphicsContextHandle* old = s_CurrentContext;
        // Waits for the old context's commands to complete while it is still current. The entry
        // can be null if the table was never loaded.
        if (gGL.glFinish != nullptr)
            gGL.glFinish();
        if (s_MasterContext != nullptr)
            ActivateGraphicsContext(*s_MasterContext, false, 0);
        // Moved before the destruction, so the current pointer doesn't refer to a record being
        // freed.
        s_CurrentContext = s_MasterContext;
        DestroyGraphicsContext(old);
    }
    s_CurrentContext = s_MasterContext;
}

void DestroyGraphicsContext(GraphicsContextHandle* context)
{
    GfxThreadOwnershipScope ownership;
    if (context != nullptr && context == s_MasterContext)
    {
        ErrorString("GetMasterGraphicsContext () == contextHandle");
        return;
    }
    if (context == nullptr)
        return;
    // Only the pointer moves to the master here; WGL itself is not switched.
    if (context == s_CurrentContext)
        s_CurrentContext = s_MasterContext;
    GetGLContexts().erase(context);
    if (GLGfxDevice* device = GetRealGLDevice())
    {
        // The doomed context is made current briefly so the device can release its bindings there,
        // then the thread's earlier context is restored. If it can't be made current, the release
        // is skipped and destruction goes on.
        const GraphicsContextHandle previous = GetWGLCurrentContext();
        if (wglMakeCurrent(context->hdc, context->hglrc))
            device->ReleaseContextBindings();
        wglMakeCurrent(previous.hdc, previous.hglrc);
    }
    wglDeleteContext(context->hglrc);
    ReleaseDC(context->hwnd, context->hdc);
    *context = GraphicsContextHandle();
    VORNA_DELETE(context, kMemGfxDevice);
}

void DestroyMasterGraphicsContext()
{
    GfxThreadOwnershipScope ownership;
    GraphicsContextHandle* master = s_MasterContext;
    if (master == nullptr)
        return;
    GetGLContexts().erase(master);
    // Detaches the thread before the context is deleted. The order below matters as well: the
    // device context goes back while its window exists, and the class is unregistered last because
    // Windows refuses that while a window of the class remains.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(master->hglrc);
    ReleaseDC(master->hwnd, master->hdc);
    DestroyWindow(master->hwnd);
    UnregisterWindowClass(GetGLContextClassName());
    VORNA_DELETE(master, kMemGfxDevice);
    if (s_CurrentContext == master)
        s_CurrentContext = nullptr;
    s_MasterContext = nullptr;
}

void PresentGraphicsContext(GraphicsContextHandle* context)
{
    GfxThreadOwnershipScope ownership;
    if (context != nullptr && !SwapBuffers(context->hdc))
        GetLastError(); // read and otherwise ignored
}
