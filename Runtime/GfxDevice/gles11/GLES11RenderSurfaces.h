#pragma once
// Render surfaces of the OpenGL ES 1.1 device: a colour surface is a texture attached to the
// device's one framebuffer object, a depth surface a texture or a render buffer. A
// RenderSurfaceRef points at one of the two records (isColor tells which).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

class DeviceStateGLES11;
class GfxFrameStatistics;

struct RenderSurfaceGLES11
{
    GfxTextureId texture = 0; // also the texture name; 0 for none
    int width = 0;
    int height = 0;
    bool isColor = true;
    GLuint renderBuffer = 0;
};

struct RenderColorSurfaceGLES11 : RenderSurfaceGLES11
{
    int format = 0;    // render-texture format
    int dimension = 2;
    UInt32 flags = 0;  // bit 1: mip maps
};

struct RenderDepthSurfaceGLES11 : RenderSurfaceGLES11
{
    int depthFormat = 0; // 0 none, 1 16-bit, 2 24-bit
};

inline RenderSurfaceGLES11* ToSurfaceGLES11(RenderSurfaceRef ref) { return reinterpret_cast<RenderSurfaceGLES11*>(ref); }
inline RenderSurfaceRef ToSurfaceRef(RenderSurfaceGLES11* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }

// Null without framebuffer objects or for a format the driver cannot render to.
RenderSurfaceRef CreateRenderColorSurfaceGLES11(DeviceStateGLES11& state, GfxTextureId texture, int width, int height,
                                                int dimension, int format, UInt32 flags);
RenderSurfaceRef CreateRenderDepthSurfaceGLES11(DeviceStateGLES11& state, GfxTextureId texture, int width, int height,
                                                int depthFormat);
// Frees the surface (switching back to the default framebuffer when it is active) and clears the handle.
void DestroyRenderSurfaceGLES11(DeviceStateGLES11& state, RenderSurfaceRef& handle);
// Binds the pair through the device's framebuffer object (the default framebuffer for a null
// surface); true when the target changed.
bool SetRenderTargetGLES11(DeviceStateGLES11& state, RenderColorSurfaceGLES11* color, RenderDepthSurfaceGLES11* depth,
                           int cubeFace, GLuint framebuffer, GfxFrameStatistics* stats);
// The device operation: the framebuffer object made on first need, only the first colour surface used.
void SetRenderTargetsGLES11(DeviceStateGLES11& state, RenderSurfaceRef color, RenderSurfaceRef depth, int cubeFace,
                            GfxFrameStatistics* stats);
void GrabIntoRenderTextureGLES11(DeviceStateGLES11& state, RenderSurfaceRef color, int x, int y, int width,
                                 int height);
