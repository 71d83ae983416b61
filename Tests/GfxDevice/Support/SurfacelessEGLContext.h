#pragma once
// A context of Mesa's surfaceless EGL platform for the scope of a test (no display needed):
// a square RGBA8 pbuffer with a 16-bit depth buffer, made current on the calling thread. The
// libraries stay open for the process (Mesa keeps its display); `Lookup` finds an entry point
// in the OpenGL ES library of the context made last, then in EGL, and, when asked, through
// eglGetProcAddress (which answers for names the driver lacks too), for the device's
// function-table loaders.
#include <EGL/egl.h>

class SurfacelessEGLContext
{
public:
    // glesLibrary: the ES library to open; renderableBit: EGL_OPENGL_ES_BIT or EGL_OPENGL_ES2_BIT;
    // clientVersion: 1 or 2; procAddressFallback: whether `Lookup` asks eglGetProcAddress last.
    SurfacelessEGLContext(const char* glesLibrary, EGLint renderableBit, EGLint clientVersion, int size,
                          bool procAddressFallback);
    ~SurfacelessEGLContext();
    // False when Mesa gave no context (the test then skips).
    bool IsValid() const { return m_Context != EGL_NO_CONTEXT; }
    // False when the libraries could not be opened (nothing can be looked up).
    bool HasLibraries() const { return m_Libraries; }
    static void* Lookup(const char* name);

    SurfacelessEGLContext(const SurfacelessEGLContext&) = delete;
    SurfacelessEGLContext& operator=(const SurfacelessEGLContext&) = delete;

private:
    bool m_Libraries = false;
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    EGLContext m_Context = EGL_NO_CONTEXT;
};
