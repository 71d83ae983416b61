/*
 * Creates, binds, copies and destroys the colour and depth surfaces the OpenGL device renders
 * into. Creation gives a texture or renderbuffer its storage and returns a heap record as an
 * opaque handle. SetRenderTargetsGL attaches such records to a framebuffer object and notes them
 * in s_Active, which later calls use to skip repeated binds, answer queries and detect the
 * destruction of a surface in use. Because s_Active holds plain pointers, surfaces have to be
 * freed through DestroyRenderSurfaceGL. The remaining functions copy framebuffer contents into
 * textures or an image.
 */
#include "Runtime/GfxDevice/opengl/RenderTextureGL.h"
#include <algorithm>
#include <limits>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum { kMaxColorTargets = 4 };

// What the last SetRenderTargetsGL call bound. The surfaces are borrowed, not owned, and a null
// first colour or null depth means the back buffer.
struct ActiveTargets
{
    RenderSurfaceGL* colors[kMaxColorTargets];
    int colorCount;
    // Kept apart from colorCount because a switch to the back buffer sets that to its own count
    // while the framebuffer object keeps its attachments.
    int attachedColorCount; // colour attachments currently on the device framebuffer
    RenderSurfaceGL* depth;
    int face;
};
ActiveTargets s_Active;

// One row per format: the storage formats plus the client format and type, which glTexImage2D
// checks even when it is given no pixels. An internalSRGB of 0 means there is no sRGB counterpart.
struct ColorFormatGL
{
    int format;
    GLenum internal, internalSRGB, pixelFormat, pixelType;
};
const ColorFormatGL kColorFormats[] = {
    {0, GL_RGBA, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {2, GL_RGBA16F_ARB, GL_RGBA16F_ARB, GL_BGRA, GL_HALF_FLOAT},
    {4, GL_RGB5, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {5, GL_RGBA4, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4},
    {6, GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1},
    {13, GL_RG16F, 0, GL_RG, GL_HALF_FLOAT},
    {15, GL_R16F, 0, GL_RED, GL_HALF_FLOAT},
    {16, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE},
};
// Returned in place of a null pointer, so callers can read the row without a test; its zeros mean
// no format.
const ColorFormatGL kNoColorFormat = {-1, 0, 0, 0, 0};

const ColorFormatGL& FindColorFormat(int format)
{
    for (const ColorFormatGL& row : kColorFormats)
        if (row.format == format)
            return row;
    return kNoColorFormat;
}

struct DepthFormatGL
{
    GLenum internal, pixelFormat, pixelType;
};
// Packed depth and stencil need both the 24-bit format and stencil support. Everything else but 16
// bits falls through to plain 24-bit depth, including kDepthFormatNone, which matters only when a
// texture is supplied.
DepthFormatGL FindDepthFormat(int depthFormat)
{
    if (depthFormat == kDepthFormat16)
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE};
    if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasRenderTargetStencil)
        return {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT};
    return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE};
}

// Has to use the same two conditions as FindDepthFormat; otherwise storage without stencil bits
// would be attached as stencil. The cast requires a depth surface.
bool HasPackedStencil(const RenderSurfaceGL* depth)
{
    return gGraphicsCaps.hasRenderTargetStencil && depth != nullptr &&
           static_cast<const RenderDepthSurfaceGL*>(depth)->depthFormat == kDepthFormat24;
}

// The image, copy and mipmap calls of this code act on the currently bound texture, so they come
// right after this one.
void Bind2D(GLGfxDevice& device, GfxTextureId texture, int dim = kTexDim2D)
{
    device.SetTexture(kShaderFragment, 0, 0, texture, dim, std::numeric_limits<float>::infinity());
}

// Leaves the new renderbuffer bound. The name belongs to the surface that stores it and is freed
// in DestroyRenderSurfaceGL.
GLuint NewRenderbuffer(GLenum internal, int width, int height)
{
    GLuint renderbuffer = 0;
    gGL.glGenRenderbuffersEXT(1, &renderbuffer);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internal, width, height);
    return renderbuffer;
}

void SwitchToBackBuffer(GLGfxDevice& device)
{
    ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    // A null colour and a null depth select the back buffer, and s_Active then no longer points at
    // the surface being destroyed.
    RenderSurfaceRef none = nullptr;
    SetRenderTargetsGL(device, 1, &none, nullptr, -1, device.GetRenderFramebuffer());
}
}

// Format 0 with sRGB gives GL_SRGB8_ALPHA8; format 4 has 0 in that column and stays GL_RGB5.
GLenum GetRenderTextureInternalFormat(int format, bool srgb)
{
    const ColorFormatGL& row = FindColorFormat(format);
    return srgb && row.internalSRGB != 0 ? row.internalSRGB : row.internal;
}

// On success the surface takes over the texture, which is deleted together with it. On a null
// return nothing was allocated and the texture is still the caller's.
RenderSurfaceRef CreateRenderColorSurfaceGL(GLGfxDevice& device, GfxTextureId texture, int width, int height, int dim,
                                            int format, UInt32 flags)
{
    device.GetRenderFramebuffer();
    const GraphicsCaps& caps = gGraphicsCaps;
    // The range tests must come before the table lookup, which is indexed by format.
    if (!caps.hasRenderToTexture || format < 0 || format >= kRTFormatCount || !caps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderColorSurfaceGL* surface = VORNA_NEW(RenderColorSurfaceGL, kMemGfxDevice)();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    surface->isColor = true;
    surface->renderbuffer = 0;
    surface->format = format;
    surface->dim = dim;
    surface->flags = flags;

    // A depth format gets no colour storage here. Where the device needs some colour attachment
    // beside the depth, a dummy renderbuffer of the same size fills that place.
    if (IsDepthRTFormat(format))
    {
        if (caps.gl.needsDummyColorForDepthRT)
            surface->renderbuffer = NewRenderbuffer(GL_RGBA8, width, height);
        return ToSurfaceRef(surface);
    }
    const ColorFormatGL& row = FindColorFormat(format);
    const GLint internal = GLint(GetRenderTextureInternalFormat(format, (flags & kRenderSurfaceSRGB) != 0));
    Bind2D(device, texture, dim);
    // Each cube face has its own image; the six face targets are consecutive values, so adding the
    // face number selects one.
    if (dim == kTexDimCUBE)
    {
        for (int face = 0; face < 6; ++face)
            gGL.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, internal, width, height, 0,
                             row.pixelFormat, row.pixelType, nullptr);
    }
    else
    {
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, row.pixelFormat, row.pixelType, nullptr);
        // Allocates the whole mip chain at once, so the texture is complete for mip-mapped
        // sampling before anything was rendered into it.
        if (flags & kRenderSurfaceMipMaps)
            gGL.glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
    return ToSurfaceRef(surface);
}

// A texture name gives depth that can be sampled, no texture gives a renderbuffer. With
// kDepthFormatNone and no texture the record has neither, yet it is still non-null, which
// SetRenderTargetsGL requires to leave the back buffer.
RenderSurfaceRef CreateRenderDepthSurfaceGL(GLGfxDevice& device, GfxTextureId texture, int width, int height,
                                            int depthFormat)
{
    device.GetRenderFramebuffer();
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    RenderDepthSurfaceGL* surface = VORNA_NEW(RenderDepthSurfaceGL, kMemGfxDevice)();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    surface->isColor = false;
    surface->renderbuffer = 0;
    surface->depthFormat = depthFormat;
    const DepthFormatGL format = FindDepthFormat(depthFormat);
    if (texture != 0)
    {
        Bind2D(device, texture);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format.internal), width, height, 0, format.pixelFormat,
                         format.pixelType, nullptr);
    }
    else if (depthFormat != kDepthFormatNone)
        surface->renderbuffer = NewRenderbuffer(format.internal, width, height);
    return ToSurfaceRef(surface);
}

// Frees the surface with its texture and renderbuffer and nulls the caller's handle, so a second
// call with that handle does nothing. An active surface is first replaced by the back buffer.
void DestroyRenderSurfaceGL(GLGfxDevice& device, RenderSurfaceRef& handle)
{
    RenderSurfaceGL* surface = ToSurfaceGL(handle);
    if (surface == nullptr)
        return;
    if (surface->texture != 0)
        device.DeleteTexture(surface->texture);
    // Its mips are not regenerated on the way out: binding the deleted name would make an
    // empty texture of it again.
    if (surface->isColor)
        static_cast<RenderColorSurfaceGL*>(surface)->flags &= ~UInt32(kRenderSurfaceMipMaps);
    // The switch empties s_Active, so a surface found here is not found again in the loop below
    // and the warning appears once.
    if (surface == s_Active.depth)
        SwitchToBackBuffer(device);
    for (int i = 0; i < s_Active.colorCount; ++i)
        if (s_Active.colors[i] == surface)
            SwitchToBackBuffer(device);
    if (surface->renderbuffer != 0)
        gGL.glDeleteRenderbuffersEXT(1, &surface->renderbuffer);
    // Deleted as its real type: the base has no virtual destructor and the two records differ, so
    // isColor has to be right.
    if (surface->isColor)
        VORNA_DELETE(static_cast<RenderColorSurfaceGL*>(surface), kMemGfxDevice);
    else
        VORNA_DELETE(static_cast<RenderDepthSurfaceGL*>(surface), kMemGfxDevice);
    handle = nullptr;
    if (GraphicsContextHandle* context = GetCurrentGraphicsContext())
        ActivateGraphicsContext(*context, true, kGLContextNoInvalidate);
}

// Renders into the framebuffer object only if both the first colour and the depth surface exist;
// otherwise framebuffer 0 is bound. A null array counts as one null colour. s_Active is updated
// last, because the steps before it still need the previous targets.
bool SetRenderTargetsGL(GLGfxDevice& device, int count, RenderSurfaceRef* colors, RenderSurfaceRef depthHandle,
                        int face, GLuint framebuffer)
{
    RenderSurfaceRef none = nullptr;
    if (colors == nullptr)
    {
        colors = &none;
        count = 1;
    }
    // Keeps the count within the fixed arrays: 0 becomes 1 and 6 becomes 4.
    count = std::clamp(count, 1, int(kMaxColorTargets));
    // Render targets are bound on the window context, never on the hidden master.
    GraphicsContextHandle* master = GetMasterGraphicsContext();
    GraphicsContextHandle* current = GetCurrentGraphicsContext();
    // Acts only if WGL still has the master's context while the recorded current one is another.
    // It comes before the early return, so an unchanged target also ends up on the window context.
    if (master != nullptr && current != nullptr && current != master && master->hglrc == GetWGLCurrentContext().hglrc)
        MakeGraphicsContextCurrent(*current, 0);

    RenderSurfaceGL* depth = ToSurfaceGL(depthHandle);
    // The face is part of the comparison, since another face of the same cube texture needs a new
    // attachment.
    if (count == s_Active.colorCount && depth == s_Active.depth && face == s_Active.face)
    {
        bool same = true;
        for (int i = 0; i < count; ++i)
            same = same && ToSurfaceGL(colors[i]) == s_Active.colors[i];
        if (same)
            return false;
    }
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
        ++stats.renderTargetChanges;

    const GraphicsCaps& caps = gGraphicsCaps;
    if (ToSurfaceGL(colors[0]) != nullptr && depth != nullptr)
    {
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        GLenum drawBuffers[kMaxColorTargets];
        bool hasColor = true;
        for (int i = 0; i < count; ++i)
        {
            const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0_EXT + i);
            const RenderColorSurfaceGL* color = static_cast<const RenderColorSurfaceGL*>(ToSurfaceGL(colors[i]));
            if (color != nullptr && color->texture != 0)
            {
                // For a cube the face must be 0 to 5, as it is added to the first face target; a
                // 2D texture ignores it.
                const GLenum target = color->dim == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                                                : GLenum(GL_TEXTURE_2D);
                gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target, color->texture, 0);
                drawBuffers[i] = attachment;
            }
            else if (color != nullptr && color->renderbuffer != 0)
            {
                gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, color->renderbuffer);
                drawBuffers[i] = attachment;
            }
            else
            {
                // An empty slot is detached but keeps its position: surfaces A, none, B give draw
                // buffers 0, GL_NONE, 2, so the shader's third output still reaches B.
                gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, 0, 0);
                drawBuffers[i] = GL_NONE;
                if (i == 0)
                    hasColor = false;
            }
        }
        // Detaches leftovers of a larger set. After three colours, then the back buffer, then one
        // colour, attachedColorCount is still 3, so slots 1 and 2 are cleared here.
        for (int i = count; i < s_Active.attachedColorCount; ++i)
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GLenum(GL_COLOR_ATTACHMENT0_EXT + i), GL_TEXTURE_2D, 0, 0);
        s_Active.attachedColorCount = count;
        // Without multiple render targets only slot 0 is drawn to, whatever the count.
        if (count < 2 || caps.maxMRTs < 2)
            gGL.glDrawBuffer(drawBuffers[0]);
        else
            gGL.glDrawBuffersARB(count, drawBuffers);
        // Reading from a colour attachment that is not there would make the framebuffer
        // incomplete, hence GL_NONE.
        gGL.glReadBuffer(hasColor ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : GLenum(GL_NONE));

        const bool stencil = HasPackedStencil(depth);
        if (depth->texture != 0)
        {
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth->texture, 0);
            // Packed storage is attached at both points. Name 0 otherwise removes the stencil of
            // an earlier target, which would linger in the shared framebuffer object.
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                          stencil ? depth->texture : 0, 0);
        }
        else
        {
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             depth->renderbuffer);
            gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             stencil ? depth->renderbuffer : 0);
        }
    }
    else
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // Leaving a mip-mapped render texture regenerates its mips.
    const RenderColorSurfaceGL* previous = static_cast<const RenderColorSurfaceGL*>(s_Active.colors[0]);
    // Looks at the outgoing first colour, so it has to run before s_Active is overwritten.
    // Rendering has moved to the new target by then, and the mips are built from the finished
    // image.
    if (previous != nullptr && (previous->flags & kRenderSurfaceMipMaps) != 0)
    {
        Bind2D(device, previous->texture);
        gGL.glGenerateMipmapEXT(GL_TEXTURE_2D);
    }

    for (int i = 0; i < count; ++i)
        s_Active.colors[i] = ToSurfaceGL(colors[i]);
    s_Active.colorCount = count;
    s_Active.depth = depth;
    s_Active.face = face;
    return true;
}

// Makes no OpenGL call. With colorCount at 0 the next SetRenderTargetsGL cannot match, since its
// count is at least 1, and so it always binds.
void ResetActiveRenderTargetsGL() { s_Active = ActiveTargets(); }

RenderSurfaceRef GetActiveRenderColorSurfaceGL(int index)
{
    return index >= 0 && index < kMaxColorTargets ? ToSurfaceRef(s_Active.colors[index]) : nullptr;
}

RenderSurfaceRef GetActiveRenderDepthSurfaceGL() { return ToSurfaceRef(s_Active.depth); }

bool IsActiveColorSurfaceWritable()
{
    const RenderSurfaceGL* first = s_Active.colors[0];
    // No first colour means the back buffer, which counts as writable.
    return first == nullptr || !IsDepthRTFormat(static_cast<const RenderColorSurfaceGL*>(first)->format);
}

// A null surface leaves both outputs untouched, so callers should set them beforehand; either
// pointer may be null.
void GetRenderSurfaceSizeGL(RenderSurfaceRef handle, int* outWidth, int* outHeight)
{
    const RenderSurfaceGL* surface = ToSurfaceGL(handle);
    if (surface == nullptr)
        return;
    if (outWidth != nullptr)
        *outWidth = surface->width;
    if (outHeight != nullptr)
        *outHeight = surface->height;
}

// Copies the rendered depth into the depth surface's texture, by blit where available and
// otherwise by a copy from the bound framebuffer. The blit path ends with the render framebuffer
// bound, and s_Active is not changed.
void ResolveDepthIntoTextureGL(GLGfxDevice& device, RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle)
{
    const RenderSurfaceGL* color = ToSurfaceGL(colorHandle);
    const RenderSurfaceGL* depth = ToSurfaceGL(depthHandle);
    if (depth == nullptr)
        return;
    const int width = depth->width, height = depth->height;
    if (!gGraphicsCaps.gl.hasFramebufferBlit)
    {
        Bind2D(device, depth->texture);
        // Reads from the framebuffer bound at the moment, so the depth to copy must still be bound
        // there.
        gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        return;
    }
    const GLuint renderFramebuffer = device.GetRenderFramebuffer();
    const GLuint resolveFramebuffer = device.GetResolveFramebuffer();
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, resolveFramebuffer);
    // A colour surface that has only a renderbuffer lends it to the resolve framebuffer as its
    // colour attachment.
    if (color != nullptr && color->texture == 0 && color->renderbuffer != 0)
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         color->renderbuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth->texture, 0);
    // Draw and read buffer settings belong to the bound framebuffer object, so this affects the
    // resolve framebuffer and not the one used for rendering.
    gGL.glDrawBuffer(GL_NONE);
    gGL.glReadBuffer(GL_NONE);
    gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, renderFramebuffer);
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, resolveFramebuffer);
    // Both rectangles have the same size, and OpenGL accepts only GL_NEAREST for depth.
    gGL.glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderFramebuffer);
}

// Copies from the current read buffer to the texture's lower left corner. The texture must already
// have storage for the rectangle, as the copy allocates none.
void GrabIntoRenderTextureGL(GLGfxDevice& device, RenderSurfaceRef colorHandle, int x, int y, int width, int height)
{
    device.GetRenderFramebuffer();
    const RenderSurfaceGL* color = ToSurfaceGL(colorHandle);
    if (color == nullptr)
        return;
    Bind2D(device, color->texture);
    gGL.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Rows are filled from destY upwards in memory order, starting with the bottom row of the
// rectangle. False means no pixels were read.
bool ReadPixelsIntoImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    const int format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatARGB32)
    {
        gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return false;
    }
    if (image.IsEmpty())
        return false;
    // The rectangle is cut to what the image holds from the destination pixel on.
    if (destX < 0 || destY < 0 || destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    // In an image 100 wide, a width of 20 at destX 90 is cut to 10. Left and bottom stay, so the
    // right and upper parts are dropped.
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    if (width <= 0 || height <= 0)
        return false;
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    const TextureFormatGL& row = GetTextureFormatGL(format);
    // Row length counts pixels, not bytes: an ARGB32 row of 400 bytes gives 100. OpenGL then steps
    // by whole image rows even when the rectangle is narrower.
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, image.GetRowBytes() / bytesPerPixel);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(left, bottom, width, height, row.pixelFormat, row.pixelType,
                     image.GetRowPtr(destY) + size_t(destX) * size_t(bytesPerPixel));
    // Row length is context state and would otherwise skew the layout of later reads; the
    // alignment stays at 1.
    gGL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}
