#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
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
    if (void* address = dlsym(s_EGL, name))
        return address;
    auto getProcAddress = reinterpret_cast<void* (*)(const char*)>(dlsym(s_EGL, "eglGetProcAddress"));
    return getProcAddress != nullptr ? getProcAddress(name) : nullptr;
}

template<class T> T Symbol(void* library, const char* name) { return reinterpret_cast<T>(dlsym(library, name)); }
}

GLES11TestContext::GLES11TestContext() : m_SavedTable(gGLES11), m_SavedCaps(gGraphicsCaps)
{
    m_EGLLibrary = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    m_GLESLibrary = dlopen("libGLESv1_CM.so.1", RTLD_NOW | RTLD_LOCAL);
    if (m_EGLLibrary == nullptr || m_GLESLibrary == nullptr)
        return;
    s_EGL = m_EGLLibrary;
    s_GLES = m_GLESLibrary;
    auto getProcAddress = Symbol<void* (*)(const char*)>(m_EGLLibrary, "eglGetProcAddress");
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress != nullptr ? getProcAddress("eglGetPlatformDisplayEXT") : nullptr);
    auto bindAPI = Symbol<EGLBoolean (*)(EGLenum)>(m_EGLLibrary, "eglBindAPI");
    auto createPbuffer =
        Symbol<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>(m_EGLLibrary, "eglCreatePbufferSurface");
    if (getPlatformDisplay == nullptr || bindAPI == nullptr || createPbuffer == nullptr)
        return;
    LoadGLES11FunctionTable(gGLES11, &LookupMesa);
    m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_Display == EGL_NO_DISPLAY || !gGLES11.eglInitialize(m_Display, &major, &minor) || !bindAPI(EGL_OPENGL_ES_API))
        return;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!gGLES11.eglChooseConfig(m_Display, configAttributes, &config, 1, &count) || count < 1)
        return;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
    m_Surface = createPbuffer(m_Display, config, surfaceAttributes);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = gGLES11.eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT)
    {
        if (context != EGL_NO_CONTEXT)
            gGLES11.eglDestroyContext(m_Display, context);
        return;
    }
    if (!gGLES11.eglMakeCurrent(m_Display, m_Surface, m_Surface, context))
    {
        gGLES11.eglDestroyContext(m_Display, context);
        return;
    }
    m_Context = context;
    gGLES11.glViewport(0, 0, kSize, kSize);
}

GLES11TestContext::~GLES11TestContext()
{
    if (m_Display != EGL_NO_DISPLAY && gGLES11.eglMakeCurrent != nullptr)
    {
        gGLES11.eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT)
            gGLES11.eglDestroyContext(m_Display, m_Context);
        if (m_Surface != EGL_NO_SURFACE)
            gGLES11.eglDestroySurface(m_Display, m_Surface);
    }
    gGLES11 = m_SavedTable;
    gGraphicsCaps = m_SavedCaps;
    // The libraries stay open: Mesa keeps its display for the process.
}

void GLES11TestContext::ReadPixel(int x, int y, unsigned char rgba[4]) const
{
    gGLES11.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGLES11.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
