#include "Tests/GfxDevice/gles20/GLES20TestContext.h"
#include <EGL/eglext.h>
#include <dlfcn.h>

namespace
{
void* s_EGL = nullptr;
void* s_GLES = nullptr;

void* LookupMesa(const char* name)
{
    if (void* address = dlsym(s_GLES, name))
        return address;
    return dlsym(s_EGL, name);
}

template<class T> T Symbol(void* library, const char* name) { return reinterpret_cast<T>(dlsym(library, name)); }
}

GLES20TestContext::GLES20TestContext() : m_SavedTable(gGLES20), m_SavedCaps(gGraphicsCaps)
{
    // The libraries stay open: Mesa keeps its display for the process.
    if (s_EGL == nullptr)
        s_EGL = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (s_GLES == nullptr)
        s_GLES = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (s_EGL == nullptr || s_GLES == nullptr)
        return;
    auto getProcAddress = Symbol<void* (*)(const char*)>(s_EGL, "eglGetProcAddress");
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress != nullptr ? getProcAddress("eglGetPlatformDisplayEXT") : nullptr);
    auto bindAPI = Symbol<EGLBoolean (*)(EGLenum)>(s_EGL, "eglBindAPI");
    auto createPbuffer = Symbol<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>(s_EGL, "eglCreatePbufferSurface");
    if (getPlatformDisplay == nullptr || bindAPI == nullptr || createPbuffer == nullptr)
        return;
    LoadGLES20FunctionTable(gGLES20, &LookupMesa);
    m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_Display == EGL_NO_DISPLAY || !gGLES20.eglInitialize(m_Display, &major, &minor) || !bindAPI(EGL_OPENGL_ES_API))
        return;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!gGLES20.eglChooseConfig(m_Display, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
    m_Surface = createPbuffer(m_Display, config, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = gGLES20.eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !gGLES20.eglMakeCurrent(m_Display, m_Surface, m_Surface, context))
    {
        if (context != EGL_NO_CONTEXT)
            gGLES20.eglDestroyContext(m_Display, context);
        return;
    }
    m_Context = context;
    gGLES20.glViewport(0, 0, kSize, kSize);
}

GLES20TestContext::~GLES20TestContext()
{
    if (m_Display != EGL_NO_DISPLAY && gGLES20.eglMakeCurrent != nullptr)
    {
        gGLES20.eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT)
            gGLES20.eglDestroyContext(m_Display, m_Context);
        if (m_Surface != EGL_NO_SURFACE)
            gGLES20.eglDestroySurface(m_Display, m_Surface);
    }
    gGLES20 = m_SavedTable;
    gGraphicsCaps = m_SavedCaps;
}
