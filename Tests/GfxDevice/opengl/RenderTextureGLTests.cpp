// Render surfaces of the desktop OpenGL device on Mesa: what each binding attaches to the
// device's framebuffer (read back from the driver), and clears, copies and read-back through them.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/RenderTextureGL.h"
#include "Runtime/Graphics/Image.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include "Tests/Utilities/LogCapture.h"

namespace RenderTextureGLTests
{

namespace
{
// Width and height of the render surfaces. Their mip level 2 is 2 x 2 texels, and a row of
// four-byte pixels takes 32 bytes.
const int kSide = 8;
const float kClearColor[4] = {0.2f, 0.4f, 0.6f, 1.0f}; // bytes 51, 102, 153, 255

// For state of a single value. The colour write mask answers four, so the test that needs it calls
// glGetIntegerv with an array of its own.
GLint Integer(GLenum name)
{
    GLint value = 0;
    gGL.glGetIntegerv(name, &value);
    return value;
}

// Asks about the framebuffer bound at the moment of the call, so a test binds its surfaces first.
GLint Attachment(GLenum attachment, GLenum name)
{
    GLint value = 0;
    gGL.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment, name, &value);
    return value;
}
// Textures and renderbuffers are numbered separately, so a name alone does not tell which of the
// two is attached; AttachedType does.
GLint AttachedName(GLenum attachment) { return Attachment(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT); }
// GL_NONE means nothing is attached at that point, which is how the tests check that an old
// attachment is gone.
GLint AttachedType(GLenum attachment) { return Attachment(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT); }

// Tests create surfaces through Color and Depth, which record them in the list, and attach them
// with Bind; TearDown then destroys what the list still holds. A test that destroys a surface
// itself has to see that its list entry becomes null.
class GLRenderTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        // The surfaces must be inactive before they are destroyed, since destroying an active one
        // logs a warning and switches targets on its own.
        BindBackBuffer();
        for (RenderSurfaceRef& surface : surfaces)
            Device().DestroyRenderSurface(surface);
    }
    GLGfxDevice& Device() { return gl.Device(); }
    // The list and the caller each get a copy of the handle. Destroying through the caller's copy
    // clears that copy only and leaves the list entry as it was.
    RenderSurfaceRef Keep(RenderSurfaceRef surface)
    {
        surfaces.push_back(surface);
        return surface;
    }
    // Without a texture the surface is created with texture id 0. The depth-format tests use this
    // for a colour surface that has no texture to render into.
    RenderSurfaceRef Color(int format = 0, int dim = kTexDim2D, UInt32 flags = 0, bool withTexture = true)
    {
        return Keep(Device().CreateRenderColorSurface(withTexture ? Device().CreateTextureID() : 0, kSide, kSide, 1, dim,
                                                      format, flags));
    }
    // With a texture the depth can be read or resolved into later; without one the surface is
    // backed by a renderbuffer.
    RenderSurfaceRef Depth(bool withTexture, int depthFormat = kDepthFormat24)
    {
        return Keep(Device().CreateRenderDepthSurface(withTexture ? Device().CreateTextureID() : 0, kSide, kSide,
                                                      kTexDim2D, depthFormat, 0));
    }
    // Binds a single colour slot. Null for both surfaces selects the back buffer.
    void Bind(RenderSurfaceRef color, RenderSurfaceRef depth, int face = 0)
    {
        Device().SetRenderTargets(1, &color, depth, face);
    }
    void BindBackBuffer() { Bind(nullptr, nullptr); }
    static GfxTextureId TextureOf(RenderSurfaceRef surface) { return ToSurfaceGL(surface)->texture; }

    GLTestDevice gl;
    std::vector<RenderSurfaceRef> surfaces;
};
}

TEST_F(GLRenderTextures, TheSameTargetTwiceAnswersFalseBindsNothingAndCountsNoChange)
{
    RenderSurfaceRef color = Color(), depth = Depth(false);
    GfxFrameStatistics& stats = Device().GetFrameStats();
    stats.BeginFrameStats();
    const int before = stats.renderTargetChanges;
    // Calls the function beneath the device's SetRenderTargets, because the test needs its answer:
    // true when the target changed, false when it was already bound.
    EXPECT_TRUE(SetRenderTargetsGL(Device(), 1, &color, depth, 0, Device().GetRenderFramebuffer()));
    EXPECT_EQ(before + 1, stats.renderTargetChanges);
    // The counter is made after the first switch, so it sees only the repeated one, which must
    // reach the driver with no call at all.
    GLCallCounter counter;
    EXPECT_FALSE(SetRenderTargetsGL(Device(), 1, &color, depth, 0, Device().GetRenderFramebuffer()));
    EXPECT_EQ(0, counter.Total());
    EXPECT_EQ(before + 1, stats.renderTargetChanges);
    // Another face is another target.
    EXPECT_TRUE(SetRenderTargetsGL(Device(), 1, &color, depth, 1, Device().GetRenderFramebuffer()));
    stats.EndFrameStats();
}

TEST_F(GLRenderTextures, ColourAndDepthBindTheFramebufferAndAColourAloneTheBackBuffer)
{
    RenderSurfaceRef color = Color(), depth = Depth(false);
    Bind(color, depth);
    EXPECT_EQ(GLint(Device().GetRenderFramebuffer()), Integer(GL_FRAMEBUFFER_BINDING_EXT));
    // Rules out that the comparison above passed because both sides were 0, the name of the
    // window's framebuffer.
    EXPECT_NE(0, Integer(GL_FRAMEBUFFER_BINDING_EXT));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    EXPECT_EQ(GLint(TextureOf(color)), AttachedName(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_EQ(color, Device().GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, Device().GetActiveRenderDepthSurface());
    // A colour surface without a depth surface does not use the device's framebuffer: binding 0
    // comes back.
    Bind(color, nullptr);
    EXPECT_EQ(0, Integer(GL_FRAMEBUFFER_BINDING_EXT));
}

TEST_F(GLRenderTextures, ThreeColourSurfacesThenOneDetachTheOthersAndUseOneDrawBuffer)
{
    // Three colour attachments at once need at least three render targets from the driver.
    ASSERT_GE(gGraphicsCaps.maxMRTs, 3);
    RenderSurfaceRef colors[3] = {Color(), Color(), Color()};
    RenderSurfaceRef depth = Depth(false);
    // Made after the surfaces, so that only the calls of the switch are counted.
    GLCallCounter counter;
    Device().SetRenderTargets(3, colors, depth, 0);
    EXPECT_EQ(1, counter.Count("glDrawBuffersARB"));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(GLint(TextureOf(colors[i])), AttachedName(GLenum(GL_COLOR_ATTACHMENT0_EXT + i))) << i;
        // Output i of a fragment program has to go to attachment i; a wrong order would swap the
        // surfaces.
        EXPECT_EQ(GL_COLOR_ATTACHMENT0_EXT + i, Integer(GLenum(GL_DRAW_BUFFER0_ARB + i))) << i;
    }
    counter.Reset();
    // The same array is passed with count 1, so only its first surface is used.
    Device().SetRenderTargets(1, colors, depth, 0);
    EXPECT_EQ(1, counter.Count("glDrawBuffer"));
    EXPECT_EQ(0, counter.Count("glDrawBuffersARB"));
    EXPECT_EQ(GLint(TextureOf(colors[0])), AttachedName(GL_COLOR_ATTACHMENT0_EXT));
    // One framebuffer object serves the targets in turn, so attachments 1 and 2 from the last
    // switch would stay on it unless they are detached.
    EXPECT_EQ(GL_NONE, AttachedType(GL_COLOR_ATTACHMENT1_EXT));
    EXPECT_EQ(GL_NONE, AttachedType(GL_COLOR_ATTACHMENT2_EXT));
    EXPECT_EQ(GL_COLOR_ATTACHMENT0_EXT, Integer(GL_READ_BUFFER));
}

TEST_F(GLRenderTextures, CubeSurfaceAttachesTheFaceItIsBoundWith)
{
    RenderSurfaceRef cube = Color(0, kTexDimCUBE), depth = Depth(false);
    Bind(cube, depth, 3);
    // OpenGL orders the cube faces +X, -X, +Y, -Y, +Z, -Z, so face 3, counted from 0, is negative
    // Y.
    EXPECT_EQ(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, Attachment(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT));
    EXPECT_EQ(GLint(TextureOf(cube)), AttachedName(GL_COLOR_ATTACHMENT0_EXT));
}

TEST_F(GLRenderTextures, PackedDepthIsAlsoTheStencilAttachmentAndSixteenBitDepthClearsIt)
{
    ASSERT_TRUE(gGraphicsCaps.hasRenderTargetStencil);
    RenderSurfaceRef color = Color();
    // Texture and renderbuffer, each first with 24 and then with 16 bits. In this order each
    // 16-bit case follows one that attached a stencil, so it also shows that the old stencil is
    // removed.
    struct Case { bool texture; int format; bool stencil; } cases[] = {
        {true, kDepthFormat24, true}, {true, kDepthFormat16, false}, {false, kDepthFormat24, true}, {false, kDepthFormat16, false},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceRef depth = Depth(c.texture, c.format);
        Bind(color, depth);
        const RenderSurfaceGL* record = ToSurfaceGL(depth);
        const GLint name = GLint(c.texture ? record->texture : record->renderbuffer);
        // A name of 0 could match an empty attachment, so it is ruled out before the comparisons.
        EXPECT_NE(0, name);
        EXPECT_EQ(name, AttachedName(GL_DEPTH_ATTACHMENT_EXT)) << c.texture << c.format;
        // A packed format holds depth and stencil in one object, so both attachment points must
        // carry the same name.
        if (c.stencil)
            EXPECT_EQ(name, AttachedName(GL_STENCIL_ATTACHMENT_EXT)) << c.texture << c.format;
        else
            EXPECT_EQ(GL_NONE, AttachedType(GL_STENCIL_ATTACHMENT_EXT)) << c.texture << c.format;
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    }
}

TEST_F(GLRenderTextures, LeavingAMipMappedTargetGeneratesItsMipsOnce)
{
    RenderSurfaceRef color = Color(0, kTexDim2D, kRenderSurfaceMipMaps), depth = Depth(false);
    Bind(color, depth);
    // The clear writes only the attached level 0. The smaller levels get the colour when the mips
    // are generated.
    Device().Clear(kGfxClearColor, kClearColor, 1.0f, 0);
    GLCallCounter counter;
    // The first call leaves the target and generates its mips. The second changes nothing, so the
    // count must stay at 1.
    BindBackBuffer();
    BindBackBuffer();
    EXPECT_EQ(1, counter.Count("glGenerateMipmapEXT"));
    // The smallest levels now hold the cleared colour (texture bytes B, G, R, A read as RGBA).
    const Bytes level2 = ReadTextureLevel(Device(), TextureOf(color), kTexDim2D, GL_TEXTURE_2D, 2);
    // Level 2 of an 8 x 8 texture is 2 x 2 texels of 4 bytes, 16 in all.
    ASSERT_EQ(16u, level2.size());
    EXPECT_LE(MaxDifference(Bytes({51, 102, 153, 255}), Bytes(level2.begin(), level2.begin() + 4)), 1);
}

TEST_F(GLRenderTextures, DestroyingAnActiveMipMappedTargetLeavesNoTextureBehind)
{
    RenderSurfaceRef color = Color(0, kTexDim2D, kRenderSurfaceMipMaps), depth = Depth(false);
    Bind(color, depth);
    // Taken before the destruction, since the surface record can't be asked for it afterwards.
    const GfxTextureId texture = TextureOf(color);
    GLCallCounter counter;
    // The first list entry is the colour surface. It is passed itself, not a copy, so it becomes
    // null and TearDown has no stale handle.
    Device().DestroyRenderSurface(surfaces.front());
    // The switch to the back buffer leaves a mip-mapped target, which would normally generate
    // mips, but the work would be wasted on a texture about to be deleted.
    EXPECT_EQ(0, counter.Count("glGenerateMipmapEXT"));
    EXPECT_FALSE(gGL.glIsTexture(texture));
    EXPECT_EQ(0, Integer(GL_FRAMEBUFFER_BINDING_EXT));
}

TEST_F(GLRenderTextures, DepthFormatTargetAttachesTheDummyColourOnlyWithTheWorkaround)
{
    // Marks render texture format 1 as supported in the caps, so that the test does not depend on
    // what the driver reported for it.
    gGraphicsCaps.supportsRenderTextureFormat[1] = true;
    for (bool dummy : {true, false})
    {
        // Set before the colour surface is created, because the flag decides whether that surface
        // gets a renderbuffer.
        gGraphicsCaps.gl.needsDummyColorForDepthRT = dummy;
        RenderSurfaceRef color = Color(1, kTexDim2D, 0, false), depth = Depth(true);
        ASSERT_NE(nullptr, color);
        const GLuint renderbuffer = ToSurfaceGL(color)->renderbuffer;
        Bind(color, depth);
        if (dummy)
        {
            EXPECT_NE(0u, renderbuffer);
            EXPECT_EQ(GL_RENDERBUFFER_EXT, AttachedType(GL_COLOR_ATTACHMENT0_EXT));
            EXPECT_EQ(GLint(renderbuffer), AttachedName(GL_COLOR_ATTACHMENT0_EXT));
            EXPECT_EQ(GL_COLOR_ATTACHMENT0_EXT, Integer(GL_DRAW_BUFFER));
        }
        else
        {
            EXPECT_EQ(0u, renderbuffer);
            EXPECT_EQ(GL_NONE, AttachedType(GL_COLOR_ATTACHMENT0_EXT));
            // With no colour attached, the draw and read buffers must be GL_NONE; naming a missing
            // attachment would make the framebuffer incomplete under the EXT rules.
            EXPECT_EQ(GL_NONE, Integer(GL_DRAW_BUFFER));
            EXPECT_EQ(GL_NONE, Integer(GL_READ_BUFFER));
        }
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_EXT), gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        BindBackBuffer();
    }
}

TEST_F(GLRenderTextures, DepthFormatTargetWritesNoColour)
{
    gGraphicsCaps.supportsRenderTextureFormat[1] = true;
    GfxBlendState blend;
    // Red and alpha on, green and blue off: a mask that tells the state's own setting apart from
    // one with all channels on or all off.
    blend.renderTargetWriteMask = kColorWriteR | kColorWriteA;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    RenderSurfaceRef color = Color(1, kTexDim2D, 0, false), depth = Depth(true);
    Bind(color, depth);
    EXPECT_FALSE(IsActiveColorSurfaceWritable());
    {
        GLCallCounter counter;
        // Colour is requested along with the rest, but the target has none to write. One glClear
        // for the other buffers must go out, with the clear colour and the colour mask untouched.
        Device().Clear(kGfxClearAll, kClearColor, 1.0f, 0);
        EXPECT_EQ(0, counter.Count("glClearColor"));
        EXPECT_EQ(0, counter.Count("glColorMask"));
        EXPECT_EQ(1, counter.Count("glClear"));
    }
    // -1 is neither GL_TRUE nor GL_FALSE, so a query that wrote nothing would fail the checks.
    GLint mask[4] = {-1, -1, -1, -1};
    gGL.glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    // Binding the target does not touch the mask: red is still on from the blend state set before
    // the switch.
    EXPECT_EQ(GL_TRUE, mask[0]);
    EXPECT_EQ(GL_FALSE, mask[1]);
    // The blend state, applied again after the switch, masks every channel.
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    gGL.glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_FALSE, mask[0]);
    EXPECT_EQ(GL_FALSE, mask[3]);
    BindBackBuffer();
    EXPECT_TRUE(IsActiveColorSurfaceWritable());
    // The same description now turns red on again. The mask is worked out when the blend state is
    // set, from the target active then, so the state has to be applied again after a switch.
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    gGL.glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(GL_TRUE, mask[0]);
}

TEST_F(GLRenderTextures, ClearReadsBackWhileBoundAndThroughTheTextureAfterwards)
{
    RenderSurfaceRef color = Color(), depth = Depth(false);
    Bind(color, depth);
    Device().Clear(kGfxClearColor | kGfxClearDepth, kClearColor, 1.0f, 0);
    Image image(kSide, kSide, kTexFormatARGB32);
    ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, kSide, kSide, 0, 0));
    // The last pixel of the last row, 7 pixels or 28 bytes into it, so a read that stops early
    // shows up.
    const UInt8* last = image.GetRowPtr(kSide - 1) + (kSide - 1) * 4;
    EXPECT_LE(MaxDifference(Bytes({255, 51, 102, 153}), Bytes(last, last + 4)), 1); // A, R, G, B
    BindBackBuffer();
    // Read through the texture with the back buffer bound, to show that the clear landed in the
    // texture and not only in what the framebuffer returns.
    const Bytes texels = ReadTextureLevel(Device(), TextureOf(color), kTexDim2D, GL_TEXTURE_2D, 0);
    ASSERT_EQ(size_t(kSide * kSide * 4), texels.size());
    EXPECT_LE(MaxDifference(Bytes({51, 102, 153, 255}), Bytes(texels.end() - 4, texels.end())), 1);
}

TEST_F(GLRenderTextures, ReadbackWritesAtTheDestinationPixelAndServesThreeFormats)
{
    RenderSurfaceRef color = Color(), depth = Depth(false);
    Bind(color, depth);
    Device().Clear(kGfxClearColor, kClearColor, 1.0f, 0);

    // Two rows, so that a write running past the end of the first one lands where it can be seen.
    Image rgb(kSide, 2, kTexFormatRGB24);
    rgb.ClearImage(PackedColor32(0, 0, 0, 0));
    ASSERT_TRUE(Device().ReadbackImage(rgb, 0, 0, 2, 1, 5, 0));
    const UInt8* row = rgb.GetRowPtr(0);
    for (int i = 0; i < kSide * 3; ++i)
    {
        // Two pixels of 3 bytes from x = 5 cover bytes 5 * 3 = 15 up to, not including, 7 * 3 =
        // 21. The bytes around them must keep the 0 they were cleared to.
        const bool written = i >= 15 && i < 21;
        const int expected = !written ? 0 : i % 3 == 0 ? 51 : i % 3 == 1 ? 102 : 153;
        EXPECT_NEAR(expected, row[i], 1) << "byte " << i;
    }

    // A rectangle wider than the image from the destination on is cut to the image.
    rgb.ClearImage(PackedColor32(0, 0, 0, 0));
    // From x = 5 only 3 of the 8 pixels fit. The third ends at byte 23, the last of the row, and
    // the other 5 must not spill into the next row.
    ASSERT_TRUE(Device().ReadbackImage(rgb, 0, 0, kSide, 1, 5, 0));
    EXPECT_NEAR(153, rgb.GetRowPtr(0)[kSide * 3 - 1], 1);
    for (int i = 0; i < kSide * 3; ++i)
        EXPECT_EQ(0, rgb.GetRowPtr(1)[i]) << "second row byte " << i;

    Image alpha(4, 1, kTexFormatAlpha8);
    alpha.ClearImage(PackedColor32(0, 0, 0, 0));
    ASSERT_TRUE(Device().ReadbackImage(alpha, 0, 0, 1, 1, 2, 0));
    // Only the pixel at x = 2 is written, with the cleared alpha of 1.0 as 255.
    EXPECT_EQ(Bytes({0, 0, 255, 0}), Bytes(alpha.GetImageData(), alpha.GetImageData() + 4));

    for (int format : {kTexFormatRGBA32, kTexFormatRGB565})
    {
        Image other(4, 1, format);
        // Filled with a value other than 0, so that a refused call which still wrote or cleared
        // something would be noticed.
        other.ClearImage(PackedColor32(7, 7, 7, 7));
        const Bytes before(other.GetImageData(), other.GetImageData() + other.GetRowBytes());
        EXPECT_FALSE(Device().ReadbackImage(other, 0, 0, 4, 1, 0, 0)) << format;
        EXPECT_EQ(before, Bytes(other.GetImageData(), other.GetImageData() + other.GetRowBytes())) << format;
    }
}

TEST_F(GLRenderTextures, DepthResolvesIntoTheDepthTextureWithAndWithoutBlits)
{
    // The first round needs real blit support; the second turns the flag off to force the copy
    // path.
    ASSERT_TRUE(gGraphicsCaps.gl.hasFramebufferBlit);
    for (bool blit : {true, false})
    {
        gGraphicsCaps.gl.hasFramebufferBlit = blit;
        // Depth is rendered into a renderbuffer, which can't be sampled, and resolved into a
        // second surface that has a texture.
        RenderSurfaceRef color = Color(), rendered = Depth(false), resolved = Depth(true);
        Bind(color, rendered);
        Device().Clear(kGfxClearDepth, kClearColor, 0.25f, 0);
        Device().ResolveDepthIntoTexture(color, resolved);
        // glGetTexImage reads whichever texture is bound to the active unit, so the resolved one
        // is bound first.
        Device().SetTexture(kShaderFragment, 0, 0, TextureOf(resolved), kTexDim2D, std::numeric_limits<float>::infinity());
        // -1 lies outside the depth range, so a value that was never read back can't pass for a
        // result.
        std::vector<float> depthValues(kSide * kSide, -1.0f);
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depthValues.data());
        EXPECT_NEAR(0.25f, depthValues.front(), 1e-3f) << (blit ? "blit" : "copy");
        EXPECT_NEAR(0.25f, depthValues.back(), 1e-3f) << (blit ? "blit" : "copy");
        // Resolving may bind other framebuffers on its way, but has to leave the device's own
        // bound for the drawing that follows.
        EXPECT_EQ(GLint(Device().GetRenderFramebuffer()), Integer(GL_FRAMEBUFFER_BINDING_EXT));
        BindBackBuffer();
    }
}

TEST_F(GLRenderTextures, GrabCopiesTheRectangleIntoTheTextureCorner)
{
    RenderSurfaceRef target = Color(), source = Color(), depth = Depth(false);
    // Blue is the target's old content, red the part to be copied, and green the source around it.
    // Green in the target would fail both checks below, since its red and blue bytes are 0.
    const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    Bind(target, depth);
    Device().Clear(kGfxClearColor, blue, 1.0f, 0);
    Bind(source, depth);
    Device().Clear(kGfxClearColor, green, 1.0f, 0);
    // The scissor limits the red clear to x 2 to 4 and y 1 to 2, the same rectangle that is
    // grabbed below.
    Device().SetScissorRect(2, 1, 3, 2);
    Device().Clear(kGfxClearColor, red, 1.0f, 0);
    Device().DisableScissor();
    Device().GrabIntoRenderTexture(target, nullptr, 2, 1, 3, 2);
    const Bytes texels = ReadTextureLevel(Device(), TextureOf(target), kTexDim2D, GL_TEXTURE_2D, 0);
    ASSERT_EQ(size_t(kSide * kSide * 4), texels.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // The rectangle lands at the texture's origin, not at its source position: source
            // pixel (2, 1) goes to (0, 0), and 3 x 2 texels turn red. The others stay blue.
            const bool copied = x < 3 && y < 2;
            const UInt8* p = &texels[size_t(y * kSide + x) * 4];
            EXPECT_EQ(copied ? 255 : 0, p[0]) << x << "," << y;
            EXPECT_EQ(copied ? 0 : 255, p[2]) << x << "," << y;
        }
}

TEST_F(GLRenderTextures, DestroyingAnActiveSurfaceWarnsAndBindsTheBackBuffer)
{
    for (bool destroyColor : {true, false})
    {
        // The depth surface is given a texture too, so that the deletion can be checked in the
        // same way in both rounds.
        RenderSurfaceRef color = Color(), depth = Depth(true);
        Bind(color, depth);
        const GfxTextureId texture = TextureOf(destroyColor ? color : depth);
        LogCapture log;
        // A copy of the handle is destroyed, so color and depth keep their old values for the
        // comparison in the loop below.
        RenderSurfaceRef doomed = destroyColor ? color : depth;
        Device().DestroyRenderSurface(doomed);
        EXPECT_EQ(nullptr, doomed);
        // The matching list entry is set to null, or TearDown would destroy the surface a second
        // time. Only the handle's value is compared; the surface is gone.
        for (RenderSurfaceRef& kept : surfaces)
            if (kept == (destroyColor ? color : depth))
                kept = nullptr;
        EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
        EXPECT_EQ(0, Integer(GL_FRAMEBUFFER_BINDING_EXT));
        // Both slots are emptied, even though only one of the two surfaces was destroyed.
        EXPECT_EQ(nullptr, Device().GetActiveRenderColorSurface(0));
        EXPECT_EQ(nullptr, Device().GetActiveRenderDepthSurface());
        EXPECT_FALSE(gGL.glIsTexture(texture));
    }
}

TEST_F(GLRenderTextures, SRGBFlagKeepsThePlainFormatWhereThereIsNoSRGBOne)
{
    // Of these formats only 0 has an sRGB counterpart; formats 2, 4 and 16 ignore the flag. Format
    // 7 answers 0, meaning no internal format.
    struct Case { int format; bool srgb; GLenum internal; } cases[] = {
        {0, false, GL_RGBA}, {0, true, GL_SRGB8_ALPHA8}, {2, true, GL_RGBA16F_ARB}, {4, true, GL_RGB5},
        {16, true, GL_R8}, {7, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.internal, GetRenderTextureInternalFormat(c.format, c.srgb)) << c.format << c.srgb;
    // Beyond the table, this checks that the flag given at creation reaches the texture the driver
    // holds.
    RenderSurfaceRef color = Color(0, kTexDim2D, kRenderSurfaceSRGB);
    EXPECT_EQ(GL_SRGB8_ALPHA8,
              TextureLevelParameter(Device(), TextureOf(color), kTexDim2D, GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
    int width = 0, height = 0;
    Device().GetRenderSurfaceSize(color, &width, &height);
    EXPECT_EQ(kSide, width);
    EXPECT_EQ(kSide, height);
}

TEST_F(GLRenderTextures, ScreenshotReadsTheWindowBackBuffer)
{
    HWND window = gl.MakeWindow(16, 16);
    // With the window's context made and no surface bound, the clear below goes to the window's
    // back buffer.
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 16, 16, 0, nullptr));
    Device().Clear(kGfxClearColor, kClearColor, 1.0f, 0);
    // Room for 2 x 2 pixels of 4 bytes. Zeros differ from each byte of the clear colour, so a
    // pixel left unwritten fails.
    Bytes pixels(2 * 2 * 4, 0);
    EXPECT_TRUE(Device().CaptureScreenshot(3, 4, 2, 2, pixels.data()));
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(MaxDifference(Bytes({51, 102, 153, 255}), Bytes(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4)), 1);
}
}  // namespace RenderTextureGLTests
