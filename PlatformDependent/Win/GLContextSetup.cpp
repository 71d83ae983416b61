/*
 * Chooses pixel formats and creates WGL contexts: a master context on a hidden window, then
 * contexts for given windows that share objects with it. The class name must be set before
 * CreateMasterGLContext registers it, and the master must exist before CreateGLContextForWindow,
 * which fails at the sharing step without one. Both go through SetupGLPixelFormat, whose
 * multisample choice depends on the WGL entry points in gGL. The class name, sync count, lookup
 * function and set of prepared windows are shared by the whole file and not locked.
 */
#include "PlatformDependent/Win/GLContextSetup.h"
#include <cstdlib>
#include <set>
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
WideString s_ClassName;
// Read when a window context is created; a later change does not reach contexts that already
// exist.
int s_VSyncCount = 0;
GLProcLookupFn s_ProcLookup = nullptr;

// Windows whose pixel format was set (a window's format can be set only once).
std::set<HWND>& PreparedWindows()
{
    static std::set<HWND> windows;
    return windows;
}

// Keeps the low 32 bits to suit %x, so on a 64-bit build the value serves for messages, not as a
// handle.
unsigned HandleBits(const void* handle) { return unsigned(uintptr_t(handle)); }
// Call it straight after the failing function, since a later system call may replace the last
// error.
EngineString LastErrorText() { return ErrorCodeToMessage(GetLastError()); }
}

void SetGLContextClassName(const WCHAR* name) { s_ClassName = name != nullptr ? name : u""; }
// The pointer belongs to s_ClassName and may dangle after the next SetGLContextClassName.
const WCHAR* GetGLContextClassName() { return s_ClassName.c_str(); }
void SetGLContextVSyncCount(int count) { s_VSyncCount = count; }

LRESULT HiddenGLWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero answer tells the system that the background is already erased, so nothing is
    // painted.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Looks for the format whose sample count is nearest to the wanted one through the ARB chooser,
// and falls back to ChoosePixelFormat when that yields nothing or forceClassic is set. A window
// already prepared returns early with samplesOut untouched, so the caller should initialise it.
bool SetupGLPixelFormat(int width, int height, HWND window, HDC dc, bool doubleBuffer, bool forceClassic,
                        int antiAliasing, int* samplesOut)
{
    // A recycled window address is not taken for a prepared window: its format must be set too.
    if (PreparedWindows().count(window) != 0 && GetPixelFormat(dc) != 0)
        return true;

    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubleBuffer ? DWORD(PFD_DOUBLEBUFFER) : DWORD(0));
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 24;
    descriptor.cStencilBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    if (samplesOut != nullptr)
        *samplesOut = 0;

    int format = 0;
    if (!forceClassic && gGL.wglChoosePixelFormatARB != nullptr)
    {
        // Name and value pairs, ended by a zero. Sample count is left out on purpose of the loop
        // below, which compares the candidates by it.
        const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                                  WGL_DOUBLE_BUFFER_ARB, doubleBuffer ? 1 : 0, WGL_RED_BITS_ARB, 8,
                                  WGL_GREEN_BITS_ARB, 8, WGL_BLUE_BITS_ARB, 8, WGL_ALPHA_BITS_ARB, 8,
                                  WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8, 0, 0};
        int formats[256];
        UINT count = 0;
        if (gGL.wglChoosePixelFormatARB(dc, attributes, nullptr, 256, formats, &count) && count > 0)
        {
            const int wanted = gGraphicsCaps.ClampAntiAliasingToVRAM(width, height, 4, 4, 4, antiAliasing);
            int bestDistance = 0x7FFFFFFF;
            for (UINT i = 0; i < count && i < 256; ++i)
            {
                const int query = WGL_SAMPLES_ARB;
                int samples = 0;
                // A candidate whose sample count cannot be queried is treated as having none, so
                // it can still be chosen.
                if (gGL.wglGetPixelFormatAttribivARB == nullptr ||
                    !gGL.wglGetPixelFormatAttribivARB(dc, formats[i], 0, 1, &query, &samples))
                    samples = 0;
                const int distance = std::abs(samples - wanted);
                // With 4 wanted and candidates of 0, 2 and 8 samples, the distances are 4, 2 and
                // 4, and 2 wins. The strict comparison keeps the earlier candidate on a tie.
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    format = formats[i];
                    if (samplesOut != nullptr)
                        *samplesOut = samples;
                }
            }
        }
    }
    // Pixel format indices start at 1, so 0 can stand for "none chosen yet" here and for failure
    // below.
    if (format == 0)
        format = ChoosePixelFormat(dc, &descriptor);
    if (format == 0)
    {
        AppendErrorDetails("GL: failed to choose pixel format for dc %x", HandleBits(dc));
        return false;
    }
    if (!SetPixelFormat(dc, format, &descriptor))
    {
        AppendErrorDetails("GL: failed to set pixel format %i for dc %x", format, HandleBits(dc));
        return false;
    }
    // Recorded only after success, so a window whose setup failed is tried in full again.
    PreparedWindows().insert(window);
    return true;
}

bool CreateMasterGLContext()
{
    wglMakeCurrent(nullptr, nullptr);
    // CS_OWNDC gives the window a device context of its own, which suits an HDC that is stored in
    // the handle for later use.
    if (RegisterWindowClass(GetGLContextClassName(), &HiddenGLWindowProc, CS_VREDRAW | CS_HREDRAW | CS_OWNDC) == 0)
    {
        AppendErrorDetails("GLContext: failed to register master context class: %s", LastErrorText().c_str());
        return false;
    }
    GraphicsContextHandle* context = VORNA_NEW(GraphicsContextHandle, kMemGfxDevice)();
    context->hwnd = CreateWindowExW(0, GetGLContextClassName(), u"VornaHiddenWindow",
                                    WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr,
                                    nullptr, GetInstanceHandle(), nullptr);
    if (context->hwnd == nullptr)
        AppendErrorDetails("GLContext: failed to create offscreen window: %s", LastErrorText().c_str());
    context->hdc = GetDC(context->hwnd);
    // The classic path needs no entry points from gGL, so this works before they are loaded. A
    // failure is only logged; wglCreateContext below decides whether the attempt fails.
    if (!SetupGLPixelFormat(32, 32, context->hwnd, context->hdc, false, true, 0, nullptr))
        AppendErrorDetails("GLContext warn: failed to setup offscreen pixel format: %s", LastErrorText().c_str());
    context->hglrc = wglCreateContext(context->hdc);
    if (context->hglrc == nullptr)
    {
        AppendErrorDetails("GLContext: failed to create offsceen context: %s", LastErrorText().c_str());
        // Undone in reverse order: the DC before its window, and the window before the class,
        // which cannot be unregistered while a window of it exists.
        ReleaseDC(context->hwnd, context->hdc);
        DestroyWindow(context->hwnd);
        VORNA_DELETE(context, kMemGfxDevice);
        // The class goes with its window, so a later attempt can register it again.
        UnregisterWindowClass(GetGLContextClassName());
        return false;
    }
    SetMasterGraphicsContext(context);
    GetGLContexts().insert(context);
    return true;
}

GraphicsContextHandle* CreateGLContextForWindow(HWND window, int width, int height, int antiAliasing, int* samplesOut)
{
    if (samplesOut != nullptr)
        *samplesOut = 0;
    HDC dc = GetDC(window);
    if (dc == nullptr)
    {
        AppendErrorDetails("GLContext: failed to get DC for %x: %s", HandleBits(window), LastErrorText().c_str());
        return nullptr;
    }
    int samples = 0;
    HGLRC rc = nullptr;
    // From here ok carries the first failure: each later step is skipped once it is false, and one
    // block below cleans up for them all.
    bool ok = SetupGLPixelFormat(width, height, window, dc, true, false, antiAliasing, &samples);
    if (!ok)
        AppendErrorDetails("GLContext: failed to setup pixel format for window %x: %s", HandleBits(window),
                           LastErrorText().c_str());
    if (ok && (rc = wglCreateContext(dc)) == nullptr)
    {
        AppendErrorDetails("GLContext: failed to create context for %x: %s", HandleBits(window), LastErrorText().c_str());
        ok = false;
    }
    if (ok && !wglMakeCurrent(dc, rc))
    {
        AppendErrorDetails("GLContext: failed to activate context %x: %s", HandleBits(rc), LastErrorText().c_str());
        ok = false;
    }
    // The swap interval applies to the current context, so this has to follow wglMakeCurrent.
    if (ok && gGraphicsCaps.gl.hasWGLSwapControl && gGL.wglSwapIntervalEXT != nullptr)
        gGL.wglSwapIntervalEXT(s_VSyncCount);
    GraphicsContextHandle* master = GetMasterGraphicsContext();
    // Sharing comes before any object is made in the new context, because wglShareLists expects
    // the second context to have no display lists yet.
    if (ok && (master == nullptr || !wglShareLists(master->hglrc, rc)))
    {
        AppendErrorDetails("GLContext: failed to share context %x: %s", HandleBits(rc), LastErrorText().c_str());
        ok = false;
    }
    if (!ok)
    {
        // The new context (when made) goes too, so nothing of it stays current or alive.
        if (rc != nullptr)
        {
            // Switching to the master first means that rc is no longer current when it is deleted
            // and the thread keeps a usable context.
            if (master != nullptr)
                wglMakeCurrent(master->hdc, master->hglrc);
            wglDeleteContext(rc);
        }
        ReleaseDC(window, dc);
        return nullptr;
    }

    GraphicsContextHandle* context = VORNA_NEW(GraphicsContextHandle, kMemGfxDevice)();
    context->hdc = wglGetCurrentDC();
    context->hglrc = wglGetCurrentContext();
    context->hwnd = window;
    ActivateGraphicsContext(*context, false, 0);
    SetCurrentGraphicsContext(context);
    // The count from the pixel format is replaced by what the live context reports in GL_SAMPLES,
    // and that is what the caller receives. With 0 samples multisampling is not enabled here.
    if (samples > 0 && gGL.glEnable != nullptr && gGL.glGetIntegerv != nullptr)
    {
        gGL.glEnable(GL_MULTISAMPLE);
        GLint count = 0;
        gGL.glGetIntegerv(GL_SAMPLES, &count);
        samples = count;
    }
    if (samplesOut != nullptr)
        *samplesOut = samples;
    // The handle was just allocated, so finding it here means that a stale entry was left at the
    // same address. It is reported, and creation goes on.
    if (GetGLContexts().count(context) != 0)
        ErrorString("GetGLContexts().count(*ctx)");
    GetGLContexts().insert(context);
    return context;
}

void LoadGLExtensionEntryPoints()
{
    // wglGetProcAddress finds functions only while a context is current, so with the default
    // lookup call this after one has been activated.
    LoadGLFunctionTable(gGL, s_ProcLookup != nullptr ? s_ProcLookup : &wglGetProcAddress);
}

// Takes effect at the next LoadGLExtensionEntryPoints and leaves the table already loaded as it
// is; null brings back wglGetProcAddress.
void SetGLProcAddressLookup(GLProcLookupFn lookup) { s_ProcLookup = lookup; }
