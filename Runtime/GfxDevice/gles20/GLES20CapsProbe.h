#pragma once
// The capability probe of the OpenGL ES 2.0 device: the shared driver strings, then the general
// fields and the ES 2.0 section of GraphicsCaps from the extension list, the driver's limits and
// the renderer string.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

void ProbeGLES20Capabilities(GraphicsCaps& caps);

// An 8 x 8 framebuffer object with a 16-bit depth renderbuffer on which colour formats are tried.
class ProbeGLES20FramebufferFormat
{
public:
    ProbeGLES20FramebufferFormat();
    ~ProbeGLES20FramebufferFormat();
    // True when a texture of the format completes the framebuffer.
    bool Probe(GLint internalFormat, GLenum format, GLenum type) const;

    ProbeGLES20FramebufferFormat(const ProbeGLES20FramebufferFormat&) = delete;
    ProbeGLES20FramebufferFormat& operator=(const ProbeGLES20FramebufferFormat&) = delete;

private:
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
    GLuint m_Texture = 0;
};
