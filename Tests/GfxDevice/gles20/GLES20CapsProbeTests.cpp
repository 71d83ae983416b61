// The OpenGL ES 2.0 capability probe against injected driver answers: limits and their clamps,
// extension combinations, driver families and capabilities whose entry points are missing.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20TimerQueryPool.h"

namespace
{
// Runs ProbeGLES20Capabilities against a scripted driver and checks the GraphicsCaps it fills in.
// The fixture replaces gGLES20 with a table that holds just the fakes, so a test decides which
// entry points exist by installing them. The fakes are plain function pointers with no context
// argument, which is why they find their answers and record their calls through s_Driver; that
// pointer is set between SetUp and TearDown. A test edits m_Driver or gGLES20, calls Probe() and
// compares. Recorded calls add up over several probes in one test unless the test clears them.
struct FakeDriver
{
    const char* renderer = "Fake Renderer";
    const char* extensions = "";
    std::map<GLenum, GLint> integers;
    std::vector<GLenum> integerQueries;
    std::vector<std::string> lookups;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    int framebufferChecks = 0;
};
FakeDriver* s_Driver = nullptr;

const GLubyte* FakeGetString(GLenum name)
{
    const char* text = name == GL_RENDERER ? s_Driver->renderer
                       : name == GL_VENDOR ? "Fake Vendor"
                       : name == GL_VERSION ? "OpenGL ES 2.0 Fake"
                       : name == GL_EXTENSIONS ? s_Driver->extensions : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}
void FakeGetIntegerv(GLenum name, GLint* value)
{
    s_Driver->integerQueries.push_back(name);
    auto found = s_Driver->integers.find(name);
    // A name with no scripted answer leaves the caller's value untouched, so whatever default the
    // probe put there shows through. The tests rely on this by clearing the map.
    if (found != s_Driver->integers.end())
        *value = found->second;
}
__eglMustCastToProperFunctionPointerType FakeGetProcAddress(const char* name)
{
    // Recorded before answering, so a test can tell a lookup that was tried and failed from one
    // that was never made.
    s_Driver->lookups.push_back(name);
    return nullptr; // as the player's platform answers
}
GLenum FakeCheckStatus(GLenum)
{
    ++s_Driver->framebufferChecks;
    return s_Driver->framebufferStatus;
}

class GLES20ProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is global to the process, so all of it is kept and put back; a fake left
        // behind would be called by later tests after s_Driver has gone null.
        m_SavedTable = gGLES20;
        gGLES20 = GLES20Functions();
        gGLES20.glGetString = &FakeGetString;
        gGLES20.glGetIntegerv = &FakeGetIntegerv;
        gGLES20.eglGetProcAddress = &FakeGetProcAddress;
        // googletest builds a new fixture for each test, so the answers and recorded calls of one
        // test don't reach the next.
        s_Driver = &m_Driver;
    }
    void TearDown() override
    {
        s_Driver = nullptr;
        gGLES20 = m_SavedTable;
    }
    // Every framebuffer entry the format probe uses answers, doing nothing but the status.
    void InstallFramebufferEntries()
    {
        // The generators write no names, so the probe hands on whatever its variables held; that
        // does no harm here because the bind, attach and delete entries ignore their arguments.
        gGLES20.glGenFramebuffers = [](GLsizei, GLuint*) {};
        gGLES20.glBindFramebuffer = [](GLenum, GLuint) {};
        gGLES20.glDeleteFramebuffers = [](GLsizei, const GLuint*) {};
        gGLES20.glGenRenderbuffers = [](GLsizei, GLuint*) {};
        gGLES20.glBindRenderbuffer = [](GLenum, GLuint) {};
        gGLES20.glDeleteRenderbuffers = [](GLsizei, const GLuint*) {};
        gGLES20.glRenderbufferStorage = [](GLenum, GLenum, GLsizei, GLsizei) {};
        // The one entry here with an effect: it counts the check and gives the scripted status, so
        // the outcome of a format rests on framebufferStatus.
        gGLES20.glCheckFramebufferStatus = &FakeCheckStatus;
        gGLES20.glFramebufferTexture2D = [](GLenum, GLenum, GLenum, GLuint, GLint) {};
        gGLES20.glFramebufferRenderbuffer = [](GLenum, GLenum, GLenum, GLuint) {};
        gGLES20.glGenTextures = [](GLsizei, GLuint*) {};
        gGLES20.glDeleteTextures = [](GLsizei, const GLuint*) {};
        gGLES20.glBindTexture = [](GLenum, GLuint) {};
        gGLES20.glTexParameteri = [](GLenum, GLenum, GLint) {};
        gGLES20.glTexImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {};
    }
    GraphicsCaps Probe()
    {
        // A new object for each probe, so a flag that reads true was set by this probe or is a
        // default, not left over from an earlier one.
        GraphicsCaps caps;
        ProbeGLES20Capabilities(caps);
        return caps;
    }
    bool Queried(GLenum name) const
    {
        for (GLenum queried : m_Driver.integerQueries)
            if (queried == name)
                return true;
        return false;
    }

    FakeDriver m_Driver;

private:
    GLES20Functions m_SavedTable;
};
}

TEST_F(GLES20ProbeTest, CombinedImageUnitsAreClampedToOneToEight)
{
    // 12 is cut to 8, while 0 and -2 are both raised to 1; 3 and the upper edge 8 pass unchanged.
    const struct { GLint reported; int expected; } cases[] = {{12, 8}, {0, 1}, {3, 3}, {8, 8}, {-2, 1}};
    for (const auto& c : cases)
    {
        m_Driver.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = c.reported;
        const GraphicsCaps caps = Probe();
        // The single reported number feeds three limits, so units and coordinates must come out
        // equal in every case.
        EXPECT_EQ(c.expected, caps.maxTexImageUnits) << c.reported;
        EXPECT_EQ(c.expected, caps.maxTexUnits) << c.reported;
        EXPECT_EQ(c.expected, caps.maxTexCoords) << c.reported;
    }
    // Unanswered: the default of 8.
    m_Driver.integers.clear();
    EXPECT_EQ(8, Probe().maxTexImageUnits);
}

TEST_F(GLES20ProbeTest, DrawBuffersNeedBothExtensionsAndAreClampedToFour)
{
    // More than the cap, so the 4 expected below can come only from the clamp and not from the
    // driver's answer.
    m_Driver.integers[GL_MAX_DRAW_BUFFERS_NV] = 6;
    m_Driver.extensions = "GL_NV_draw_buffers GL_NV_fbo_color_attachments";
    GraphicsCaps caps = Probe();
    EXPECT_TRUE(caps.gles20.hasNVDrawBuffers);
    EXPECT_EQ(4, caps.maxMRTs);

    m_Driver.extensions = "GL_NV_draw_buffers";
    // The first probe did ask for the NV limit. Without clearing the record, Queried() would still
    // find that call and the last check would fail.
    m_Driver.integerQueries.clear();
    caps = Probe();
    EXPECT_FALSE(caps.gles20.hasNVDrawBuffers);
    // Compared with a default GraphicsCaps rather than a literal, so the check says the probe left
    // the field alone.
    EXPECT_EQ(GraphicsCaps().maxMRTs, caps.maxMRTs);
    EXPECT_FALSE(Queried(GL_MAX_DRAW_BUFFERS_NV));
}

TEST_F(GLES20ProbeTest, HalfFloatTargetsNeedTheHalfFloatTextureExtension)
{
    // R8 follows GL_EXT_texture_rg alone, so it stays on in the first and last rows where the half
    // formats are off. ARGB half needs the colour buffer and the half-float texture extensions
    // together; RG and R half need GL_EXT_texture_rg on top of those two.
    const struct { const char* extensions; bool argbHalf, rgHalf, rHalf, r8; } cases[] = {
        {"GL_EXT_color_buffer_half_float GL_EXT_texture_rg", false, false, false, true},
        {"GL_EXT_color_buffer_half_float GL_OES_texture_half_float", true, false, false, false},
        {"GL_EXT_color_buffer_half_float GL_OES_texture_half_float GL_EXT_texture_rg", true, true, true, true},
        {"GL_OES_texture_half_float GL_EXT_texture_rg", false, false, false, true},
    };
    for (const auto& c : cases)
    {
        m_Driver.extensions = c.extensions;
        const GraphicsCaps caps = Probe();
        // The indices are render texture format numbers: 2, 13, 15 and 16 follow the table, and 0
        // must hold in every row. No framebuffer entry is installed in this test, so the answers
        // come from the extension string.
        EXPECT_EQ(c.argbHalf, caps.supportsRenderTextureFormat[2]) << c.extensions;
        EXPECT_EQ(c.rgHalf, caps.supportsRenderTextureFormat[13]) << c.extensions;
        EXPECT_EQ(c.rHalf, caps.supportsRenderTextureFormat[15]) << c.extensions;
        EXPECT_EQ(c.r8, caps.supportsRenderTextureFormat[16]) << c.extensions;
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    }
}

TEST_F(GLES20ProbeTest, RendererFamiliesSetTheirFlags)
{
    // The two combined flags overlap: an Adreno sets its own flag and both combined ones, a Mali
    // sets its own and only the wider one, and a PowerVR shows up only in the combined ones. Tegra
    // sets neither, and an unknown renderer sets nothing.
    const struct
    {
        const char* renderer;
        bool adreno, mali, tegra, powerVROrAdreno, powerVRAdrenoOrMali;
    } cases[] = {
        {"Adreno (TM) 320", true, false, false, true, true},
        {"NVIDIA Tegra 3", false, false, true, false, false},
        {"Mali-400 MP", false, true, false, false, true},
        {"PowerVR SGX 540", false, false, false, true, true},
        {"llvmpipe", false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        m_Driver.renderer = c.renderer;
        const GraphicsCaps::GLES20Caps es = Probe().gles20;
        EXPECT_EQ(c.adreno, es.isAdreno) << c.renderer;
        EXPECT_EQ(c.mali, es.isMali) << c.renderer;
        // The copy of the Mali flag and the use of client indices must follow isMali exactly, so
        // both are checked against the same column.
        EXPECT_EQ(c.mali, es.isMaliCopy) << c.renderer;
        EXPECT_EQ(c.mali, es.useClientIndices) << c.renderer;
        EXPECT_EQ(c.tegra, es.isTegra) << c.renderer;
        EXPECT_EQ(c.powerVROrAdreno, es.isPowerVROrAdreno) << c.renderer;
        EXPECT_EQ(c.powerVRAdrenoOrMali, es.isPowerVRAdrenoOrMali) << c.renderer;
    }
}

TEST_F(GLES20ProbeTest, CapabilitiesWithoutEntryPointsStayOff)
{
    // Both extensions are listed, but neither has an entry point: the lookup answers null and the
    // table's map entries were never filled in.
    m_Driver.extensions = "GL_QCOM_alpha_test GL_OES_mapbuffer";
    GraphicsCaps caps = Probe();
    EXPECT_FALSE(caps.gles20.hasAlphaTestQCOM);
    // The whole list is compared, so this also shows that nothing else was looked up. The map
    // buffer functions are therefore not fetched by name; the probe goes by what the table already
    // holds.
    EXPECT_EQ(std::vector<std::string>{"glAlphaFuncQCOM"}, m_Driver.lookups);
    EXPECT_FALSE(caps.gles20.hasMapBuffer);
    // Without the framebuffer entries there is no render to texture and no format is tried.
    EXPECT_FALSE(caps.hasRenderToTexture);

    gGLES20.glMapBufferOES = [](GLenum, GLenum) -> void* { return nullptr; };
    gGLES20.glUnmapBufferOES = [](GLenum) -> GLboolean { return GL_TRUE; };
    EXPECT_TRUE(Probe().gles20.hasMapBuffer);
    // The entry points alone are not the extension.
    m_Driver.extensions = "";
    EXPECT_FALSE(Probe().gles20.hasMapBuffer);
}

TEST_F(GLES20ProbeTest, SixteenBitFormatsComeFromTheFramebufferStatus)
{
    InstallFramebufferEntries();
    GraphicsCaps caps = Probe();
    EXPECT_TRUE(caps.hasRenderToTexture);
    // Three checks in total, one for each of the formats 4, 5 and 6. The count must be read before
    // the second probe, which adds to it.
    EXPECT_EQ(3, m_Driver.framebufferChecks);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[6]);
    // The entries stay installed, so the status alone turns the three formats off.
    m_Driver.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED;
    caps = Probe();
    EXPECT_FALSE(caps.supportsRenderTextureFormat[4]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[5]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[6]);
}

TEST_F(GLES20ProbeTest, FixedValuesAndExtensionFlags)
{
    m_Driver.extensions = "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_EXT_texture_compression_s3tc "
                          "GL_OES_texture_npot GL_EXT_shadow_samplers GL_EXT_blend_minmax GL_OES_depth24";
    m_Driver.integers[GL_MAX_VERTEX_ATTRIBS] = 8;
    m_Driver.integers[GL_MAX_VARYING_VECTORS] = 12;
    GraphicsCaps caps = Probe();
    EXPECT_EQ(30, caps.shaderCaps);
    EXPECT_EQ(4, caps.maxLights);
    EXPECT_EQ(2, caps.npot);
    EXPECT_EQ(2, caps.npotRT);
    EXPECT_TRUE(caps.hasBlendMinMax);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.hasStencilInDepthTexture);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[3]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatDXT5]);
    // ETC is not in the list above, so its format stays off while the S3TC extension turns on DXT1
    // and DXT5.
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatETC_RGB4]);
    EXPECT_TRUE(caps.gles20.hasDepth24);
    EXPECT_TRUE(caps.gles20.hasGLSL);
    EXPECT_TRUE(caps.noSoftShadows);
    EXPECT_EQ(8, caps.gles20.maxVertexAttribs);
    EXPECT_EQ(12, caps.gles20.maxVaryingVectors);

    // The depth texture extension stays while the packed one goes, which shows that stencil in a
    // depth texture needs both. Without the NPOT extension the level falls from 2 to 1.
    m_Driver.extensions = "GL_OES_depth_texture";
    // With no scripted answer the attribute limit falls back to 16, where the first probe took the
    // driver's 8.
    m_Driver.integers.clear();
    caps = Probe();
    EXPECT_EQ(1, caps.npot);
    EXPECT_FALSE(caps.hasStencilInDepthTexture);
    EXPECT_FALSE(caps.hasBlendMinMax);
    EXPECT_EQ(16, caps.gles20.maxVertexAttribs);
}

namespace
{
int s_GeneratedQueries = 0;
void FakeGenQueries(GLsizei n, GLuint* ids)
{
    s_GeneratedQueries += n;
    // Numbering starts at 100 again on every call. A batch of 128 therefore ends at 227, while two
    // batches of 64 would leave 163 in the last place.
    for (GLsizei i = 0; i < n; ++i)
        ids[i] = GLuint(100 + i);
}
// Has the very type eglGetProcAddress returns, so its address serves as a non-null answer without
// a cast.
void FakeQueryEntry() {}
__eglMustCastToProperFunctionPointerType AnsweringGetProcAddress(const char* name)
{
    if (std::string(name) == "glGenQueriesEXT")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&FakeGenQueries);
    return &FakeQueryEntry;
}
}

TEST_F(GLES20ProbeTest, TimerQueriesNeedTheExtensionAndAllFiveEntryPoints)
{
    // This counter lives outside FakeDriver, so the new fixture doesn't reset it.
    s_GeneratedQueries = 0;
    m_Driver.extensions = "GL_EXT_disjoint_timer_query";
    EXPECT_FALSE(Probe().hasTimerQuery);
    EXPECT_TRUE(m_Driver.lookups.empty() ||
                std::find(m_Driver.lookups.begin(), m_Driver.lookups.end(), "glGenQueriesEXT") == m_Driver.lookups.end());

    // Listed, but the lookup answers null: off, and no name is generated through a null entry.
    m_Driver.extensions = "GL_NV_timer_query";
    EXPECT_FALSE(Probe().hasTimerQuery);
    // Proves that the extension was recognised and the lookups were made, so the capability is off
    // because of the null answers.
    EXPECT_NE(m_Driver.lookups.end(), std::find(m_Driver.lookups.begin(), m_Driver.lookups.end(), "glGetQueryObjectuivEXT"));
    EXPECT_EQ(0, s_GeneratedQueries);

    // This lookup doesn't record its calls; the checks from here on use the counter and the pool.
    gGLES20.eglGetProcAddress = &AnsweringGetProcAddress;
    EXPECT_TRUE(Probe().hasTimerQuery);
    EXPECT_EQ(128, s_GeneratedQueries);
    EXPECT_EQ(0, GetGLES20TimerQueryPool().slot);
    // The last of 128 names is 100 + 127 = 227, so the pool was filled by one call.
    EXPECT_EQ(227u, GetGLES20TimerQueryPool().names[127]);
}
