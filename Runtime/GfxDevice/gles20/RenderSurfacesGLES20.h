#pragma once
// Render surfaces of the OpenGL ES 2.0 device: a colour surface is a texture (a small GL_RGBA4
// renderbuffer for depth formats), a depth surface a depth texture or a depth renderbuffer. They
// are bound through framebuffer objects cached by size, one per distinct target size. The active
// targets, the default framebuffer's name and the cache are process-wide: there is one OpenGL ES
// device. A RenderSurfaceRef points at one of the two records (isColor tells which). The device
// operations are GLES20GfxDevice members (RenderSurfacesGLES20.cpp).
#include <cstddef>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"

struct RenderSurfaceGLES20
{
    GLuint texture = 0; // the render texture's GfxTextureId; 0 for none
    int width = 0;
    int height = 0;
    UInt32 flags = 0;   // colour: 2 mip maps, 4 sRGB; depth: 8 shadow-map comparison
    bool isColor = true;
    bool discardPending = false;
    GLuint renderbuffer = 0;
};

struct RenderColorSurfaceGLES20 : RenderSurfaceGLES20
{
    int format = 0;    // render-texture format
    int dimension = 2; // 2 or 4 (cube)
};

struct RenderDepthSurfaceGLES20 : RenderSurfaceGLES20
{
    int depthFormat = 0; // 0 none, 1 16-bit, 2 24-bit with stencil
};

// The active targets (up to four colour surfaces, the depth surface, the cube face) and the
// framebuffer objects made for each target size.
struct GLES20RenderTargetState
{
    enum { kMaxColorSurfaces = 4 };
    int colorCount = 0;
    RenderColorSurfaceGLES20* colors[kMaxColorSurfaces] = {};
    RenderDepthSurfaceGLES20* depth = nullptr;
    int cubeFace = 0;
    bool defaultFramebufferKnown = false;
    GLuint defaultFramebuffer = 0;
    // Extension entry points, looked up once per device.
    bool discardLooked = false, drawBuffersLooked = false;
    void (*discardFramebuffer)(GLenum target, GLsizei count, const GLenum* attachments) = nullptr;
    void (*drawBuffers)(GLsizei count, const GLenum* buffers) = nullptr;
};
GLES20RenderTargetState& GetGLES20RenderTargetState();

// The name of the framebuffer the context started with, read with GL_FRAMEBUFFER_BINDING the
// first time it is needed.
GLuint GetGLES20DefaultFramebuffer();
// The framebuffer object of a target size, made on first need.
GLuint GetGLES20SizedFramebuffer(int width, int height);
// Forgets every cached framebuffer without deleting it (the context was made again).
void ClearGLES20FramebufferCache();
// The cached framebuffers (tests).
size_t GetGLES20FramebufferCacheSize();
// Back to no active target, the default framebuffer unknown and the cache empty (a new device).
void ResetGLES20RenderTargetState();

// Discards the buffers of the bound framebuffer (an object, or the default one) with
// GL_EXT_discard_framebuffer when it and its entry point are there; on PowerVR, Adreno and Mali
// renderers also clears them through the current device.
void DiscardBuffersGLES20(bool isFramebufferObject, bool discardColor, bool discardDepth,
                          const RenderDepthSurfaceGLES20* depth);
