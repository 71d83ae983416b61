/*
 * Creates an OpenGL ES context with no window, on Mesa's surfaceless platform with a pbuffer to
 * draw into, and resolves entry points by name. Libraries are opened at run time and kept in
 * process-wide variables, so Lookup serves the library chosen by the latest constructor call, not
 * a particular object. The constructor returns at the first step that fails and sets m_Context
 * only once everything has worked. The destructor releases the context and surface but leaves the
 * libraries open for later contexts.
 */
#include "Tests/GfxDevice/Support/SurfacelessEGLContext.h"
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <cstring>

namespace
{
void* s_EGL = nullptr;
// The ES library of the context made last (what Lookup searches), and each one opened so far: a
// process may make ES 1.1 and ES 2.0 contexts in turn, each loading its own library's entry points.
void* s_GLES = nullptr;
// Keeps the name pointer without copying the text, so callers must pass a string that lives as
// long as the process, such as a literal.
struct OpenedLibrary
{
    const char* name;
    void* handle;
};
// Filled from the front; a null name marks the first free slot and the end of the search.
OpenedLibrary s_Opened[4] = {};
bool s_ProcAddressFallback = false;

// Gives the same handle for a name already opened. A failed open leaves its slot free, so the next
// call tries again. Once four different names are held, a fifth gives null.
void* OpenGLESLibrary(const char* name)
{
    for (OpenedLibrary& library : s_Opened)
    {
        if (library.name != nullptr && std::strcmp(library.name, name) == 0)
            return library.handle;
        if (library.name == nullptr)
        {
            // RTLD_LOCAL keeps each library's symbols out of the global scope, so functions that
            // ES 1.1 and ES 2.0 both export are found only through their own handle.
            void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle != nullptr)
                library = OpenedLibrary{name, handle};
            return handle;
        }
    }
    return nullptr;
}

// Requires s_EGL to be open: glibc treats a null handle as RTLD_DEFAULT and would search the whole
// process instead.
template<class T> T Symbol(const char* name) { return reinterpret_cast<T>(dlsym(s_EGL, name)); }
}

// Searches the ES library, then EGL, then eglGetProcAddress if the fallback was asked for. The
// last may return an address even for a function that the context does not support, so only with
// the fallback off does null reliably mean that neither library exports the name.
void* SurfacelessEGLContext::Lookup(const char* name)
{
    if (s_GLES != nullptr)
        if (void* address = dlsym(s_GLES, name))
            return address;
    if (s_EGL == nullptr)
        return nullptr;
    if (void* address = dlsym(s_EGL, name))
        return address;
    if (!s_ProcAddressFallback)
        return nullptr;
    auto getProcAddress = Symbol<void* (*)(const char*)>("eglGetProcAddress");
    return getProcAddress != nullptr ? getProcAddress(name) : nullptr;
}

// renderableBit and clientVersion must agree, for example EGL_OPENGL_ES2_BIT with 2. The pbuffer
// is size x size pixels.
SurfacelessEGLContext::SurfacelessEGLContext(const char* glesLibrary, EGLint renderableBit, EGLint clientVersion,
                                             int size, bool procAddressFallback)
{
    s_ProcAddressFallback = procAddressFallback;
    if (s_EGL == nullptr)
        s_EGL = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    s_GLES = OpenGLESLibrary(glesLibrary);
    // Stays true when a later step fails, which tells a missing library apart from a context that
    // could not be made.
    m_Libraries = s_EGL != nullptr && s_GLES != nullptr;
    if (!m_Libraries)
        return;
    auto getProcAddress = Symbol<void* (*)(const char*)>("eglGetProcAddress");
    // An extension function, so it is asked for through eglGetProcAddress instead of being
    // expected among the library's exports.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress != nullptr ? getProcAddress("eglGetPlatformDisplayEXT") : nullptr);
    auto initialize = Symbol<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>("eglInitialize");
    auto bindAPI = Symbol<EGLBoolean (*)(EGLenum)>("eglBindAPI");
    auto chooseConfig = Symbol<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>("eglChooseConfig");
    auto createPbuffer = Symbol<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>("eglCreatePbufferSurface");
    auto createContext = Symbol<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>("eglCreateContext");
    auto destroyContext = Symbol<EGLBoolean (*)(EGLDisplay, EGLContext)>("eglDestroyContext");
    auto makeCurrent = Symbol<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>("eglMakeCurrent");
    if (getPlatformDisplay == nullptr || initialize == nullptr || bindAPI == nullptr || chooseConfig == nullptr ||
        createPbuffer == nullptr || createContext == nullptr || destroyContext == nullptr || makeCurrent == nullptr)
        return;
    m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_Display == EGL_NO_DISPLAY || !initialize(m_Display, &major, &minor) || !bindAPI(EGL_OPENGL_ES_API))
        return;
    // The sizes are minimums: a config with 24 depth bits also matches.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderableBit,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no matching config, hence the check on count.
    if (!chooseConfig(m_Display, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, size, EGL_HEIGHT, size, EGL_NONE};
    m_Surface = createPbuffer(m_Display, config, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    const EGLContext context = createContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !makeCurrent(m_Display, m_Surface, m_Surface, context))
    {
        // m_Context is not set yet, so the destructor would not know of this context. The surface
        // is already in m_Surface and is destroyed there.
        if (context != EGL_NO_CONTEXT)
            destroyContext(m_Display, context);
        return;
    }
    m_Context = context;
}

SurfacelessEGLContext::~SurfacelessEGLContext()
{
    if (m_Display == EGL_NO_DISPLAY)
        return;
    auto makeCurrent = Symbol<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>("eglMakeCurrent");
    auto destroyContext = Symbol<EGLBoolean (*)(EGLDisplay, EGLContext)>("eglDestroyContext");
    auto destroySurface = Symbol<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglDestroySurface");
    // EGL puts off destroying objects that are still current, so they are unbound first. This
    // unbinds whatever ES context the thread has current, so an older object must not be destroyed
    // while a newer one is in use.
    makeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Context != EGL_NO_CONTEXT)
        destroyContext(m_Display, m_Context);
    if (m_Surface != EGL_NO_SURFACE)
        destroySurface(m_Display, m_Surface);
}
