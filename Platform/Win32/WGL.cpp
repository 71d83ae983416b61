// Rendering contexts over EGL and the WGL extension functions of the stand-in.
#include "Platform/Win32/WGL.h"
#include <cstring>
#include <vector>
#include "Platform/Win32/EGLConnection.h"

// What an HGLRC points to. The wgl functions own these records: wglCreateContext allocates one and
// wglDeleteContext frees it.
struct Win32GLContext
{
    EGLContext context;
    EGLConfig config;
    // Contexts with equal numbers share their objects; wglShareLists compares nothing else.
    int shareGroup;
};

namespace
{
// The living contexts in order of creation. The functions that use the list hold
// EGLConnection::Lock() while they do.
std::vector<Win32GLContext*>& Contexts()
{
    static std::vector<Win32GLContext*> contexts;
    return contexts;
}

// What wglMakeCurrent last bound on this thread. Both change together, and only after EGL has
// agreed or there was nothing to release.
thread_local HDC t_CurrentDC = nullptr;
thread_local HGLRC t_CurrentContext = nullptr;

// Compares the pointer without following it, so a handle that has already been deleted can be
// tested before its fields are read.
bool IsLiveContext(HGLRC context)
{
    for (Win32GLContext* c : Contexts())
        if (c == context)
            return true;
    return false;
}

const char* GetExtensionsStringARB(HDC) { return VORNA_WGL_EXTENSIONS; }

BOOL SwapIntervalEXT(int interval)
{
    // EGL applies the interval to the surface of the current context, so without one there is
    // nothing to set it on.
    if (t_CurrentContext == nullptr)
    {
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    if (!eglSwapInterval(EGLConnection::CurrentDisplay(), interval))
    {
        EGLConnection::TakeError();
        return FALSE;
    }
    return TRUE;
}

// One pixel-format attribute of a config; false for an attribute the layer does not know.
bool FormatAttribute(EGLConfig config, int attribute, int& value)
{
    using EGLConnection::ConfigAttrib;
    switch (attribute)
    {
    // The number of configs is the same whichever config is asked about.
    case WGL_NUMBER_PIXEL_FORMATS_ARB: value = int(EGLConnection::Configs().size()); return true;
    case WGL_DRAW_TO_WINDOW_ARB:
        // Without X a window context draws into a pbuffer of the window's size.
        value = !EGLConnection::IsX11() || (ConfigAttrib(config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) ? 1 : 0;
        return true;
    case WGL_ACCELERATION_ARB: value = WGL_FULL_ACCELERATION_ARB; return true;
    case WGL_SUPPORT_OPENGL_ARB:
    case WGL_DOUBLE_BUFFER_ARB: value = 1; return true;
    case WGL_PIXEL_TYPE_ARB: value = WGL_TYPE_RGBA_ARB; return true;
    case WGL_COLOR_BITS_ARB:
        // Alpha is included: 8 bits in each of the four channels give 32.
        value = ConfigAttrib(config, EGL_RED_SIZE) + ConfigAttrib(config, EGL_GREEN_SIZE) + ConfigAttrib(config, EGL_BLUE_SIZE) +
                ConfigAttrib(config, EGL_ALPHA_SIZE);
        return true;
    case WGL_RED_BITS_ARB: value = ConfigAttrib(config, EGL_RED_SIZE); return true;
    case WGL_GREEN_BITS_ARB: value = ConfigAttrib(config, EGL_GREEN_SIZE); return true;
    case WGL_BLUE_BITS_ARB: value = ConfigAttrib(config, EGL_BLUE_SIZE); return true;
    case WGL_ALPHA_BITS_ARB: value = ConfigAttrib(config, EGL_ALPHA_SIZE); return true;
    case WGL_DEPTH_BITS_ARB: value = ConfigAttrib(config, EGL_DEPTH_SIZE); return true;
    case WGL_STENCIL_BITS_ARB: value = ConfigAttrib(config, EGL_STENCIL_SIZE); return true;
    case WGL_SAMPLE_BUFFERS_ARB: value = ConfigAttrib(config, EGL_SAMPLE_BUFFERS); return true;
    case WGL_SAMPLES_ARB: value = ConfigAttrib(config, EGL_SAMPLES); return true;
    default: return false;
    }
}

// Separates "at least" from "exactly". A request for 24 depth bits is met by 24 or 32, while the
// pixel type has to be equal.
bool IsMinimumAttribute(int attribute)
{
    return attribute == WGL_COLOR_BITS_ARB || attribute == WGL_RED_BITS_ARB || attribute == WGL_GREEN_BITS_ARB ||
           attribute == WGL_BLUE_BITS_ARB || attribute == WGL_ALPHA_BITS_ARB || attribute == WGL_DEPTH_BITS_ARB ||
           attribute == WGL_STENCIL_BITS_ARB || attribute == WGL_SAMPLES_ARB || attribute == WGL_SAMPLE_BUFFERS_ARB;
}

// Every format meeting the pairs of the attribute list (bit counts as minimums, the rest
// exactly), in the display's order. A double-buffer request of 0 is met by any format: the
// context then draws into a pbuffer.
BOOL ChoosePixelFormatARB(HDC dc, const int* intAttribs, const float*, UINT maxFormats, int* formats,
                          UINT* formatCount)
{
    using namespace EGLConnection;
    // Held for the whole search, so the device context record and the config list are used under
    // one lock.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Win32DeviceContext* record = Lookup(dc);
    if (record == nullptr || formatCount == nullptr || GetDisplay(record->window) == EGL_NO_DISPLAY)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *formatCount = 0;
    const std::vector<EGLConfig>& configs = Configs();
    // Stops once maxFormats numbers have been stored, so the array is never overrun; further
    // matches are not counted.
    for (size_t i = 0; i < configs.size() && *formatCount < maxFormats; ++i)
    {
        bool fits = true;
        // The list consists of attribute and value pairs and ends at an attribute of 0. A null
        // list has no conditions, so every config fits.
        for (const int* pair = intAttribs; fits && pair != nullptr && pair[0] != 0; pair += 2)
        {
            int value = 0;
            // Passed over because FormatAttribute reports 1 for every config, and a request for 0
            // would otherwise match nothing.
            if (pair[0] == WGL_DOUBLE_BUFFER_ARB)
                continue;
            if (!FormatAttribute(configs[i], pair[0], value))
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            fits = IsMinimumAttribute(pair[0]) ? value >= pair[1] : value == pair[1];
        }
        // Format numbers start at 1, as pixelFormat 0 means that none has been set: config 0
        // becomes format 1. With a null formats array the count stays 0.
        if (fits && formats != nullptr)
            formats[(*formatCount)++] = int(i) + 1;
    }
    return TRUE;
}

// Reads the attributes of one format, numbered from 1 as ChoosePixelFormatARB returns it. If an
// attribute is unknown the call fails, but the values before it have already been written.
BOOL GetPixelFormatAttribivARB(HDC dc, int format, int, UINT count, const int* attributes, int* values)
{
    using namespace EGLConnection;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Win32DeviceContext* record = Lookup(dc);
    if (record == nullptr || GetDisplay(record->window) == EGL_NO_DISPLAY || format < 1 ||
        size_t(format) > Configs().size())
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    for (UINT i = 0; i < count; ++i)
        if (!FormatAttribute(Configs()[size_t(format) - 1], attributes[i], values[i]))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    return TRUE;
}
}

HGLRC wglCreateContext(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    if (record == nullptr || record->pixelFormat == 0)
    {
        SetLastError(record == nullptr ? DWORD(ERROR_INVALID_HANDLE) : DWORD(ERROR_INVALID_PIXEL_FORMAT));
        return nullptr;
    }
    // The bound API is state of the calling thread and starts as OpenGL ES, so it has to be set
    // before each creation for EGL to make a desktop OpenGL context.
    eglBindAPI(EGL_OPENGL_API);
    // Objects are shared only when a context is created: every context joins the first one's group.
    Win32GLContext* share = Contexts().empty() ? nullptr : Contexts().front();
    EGLContext context = eglCreateContext(EGLConnection::CurrentDisplay(), record->config,
                                          share != nullptr ? share->context : EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
    {
        EGLConnection::TakeError();
        return nullptr;
    }
    // Advances only when no context is living. The first context gets group 1 and a second joins
    // it; if the first is deleted, a third still joins through the second. Once none are left, the
    // next one starts group 2.
    static int s_NextGroup = 1;
    HGLRC result = new Win32GLContext{context, record->config, share != nullptr ? share->shareGroup : s_NextGroup++};
    Contexts().push_back(result);
    return result;
}

BOOL wglDeleteContext(HGLRC context)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    if (!IsLiveContext(context))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Released first because EGL puts off destroying a context that is still current. The nested
    // call takes the lock again, which works because the mutex is recursive.
    if (t_CurrentContext == context)
        wglMakeCurrent(nullptr, nullptr);
    eglDestroyContext(EGLConnection::CurrentDisplay(), context->context);
    // Taken off the list before the memory is freed, so later calls with this handle find no
    // living context and fail with an error.
    for (auto it = Contexts().begin(); it != Contexts().end(); ++it)
        if (*it == context)
        {
            Contexts().erase(it);
            break;
        }
    delete context;
    return TRUE;
}

// Binds on the calling thread only. The checks run before EGL is touched, and the thread's record
// is updated last, so a failed switch leaves the previous device context and context recorded.
BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    const EGLDisplay display = EGLConnection::CurrentDisplay();
    // Needed on release as well: eglMakeCurrent with no context acts on the API bound to this
    // thread.
    eglBindAPI(EGL_OPENGL_API);
    if (context == nullptr)
    {
        // EGL is asked only if there is a display and this thread has a context; otherwise
        // releasing simply succeeds, also when repeated.
        if (display != EGL_NO_DISPLAY && t_CurrentContext != nullptr &&
            !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
        {
            EGLConnection::TakeError();
            return FALSE;
        }
        t_CurrentDC = nullptr;
        t_CurrentContext = nullptr;
        return TRUE;
    }
    Win32DeviceContext* record = EGLConnection::Lookup(dc);
    if (record == nullptr || !IsLiveContext(context))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (record->pixelFormat == 0)
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    // The surface may not exist before the first binding, so it must be ensured before
    // record->surface is read below.
    if (!EGLConnection::EnsureSurface(*record))
        return FALSE;
    if (!eglMakeCurrent(display, record->surface, record->surface, context->context))
    {
        EGLConnection::TakeError();
        return FALSE;
    }
    t_CurrentDC = dc;
    t_CurrentContext = context;
    return TRUE;
}

HDC wglGetCurrentDC() { return t_CurrentDC; }
HGLRC wglGetCurrentContext() { return t_CurrentContext; }

// Creates no sharing, since EGL fixes that at creation; it only confirms that two living contexts
// already belong together.
BOOL wglShareLists(HGLRC first, HGLRC second)
{
    std::lock_guard<std::recursive_mutex> guard(EGLConnection::Lock());
    if (!IsLiveContext(first) || !IsLiveContext(second) || first->shareGroup != second->shareGroup)
    {
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    return TRUE;
}

PROC wglGetProcAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Names starting with "wgl" are settled here and never passed on, because eglGetProcAddress
    // may return a non-null pointer for a function that does not exist. An unlisted one therefore
    // gives null.
    if (std::strncmp(name, "wgl", 3) == 0)
    {
        if (std::strcmp(name, "wglChoosePixelFormatARB") == 0)
            return reinterpret_cast<PROC>(&ChoosePixelFormatARB);
        if (std::strcmp(name, "wglGetPixelFormatAttribivARB") == 0)
            return reinterpret_cast<PROC>(&GetPixelFormatAttribivARB);
        if (std::strcmp(name, "wglGetExtensionsStringARB") == 0)
            return reinterpret_cast<PROC>(&GetExtensionsStringARB);
        if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
            return reinterpret_cast<PROC>(&SwapIntervalEXT);
        return nullptr;
    }
    // The same caveat applies to OpenGL names: a non-null result does not prove support, so the
    // context's version or extension list has to be checked as well.
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}
