// Render surfaces of the OpenGL ES 1.1 device on its one framebuffer object, and grabs of the
// current framebuffer into render textures.
#include <algorithm>
#include <limits>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLES11RenderSurfaces.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Passed as the mip bias when a texture is bound only to be set up: SetTexture skips the bias for
// infinity, so the unit keeps the one it has.
const float kKeepBias = std::numeric_limits<float>::infinity();
// Names of the ES extensions whose headers lack them.
const GLenum kHalfFloatOES = 0x8D61, kRG = 0x8227, kRed = 0x1903;

struct Storage
{
    GLint internalFormat;
    GLenum format, type;
};
// Gives the glTexImage2D arguments for a colour format number. Internal format and format are
// equal in each row because ES 1.1 requires them to match. Numbers without a row, among them the
// depth formats 1 and 3, give zeros.
Storage ColorStorage(int format)
{
    switch (format)
    {
    case 0: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    case 2: return {GL_RGBA, GL_RGBA, kHalfFloatOES};
    case 4: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 5: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    case 13: return {GLint(kRG), kRG, kHalfFloatOES};
    case 15: return {GLint(kRed), kRed, kHalfFloatOES};
    case 16: return {GLint(kRed), kRed, GL_UNSIGNED_BYTE};
    default: return {0, 0, 0};
    }
}

// These formats get a surface record but no colour storage when the surface is created.
bool IsDepthColorFormat(int format) { return format == 1 || format == 3; }
// A power of two has a single bit set, so clearing the lowest one leaves zero: 64 & 63 is 0, but
// 96 & 95 is 64. The first test rejects zero and negative sizes.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Works on the framebuffer bound at the time, so the caller binds it first. A texture is preferred
// over a renderbuffer and is attached at mip level 0.
void Attach(GLenum attachment, const RenderSurfaceGLES11* surface)
{
    if (surface->texture != 0)
        gGLES11.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, attachment, GL_TEXTURE_2D, surface->texture, 0);
    else if (surface->renderBuffer != 0)
        gGLES11.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, attachment, GL_RENDERBUFFER_OES,
                                             surface->renderBuffer);
}
}

RenderSurfaceRef CreateRenderColorSurfaceGLES11(DeviceStateGLES11& state, GfxTextureId texture, int width, int height,
                                                int dimension, int format, UInt32 flags)
{
    // The range test on format must come before the table lookup that it guards. Refused requests
    // return null before anything is allocated.
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderColorSurfaceGLES11* surface = VORNA_NEW(RenderColorSurfaceGLES11, kMemGfxDevice)();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    surface->dimension = dimension;
    surface->flags = flags;
    // With no texture, or with a depth format, the result is only a record of size and format; GL
    // is not touched.
    if (!IsDepthColorFormat(format) && texture != 0)
    {
        const GLES11Functions& gl = gGLES11;
        const GLenum target = dimension == kTexDim2D ? GL_TEXTURE_2D : 0;
        const Storage storage = ColorStorage(format);
        // Binding through the device state keeps its cache right and makes unit 0 active, which
        // the calls below act on.
        state.SetTexture(0, texture, kKeepBias);
        // The default minifying filter expects a mip chain; with a plain one the texture is
        // complete with level 0 alone.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A null pointer reserves the storage and leaves its contents undefined until something is
        // rendered or copied into it.
        gl.glTexImage2D(target, 0, storage.internalFormat, width, height, 0, storage.format, storage.type, nullptr);
        // Bit 2 of the flags asks for a mip chain. It creates the levels here, and
        // SetRenderTargetGLES11 tests the same bit to refresh them after rendering.
        if (flags & 2)
            gl.glGenerateMipmapOES(target);
    }
    return ToSurfaceRef(surface);
}

// Storage depends on the arguments: a given texture is allocated as the depth image, otherwise a
// nonzero depthFormat creates a renderbuffer. With neither, the surface is returned without any
// storage.
RenderSurfaceRef CreateRenderDepthSurfaceGLES11(DeviceStateGLES11& state, GfxTextureId texture, int width, int height,
                                                int depthFormat)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    const GLES11Functions& gl = gGLES11;
    RenderDepthSurfaceGLES11* surface = VORNA_NEW(RenderDepthSurfaceGLES11, kMemGfxDevice)();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    // Destruction and target selection cast by this flag, so it must match the type allocated
    // above.
    surface->isColor = false;
    surface->depthFormat = depthFormat;
    if (texture != 0)
    {
        state.SetTexture(0, texture, kKeepBias);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES,
                        GL_UNSIGNED_BYTE, nullptr);
    }
    else if (depthFormat != 0)
    {
        gl.glGenRenderbuffersOES(1, &surface->renderBuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface->renderBuffer);
        // Format 1 gets 16 bits even where 24 are available. Format 2, for example, gets 24 bits
        // with hasDepth24 and falls back to 16 without it.
        const GLenum storage =
            depthFormat != 1 && gGraphicsCaps.gles11.hasDepth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16_OES;
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, storage, width, height);
    }
    return ToSurfaceRef(surface);
}

void DestroyRenderSurfaceGLES11(DeviceStateGLES11& state, RenderSurfaceRef& handle)
{
    RenderSurfaceGLES11* surface = ToSurfaceGLES11(handle);
    if (surface == nullptr)
        return;
    if (surface->texture != 0)
        state.DeleteTexture(surface->texture);
    GLES11FramebufferState& framebuffer = GetGLES11FramebufferState();
    if (surface == framebuffer.activeColor || surface == framebuffer.activeDepth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // The framebuffer state holds raw pointers to the active surfaces, so it has to let go of
        // this one before the record is freed. Null surfaces select the default framebuffer.
        SetRenderTargetGLES11(state, nullptr, nullptr, -1, GetDefaultFramebuffer(), nullptr);
    }
    if (surface->renderBuffer != 0)
        gGLES11.glDeleteRenderbuffersOES(1, &surface->renderBuffer);
    // The record is deleted through the type it was created with, which isColor tells.
    if (surface->isColor)
        VORNA_DELETE(static_cast<RenderColorSurfaceGLES11*>(surface), kMemGfxDevice);
    else
        VORNA_DELETE(static_cast<RenderDepthSurfaceGLES11*>(surface), kMemGfxDevice);
    // The caller's reference is cleared too, so it does not outlive the record.
    handle = nullptr;
    state.InvalidateState();
}

// Returns true only when colour, depth or cube face differs from the active target, so repeated
// requests cost no GL calls and are not counted. The framebuffer name takes no part in that
// comparison. The active surfaces are remembered as raw pointers, not owned.
bool SetRenderTargetGLES11(DeviceStateGLES11& state, RenderColorSurfaceGLES11* color, RenderDepthSurfaceGLES11* depth,
                           int cubeFace, GLuint framebufferName, GfxFrameStatistics* stats)
{
    GLES11FramebufferState& framebuffer = GetGLES11FramebufferState();
    if (color == framebuffer.activeColor && depth == framebuffer.activeDepth && cubeFace == framebuffer.activeCubeFace)
        return false;
    const GLuint defaultFramebuffer = GetDefaultFramebuffer();
    if (stats != nullptr && stats->active)
        stats->renderTargetChanges += 1;
    const GLES11Functions& gl = gGLES11;
    if (gl.glBindFramebufferOES != nullptr)
    {
        // Only a complete colour and depth pair goes to the given framebuffer; if either is null,
        // the default one is bound.
        if (color != nullptr && depth != nullptr)
        {
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebufferName);
            Attach(GL_COLOR_ATTACHMENT0_OES, color);
            Attach(GL_DEPTH_ATTACHMENT_OES, depth);
        }
        else
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, defaultFramebuffer);
    }
    // The surface rendered into last gets its mip chain rebuilt.
    RenderColorSurfaceGLES11* previous = framebuffer.activeColor;
    // Has to run before activeColor is overwritten, as that is the only record of which surface
    // was drawn into.
    if (previous != nullptr && (previous->flags & 2) != 0 && gl.glGenerateMipmapOES != nullptr)
    {
        state.SetTexture(0, previous->texture, kKeepBias);
        gl.glGenerateMipmapOES(GL_TEXTURE_2D);
    }
    framebuffer.activeColor = color;
    framebuffer.activeDepth = depth;
    framebuffer.activeCubeFace = cubeFace;
    return true;
}

void SetRenderTargetsGLES11(DeviceStateGLES11& state, RenderSurfaceRef color, RenderSurfaceRef depth, int cubeFace,
                            GfxFrameStatistics* stats)
{
    // The single framebuffer object is made on first need and kept in the device state, where 0
    // means there is none yet. Grabs do the same.
    if (state.renderFramebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGLES11.glGenFramebuffersOES(1, &state.renderFramebuffer);
    RenderSurfaceGLES11* colorSurface = ToSurfaceGLES11(color);
    RenderSurfaceGLES11* depthSurface = ToSurfaceGLES11(depth);
    // A handle of the other kind is not bound in the wrong place.
    RenderColorSurfaceGLES11* c =
        colorSurface != nullptr && colorSurface->isColor ? static_cast<RenderColorSurfaceGLES11*>(colorSurface) : nullptr;
    RenderDepthSurfaceGLES11* d = depthSurface != nullptr && !depthSurface->isColor
                                      ? static_cast<RenderDepthSurfaceGLES11*>(depthSurface)
                                      : nullptr;
    // The cached blend state is dropped only on a real change of target, so repeated calls keep
    // it.
    if (SetRenderTargetGLES11(state, c, d, cubeFace, state.renderFramebuffer, stats))
        state.currentBlend = nullptr; // the colour mask depends on the target
}

void GrabIntoRenderTextureGLES11(DeviceStateGLES11& state, RenderSurfaceRef color, int x, int y, int width, int height)
{
    if (state.renderFramebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGLES11.glGenFramebuffersOES(1, &state.renderFramebuffer);
    RenderSurfaceGLES11* base = ToSurfaceGLES11(color);
    // Null handles, depth surfaces and empty rectangles leave the texture alone.
    if (base == nullptr || !base->isColor || width <= 0 || height <= 0)
        return;
    const RenderColorSurfaceGLES11* surface = static_cast<const RenderColorSurfaceGLES11*>(base);
    // The texture keeps its size: a grab covers at most the surface.
    width = std::min(width, surface->width);
    height = std::min(height, surface->height);
    const GLES11Functions& gl = gGLES11;
    state.SetTexture(0, surface->texture, kKeepBias);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Sizes that are powers of two, such as 256 x 128, are copied inside GL. Others, such as 320 x
    // 240, take the slower way through client memory below.
    if (IsPowerOfTwo(surface->width) && IsPowerOfTwo(surface->height))
    {
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    // The read-back pixels are RGBA bytes, and an upload must match the format the texture was
    // created with. Only format 0 does; the others are logged and the texture keeps its contents.
    if (surface->format != 0)
    {
        ErrorString(Format("Unsupported render texture format :%d", surface->format));
        return;
    }
    // Four bytes per pixel, so 320 x 240 needs 307200. Widening before the multiplication keeps
    // large sizes from overflowing int.
    std::vector<UInt8, stl_allocator<UInt8, kMemTextureId> > pixels(size_t(width) * size_t(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Into level 0 as it is: redefining it at the grab's size would leave the texture smaller than
    // its surface (and the framebuffer incomplete while it is attached).
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}
