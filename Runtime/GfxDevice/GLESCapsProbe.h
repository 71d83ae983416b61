#pragma once
// The steps both OpenGL ES devices' capability probes share, over either device's entry points:
// integer reads with a fallback, the anisotropy level, the compressed texture formats of the
// extension list and the 8 x 8 framebuffer object on which render-texture formats are tried.
// The ES 1.1 framebuffer entry points are the OES ones, whose enumerants equal the core ES 2.0 ones.
#include <GLES2/gl2.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"

typedef void (*GLESGetIntegervFn)(GLenum name, GLint* value);
typedef void (*GLESGetFloatvFn)(GLenum name, GLfloat* value);

// An integer from the driver, or the fallback when the entry is missing or the read fails.
int ReadGLESInteger(GLESGetIntegervFn getIntegerv, GLenum name, int fallback);
// hasAnisoFilter from the extension list and maxAnisoLevel from the driver (1 without the
// extension or the entry point).
void ProbeGLESAnisotropy(GraphicsCaps& caps, const char* extensions, GLESGetFloatvFn getFloatv);
// The DXT (S3TC, or DXT1 alone), PVRTC, ETC1 and ATC texture formats from the extension list.
void ProbeGLESCompressedTextureFormats(GraphicsCaps& caps, const char* extensions);

// The entry points the framebuffer-format probe calls.
struct FramebufferProbeFunctionsGLES
{
    void (*genFramebuffers)(GLsizei n, GLuint* framebuffers);
    void (*bindFramebuffer)(GLenum target, GLuint framebuffer);
    void (*deleteFramebuffers)(GLsizei n, const GLuint* framebuffers);
    void (*genRenderbuffers)(GLsizei n, GLuint* renderbuffers);
    void (*bindRenderbuffer)(GLenum target, GLuint renderbuffer);
    void (*deleteRenderbuffers)(GLsizei n, const GLuint* renderbuffers);
    void (*renderbufferStorage)(GLenum target, GLenum format, GLsizei width, GLsizei height);
    GLenum (*checkFramebufferStatus)(GLenum target);
    void (*framebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
    void (*framebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer);
    void (*genTextures)(GLsizei n, GLuint* textures);
    void (*deleteTextures)(GLsizei n, const GLuint* textures);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*texParameteri)(GLenum target, GLenum pname, GLint param);
    void (*texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels);
    void (*enable)(GLenum cap);  // called for GL_TEXTURE_2D before each try; null where texturing needs no enable
};

// An 8 x 8 framebuffer object with a 16-bit depth renderbuffer on which colour formats are tried;
// made on construction, unbound and deleted on destruction. Every entry point but enable must be there.
class FramebufferFormatProbeGLES
{
public:
    explicit FramebufferFormatProbeGLES(const FramebufferProbeFunctionsGLES& gl);
    ~FramebufferFormatProbeGLES();
    // True when a texture of the format completes the framebuffer.
    bool Probe(GLint internalFormat, GLenum format, GLenum type) const;
    // Render-texture formats 4 (5-6-5), 5 (4-4-4-4) and 6 (5-5-5-1), each as it completes.
    void ProbeSixteenBitFormats(GraphicsCaps& caps) const;

    FramebufferFormatProbeGLES(const FramebufferFormatProbeGLES&) = delete;
    FramebufferFormatProbeGLES& operator=(const FramebufferFormatProbeGLES&) = delete;

private:
    FramebufferProbeFunctionsGLES m_GL;
    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
    GLuint m_Texture = 0;
};
