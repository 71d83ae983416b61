// Render surfaces and framebuffer objects of the OpenGL ES 2.0 device, and grabs of the current
// framebuffer into render textures.
#include "Runtime/GfxDevice/gles20/RenderSurfacesGLES20.h"
#include <algorithm>
#include <map>
#include <utility>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Framebuffer names are keyed by (width, height): targets of one size share a framebuffer object
// and only swap its attachments.
typedef std::pair<int, int> TargetSize;
typedef std::map<TargetSize, GLuint, std::less<TargetSize>,
                 stl_allocator<std::pair<const TargetSize, GLuint>, kMemGfxDeviceId> >
    FramebufferCache;

// Shared by the whole process, not held per device: the current targets, the default framebuffer's
// name and the looked-up extension functions sit in state, the framebuffer names next to it.
struct ProcessTargets
{
    GLES20RenderTargetState state;
    FramebufferCache framebuffers;
};
ProcessTargets& Targets()
{
    static ProcessTargets targets; // made on first use
    return targets;
}

enum { kMipMapFlag = 2, kSRGBFlag = 4, kShadowMapFlag = 8 };

// Formats 1 and 3 get a small RGBA4 renderbuffer instead of storage in their texture, and
// BindRenderTargets attaches that renderbuffer for them.
bool IsDepthColorFormat(int format) { return format == 1 || format == 3; }
// A power of two has a single bit set: 8 & 7 is 0, while 12 & 11 is 8. Zero and negative values
// are refused first.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

struct ColorStorage
{
    GLint internalFormat;
    GLenum format, type;
};
// Picks the glTexImage2D arguments for a colour format. Only format 0 has an sRGB variant: formats
// 2, 4, 5 and 6 ignore the flag, while 13, 15 and 16 answer 0 as their internal format with it.
// Format 4, for example, gives GL_RGB with 5_6_5 pixels.
ColorStorage ColorStorageFor(int format, bool srgb)
{
    GLint internal = 0;
    switch (format)
    {
    case 0: internal = srgb ? GL_SRGB_ALPHA_EXT : GL_RGBA; break;
    case 2:
    case 5:
    case 6: internal = GL_RGBA; break;
    case 4: internal = GL_RGB; break;
    case 13: internal = srgb ? 0 : GL_RG_EXT; break;
    case 15:
    case 16: internal = srgb ? 0 : GL_RED_EXT; break;
    default: break;
    }
    GLenum type = 0;
    switch (format)
    {
    case 0:
    case 16: type = GL_UNSIGNED_BYTE; break;
    case 2:
    case 13:
    case 15: type = GL_HALF_FLOAT_OES; break;
    case 4: type = GL_UNSIGNED_SHORT_5_6_5; break;
    case 5: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case 6: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    default: break;
    }
    // OpenGL ES 2.0 wants the pixel format equal to the internal format, so one value fills both
    // fields.
    return {internal, GLenum(internal), type};
}

// A handle is the address of the surface record itself; null stands for the back buffer.
RenderSurfaceGLES20* ToSurface(RenderSurfaceRef ref) { return reinterpret_cast<RenderSurfaceGLES20*>(ref); }
RenderSurfaceRef ToRef(RenderSurfaceGLES20* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
// A handle of the other kind answers null, so a depth surface passed as a colour target counts as
// no target instead of being cast to the wrong type.
RenderColorSurfaceGLES20* AsColor(RenderSurfaceRef ref)
{
    RenderSurfaceGLES20* surface = ToSurface(ref);
    return surface != nullptr && surface->isColor ? static_cast<RenderColorSurfaceGLES20*>(surface) : nullptr;
}
RenderDepthSurfaceGLES20* AsDepth(RenderSurfaceRef ref)
{
    RenderSurfaceGLES20* surface = ToSurface(ref);
    return surface != nullptr && !surface->isColor ? static_cast<RenderDepthSurfaceGLES20*>(surface) : nullptr;
}

// A new surface record with the fields both kinds share.
template<class Surface> Surface* NewSurface(GLuint texture, int width, int height, UInt32 flags)
{
    Surface* surface = VORNA_NEW(Surface, kMemGfxDevice)();
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    surface->flags = flags;
    return surface;
}

// Filters and clamping of the texture bound to GL_TEXTURE_2D.
void SetSurfaceSampling(GLint filter)
{
    // Edge clamping and a filter without mip levels are what OpenGL ES 2.0 needs to sample a
    // texture whose size is not a power of two.
    const GLES20Functions& gl = gGLES20;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Leaves the new renderbuffer bound. The name belongs to the surface it is stored in and is freed
// by DestroyRenderSurface.
GLuint MakeRenderbuffer(GLenum format, int width, int height)
{
    const GLES20Functions& gl = gGLES20;
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return name;
}
}

GLES20RenderTargetState& GetGLES20RenderTargetState() { return Targets().state; }

// The first call takes whatever framebuffer is bound at that moment as the default one, since its
// name need not be 0. It must therefore run before a framebuffer of the cache is bound; later
// calls answer the remembered name.
GLuint GetGLES20DefaultFramebuffer()
{
    GLES20RenderTargetState& state = Targets().state;
    if (!state.defaultFramebufferKnown)
    {
        GLint name = 0;
        gGLES20.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        state.defaultFramebuffer = GLuint(name);
        state.defaultFramebufferKnown = true;
    }
    return state.defaultFramebuffer;
}

// Only reserves a name on a miss and does not bind it; the caller binds it and attaches the
// surfaces.
GLuint GetGLES20SizedFramebuffer(int width, int height)
{
    FramebufferCache& cache = Targets().framebuffers;
    const TargetSize key(width, height);
    FramebufferCache::iterator found = cache.find(key);
    if (found != cache.end())
        return found->second;
    GLuint name = 0;
    gGLES20.glGenFramebuffers(1, &name);
    cache.insert(std::make_pair(key, name));
    return name;
}

// Forgets the names without any GL call, so it also works when the context that owned them is
// gone.
void ClearGLES20FramebufferCache() { Targets().framebuffers.clear(); }

size_t GetGLES20FramebufferCacheSize() { return Targets().framebuffers.size(); }

void ResetGLES20RenderTargetState()
{
    // The default framebuffer's name and the extension functions live in this state too, so they
    // return to their initial values along with the targets.
    Targets().state = GLES20RenderTargetState();
    Targets().framebuffers.clear();
}

// Tells the driver that old contents are not needed, and on some GPUs clears them as well. Both
// act on the framebuffer bound at the time, so the caller binds and attaches first. A null depth
// means there is no depth record to look at, and depth is then still cleared.
void DiscardBuffersGLES20(bool isFramebufferObject, bool discardColor, bool discardDepth,
                          const RenderDepthSurfaceGLES20* depth)
{
    GLES20RenderTargetState& state = Targets().state;
    if (gGraphicsCaps.gles20.hasDiscardFramebuffer && (discardColor || discardDepth))
    {
        if (!state.discardLooked)
        {
            state.discardFramebuffer = reinterpret_cast<void (*)(GLenum, GLsizei, const GLenum*)>(
                GetGLES20ExtensionFunction("glDiscardFramebufferEXT"));
            // Set even when the function was not found, so that a missing one is not looked up at
            // each discard.
            state.discardLooked = true;
        }
        if (state.discardFramebuffer != nullptr)
        {
            const GLenum objectAttachments[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            const GLenum defaultAttachments[3] = {GL_COLOR_EXT, GL_DEPTH_EXT, GL_STENCIL_EXT};
            const GLenum* list = isFramebufferObject ? objectAttachments : defaultAttachments;
            // The lists are ordered colour, depth, stencil so that every choice is one unbroken
            // run: colour alone is 1 entry from the start, depth alone 2 entries from the second,
            // both together all 3.
            const GLsizei count = (discardColor ? 1 : 0) + (discardDepth ? 2 : 0);
            state.discardFramebuffer(GL_FRAMEBUFFER, count, discardColor ? list : list + 1);
        }
    }
    // These GPUs render in tiles; a clear at the start of a pass spares them loading the old
    // contents back from memory.
    if (!gGraphicsCaps.gles20.isPowerVRAdrenoOrMali)
        return;
    UInt32 flags = 0;
    if (discardColor)
        flags |= kGfxClearColor;
    // A depth surface with neither texture nor renderbuffer (depth format 0) has nothing to clear.
    if (discardDepth && !(depth != nullptr && depth->texture == 0 && depth->renderbuffer == 0))
        flags |= kGfxClearDepth | kGfxClearStencil;
    if (flags != 0 && IsGfxDevice())
    {
        const float black[4] = {0, 0, 0, 0};
        GetGfxDevice().Clear(flags, black, 0.0f, 0);
    }
}

// Binds through SetTexture so that the device's record of bound textures stays true, then makes
// sure unit 0 is the active one: the glTexImage2D, glTexParameteri and glGenerateMipmap calls that
// follow act on the active unit.
void GLES20GfxDevice::BindOnUnit0(GfxTextureId texture, int dimension)
{
    SetTexture(kShaderFragment, 0, 0, texture, dimension, 0.0f);
    if (m_ActiveUnit != 0)
    {
        gGLES20.glActiveTexture(GL_TEXTURE0);
        m_ActiveUnit = 0;
    }
}

// Gives an existing texture name its storage and wraps it in a surface record, which from then on
// owns the texture: DestroyRenderSurface deletes it. Null when render textures or the format are
// not supported; the range test must come before the format indexes the caps table.
RenderSurfaceRef GLES20GfxDevice::CreateRenderColorSurface(GfxTextureId texture, int width, int height, int, int dimension,
                                                           int format, UInt32 flags)
{
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderColorSurfaceGLES20* surface = NewSurface<RenderColorSurfaceGLES20>(texture, width, height, flags);
    surface->format = format;
    surface->dimension = dimension;
    const GLES20Functions& gl = gGLES20;
    if (IsDepthColorFormat(format))
    {
        // Depth is all such a target keeps; the framebuffer still needs a colour attachment.
        surface->renderbuffer = MakeRenderbuffer(GL_RGBA4, width, height);
        return ToRef(surface);
    }
    const ColorStorage storage = ColorStorageFor(format, (flags & kSRGBFlag) != 0);
    BindOnUnit0(texture, dimension);
    if (dimension == kTexDimCUBE)
    {
        // The six face targets have consecutive values, so the face index can be added to the
        // first; BindRenderTargets picks the face to render into the same way.
        for (int face = 0; face < 6; ++face)
            gl.glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, storage.internalFormat, width, height, 0,
                            storage.format, storage.type, nullptr);
        return ToRef(surface);
    }
    SetSurfaceSampling(GL_NEAREST);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, storage.internalFormat, width, height, 0, storage.format, storage.type, nullptr);
    if (flags & kMipMapFlag)
    {
        LogPrintf("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
        // Allocates the lower levels now; their contents are rebuilt by BindRenderTargets each
        // time the surface stops being the first colour target.
        gl.glGenerateMipmap(GL_TEXTURE_2D);
    }
    return ToRef(surface);
}

// With a texture the depth can be sampled later and the texture is what gets attached; without one
// a renderbuffer is made. Depth format 0 without a texture makes neither and leaves a record that
// only carries the size.
RenderSurfaceRef GLES20GfxDevice::CreateRenderDepthSurface(GfxTextureId texture, int width, int height, int,
                                                           int depthFormat, UInt32 flags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    RenderDepthSurfaceGLES20* surface = NewSurface<RenderDepthSurfaceGLES20>(texture, width, height, flags);
    // AsColor, AsDepth and the delete in DestroyRenderSurface choose the record's type by this
    // flag.
    surface->isColor = false;
    surface->depthFormat = depthFormat;

    // format and type describe a depth texture, storage a renderbuffer. Depth format 2 takes 24
    // bits with stencil if it can, else 24 bits alone, else stays at the 16 bits set here. The
    // nonlinear layout for format 1 changes only the renderbuffer; a texture keeps plain 16-bit
    // depth.
    GLenum format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT, storage = GL_DEPTH_COMPONENT16;
    if (depthFormat == 2 && gGraphicsCaps.hasRenderTargetStencil)
    {
        format = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        storage = GL_DEPTH24_STENCIL8_OES;
    }
    else if (depthFormat == 2 && gGraphicsCaps.gles20.hasDepth24)
    {
        type = GL_UNSIGNED_INT;
        storage = GL_DEPTH_COMPONENT24_OES;
    }
    else if (depthFormat == 1 && gGraphicsCaps.gles20.hasDepthNonlinear)
        storage = GL_DEPTH_COMPONENT16_NONLINEAR_NV;

    const GLES20Functions& gl = gGLES20;
    if (texture != 0)
    {
        BindOnUnit0(texture, kTexDim2D);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, type, nullptr);
        SetSurfaceSampling(GL_LINEAR);
        // Sampling a shadow map compares instead of reading: the result is 1 where the reference
        // depth is less than or equal to the stored one, and linear filtering blends such results.
        if (flags & kShadowMapFlag)
        {
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
    }
    else if (depthFormat != 0)
        surface->renderbuffer = MakeRenderbuffer(storage, width, height);
    return ToRef(surface);
}

// Frees the record with its texture and renderbuffer and sets the caller's handle to null; a null
// handle does nothing.
void GLES20GfxDevice::DestroyRenderSurface(RenderSurfaceRef& handle)
{
    RenderSurfaceGLES20* surface = ToSurface(handle);
    if (surface == nullptr)
        return;
    GLES20RenderTargetState& state = Targets().state;
    bool active = surface == state.depth;
    for (int i = 0; i < state.colorCount; ++i)
        active = active || surface == state.colors[i];
    // The switch must come before the deletes: BindRenderTargets still reads the outgoing surface
    // to rebuild its mip chain, and the state would otherwise keep a pointer to a freed record.
    if (active)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceRef backBuffer = nullptr;
        SetRenderTargets(1, &backBuffer, nullptr, 0);
    }
    if (surface->texture != 0)
        DeleteTexture(surface->texture);
    if (surface->renderbuffer != 0)
        gGLES20.glDeleteRenderbuffers(1, &surface->renderbuffer);
    if (surface->isColor)
        VORNA_DELETE(static_cast<RenderColorSurfaceGLES20*>(surface), kMemGfxDevice);
    else
        VORNA_DELETE(static_cast<RenderDepthSurfaceGLES20*>(surface), kMemGfxDevice);
    handle = nullptr;
    // GL may hand out the deleted names again, so cached state must not be compared with them.
    InvalidateState();
}

void GLES20GfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                       int cubeFace)
{
    if (BindRenderTargets(count, colorHandles, depthHandle, cubeFace))
    {
        // The colour mask depends on the target: the next blend state is applied again.
        m_CurrentBlend = nullptr;
        const RenderColorSurfaceGLES20* first = Targets().state.colors[0];
        // -1 is reported when the first slot holds no colour surface, as for the back buffer.
        SetActiveColorSurfaceFormat(first != nullptr ? first->format : -1);
    }
}

// Renders into a sized framebuffer only when there are both a first colour and a depth surface;
// any other combination selects the default framebuffer. Answers false, with no GL call made, when
// the targets are already the current ones. A discard marked on targets that stay bound is then
// left pending.
bool GLES20GfxDevice::BindRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                        int cubeFace)
{
    GLES20RenderTargetState& state = Targets().state;
    count = std::max(0, std::min(count, int(GLES20RenderTargetState::kMaxColorSurfaces)));
    RenderColorSurfaceGLES20* colors[GLES20RenderTargetState::kMaxColorSurfaces] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = colorHandles != nullptr ? AsColor(colorHandles[i]) : nullptr;
    RenderDepthSurfaceGLES20* depth = AsDepth(depthHandle);
    // The cube face is part of the comparison: going from face 2 to face 3 of the same cube is a
    // real change and attaches again.
    bool same = count == state.colorCount && depth == state.depth && cubeFace == state.cubeFace;
    for (int i = 0; i < count && same; ++i)
        same = colors[i] == state.colors[i];
    if (same)
        return false;

    const GLES20Functions& gl = gGLES20;
    // Asked for before a sized framebuffer is bound below, because the first call records the
    // current binding as the default.
    const GLuint defaultFramebuffer = GetGLES20DefaultFramebuffer();
    if (m_Stats.active)
        m_Stats.renderTargetChanges += 1;
    RenderColorSurfaceGLES20* first = count > 0 ? colors[0] : nullptr;
    if (first != nullptr && depth != nullptr)
    {
        // The first colour's size picks the framebuffer. The other surfaces should have the same
        // size, as OpenGL ES 2.0 treats attachments of different sizes as incomplete.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GetGLES20SizedFramebuffer(first->width, first->height));
        GLenum drawBuffers[GLES20RenderTargetState::kMaxColorSurfaces] = {};
        for (int i = 0; i < count; ++i)
        {
            const RenderColorSurfaceGLES20* color = colors[i];
            const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
            // Slots keep their index: for a texture, nothing, and a texture the list is attachment
            // 0, GL_NONE, attachment 2, so shader output 1 goes nowhere. A surface without texture
            // and renderbuffer stays at GL_NONE too.
            drawBuffers[i] = GL_NONE;
            if (color == nullptr)
                continue;
            if (IsDepthColorFormat(color->format) || color->texture == 0)
            {
                if (color->renderbuffer != 0)
                    drawBuffers[i] = attachment;
                gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, color->renderbuffer);
            }
            else
            {
                const GLenum target =
                    color->dimension == kTexDimCUBE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + cubeFace) : GL_TEXTURE_2D;
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, color->texture, 0);
                drawBuffers[i] = attachment;
            }
        }
        if (gGraphicsCaps.gles20.hasNVDrawBuffers)
        {
            if (!state.drawBuffersLooked)
            {
                state.drawBuffers =
                    reinterpret_cast<void (*)(GLsizei, const GLenum*)>(GetGLES20ExtensionFunction("glDrawBuffersNV"));
                state.drawBuffersLooked = true;
            }
            if (state.drawBuffers != nullptr)
                state.drawBuffers(count, drawBuffers);
        }
        // A framebuffer shared by targets of one size keeps no depth of an earlier target.
        if (depth->texture != 0)
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->texture, 0);
        else
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
        // Comes after the attachments are in place, because the discard acts on the bound
        // framebuffer. The marks are then lowered so that one DiscardContents drops the contents
        // once.
        DiscardBuffersGLES20(true, first->discardPending, depth->discardPending, depth);
        first->discardPending = false;
        depth->discardPending = false;
        // An incomplete framebuffer is left as it is: draws into it do nothing.
        gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    else
    {
        GLint bound = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (GLuint(bound) != defaultFramebuffer)
        {
            // The first colour and the depth are detached while the old framebuffer is still
            // bound, since these calls act on the binding; the cached object then no longer refers
            // to surfaces that may be destroyed next.
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
        }
    }
    // The surface rendered into last gets its mip chain rebuilt.
    RenderColorSurfaceGLES20* previous = state.colorCount > 0 ? state.colors[0] : nullptr;
    // state.colors still names the outgoing surface here, which is why the state is overwritten
    // only afterwards, and the framebuffer has already been switched, so its rendering is complete
    // in command order.
    if (previous != nullptr && (previous->flags & kMipMapFlag) != 0 && previous->texture != 0)
    {
        BindOnUnit0(previous->texture, kTexDim2D);
        gl.glGenerateMipmap(GL_TEXTURE_2D);
    }
    state.colorCount = count;
    // Runs over all slots, not just count, so that unused ones become null; slot 0 is read
    // elsewhere without looking at the count.
    for (int i = 0; i < GLES20RenderTargetState::kMaxColorSurfaces; ++i)
        state.colors[i] = colors[i];
    state.depth = depth;
    state.cubeFace = cubeFace;
    return true;
}

RenderSurfaceRef GLES20GfxDevice::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? ToRef(Targets().state.colors[0]) : nullptr;
}

RenderSurfaceRef GLES20GfxDevice::GetActiveRenderDepthSurface() { return ToRef(Targets().state.depth); }

// The back buffer's null handle answers 0 by 0. Either output may be null when it is not wanted.
void GLES20GfxDevice::GetRenderSurfaceSize(RenderSurfaceRef handle, int* outWidth, int* outHeight)
{
    const RenderSurfaceGLES20* surface = ToSurface(handle);
    if (outWidth != nullptr)
        *outWidth = surface != nullptr ? surface->width : 0;
    if (outHeight != nullptr)
        *outHeight = surface != nullptr ? surface->height : 0;
}

// Only leaves a mark. BindRenderTargets acts on it when it next binds the surface as first colour
// or as depth.
void GLES20GfxDevice::DiscardContents(RenderSurfaceRef& handle)
{
    if (RenderSurfaceGLES20* surface = ToSurface(handle))
        surface->discardPending = true;
}

// Copies a rectangle of the bound framebuffer, starting at (x, y), to the origin of the surface's
// texture. Surfaces without a texture and empty rectangles are ignored.
void GLES20GfxDevice::GrabIntoRenderTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef, int x, int y, int width,
                                            int height)
{
    RenderColorSurfaceGLES20* surface = AsColor(colorHandle);
    if (surface == nullptr || surface->texture == 0 || width <= 0 || height <= 0)
        return;
    // The texture keeps its size: a grab covers at most the surface.
    width = std::min(width, surface->width);
    // Asking for 1024 by 1024 from a 512 by 256 surface copies 512 by 256.
    height = std::min(height, surface->height);
    const GLES20Functions& gl = gGLES20;
    GetGLES20SizedFramebuffer(surface->width, surface->height);
    BindOnUnit0(surface->texture, kTexDim2D);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With both sides a power of two the GPU copies straight into the existing storage; other
    // sizes go through CPU memory below.
    if (IsPowerOfTwo(surface->width) && IsPowerOfTwo(surface->height))
    {
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    // The detour reads and uploads four bytes per pixel, which matches format 0 only; other
    // formats log an error and leave the texture as it was.
    if (surface->format != 0)
    {
        ErrorString(Format("Unsupported render texture format :%d", surface->format));
        return;
    }
    // A grab of 100 by 50 pixels needs 20000 bytes. glReadPixels makes the CPU wait until the GPU
    // has finished drawing, so this path is much slower than the direct copy.
    TextureUploadBuffer pixels(size_t(width) * size_t(height) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}
