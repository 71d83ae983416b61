// The OpenGL ES 1.1 capability probe against injected driver answers (a do-nothing table with
// the string and integer queries answered by the test).
#include <gtest/gtest.h>
#include <map>
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The answers the fake entry points give. A test changes the fields before it probes, and the next
// probe sees the new values.
struct FakeDriver
{
    const char* renderer = "Fake Renderer";
    const char* vendor = "Fake Vendor";
    const char* version = "OpenGL ES-CM 1.1 Fake 1.0";
    const char* extensions = "";
    std::map<GLenum, GLint> integers;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;
};
// GL entry points are plain function pointers and cannot carry an object, so the fakes reach the
// current test's driver through this global. They use it unchecked, so it must be set whenever one
// of them can be called.
FakeDriver* s_Driver = nullptr;

const GLubyte* FakeGetString(GLenum name)
{
    // A field set to null is passed on as null, which is how a test imitates a failed glGetString.
    // Names other than these four also give null.
    const char* text = name == GL_RENDERER ? s_Driver->renderer
                       : name == GL_VENDOR ? s_Driver->vendor
                       : name == GL_VERSION ? s_Driver->version
                       : name == GL_EXTENSIONS ? s_Driver->extensions : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}

void FakeGetIntegerv(GLenum name, GLint* value)
{
    // A name missing from the map leaves *value untouched, so the caller keeps whatever it stored
    // there before the query. The test of the default limits depends on this.
    auto found = s_Driver->integers.find(name);
    if (found != s_Driver->integers.end())
        *value = found->second;
}

GLenum FakeFramebufferStatus(GLenum) { return s_Driver->framebufferStatus; }

// Installs the fake driver in gGLES11 and keeps the caps and the framebuffer state for the scope.
class GLES11ProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table, the caps and the framebuffer state are globals shared with other tests, so
        // they are copied before anything is replaced.
        m_SavedTable = gGLES11;
        m_SavedCaps = gGraphicsCaps;
        m_SavedFramebuffer = GetGLES11FramebufferState();
        // The whole table is replaced first and the three answering functions are put in
        // afterwards. In the other order the assignment would wipe them out.
        gGLES11 = MakeDoNothingGLES11Functions();
        gGLES11.glGetString = &FakeGetString;
        gGLES11.glGetIntegerv = &FakeGetIntegerv;
        gGLES11.glCheckFramebufferStatusOES = &FakeFramebufferStatus;
        s_Driver = &m_Driver;
    }
    void TearDown() override
    {
        s_Driver = nullptr;
        gGLES11 = m_SavedTable;
        gGraphicsCaps = m_SavedCaps;
        // The function returns a reference to the shared state, so assigning to its result
        // restores it.
        GetGLES11FramebufferState() = m_SavedFramebuffer;
    }
    // Every probe fills a new GraphicsCaps, so nothing found by an earlier one carries over. Tests
    // that need a chosen starting value call ProbeGLES11Capabilities directly.
    GraphicsCaps Probe()
    {
        GraphicsCaps caps;
        ProbeGLES11Capabilities(caps);
        return caps;
    }

    FakeDriver m_Driver;

private:
    GLES11Functions m_SavedTable;
    GraphicsCaps m_SavedCaps;
    GLES11FramebufferState m_SavedFramebuffer;
};
}

TEST(GLESDriverLibraryString, TextBehindTheThirdWordOfAnESVersion)
{
    const struct
    {
        const char* version;
        const char* expected;
    } cases[] = {
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL ES 2.0 build 1.8@905891", "build 1.8@905891"},
        {"OpenGL ES-CM 1.1", "n/a"},             // three words, nothing behind
        {"OpenGL GLES-CM 1.1 Mesa 22.3.6", "n/a"}, // second word not "ES..."
        {"OpenGL ES-CM v1.1 Mesa", "n/a"},         // third word not a number
        {"WebGL ES-CM 1.1 Mesa", "n/a"},
        {"", "n/a"},
        {nullptr, "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ExtractDriverLibraryString(c.version)) << (c.version ? c.version : "(null)");
}

TEST_F(GLES11ProbeTest, DriverStringsAreLoggedAndNullOnesReadUnknown)
{
    {
        m_Driver.version = "OpenGL ES-CM 1.1 Mesa 22.3.6";
        m_Driver.extensions = "GL_OES_one GL_OES_two";
        LogCapture log;
        const GraphicsCaps caps = Probe();
        // The library string is just the tail of the version, while fixedVersionString keeps the
        // whole text.
        EXPECT_EQ("Mesa 22.3.6", caps.driverLibraryString);
        EXPECT_EQ("OpenGL ES-CM 1.1 Mesa 22.3.6", caps.fixedVersionString);
        EXPECT_EQ(256.0f, caps.videoMemoryMB);
        EXPECT_TRUE(log.Contains("Renderer: Fake Renderer\n"));
        EXPECT_TRUE(log.Contains("Vendor:   Fake Vendor\n"));
        EXPECT_TRUE(log.Contains("Version:  OpenGL ES-CM 1.1 Mesa 22.3.6\n"));
        EXPECT_TRUE(log.Contains("GL_OES_one GL_OES_two"));
        EXPECT_FALSE(log.Contains("glGetString(GL_EXTENSIONS) - failure"));
    }
    // All four strings fail at once. The names fall back to "<unknown>", and the missing extension
    // list has to read as no extensions instead of being dereferenced.
    m_Driver.renderer = m_Driver.vendor = m_Driver.version = m_Driver.extensions = nullptr;
    LogCapture log;
    const GraphicsCaps caps = Probe();
    EXPECT_EQ("<unknown>", caps.rendererString);
    EXPECT_EQ("<unknown>", caps.vendorString);
    EXPECT_EQ("<unknown>", caps.driverVersionString);
    EXPECT_EQ("n/a", caps.driverLibraryString);
    EXPECT_TRUE(log.Contains("glGetString(GL_EXTENSIONS) - failure"));
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.hasRenderToTexture);
}

TEST_F(GLES11ProbeTest, NonPowerOfTwoLevelFromExtensionsAndRenderer)
{
    const struct
    {
        const char* renderer;
        const char* extensions;
        // Level 2 is full support, 1 the limited kind and 0 none. Full support wins over limited
        // whichever is listed first, and the emulator is given level 1 by its renderer name. The
        // last row shows that names are matched whole: GL_OES_texture_npot is only the beginning
        // of that word.
        int npot;
    } cases[] = {
        {"R", "", 0},
        {"R", "GL_IMG_texture_npot", 1},
        {"R", "GL_APPLE_texture_2D_limited_npot", 1},
        {"Android Emulator (Host GL: X)", "", 1},
        {"R", "GL_OES_texture_npot", 2},
        {"R", "GL_APPLE_texture_2D_limited_npot GL_OES_texture_npot", 2},
        {"R", "GL_ARB_texture_non_power_of_two GL_IMG_texture_npot", 2},
        {"R", "GL_OES_texture_npot_not", 0},
    };
    for (const auto& c : cases)
    {
        m_Driver.renderer = c.renderer;
        m_Driver.extensions = c.extensions;
        const GraphicsCaps caps = Probe();
        EXPECT_EQ(c.npot, caps.npot) << c.renderer << " / " << c.extensions;
        EXPECT_EQ(c.npot, caps.npotRT);
    }
}

TEST_F(GLES11ProbeTest, LimitsAreReadAndTextureUnitsClamped)
{
    const struct
    {
        GLint units;
        // The unit count is held between 1 and 8: 12 comes down to 8, 0 goes up to 1 and 4 passes
        // unchanged.
        int expected;
    } cases[] = {{12, 8}, {0, 1}, {4, 4}};
    for (const auto& c : cases)
    {
        m_Driver.integers[GL_MAX_TEXTURE_UNITS] = c.units;
        m_Driver.integers[GL_MAX_TEXTURE_SIZE] = 2048;
        EXPECT_EQ(c.expected, Probe().maxTexUnits) << c.units;
    }
    // With the map empty no limit query is answered, so the probe's own starting values show
    // through: 2 units and a texture size of 1024.
    m_Driver.integers.clear();
    const GraphicsCaps defaults = Probe();
    EXPECT_EQ(2, defaults.maxTexUnits);
    EXPECT_EQ(1024, defaults.maxTextureSize);
    EXPECT_EQ(1024, defaults.maxRenderTextureSize);
    EXPECT_EQ(1, defaults.maxAnisoLevel);
}

TEST_F(GLES11ProbeTest, RendererFlagsAndTextureFormats)
{
    m_Driver.renderer = "PowerVR SGX 535";
    m_Driver.extensions = "GL_EXT_texture_compression_dxt1 GL_IMG_texture_compression_pvrtc GL_OES_depth24";
    GraphicsCaps caps = Probe();
    EXPECT_TRUE(caps.gles11.isPowerVR);
    EXPECT_FALSE(caps.gles11.isMali);
    EXPECT_FALSE(caps.gles11.isAdreno);
    EXPECT_TRUE(caps.gles11.hasDepth24);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT1]);
    // The dxt1 extension covers DXT1 alone. DXT5 needs the s3tc extension, which the second driver
    // below lists.
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatBGRA32]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatARGB32]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatAlpha16]);

    m_Driver.renderer = "Adreno 200";
    m_Driver.extensions = "GL_EXT_texture_compression_s3tc GL_ATI_texture_compression_atitc";
    caps = Probe();
    EXPECT_TRUE(caps.gles11.isAdreno);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatATC_RGBA8]);
    // The s3tc extension shows up in the format table but does not set this flag, so code that
    // wants DXT5 here has to ask the table.
    EXPECT_FALSE(caps.hasS3TCCompression);
}

TEST_F(GLES11ProbeTest, RenderTextureFormatsAreProbedOnlyWithFramebufferObjects)
{
    {
        // Without the extension: no probe object, and ARGB32 keeps the value it had.
        GLES11CallCounter calls;
        GraphicsCaps caps;
        // Set to false beforehand so that a probe writing true without the extension would be
        // noticed.
        caps.supportsRenderTextureFormat[0] = false;
        ProbeGLES11Capabilities(caps);
        EXPECT_FALSE(caps.hasRenderToTexture);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
        EXPECT_EQ(0, calls.Count("glGenFramebuffersOES"));
        EXPECT_EQ(0, calls.Count("glCheckFramebufferStatusOES"));
    }
    m_Driver.extensions = "GL_OES_framebuffer_object";
    {
        GLES11CallCounter calls;
        const GraphicsCaps caps = Probe();
        EXPECT_TRUE(caps.hasRenderToTexture);
        // Index 0 is ARGB32. It needs no positive answer from the driver, as the unsupported
        // status further down shows: there it stays true while format 4 turns false.
        for (int format : {0, 4, 5, 6})
            EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
        for (int format : {1, 2, 3, 8, 10})
            EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
        EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
        // One framebuffer serves all three status checks, and both it and the renderbuffer are
        // deleted again, so the probe leaves no objects behind.
        EXPECT_EQ(1, calls.Count("glGenFramebuffersOES"));
        EXPECT_EQ(3, calls.Count("glCheckFramebufferStatusOES"));
        EXPECT_EQ(1, calls.Count("glDeleteFramebuffersOES"));
        EXPECT_EQ(1, calls.Count("glDeleteRenderbuffersOES"));
    }
    m_Driver.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED_OES;
    GraphicsCaps caps = Probe();
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[4]);

    // The extension alone is not enough: the libraries may not hand out its entry points.
    m_Driver.framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;
    // One missing entry point is enough to turn render to texture off, even though the extension
    // is still listed. TearDown puts the real table back.
    gGLES11.glBindFramebufferOES = nullptr;
    caps = GraphicsCaps();
    caps.supportsRenderTextureFormat[0] = false;
    ProbeGLES11Capabilities(caps);
    EXPECT_FALSE(caps.hasRenderToTexture);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
}

TEST_F(GLES11ProbeTest, DefaultRenderTextureFormatFollowsTheFramebufferBits)
{
    const struct
    {
        GLint red, green, blue, alpha;
        int format;
    } cases[] = {{4, 4, 4, 4, 5}, {5, 5, 5, 1, 6}, {5, 6, 5, 0, 4}, {8, 8, 8, 8, 0}, {5, 6, 5, 8, 0}};
    for (const auto& c : cases)
    {
        m_Driver.integers[GL_RED_BITS] = c.red;
        m_Driver.integers[GL_GREEN_BITS] = c.green;
        m_Driver.integers[GL_BLUE_BITS] = c.blue;
        m_Driver.integers[GL_ALPHA_BITS] = c.alpha;
        EXPECT_EQ(c.format, GetFramebufferColorFormat()) << c.red << c.green << c.blue << c.alpha;
    }
    m_Driver.integers[GL_RED_BITS] = 5;
    m_Driver.integers[GL_GREEN_BITS] = 6;
    m_Driver.integers[GL_BLUE_BITS] = 5;
    m_Driver.integers[GL_ALPHA_BITS] = 0;
    // GetGLES11DefaultRTFormat reads the global caps, not a probed copy. The 5650 framebuffer maps
    // to format 4, which is returned while it is marked as supported. Otherwise the result is
    // format 0.
    gGraphicsCaps.supportsRenderTextureFormat[4] = true;
    EXPECT_EQ(4, GetGLES11DefaultRTFormat());
    gGraphicsCaps.supportsRenderTextureFormat[4] = false;
    EXPECT_EQ(0, GetGLES11DefaultRTFormat());
}
