// Render surfaces of the OpenGL ES 2.0 device on Mesa's strict ES 2.0 pbuffer: binding through the
// size-keyed framebuffer cache, the back buffer, depth targets, mip maps, discards (the extension
// injected with a recording entry point), grabs and destroying an active surface; calls counted.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles20/RenderSurfacesGLES20.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// One entry per discard call, holding that call's attachments in the order given. It is static, so
// a test empties it before the step it wants to judge.
std::vector<std::vector<GLenum> > s_Discards;
// Copies the attachment list because the caller's array need not outlive the call. Nothing is
// forwarded to the driver, so the recorder works even where the driver has no such extension.
void RecordDiscard(GLenum target, GLsizei count, const GLenum* attachments)
{
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER), target);
    s_Discards.push_back(std::vector<GLenum>(attachments, attachments + count));
}
// Stands in for eglGetProcAddress: it resolves the one discard entry point to the recorder and
// answers null for every other name.
__eglMustCastToProperFunctionPointerType DiscardLookup(const char* name)
{
    if (std::string(name) == "glDiscardFramebufferEXT")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&RecordDiscard);
    return nullptr;
}

std::vector<GLbitfield> s_Clears;
// The real glClear. It has to be saved before RecordClear goes into the function table, since
// RecordClear calls through it without a null check.
decltype(GLES20Functions::glClear) s_ForwardClear = nullptr;
void RecordClear(GLbitfield bits)
{
    s_Clears.push_back(bits);
    s_ForwardClear(bits);
}

std::vector<GLenum> s_Storages;
decltype(GLES20Functions::glRenderbufferStorage) s_ForwardStorage = nullptr;
// Notes the format and still allocates through the driver; without the forward the renderbuffer
// would have no storage and the framebuffer using it could not be complete.
void RecordStorage(GLenum target, GLenum format, GLsizei width, GLsizei height)
{
    s_Storages.push_back(format);
    s_ForwardStorage(target, format, width, height);
}

// Asks the driver, not the device's own bookkeeping. The start value of -1 keeps a failed query
// from passing as the back buffer, which is 0.
GLint BoundFramebuffer()
{
    GLint bound = -1;
    gGLES20.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return bound;
}
}

class RenderSurfacesGLES20Test : public GLES20DeviceTest
{
protected:
    // Surfaces go before the base class tears down, while there is still a device to destroy them
    // with. The loop takes references because destroying a surface resets the handle it is given;
    // a test that destroyed one itself leaves a null entry here.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (RenderSurfaceRef& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
        }
        GLES20DeviceTest::TearDown();
    }
    GLuint NewTexture()
    {
        GLuint name = 0;
        gGLES20.glGenTextures(1, &name);
        return name;
    }
    // Creates a colour surface and lists it for TearDown. With texture false it passes texture
    // name 0, which makes the surface a renderbuffer. The returned handle is a copy: destroying
    // the listed entry does not reset the caller's.
    RenderSurfaceRef Color(int width, int height, int format = 0, UInt32 flags = 0, bool texture = true)
    {
        RenderSurfaceRef surface =
            m_Device->CreateRenderColorSurface(texture ? NewTexture() : 0, width, height, 1, kTexDim2D, format, flags);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // The depth counterpart of Color: the default is a renderbuffer, texture true gives it a
    // texture name, and depthFormat 0 makes a surface without storage.
    RenderSurfaceRef Depth(int width, int height, int depthFormat = 1, bool texture = false)
    {
        RenderSurfaceRef surface =
            m_Device->CreateRenderDepthSurface(texture ? NewTexture() : 0, width, height, kTexDim2D, depthFormat, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // Binds exactly one colour target. The address passed is that of the by-value parameter, so it
    // is valid only during the call.
    void Bind(RenderSurfaceRef color, RenderSurfaceRef depth) { m_Device->SetRenderTargets(1, &color, depth, 0); }
    void BindBackBuffer() { Bind(nullptr, nullptr); }

    std::vector<RenderSurfaceRef> m_Surfaces;
};

TEST_F(RenderSurfacesGLES20Test, TargetsBindThroughOneFramebufferPerSize)
{
    const float black[4] = {0, 0, 0, 0};
    // Done before the first surface is bound, so the default framebuffer is already known when the
    // test later returns to it.
    m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_TRUE(GetGLES20RenderTargetState().defaultFramebufferKnown); // Clear read it
    // a and b share a size and c differs, so the three pairs should need two framebuffers: one for
    // 32x32 and one for 16x16.
    RenderSurfaceRef a = Color(32, 32), aDepth = Depth(32, 32);
    RenderSurfaceRef b = Color(32, 32), bDepth = Depth(32, 32);
    RenderSurfaceRef c = Color(16, 16), cDepth = Depth(16, 16);
    ASSERT_NE(nullptr, a);
    m_Device->GetFrameStats().ResetFrameStats();
    m_Device->GetFrameStats().BeginFrameStats();
    // Constructed after the surfaces, so the GL calls that created them are not in the counts.
    GLES20CallCounter calls;
    Bind(a, aDepth);
    EXPECT_EQ(1, calls.Count("glBindFramebuffer"));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gGLES20.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ(a, m_Device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(aDepth, m_Device->GetActiveRenderDepthSurface());
    // The same targets again: nothing bound, no mip maps, no change counted.
    calls.Reset();
    Bind(a, aDepth);
    EXPECT_EQ(0, calls.Total());
    EXPECT_EQ(1, m_Device->GetFrameStats().renderTargetChanges);

    const GLint first = BoundFramebuffer();
    // Same size as a, so the same framebuffer name stays bound and only its attachments differ;
    // the cache still holds one entry.
    Bind(b, bDepth);
    EXPECT_EQ(first, BoundFramebuffer());
    EXPECT_EQ(1u, GetGLES20FramebufferCacheSize());
    Bind(c, cDepth);
    EXPECT_NE(first, BoundFramebuffer());
    EXPECT_EQ(2u, GetGLES20FramebufferCacheSize());

    // A colour surface without a depth surface binds the back buffer.
    calls.Reset();
    Bind(a, nullptr);
    EXPECT_EQ(0, BoundFramebuffer());
    EXPECT_EQ(1, calls.Count("glBindFramebuffer"));
    m_Device->GetFrameStats().EndFrameStats();

    // A new context: the cached names are forgotten, not deleted.
    calls.Reset();
    ClearGLES20FramebufferCache();
    EXPECT_EQ(0u, GetGLES20FramebufferCacheSize());
    EXPECT_EQ(0, calls.Count("glDeleteFramebuffers"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

TEST_F(RenderSurfacesGLES20Test, ADepthTargetHasAnRGBA4ColourRenderbufferAndNoColourWrites)
{
    if (!gGraphicsCaps.supportsRenderTextureFormat[1])
        GTEST_SKIP() << "no depth textures";
    s_Storages.clear();
    s_ForwardStorage = gGLES20.glRenderbufferStorage;
    // The recorder is in place only for the next two creations. The depth surface is a texture
    // here, so the single storage call expected comes from the colour surface.
    gGLES20.glRenderbufferStorage = &RecordStorage;
    RenderSurfaceRef color = Color(32, 32, 1, 0, false);
    RenderSurfaceRef depth = Depth(32, 32, 1, true);
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the recorder in the table.
    gGLES20.glRenderbufferStorage = s_ForwardStorage;
    ASSERT_EQ(1u, s_Storages.size());
    EXPECT_EQ(GLenum(GL_RGBA4), s_Storages[0]);

    Bind(color, depth);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gGLES20.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    GLES20CallCounter calls;
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    // Starts as all true, so the false values checked below must have come from the query.
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    gGLES20.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_FALSE, mask[0]);
    EXPECT_EQ(GL_FALSE, mask[3]);
    s_Clears.clear();
    s_ForwardClear = gGLES20.glClear;
    gGLES20.glClear = &RecordClear;
    const float white[4] = {1, 1, 1, 1};
    // Colour and depth are both requested, but only the depth bit may reach glClear: 0x4100 goes
    // in and 0x0100 comes out.
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, white, 1.0f, 0);
    gGLES20.glClear = s_ForwardClear;
    ASSERT_EQ(1u, s_Clears.size());
    EXPECT_EQ(GLbitfield(GL_DEPTH_BUFFER_BIT), s_Clears[0]);
    // Back on the back buffer the next blend state writes colour again.
    BindBackBuffer();
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0f);
    gGLES20.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_TRUE, mask[0]);
}

TEST_F(RenderSurfacesGLES20Test, AMipMappedTargetWarnsAndGeneratesItsMipsOnceWhenLeft)
{
    LogCapture log;
    GLES20CallCounter calls;
    // Flag 2 asks for the mip chain. Creation alone already generates mips once, so the counts
    // below start from 1.
    RenderSurfaceRef color = Color(32, 32, 0, 2);
    RenderSurfaceRef depth = Depth(32, 32);
    EXPECT_TRUE(log.Contains("WARNING: Render target created with mip-map chain - potential performance penalty!\n"));
    EXPECT_EQ(1, calls.Count("glGenerateMipmap"));
    Bind(color, depth);
    // A repeated bind does not leave the target, so the count stays at 1; switching to the back
    // buffer afterwards makes it 2.
    Bind(color, depth);
    EXPECT_EQ(1, calls.Count("glGenerateMipmap"));
    BindBackBuffer();
    EXPECT_EQ(2, calls.Count("glGenerateMipmap"));
    BindBackBuffer();
    RenderSurfaceRef plain = Color(32, 32), plainDepth = Depth(32, 32);
    Bind(plain, plainDepth);
    BindBackBuffer();
    EXPECT_EQ(2, calls.Count("glGenerateMipmap"));
}

TEST_F(RenderSurfacesGLES20Test, PendingDiscardsPassTheirAttachmentsAndClearOnTiledRenderers)
{
    RenderSurfaceRef color = Color(32, 32), depth = Depth(32, 32);
    RenderSurfaceRef other = Color(32, 32), otherDepth = Depth(32, 32);
    // The capability flag and the lookup are both set up, so the discard path runs whatever the
    // driver offers.
    gGraphicsCaps.gles20.hasDiscardFramebuffer = true;
    gGLES20.eglGetProcAddress = &DiscardLookup;
    s_Discards.clear();
    s_Clears.clear();
    s_ForwardClear = gGLES20.glClear;
    gGLES20.glClear = &RecordClear;

    const struct
    {
        // tiled adds a clear of the same buffers to the discard. With nothing pending it causes
        // neither, as the fourth case shows.
        bool color, depth, tiled;
        std::vector<GLenum> attachments; // empty: no discard call
        std::vector<GLbitfield> clears;
    } cases[] = {
        {true, true, false, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}, {}},
        {true, false, false, {GL_COLOR_ATTACHMENT0}, {}},
        {false, true, false, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}, {}},
        {false, false, true, {}, {}},
        {true, true, true, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT},
         {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}},
        {false, true, true, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT},
         {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.color) + std::to_string(c.depth) + std::to_string(c.tiled));
        gGraphicsCaps.gles20.isPowerVRAdrenoOrMali = c.tiled;
        // Rebinding the current targets does nothing, so another pair is bound first to make the
        // later bind a real change. The records are emptied after it, so they hold only what
        // follows.
        Bind(other, otherDepth);
        s_Discards.clear();
        s_Clears.clear();
        if (c.color)
            m_Device->DiscardContents(color);
        if (c.depth)
            m_Device->DiscardContents(depth);
        Bind(color, depth);
        if (c.attachments.empty())
            EXPECT_TRUE(s_Discards.empty());
        else
        {
            // Colour and depth marked separately still end in one call: with both set, the list
            // holds three attachments, since the depth surface stands for depth and stencil.
            ASSERT_EQ(1u, s_Discards.size());
            EXPECT_EQ(c.attachments, s_Discards[0]);
        }
        EXPECT_EQ(c.clears, s_Clears);
        // The flags were cleared: binding again later discards nothing.
        Bind(other, otherDepth);
        s_Discards.clear();
        Bind(color, depth);
        EXPECT_TRUE(s_Discards.empty());
    }
    // The default framebuffer's names; a depth surface without storage is not cleared.
    s_Discards.clear();
    s_Clears.clear();
    RenderSurfaceRef none = Depth(32, 32, 0);
    // Called directly, without a bind. The tiled flag is still true from the last case, so a clear
    // follows the discard: all three names are discarded, but only the colour bit is cleared.
    DiscardBuffersGLES20(false, true, true, reinterpret_cast<const RenderDepthSurfaceGLES20*>(none));
    ASSERT_EQ(1u, s_Discards.size());
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR_EXT, GL_DEPTH_EXT, GL_STENCIL_EXT}), s_Discards[0]);
    EXPECT_EQ(std::vector<GLbitfield>({GL_COLOR_BUFFER_BIT}), s_Clears);
    BindBackBuffer();
    gGLES20.glClear = s_ForwardClear;
    gGraphicsCaps.gles20.isPowerVRAdrenoOrMali = false;
}

TEST_F(RenderSurfacesGLES20Test, GrabsCopyIntoPowerOfTwoTargetsAndRespecifyOthers)
{
    // 128 is a power of two and 100 is not, which sends the first grab to a copy inside GL and the
    // second through a pixel read and a new texture image.
    RenderSurfaceRef square = Color(128, 128), argb = Color(100, 100, 0);
    ASSERT_NE(nullptr, square);
    GLES20CallCounter calls;
    m_Device->GrabIntoRenderTexture(square, nullptr, 0, 0, 64, 64);
    EXPECT_EQ(1, calls.Count("glCopyTexSubImage2D"));
    EXPECT_EQ(0, calls.Count("glReadPixels"));
    calls.Reset();
    m_Device->GrabIntoRenderTexture(argb, nullptr, 0, 0, 64, 64);
    EXPECT_EQ(0, calls.Count("glCopyTexSubImage2D"));
    EXPECT_EQ(1, calls.Count("glReadPixels"));
    EXPECT_EQ(1, calls.Count("glTexImage2D"));
    // RGB565 textures are there on any ES 2.0 driver.
    gGraphicsCaps.supportsRenderTextureFormat[4] = true;
    // 100x100 again, so the size alone does not select the copy path; the format is refused before
    // any pixel is read.
    RenderSurfaceRef rgb565 = Color(100, 100, 4);
    ASSERT_NE(nullptr, rgb565);
    LogCapture log;
    calls.Reset();
    m_Device->GrabIntoRenderTexture(rgb565, nullptr, 0, 0, 64, 64);
    EXPECT_TRUE(log.Contains("Unsupported render texture format :4"));
    EXPECT_EQ(0, calls.Count("glReadPixels"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

TEST_F(RenderSurfacesGLES20Test, DestroyingTheActiveSurfaceSwitchesToTheBackBuffer)
{
    RenderSurfaceRef color = Color(32, 32), depth = Depth(32, 32);
    Bind(color, depth);
    // Makes sure a framebuffer object is bound now, otherwise the check for 0 after the
    // destruction would prove nothing.
    ASSERT_NE(0, BoundFramebuffer());
    LogCapture log;
    // Passes the listed handle, not the local copy, so that the entry becomes null and TearDown
    // does not meet a stale one. Index 0 is the colour surface because it was created first.
    m_Device->DestroyRenderSurface(m_Surfaces[0]);
    EXPECT_EQ(nullptr, m_Surfaces[0]);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(0, BoundFramebuffer());
    EXPECT_EQ(nullptr, m_Device->GetActiveRenderColorSurface(0));
    // An inactive surface goes quietly.
    LogCapture quiet;
    // This depth surface was active too until the switch to the back buffer above, which is why
    // destroying it now gives no warning.
    m_Device->DestroyRenderSurface(m_Surfaces[1]);
    EXPECT_FALSE(quiet.Contains("RenderTexture warning"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}
