// The desktop OpenGL capability probe and its driver workarounds against injected driver answers.
#include <gtest/gtest.h>
#include <cstdlib>
#include "PlatformDependent/Win/VideoMemory.h"
#include "Tests/GfxDevice/opengl/FakeDXGI.h"
#include "Runtime/GfxDevice/opengl/GLCapsProbe.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Tests/GfxDevice/opengl/FakeGLDriver.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Counts matches of part, moving on by one character after each hit, so overlapping matches count
// too. An empty part is not meant to be passed.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Sets (or removes, for null) the workaround switch for the scope.
struct ScopedWorkaroundSwitch
{
    explicit ScopedWorkaroundSwitch(const char* value)
    {
        // The environment belongs to the whole process, so the switch has to be set before the
        // probe reads it. The destructor removes the variable; it does not bring back a value set
        // before the scope.
        if (value != nullptr)
            setenv("VORNA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", value, 1);
        else
            unsetenv("VORNA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    }
    ~ScopedWorkaroundSwitch() { unsetenv("VORNA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS"); }
};

const char kRenderTextureExtensions[] = "GL_EXT_framebuffer_object GL_ARB_texture_cube_map";
}

TEST(GLVersionParse, DigitsBeforeTheDotAndOneAfter)
{
    // The combined number is major * 10 + minor, so 12.3 gives 123. Text that does not start with
    // a digit gives zeros, and a missing minor counts as 0, making "3." 30. The overlong major
    // stops at eight nines, so that 99999999 * 10 + 2 = 999999992 still fits an int.
    struct Case { const char* text; int major, minor, ver; } cases[] = {
        {"2.1.8787", 2, 1, 21}, {"1.5", 1, 5, 15}, {"12.3", 12, 3, 123}, {"A2.1", 0, 0, 0},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, 45}, {"", 0, 0, 0}, {"3.", 3, 0, 30},
        {"99999999999999999999.2", 99999999, 2, 999999992},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 shows up a parse that leaves an output unwritten, since zero is itself
        // an expected answer.
        int major = -1, minor = -1, ver = -1;
        ParseGLVersion(c.text, major, minor, ver);
        EXPECT_EQ(c.major, major) << c.text;
        EXPECT_EQ(c.minor, minor) << c.text;
        EXPECT_EQ(c.ver, ver) << c.text;
    }
}

TEST(GLExtensionList, WholeWordsOnly)
{
    // In the first list the name is found inside GL_EXT_texture3D before it appears as a word of
    // its own, so the search has to continue past a partial hit. The fourth checks the left edge
    // of the word. A name with a space in it is refused even though the list contains that exact
    // text, and null or empty arguments answer false.
    struct Case { const char* list; const char* name; bool found; } cases[] = {
        {"GL_EXT_texture3D GL_EXT_texture", "GL_EXT_texture", true},
        {"GL_EXT_texture3D", "GL_EXT_texture", false},
        {"GL_EXT_texture GL_EXT_texture3D", "GL_EXT_texture", true},
        {"XGL_EXT_texture", "GL_EXT_texture", false},
        {"GL_A GL_B", "GL_A GL_B", false},
        {"GL_A", "", false},
        {"GL_A", nullptr, false},
        {nullptr, "GL_A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, IsExtensionInList(c.list, c.name)) << (c.list ? c.list : "null") << " / " << (c.name ? c.name : "null");
}

TEST(GLCapsProbe, VersionRendererVendorAndTheLogLines)
{
    FakeGLDriver driver;
    // The capture has to exist before Probe, as the lines are written during it.
    LogCapture log;
    driver.Probe();
    EXPECT_EQ("OpenGL 2.1 [2.1.8787]", std::string(driver.caps.fixedVersionString.c_str()));
    EXPECT_EQ("Test Renderer", std::string(driver.caps.rendererString.c_str()));
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("OpenGL:\n"));
    EXPECT_NE(std::string::npos, text.find("    Version:  OpenGL 2.1 [2.1.8787]\n"));
    EXPECT_NE(std::string::npos, text.find("    Renderer: Test Renderer\n"));
    EXPECT_NE(std::string::npos, text.find("    Vendor:   Test Vendor\n"));
    // No driver entry in the registry store, no adapter query: the fallback.
    EXPECT_NE(std::string::npos, text.find("    VRAM:     64 MB (via fallback)\n"));
    EXPECT_EQ(std::string::npos, text.find("    Driver:"));
    // A single line is expected although the probe may ask about several WGL extensions.
    EXPECT_EQ(1, Occurrences(text, "    WGL extensions: "));
    EXPECT_EQ(0, driver.caps.vendorID);
    EXPECT_EQ(0, driver.caps.rendererID);
}

TEST(GLCapsProbe, DriverStringsAreOutsideInput)
{
    FakeGLDriver driver;
    driver.nullStrings = true;
    driver.Probe();
    // A null version is handled like an empty one: both numbers are 0 and the brackets are empty.
    EXPECT_EQ("OpenGL 0.0 []", std::string(driver.caps.fixedVersionString.c_str()));
    EXPECT_TRUE(driver.caps.rendererString.empty());

    driver.nullStrings = false;
    driver.version = "3.0 " + std::string(400, 'x');
    driver.Probe();
    // The version text is cut to 200 characters: the four of "3.0 " and 196 of the 400 x's. The
    // number in front is still parsed.
    EXPECT_EQ("OpenGL 3.0 [3.0 " + std::string(196, 'x') + "]", std::string(driver.caps.fixedVersionString.c_str()));
}

TEST(GLCapsProbe, LimitsAreClamped)
{
    // Draw buffers are held between 1 and 4, so 8 gives 4 and 0 gives 1. Texture units stop at 16.
    // An image unit answer of 0 takes over the clamped texture unit count, 16 in the first case
    // and 4 in the second, while the 8 of the third is kept.
    struct Case { int drawBuffers, units, imageUnits, wantMRTs, wantUnits, wantImageUnits; } cases[] = {
        {8, 32, 0, 4, 16, 16}, {0, 4, 0, 1, 4, 4}, {2, 4, 8, 2, 4, 8},
    };
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        driver.extensions = "GL_ARB_draw_buffers GL_ARB_multitexture";
        driver.integers[GL_MAX_DRAW_BUFFERS_ARB] = c.drawBuffers;
        driver.integers[GL_MAX_TEXTURE_UNITS] = c.units;
        driver.integers[GL_MAX_TEXTURE_IMAGE_UNITS] = c.imageUnits;
        driver.Probe();
        EXPECT_EQ(c.wantMRTs, driver.caps.maxMRTs) << c.drawBuffers;
        EXPECT_EQ(c.wantUnits, driver.caps.maxTexUnits) << c.units;
        EXPECT_EQ(c.wantImageUnits, driver.caps.maxTexImageUnits) << c.imageUnits;
    }
}

TEST(GLCapsProbe, MultisampleNeedsTheFullPixelFormatInterface)
{
    FakeGLDriver driver;
    driver.extensions = "GL_ARB_multisample";
    {
        // The inner scope ends this capture before the second one starts, so the two probes are
        // judged on separate logs.
        LogCapture log;
        driver.Probe();
        EXPECT_TRUE(driver.caps.hasMultiSample);
        EXPECT_TRUE(driver.caps.gl.hasWGLPixelFormat);
        EXPECT_FALSE(log.Contains("GL: disabling multisample"));
    }
    // The WGL strings still announce WGL_ARB_pixel_format; just the entry point goes missing. The
    // announcement alone must not be enough for multisampling.
    driver.withChoosePixelFormat = false;
    LogCapture log;
    driver.Probe();
    EXPECT_FALSE(driver.caps.hasMultiSample);
    EXPECT_FALSE(driver.caps.gl.hasWGLPixelFormat);
    EXPECT_TRUE(log.Contains("GL: disabling multisample because WGL_ARB_pixel_format not fully supported\n"));
}

TEST(GLCapsProbe, WGLExtensionLineOnceEvenWhenEmpty)
{
    FakeGLDriver driver;
    driver.wglExtensions = "";
    LogCapture log;
    driver.Probe();
    // Asking once more after the probe must not log the line a second time, even though an empty
    // list could be mistaken for one not yet fetched.
    EXPECT_FALSE(IsWGLExtensionSupported("WGL_ARB_pixel_format"));
    EXPECT_EQ(1, Occurrences(log.Text(), "    WGL extensions: "));
}

TEST(GLDriverWorkarounds, SiSVersionIsTreatedAsOneOne)
{
    FakeGLDriver driver;
    driver.vendor = "SiS";
    driver.renderer = "SiS 630/730";
    driver.version = "2.0";
    LogCapture log;
    driver.Probe();
    EXPECT_TRUE(log.Contains("GL: Wrong GL version reported, treating as GL 1.1\n"));
    // The text in brackets keeps what the driver said; the number in front is the one the probe
    // works with.
    EXPECT_EQ("OpenGL 1.1 [2.0]", std::string(driver.caps.fixedVersionString.c_str()));
    EXPECT_FALSE(driver.caps.hasTwoSidedStencil); // ver 11, not 20

    // Vendor text that merely contains "SiS" does not trigger the rule. This instance takes over
    // the shared driver pointer, so the first one must not be probed from here on.
    FakeGLDriver other;
    other.vendor = "XSiS Corp";
    other.renderer = "SiS 630/730";
    other.version = "2.0";
    other.Probe();
    EXPECT_EQ("OpenGL 2.0 [2.0]", std::string(other.caps.fixedVersionString.c_str()));
}

TEST(GLDriverWorkarounds, SwitchOffOnlyWithYes)
{
    // The value is compared without regard to case, and other text such as "1" leaves the
    // workarounds on.
    struct Case { const char* value; bool disabled; } cases[] = {{"YES", true}, {"yes", true}, {"1", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        ScopedWorkaroundSwitch workaroundSwitch(c.value);
        FakeGLDriver driver;
        driver.vendor = "SiS";
        driver.renderer = "SiS 630/730";
        driver.version = "2.0";
        LogCapture log;
        driver.Probe();
        const std::string text = log.Text();
        // A probe reports the switch twice when it is off, and not at all otherwise.
        EXPECT_EQ(c.disabled ? 2 : 0, Occurrences(text, "GL: disabling graphics workarounds\n")) << (c.value ? c.value : "unset");
        EXPECT_EQ(!c.disabled, log.Contains("GL: Wrong GL version reported")) << (c.value ? c.value : "unset");
        // The driver pass sets its one workaround flag only when it runs.
        EXPECT_EQ(!c.disabled, driver.caps.gl.needsDummyColorForDepthRT);
    }
}

TEST(GLDriverWorkarounds, OldNVIDIADriversLoseRenderTextures)
{
    // The limit is 6.13.10.3082, the 30.82 of the log line. Parts compare from the left, so
    // 6.12.99.9999 is older although its last two parts are larger. The same old numbers under the
    // name "vga" change nothing, because the rule looks for the driver name too.
    struct Case { const char* name; int p1, p2, p3, p4; bool keeps; } cases[] = {
        {"nvoglnt", 6, 13, 10, 3081, false}, {"nvoglnt", 6, 12, 99, 9999, false}, {"nvoglnt", 6, 13, 10, 3082, true},
        {"vga", 6, 13, 10, 3081, true},
    };
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        driver.vendor = "NVIDIA Corporation";
        driver.version = "2.1.2";
        driver.extensions = kRenderTextureExtensions;
        driver.SetDisplayDriver(c.name, c.p1, c.p2, c.p3, c.p4);
        LogCapture log;
        driver.Probe();
        EXPECT_EQ(c.keeps, driver.caps.hasRenderToTexture) << c.name << " " << c.p4;
        EXPECT_EQ(!c.keeps, log.Contains("GL: Disabling render textures (nvidia driver older than 30.82)\n"));
        // The driver line is logged whether or not render textures are kept.
        EXPECT_TRUE(log.Contains(("    Driver:   " + std::string(c.name)).c_str()));
    }
}

TEST(GLDriverWorkarounds, IntelBuildsCompareByParts)
{
    // The limit is 4.14.10.3691, compared part by part: 3.99.99.9999 is old because 3 < 4, and
    // 27.20.100.8681 is new because 27 > 4. The last text lacks the dash before "Build", so no
    // build number is taken from it and the driver is not treated as old, despite 1.1.1.1.
    struct Case { const char* version; bool old; } cases[] = {
        {"1.4.0 - Build 4.14.10.3690", true}, {"1.4.0 - Build 4.14.10.3691", false},
        {"4.6.0 - Build 27.20.100.8681", false}, {"1.4.0 - Build 3.99.99.9999", true}, {"4.6.0 Build 1.1.1.1", false},
    };
    for (const Case& c : cases)
    {
        FakeGLDriver driver;
        driver.vendor = "Intel";
        driver.version = c.version;
        // Render texture support must be there to begin with, or its loss could not be told from
        // its absence.
        driver.extensions = std::string(kRenderTextureExtensions) + " GL_ARB_fragment_program";
        LogCapture log;
        driver.Probe();
        EXPECT_EQ(c.old, log.Contains("GL: Disabling fullscreen and render textures due to old Intel driver\n")) << c.version;
        EXPECT_EQ(c.old, driver.caps.noFullscreen) << c.version;
        EXPECT_EQ(!c.old, driver.caps.hasRenderToTexture) << c.version;
    }
}

TEST(GLDriverWorkarounds, RadeonNeverRendersIntoCubeMaps)
{
    FakeGLDriver driver;
    driver.vendor = "ATI Technologies Inc.";
    driver.renderer = "Radeon X1600";
    driver.extensions = kRenderTextureExtensions;
    LogCapture log;
    driver.Probe();
    // Just the cube map path is lost; ordinary render textures stay.
    EXPECT_TRUE(driver.caps.hasRenderToTexture);
    EXPECT_FALSE(driver.caps.hasRenderToCubemap);
    EXPECT_TRUE(log.Contains("GL: disabling render-to-cubemap due to Radeon driver bugs\n"));
}

TEST(GLDriverWorkarounds, VideoMemoryFloors)
{
    FakeDXGI dxgi;
    // One adapter on the primary monitor reports 4 MB (4 << 20 bytes). Without it the probe would
    // use its 64 MB fallback, which lies above both floors and would hide them.
    dxgi.adapters.push_back({{MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY)}, 4ull << 20, 0, 0});
    FakeGLDriver plain;
    plain.Probe();
    // The 4 MB are raised to 8, and to 32 below once fragment programs are announced.
    EXPECT_EQ(8.0f, plain.caps.videoMemoryMB);
    FakeGLDriver programs;
    programs.extensions = "GL_ARB_fragment_program";
    programs.Probe();
    EXPECT_EQ(32.0f, programs.caps.videoMemoryMB);
}

TEST(GLDriverWorkarounds, SiSMirageIsBroken)
{
    FakeGLDriver driver;
    driver.vendor = "SiS";
    driver.renderer = "Mirage Graphics";
    LogCapture log;
    driver.Probe();
    EXPECT_TRUE(log.Contains("GL: SiS Mirage, broken OpenGL\n"));
    // Creating a device relies on this flag to give up; the probe itself still runs to its end.
    EXPECT_TRUE(driver.caps.deviceUnusable);
}

TEST(GLCapsProbe, ShaderLevelFromProgramLimits)
{
    FakeGLDriver driver;
    driver.extensions = "GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_texture_env_dot3 GL_ARB_vertex_program "
                        "GL_ARB_fragment_program";
    driver.version = "1.5";
    // These limits are enough for level 20. Lowering the temporaries from 16 to 15 further down
    // drops the level to 10, so 16 is the least accepted. The 32 attributes are reported as 16,
    // the cap on maxVertexAttribs.
    driver.programLimits[GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB] = 96;
    driver.programLimits[GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB] = 32;
    driver.programLimits[GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB] = 64;
    driver.programLimits[GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB] = 16;
    driver.programLimits[GL_MAX_PROGRAM_ATTRIBS_ARB] = 32;
    driver.Probe();
    EXPECT_EQ(20, driver.caps.shaderCaps);
    EXPECT_EQ(16, driver.caps.gl.maxVertexAttribs);
    driver.programLimits[GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB] = 15;
    driver.Probe();
    EXPECT_EQ(10, driver.caps.shaderCaps);
}
