#pragma once
// RenderTextureGL: render surfaces of the desktop OpenGL device and binding them to the device's
// framebuffer object (framebuffer 0, the back buffer, when there is no colour and depth pair).
// The active target is one record for the process (there is one device).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

class GLGfxDevice;
class ImageReference;

// Fields shared by both kinds of surface; a RenderSurfaceRef points at one of the two records below.
struct RenderSurfaceGL
{
    GfxTextureId texture;  // 0 = no texture
    int width, height;
    bool isColor;
    GLuint renderbuffer;   // 0 = none
};

struct RenderColorSurfaceGL : RenderSurfaceGL
{
    int format;            // render-texture format
    int dim;               // kTexDim2D or kTexDimCUBE
    UInt32 flags;          // kRenderSurfaceMipMaps, kRenderSurfaceSRGB
};

struct RenderDepthSurfaceGL : RenderSurfaceGL
{
    int depthFormat;       // DepthBufferFormat
};

enum
{
    kRenderSurfaceMipMaps = 2,
    kRenderSurfaceSRGB = 4,
};

inline RenderSurfaceGL* ToSurfaceGL(RenderSurfaceRef ref) { return reinterpret_cast<RenderSurfaceGL*>(ref); }
inline RenderSurfaceRef ToSurfaceRef(RenderSurfaceGL* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }

// Internal format of a colour render-texture format; 0 for formats without a row. The sRGB
// flag picks the sRGB format where there is one and keeps the plain one otherwise.
GLenum GetRenderTextureInternalFormat(int format, bool srgb);

RenderSurfaceRef CreateRenderColorSurfaceGL(GLGfxDevice& device, GfxTextureId texture, int width, int height, int dim,
                                            int format, UInt32 flags);
RenderSurfaceRef CreateRenderDepthSurfaceGL(GLGfxDevice& device, GfxTextureId texture, int width, int height,
                                            int depthFormat);
void DestroyRenderSurfaceGL(GLGfxDevice& device, RenderSurfaceRef& handle);
// Binds the surfaces (count 1 to 4) through the framebuffer, or the back buffer; false (and
// nothing done) when they are the active target already.
bool SetRenderTargetsGL(GLGfxDevice& device, int count, RenderSurfaceRef* colors, RenderSurfaceRef depth, int face,
                        GLuint framebuffer);
// Forgets the active target (a new device starts on the back buffer).
void ResetActiveRenderTargetsGL();
RenderSurfaceRef GetActiveRenderColorSurfaceGL(int index);
RenderSurfaceRef GetActiveRenderDepthSurfaceGL();
// False while the first active colour surface has a depth format (nothing to write colour to).
bool IsActiveColorSurfaceWritable();
void GetRenderSurfaceSizeGL(RenderSurfaceRef surface, int* outWidth, int* outHeight);

void ResolveDepthIntoTextureGL(GLGfxDevice& device, RenderSurfaceRef color, RenderSurfaceRef depth);
void GrabIntoRenderTextureGL(GLGfxDevice& device, RenderSurfaceRef color, int x, int y, int width, int height);
// Reads a rectangle of the current read buffer into an Alpha8, RGB24 or ARGB32 image at the
// destination pixel; false for any other image format.
bool ReadPixelsIntoImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY);
