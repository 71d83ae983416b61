#pragma once
// The render-surface records of the OpenGL ES 1.1 device: a colour surface is a texture attached
// to the device's one framebuffer object, a depth surface a texture or a render buffer.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

struct RenderColorSurfaceGLES11
{
    GfxTextureId texture = 0; // also the texture name
    int width = 0;
    int height = 0;
    bool isColor = true;
    GLuint renderBuffer = 0;
    int format = 0;    // render-texture format
    int dimension = 2;
    UInt32 flags = 0;  // bit 1: mip maps
};

struct RenderDepthSurfaceGLES11
{
    GfxTextureId texture = 0; // 0 when the depth is not sampled
    int width = 0;
    int height = 0;
    bool isColor = false;
    GLuint renderBuffer = 0;
    int depthFormat = 0; // 0 none, 1 16-bit, 2 24-bit
};
