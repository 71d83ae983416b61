// GLSL programs on Mesa: a program's uniform colour reaches the pixels of a drawn quad, compile
// and link errors reach the creation output, uniforms and attributes are read into the owner's
// list and bindings, fog variants are built once and fog the pixels.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace GlslGpuProgramTests
{

namespace
{
// Side in pixels of the square window surface that SetUp makes. ExpectPixel samples pixel (8, 8),
// well inside the edges of a quad that covers the window.
const int kSize = 16;

// Position straight through; the fragment colour is the uniform _Tint.
const char kTintProgram[] =
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Tint;\n"
    "void main() {\n"
    "  gl_FragColor = _Tint;\n"
    "}\n"
    "#endif\n";

// Lists the names of the value parameters in list order. A parameter carries only a name index, so
// each index is put into a FastPropertyName, which gives back the text. Textures are not included;
// the sampler test reads them through GetTextureParams.
std::vector<std::string> ValueNames(const GpuProgramParamList& params)
{
    std::vector<std::string> names;
    for (const auto& p : params.GetValueParams())
    {
        FastPropertyName name;
        name.index = p.nameID;
        names.push_back(name.GetName());
    }
    return names;
}

class GlslProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip ends SetUp and keeps the test body from running, but TearDown still runs, which
        // is why it repeats this check before it makes a GL call.
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gGraphicsCaps.gl.hasGLSL);
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
        // ftransform() multiplies by both fixed-function matrices. With both at identity,
        // DrawQuad's corners from -1 to 1 are clip coordinates and span the window, and a vertex z
        // of -0.5 stands at eye depth 0.5.
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW})
        {
            gGL.glMatrixMode(mode);
            gGL.glLoadIdentity();
        }
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        // The program is unbound first, while the context it is bound in is still there to take
        // the call.
        gGL.glUseProgramObjectARB(0);
        ReleaseWindowGraphicsContext();
    }
    // A full-window quad at eye depth z with the program bound.
    void DrawQuad(GLhandleARB program, float z)
    {
        // Uniform values are kept in the program object, so values a test has set before this call
        // survive the unbinding at the end of one draw and the binding here.
        gGL.glUseProgramObjectARB(program);
        gGL.glBegin(GL_QUADS);
        gGL.glVertex3f(-1, -1, z);
        gGL.glVertex3f(1, -1, z);
        gGL.glVertex3f(1, 1, z);
        gGL.glVertex3f(-1, 1, z);
        gGL.glEnd();
        gGL.glUseProgramObjectARB(0);
    }
    void ExpectPixel(const float expected[4])
    {
        // Compares in bytes: 0.2, 0.4 and 0.6 are expected as 51, 102 and 153. The tolerance of 2
        // leaves room for the driver's rounding.
        unsigned char got[4];
        ReadPixel(kSize / 2, kSize / 2, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::lround(expected[i] * 255.0f), got[i], 2) << "component " << i;
    }

    // As a fixture member it outlives the programs and owners local to a test body, so these are
    // destroyed while the device still exists.
    GLTestDevice gl;
};
}

// Follows one uniform the whole way: the constructor compiles the text and fills the owner's list,
// ApplyGpuProgram takes the value from a buffer by that list, and the quad shows it.
TEST_F(GlslProgramTest, UniformColourReachesThePixelsAndAttributesBindTheirChannels)
{
    // The owner and the error output are declared before the program because its constructor fills
    // both. Locals are destroyed in reverse order, so the program goes before its owner.
    Prismel::ProgramVariant owner;
    GpuProgramCreationOutput errors;
    GlslGpuProgram program(owner, kTintProgram, errors);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(kShaderProgramCombinedGLSL, program.GetType());
    EXPECT_EQ(std::string(kTintProgram), program.GetSourceCode().c_str());

    const GpuProgramParamList& params = *owner.GetParamsForFogMode(0);
    // ftransform() also reads a built-in matrix, yet the list must hold the text's own uniform and
    // nothing else.
    ASSERT_EQ(std::vector<std::string>{"_Tint"}, ValueNames(params));
    EXPECT_EQ(4, params.GetValueParams()[0].colCount);
    // The text declares no attribute. The position comes in through ftransform(), which reads
    // gl_Vertex, and that use alone must bind the vertex channel.
    EXPECT_EQ(kShaderChannelVertex, owner.GetChannels().GetSourceChannel(1));

    // One vector entry of the value buffer: 16 bytes.
    const float tint[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const GLhandleARB plain = program.GetForFog(0);
    ASSERT_NE(0u, plain);
    // OpenGL sends uniform values to the program in use, so the program is bound before its values
    // are applied.
    gGL.glUseProgramObjectARB(plain);
    program.ApplyGpuProgram(params, reinterpret_cast<const UInt8*>(tint));
    DrawQuad(plain, 0.0f);
    ExpectPixel(tint);
}

TEST_F(GlslProgramTest, CompileAndLinkErrorsReachTheOutputAndLeaveTheProgramUnsupported)
{
    struct Case
    {
        const char* text;
        const char* prefix;
    };
    // Each text breaks at one step only: a missing expression in the vertex stage, an undeclared
    // name in the fragment stage, and a call that can't be resolved until the stages are linked.
    const Case cases[] = {
        {"#ifdef VERTEX\nvoid main() { gl_Position = ; }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLSL Error in Vertex Shader: "},
        {"#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = undeclared; }\n#endif\n",
         "GLSL Error in Fragment Shader: "},
        // Both stages compile; the called function is defined nowhere.
        {"vec4 Missing();\n#ifdef VERTEX\nvoid main() { gl_Position = Missing(); }\n#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLSL Error while linking: "},
    };
    for (const Case& c : cases)
    {
        // A fresh owner and output for each case, so the error count below starts from zero.
        Prismel::ProgramVariant owner;
        GpuProgramCreationOutput errors;
        GlslGpuProgram program(owner, c.text, errors);
        EXPECT_FALSE(program.IsSupported()) << c.prefix;
        // One error exactly: a stage that fails to compile must not add a link error after its
        // own.
        ASSERT_EQ(1u, errors.errors.size()) << c.prefix;
        const GpuProgramCreationOutput::Error& error = errors.errors[0];
        // Only the prefix is compared, since the text after it comes from the driver and differs
        // between drivers.
        EXPECT_EQ(0, std::strncmp(error.message.c_str(), c.prefix, std::strlen(c.prefix))) << error.message.c_str();
        EXPECT_GT(error.message.size(), std::strlen(c.prefix)) << "the driver's log follows the prefix";
        EXPECT_FALSE(error.warning);
        if (c.prefix[14] == 'w')
        {
            EXPECT_EQ(0, error.line);
        }
        // A failed program leaves the plain variant's list in place but empty, so callers can
        // still dereference it.
        EXPECT_TRUE(owner.GetParamsForFogMode(0)->GetValueParams().empty());
    }
}

// Needs no context or fixture, because OutputGLSLShaderError works on the log text alone.
TEST(GlslShaderError, LineNumberIsTheNumberInTheFirstParenthesesOrBeforeThemInMesasForm)
{
    struct Case
    {
        const char* log;
        // Selects the prefix: 0 for the vertex stage, 1 for the fragment stage, 2 for linking.
        int kind;
        const char* message;
        int line;
    };
    // In "0(12)" no line number follows a colon before the parentheses, so 12 counts; in "0:7(12)"
    // the 7 does and wins over the column. "(x)" holds no number and the later "5:6" is not
    // searched, so the line is 0, as it is for an unclosed parenthesis. Kind 2 gives 0 even for
    // "0(9)", and an empty log leaves the bare prefix.
    const Case cases[] = {
        {"0(12) : error C0000: syntax error", 0, "GLSL Error in Vertex Shader: 0(12) : error C0000: syntax error", 12},
        {"0(7) : error", 1, "GLSL Error in Fragment Shader: 0(7) : error", 7},
        // Mesa's form "FILE:LINE(COLUMN)": the line stands before the parentheses.
        {"0:7(12): error: syntax error", 0, "GLSL Error in Vertex Shader: 0:7(12): error: syntax error", 7},
        {"0:123(4): error: `undeclared' undeclared", 1,
         "GLSL Error in Fragment Shader: 0:123(4): error: `undeclared' undeclared", 123},
        {"error: (x) at 5:6", 0, "GLSL Error in Vertex Shader: error: (x) at 5:6", 0},
        {"error without a place", 0, "GLSL Error in Vertex Shader: error without a place", 0},
        {"only an opening ( here", 1, "GLSL Error in Fragment Shader: only an opening ( here", 0},
        {"0(9) : unresolved", 2, "GLSL Error while linking: 0(9) : unresolved", 0},
        {"", 2, "GLSL Error while linking: ", 0},
    };
    for (const Case& c : cases)
    {
        GpuProgramCreationOutput errors;
        OutputGLSLShaderError(c.log, c.kind, errors);
        ASSERT_EQ(1u, errors.errors.size());
        EXPECT_STREQ(c.message, errors.errors[0].message.c_str());
        EXPECT_EQ(c.line, errors.errors[0].line) << c.log;
        EXPECT_FALSE(errors.errors[0].warning);
    }
}

TEST(GlslFogParams, LinearScaleAndExponentialDensities)
{
    struct Case
    {
        int mode;
        float start, end, density;
        // The density over sqrt(ln 2), the density over ln 2, then the linear scale and offset.
        // For fog from 10 to 20 the scale is -1 / (20 - 10) = -0.1 and the offset 20 / 10 = 2, so
        // depth 10 gives factor 1 and depth 20 gives 0. Equal start and end give zeros instead of
        // a division by zero. Both exponential modes fill both densities, and each mode leaves the
        // other pair at zero.
        float expected[4];
    };
    // 1 / sqrt(ln 2) = 1.2011224, 1 / ln 2 = 1.4426950.
    const Case cases[] = {
        {kFogLinear, 10.0f, 20.0f, 0.0f, {0.0f, 0.0f, -0.1f, 2.0f}},
        {kFogLinear, 5.0f, 5.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
        {kFogExp, 10.0f, 20.0f, 0.5f, {0.6005612f, 0.7213475f, 0.0f, 0.0f}},
        {kFogExp2, 0.0f, 1.0f, 2.0f, {2.4022448f, 2.8853900f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = c.density;
        float got[4];
        ComputeGlslFogParams(fog, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.expected[i], got[i], 1e-5f) << "mode " << c.mode << " component " << i;
    }
}

TEST_F(GlslProgramTest, MesaReportsTheLineOfTheError)
{
    // Each stage compiles its define line followed by the text, so the error on line 6 of the text
    // stands on line 7 of the compiled shader: the line Mesa names before its column, and the one
    // the other drivers' "FILE(LINE)" form names too.
    struct Case
    {
        const char* text;
        const char* prefix;
    };
    const Case cases[] = {
        {"#ifdef VERTEX\n"
         "void main()\n"
         "{\n"
         "  vec4 p = gl_Vertex;\n"
         "  p.x += 0.0;\n"
         "  gl_Position = p +;\n"
         "}\n"
         "#endif\n"
         "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         "GLSL Error in Vertex Shader: "},
        {"#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
         "#ifdef FRAGMENT\n"
         "void main() {\n"
         "  gl_FragColor = undeclaredColour;\n"
         "}\n"
         "#endif\n",
         "GLSL Error in Fragment Shader: "},
    };
    for (const Case& c : cases)
    {
        Prismel::ProgramVariant owner;
        GpuProgramCreationOutput errors;
        GlslGpuProgram program(owner, c.text, errors);
        EXPECT_FALSE(program.IsSupported());
        ASSERT_FALSE(errors.errors.empty()) << c.prefix;
        const GpuProgramCreationOutput::Error& error = errors.errors[0];
        EXPECT_EQ(0, std::strncmp(error.message.c_str(), c.prefix, std::strlen(c.prefix))) << error.message.c_str();
        EXPECT_EQ(7, error.line) << error.message.c_str();
    }
}

TEST_F(GlslProgramTest, UniformArraysExpandPerElementUpTo99)
{
    // _Colors goes past the limit of 99, and x shows that an array of one element is still
    // numbered. The index is a uniform, so the compiler can't tell which elements are used and has
    // to keep the arrays whole.
    const char text[] =
        "uniform vec4 _Colors[120];\n"
        "uniform float x[1];\n"
        "uniform mat4 _Pair[2];\n"
        "uniform float _Index;\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = _Pair[int(_Index)] * gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = _Colors[int(_Index)] * x[0]; }\n#endif\n";
    Prismel::ProgramVariant owner;
    GpuProgramCreationOutput errors;
    // Capture starts before the program is built, since the message about the array size is logged
    // during construction.
    LogCapture log;
    GlslGpuProgram program(owner, text, errors);
    ASSERT_TRUE(program.IsSupported()) << (errors.errors.empty() ? "" : errors.errors[0].message.c_str());
    EXPECT_TRUE(log.Contains("GLSL: array sizes larger than 99 not supported"));

    std::vector<std::string> names = ValueNames(*owner.GetParamsForFogMode(0));
    // Names that begin with the seven characters of "_Colors" are split off, so the long array and
    // the remaining uniforms can be checked apart.
    std::vector<std::string> colours, others;
    for (const std::string& n : names)
        (n.compare(0, 7, "_Colors") == 0 ? colours : others).push_back(n);
    // Of 120 elements the first 99 are kept, _Colors0 to _Colors98. The program stays supported;
    // the surplus is only logged.
    ASSERT_EQ(99u, colours.size());
    for (int i = 0; i < 99; ++i)
        EXPECT_NE(colours.end(), std::find(colours.begin(), colours.end(), "_Colors" + std::to_string(i))) << i;
    // The driver may report uniforms in another order, so the names are sorted first. In ASCII the
    // underscore comes before x.
    std::sort(others.begin(), others.end());
    EXPECT_EQ((std::vector<std::string>{"_Index", "_Pair0", "_Pair1", "x0"}), others);
    for (const auto& p : owner.GetParamsForFogMode(0)->GetValueParams())
    {
        FastPropertyName name;
        name.index = p.nameID;
        if (std::string(name.GetName()).compare(0, 5, "_Pair") == 0)
        {
            // Each element of a mat4 array is a matrix entry of its own with four rows, not four
            // separate vectors.
            EXPECT_EQ(4, p.rowCount);
        }
    }
}

TEST_F(GlslProgramTest, MoreSamplersThanImageUnitsIsNotSupported)
{
    // Every sampler is read in the fragment stage, because a driver may drop an unused uniform and
    // the count would then fall below five.
    const char text[] =
        "uniform sampler2D _A, _B, _C, _D;\n"
        "uniform samplerCube _E;\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = texture2D(_A, vec2(0.0)) + texture2D(_B, vec2(0.0))"
        " + texture2D(_C, vec2(0.0)) + texture2D(_D, vec2(0.0)) + textureCube(_E, vec3(1.0)); }\n#endif\n";
    // Five samplers need five image units: with 4 the program must be refused, with 5 it just
    // fits.
    for (int units : {4, 5})
    {
        gGraphicsCaps.maxTexImageUnits = units;
        Prismel::ProgramVariant owner;
        GpuProgramCreationOutput errors;
        GlslGpuProgram program(owner, text, errors);
        EXPECT_EQ(units == 5, program.IsSupported()) << units;
        // Too many samplers is not a compile or link failure, so the output stays empty and
        // IsSupported alone tells the caller.
        EXPECT_TRUE(errors.errors.empty());
        // The texture list is complete in both rounds, even when the program is refused.
        const auto& textures = owner.GetParamsForFogMode(0)->GetTextureParams();
        ASSERT_EQ(5u, textures.size());
        int cubes = 0;
        for (const auto& t : textures)
            cubes += t.dim == kTexDimCUBE;
        EXPECT_EQ(1, cubes);
    }
}

TEST_F(GlslProgramTest, FogVariantIsBuiltOnceAndFogsThePixels)
{
    Prismel::ProgramVariant owner;
    GpuProgramCreationOutput errors;
    GlslGpuProgram program(owner, kTintProgram, errors);
    ASSERT_TRUE(program.IsSupported());
    // Fog mode 0 gives the program built from the plain text; another mode has its own program
    // object, so the two handles must differ.
    const GLhandleARB plain = program.GetForFog(0);
    const GLhandleARB fogged = program.GetForFog(kFogExp2);
    ASSERT_NE(0u, fogged);
    EXPECT_NE(plain, fogged);
    EXPECT_FALSE(program.IsFogModeFailed(kFogExp2));
    // The second request must answer the same handle. Building again would give a new program
    // object.
    EXPECT_EQ(fogged, program.GetForFog(kFogExp2));
    // The variant's own list holds the program's uniform, not the fog uniforms.
    EXPECT_EQ(std::vector<std::string>{"_Tint"}, ValueNames(*owner.GetParamsForFogMode(kFogExp2)));

    const float tint[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    GfxFogParams fog;
    fog.mode = kFogExp2;
    const float fogColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(fog.color, fogColor, sizeof(fogColor));
    // Density 0: fog factor 1 keeps the colour; density 100 at depth 0.5: factor
    // exp(-(50)^2) = 0 gives the fog colour.
    for (float density : {0.0f, 100.0f})
    {
        fog.density = density;
        gl.Device().EnableFog(fog);
        gGL.glUseProgramObjectARB(fogged);
        // Uniform locations belong to one linked program, so the fogged program is applied with
        // the list of its own fog mode and not with the plain one.
        program.ApplyGpuProgram(*owner.GetParamsForFogMode(kFogExp2), reinterpret_cast<const UInt8*>(tint));
        DrawQuad(fogged, -0.5f);
        ExpectPixel(density == 0.0f ? tint : fogColor);
    }
    // TearDown leaves fog alone, so the test switches it off itself.
    gl.Device().DisableFog();
}

TEST_F(GlslProgramTest, DeviceCreatesGlslProgramsFromTheirTextAndDestroysThem)
{
    // The leading "!!GLSL" marks the text as GLSL for the device. It is not part of the source:
    // GetSourceCode below answers the text without it.
    const std::string glsl = std::string("!!GLSL") + kTintProgram;
    GpuProgramCreationOutput output;
    Prismel::ProgramVariant variant(glsl.c_str(), output);
    ASSERT_NE(nullptr, variant.GetGpuProgram());
    EXPECT_TRUE(output.errors.empty());
    EXPECT_EQ(kShaderProgramCombinedGLSL, variant.GetGpuProgram()->GetType());
    EXPECT_TRUE(variant.GetGpuProgram()->IsSupported());
    // The cast relies on the type check above, which shows that the device made a GLSL program.
    EXPECT_STREQ(kTintProgram, static_cast<GlslGpuProgram*>(variant.GetGpuProgram())->GetSourceCode().c_str());
    EXPECT_EQ(std::vector<std::string>{"_Tint"}, ValueNames(*variant.GetParamsForFogMode(0)));
    variant.ReleaseGpuProgram();
    EXPECT_EQ(nullptr, variant.GetGpuProgram());

    // A malformed text still gives a program, one the shader skips, and its error.
    GpuProgramCreationOutput badOutput;
    Prismel::ProgramVariant bad("!!GLSL#ifdef VERTEX\nvoid main() { gl_Position = ; }\n#endif\n", badOutput);
    ASSERT_NE(nullptr, bad.GetGpuProgram());
    EXPECT_FALSE(bad.GetGpuProgram()->IsSupported());
    ASSERT_EQ(1u, badOutput.errors.size());
    // 29 is the length of the prefix, with its trailing space.
    EXPECT_EQ(0, std::strncmp(badOutput.errors[0].message.c_str(), "GLSL Error in Vertex Shader: ", 29));
    bad.ReleaseGpuProgram();
}

TEST_F(GlslProgramTest, UniformNameLongerThanTheNameBufferIsCutNotOverrun)
{
    // 1502 characters in all, well past the 1023 that are kept.
    const std::string longName = "_U" + std::string(1500, 'n');
    const std::string text = "uniform vec4 " + longName + ";\n"
                             "#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = " + longName + "; }\n#endif\n";
    Prismel::ProgramVariant owner;
    GpuProgramCreationOutput errors;
    GlslGpuProgram program(owner, text.c_str(), errors);
    // Drivers may differ on such a long identifier. Either outcome passes, as long as a refusal is
    // reported and an accepted name is cut.
    if (!program.IsSupported())
    {
        // A driver that refuses the identifier reports it.
        EXPECT_FALSE(errors.errors.empty());
        return;
    }
    const std::vector<std::string> names = ValueNames(*owner.GetParamsForFogMode(0));
    ASSERT_EQ(1u, names.size());
    // 1023 characters are what a buffer of 1024 holds beside the terminating zero.
    EXPECT_EQ(longName.substr(0, 1023), names[0]);
}
}  // namespace GlslGpuProgramTests
