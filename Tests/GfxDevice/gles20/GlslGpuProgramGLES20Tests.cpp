// GLSL ES programs of the OpenGL ES 2.0 device: the section split (cases and a fuzz sweep over
// unbalanced texts), compilation and its log on Mesa's strict ES 2.0 compiler, attribute
// binding, the parameter list from the active uniforms and the fog variants' pixels.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// One split with its expected outcome. When found is false, section is expected empty and
// remainder is expected to hold the text it had before the call.
struct SplitCase
{
    const char* text;
    const char* name;
    bool found;
    const char* section;
    const char* remainder;
};

// The line break after the opening directive belongs to the section, while the one after the
// closing #endif is dropped: the first row yields a section of line break, A, line break and
// leaves B. Nested #ifdef and #if blocks each use up an #endif, so the second row's section ends
// at the third one, and the fifth row is not found because its only #endif closes the inner #if.
const SplitCase kSplitCases[] = {
    {"#ifdef VERTEX\nA\n#endif\nB", "VERTEX", true, "\nA\n", "B"},
    {"c\n#ifdef VERTEX\n#ifdef X\nx\n#endif\n#if Y\ny\n#endif\nv\n#endif\nz", "VERTEX", true,
     "\n#ifdef X\nx\n#endif\n#if Y\ny\n#endif\nv\n", "c\nz"},
    // "#endif" ends the text: there is no character after it to take.
    {"c\n#ifdef FRAGMENT\nf\n#endif", "FRAGMENT", true, "\nf\n", "c\n"},
    {"common only", "VERTEX", false, "", "untouched"},
    {"#ifdef VERTEX\n#if A\nv\n#endif\n", "VERTEX", false, "", "untouched"},
    {"#ifdef VERTEX\nnever closed", "VERTEX", false, "", "untouched"},
    {"#ifdef FRAGMENT\nf\n#endif\n", "VERTEX", false, "", "untouched"},
};

// Every text handed to glShaderSource while alive, in order.
class RecordedSources
{
public:
    // The forward pointer and the list are set before the hook goes in, because Record uses both
    // on its first call.
    RecordedSources() : m_Saved(gGLES20.glShaderSource)
    {
        s_Forward = m_Saved;
        s_Texts = &m_Texts;
        gGLES20.glShaderSource = &Record;
    }
    // Puts the entry point back before the list pointer is cleared, so no call can reach Record
    // with a null list.
    ~RecordedSources()
    {
        gGLES20.glShaderSource = m_Saved;
        s_Texts = nullptr;
    }
    const std::vector<std::string>& Texts() const { return m_Texts; }

private:
    static void Record(GLuint shader, GLsizei count, const GLchar* const* text, const GLint* length)
    {
        // Keeps the first string only, up to its terminator, and ignores length. That is the whole
        // source as long as the caller passes one terminated string; a count of 0 is recorded as
        // an empty text, so the number of calls stays right.
        s_Texts->push_back(count > 0 ? text[0] : "");
        s_Forward(shader, count, text, length);
    }
    // Static because a GL entry point is a plain function pointer and carries no object. Two
    // recorders must therefore not be alive at once: the second would take over the list, and its
    // destructor would leave the first without one.
    static decltype(GLES20Functions::glShaderSource) s_Forward;
    static std::vector<std::string>* s_Texts;
    decltype(GLES20Functions::glShaderSource) m_Saved;
    std::vector<std::string> m_Texts;
};
decltype(GLES20Functions::glShaderSource) RecordedSources::s_Forward = nullptr;
std::vector<std::string>* RecordedSources::s_Texts = nullptr;

// Passes the position through unchanged, so a quad's z is its clip depth, and paints constant red:
// whatever blue appears in a pixel comes from the fog.
const char kPlainProgram[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n";

// Parameters are matched by name index, so the name is turned into its index first. Counting
// instead of stopping at the first match lets a test tell a missing parameter (0) from a repeated
// one (2 or more).
int CountParams(const GpuProgramParamList& params, const char* name)
{
    const int id = FastPropertyName(name).index;
    int count = 0;
    for (const auto& p : params.GetValueParams())
        count += p.nameID == id ? 1 : 0;
    return count;
}

// Gives the first match, or null when no value parameter bears the name, so callers assert on the
// result before reading it.
const GpuProgramParamList::ValueParameter* FindValue(const GpuProgramParamList& params, const char* name)
{
    const int id = FastPropertyName(name).index;
    for (const auto& p : params.GetValueParams())
        if (p.nameID == id)
            return &p;
    return nullptr;
}

// The variant is a fixture member, so it outlives the programs that the test bodies build on it as
// locals.
class GLES20ProgramTest : public GLES20DeviceTest
{
protected:
    // Asks the driver itself, which gives the tests a value independent of the parameter list.
    // Index 0 is the program that a failed fog variant falls back to.
    GLint Location(const GlslGpuProgramGLES20& program, const char* name)
    {
        return gGLES20.glGetUniformLocation(program.GetProgramName(0), name);
    }
    Prismel::ProgramVariant m_Variant;
};
}

TEST(GLES20ShaderSection, SplitsNestedBlocksAndNeverReadsPastTheText)
{
    for (const SplitCase& c : kSplitCases)
    {
        // The two start values check opposite rules: a failed split must clear section, so "stale"
        // may not survive, but must leave remainder alone, so "untouched" has to.
        EngineString section = "stale", remainder = "untouched";
        EXPECT_EQ(c.found, ExtractShaderSection(c.name, EngineString(c.text), section, remainder)) << c.text;
        EXPECT_EQ(EngineString(c.section), section) << c.text;
        EXPECT_EQ(EngineString(c.remainder), remainder) << c.text;
    }
}

TEST(GLES20ShaderSection, RandomTextsSplitWithinTheirBounds)
{
    // Texts built from directives, names and line breaks in any order and balance: the split must
    // end, and what it answers must come from the text (the sanitizer build checks every read).
    const char* const pieces[] = {"#ifdef VERTEX", "#ifdef FRAGMENT", "#ifdef ", "#if", "#endif", "#ifndef X",
                                  "\n",            "x",               "VERTEX", "#",   "#end",   "#e"};
    // The fixed seed gives the same 20000 texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int iteration = 0; iteration < 20000; ++iteration)
    {
        std::string text;
        // Between 0 and 11 pieces, which makes the empty text one of the inputs.
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        // The text as a buffer of exactly its length, so a read past it is caught.
        std::vector<char> exact(text.begin(), text.end());
        // The vector holds no terminator, so the length has to be passed along.
        const EngineString source(exact.data(), exact.size());
        for (const char* name : {"VERTEX", "FRAGMENT"})
        {
            EngineString section, remainder = "untouched";
            const bool found = ExtractShaderSection(name, source, section, remainder);
            ASSERT_LE(section.size(), source.size()) << text;
            if (!found)
            {
                // A miss follows the same rule as in the table above: section emptied, remainder
                // not written.
                ASSERT_TRUE(section.empty()) << text;
                ASSERT_EQ(EngineString("untouched"), remainder) << text;
                continue;
            }
            // A section is one unbroken stretch of the source, nested directives included, so it
            // must be found there as it stands.
            ASSERT_NE(EngineString::npos, source.find(section)) << text;
            // Section and remainder are separate parts of the text, and the enclosing directives
            // belong to neither. A larger sum would mean that some characters were handed out
            // twice.
            ASSERT_LE(section.size() + remainder.size(), source.size()) << text;
        }
    }
}

TEST(GLES20ShaderSection, ExtensionDirectivesGoBeforeThePrefixAndEverythingElse)
{
    // Extension lines move to the front in their own order, then comes the prefix, then the rest.
    // Other directives stay where they were: in the third case #define X ends up behind the
    // prefix. A moved line that had no line break gains one, as otherwise the declaration after "B
    // : enable" would run into the directive.
    const struct
    {
        const char* text;
        const char* prefix;
        const char* compiled;
    } cases[] = {
        {"void main() {}\n", "P;\n", "P;\nvoid main() {}\n"},
        {"", "P;\n", "P;\n"},
        {"#extension A : require\n#define X\nbody\n", "P;\n", "#extension A : require\nP;\n#define X\nbody\n"},
        // Behind the declarations the fog patch puts in front, indented, or last without a line break.
        {"varying lowp vec4 f;\n  #extension A : enable\nbody\n#extension B : enable", "",
         "  #extension A : enable\n#extension B : enable\nvarying lowp vec4 f;\nbody\n"},
        {"x = 1; // #extension in a comment stays\n", "P;\n", "P;\nx = 1; // #extension in a comment stays\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineString(c.compiled), PlaceExtensionDirectivesFirst(EngineString(c.text), c.prefix)) << c.text;
}

// A program that needs an extension (here derivatives, which the strict ES 2.0 context has) compiles
// with its directive first in both stages, also under the fog patch: the directive used to stand
// behind the precision line and the fog declarations, which the compiler refuses.
TEST_F(GLES20ProgramTest, ExtensionDirectivesCompileAheadOfThePrecisionLineAndTheFogPatch)
{
    // Has to exist before the program, whose constructor already compiles both stages.
    RecordedSources sources;
    LogCapture log;
    GlslGpuProgramGLES20 program(m_Variant, "#extension GL_OES_standard_derivatives : enable\n"
                                            "varying vec2 uv;\n"
                                            "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                            "void main() { uv = _glesVertex.xy; gl_Position = _glesVertex; }\n#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "void main() { gl_FragColor = vec4(dFdx(uv), dFdy(uv)); }\n#endif\n");
    EXPECT_TRUE(program.IsSupported());
    // The requested mode comes back only if the patched variant could be built; a failed one
    // answers 0.
    EXPECT_EQ(int(kFogExp2), program.GetFogVariant(kFogExp2));
    EXPECT_FALSE(log.Contains("GLSL error")) << log.Text();
    // Two stages compiled by the constructor and two more when GetFogVariant builds the exp2
    // variant: 2 + 2 = 4.
    ASSERT_EQ(4u, sources.Texts().size());
    for (const std::string& text : sources.Texts())
        EXPECT_EQ(0u, text.find("#extension GL_OES_standard_derivatives : enable\n")) << text;
}

TEST_F(GLES20ProgramTest, SectionsCompileIntoBothStagesWithTheCommonTextFirst)
{
    // One recorder spans the whole test, so the later checks count from the number of texts
    // present before each program is built.
    RecordedSources sources;
    {
        LogCapture log;
        GlslGpuProgramGLES20 program(m_Variant, "varying lowp vec4 c;\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = c; }\n#endif\n");
        ASSERT_FALSE(sources.Texts().empty());
        // Without a VERTEX section the vertex stage is the common text alone (and has no main).
        EXPECT_EQ("varying lowp vec4 c;\n", sources.Texts()[0]);
        // It compiles but cannot link: the program log is reported.
        EXPECT_FALSE(program.IsSupported());
        // The two messages tell the stages of failure apart: a link error brings the program log,
        // but not the "failed to compile" line.
        EXPECT_TRUE(log.Contains("-------- GLSL error: "));
        EXPECT_FALSE(log.Contains("failed to compile"));
    }
    {
        LogCapture log;
        Prismel::ProgramVariant variant;
        GlslGpuProgramGLES20 program(variant, "#ifdef VERTEX\nvoid main() {\n  gl_Position = nonsense;\n}\n#endif\n"
                                              "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
        EXPECT_FALSE(program.IsSupported());
        const std::string text = log.Text();
        const size_t source = text.find("-------- GLSL source: \n");
        const size_t line = text.find("  gl_Position = nonsense;\n");
        const size_t error = text.find("-------- GLSL error: ");
        // The empty line before main is the section's own first line break, which the split keeps.
        const size_t failed = text.find("GLES20: failed to compile vertex shader:\n\nvoid main() {\n");
        // The order checks catch most missing pieces by themselves, because npos is the largest
        // size_t: without the source line, line < error fails, and without the error, error <
        // failed fails. Only the first and the last piece need a check against npos.
        ASSERT_NE(std::string::npos, source) << text;
        EXPECT_LT(source, line);
        EXPECT_LT(line, error);
        EXPECT_LT(error, failed);
        EXPECT_NE(std::string::npos, failed) << text;
        // The fragment stage is not compiled after a failed vertex stage.
        EXPECT_EQ(std::string::npos, text.find("fragment shader"));
    }

    for (bool tegra : {false, true})
    {
        // Set before the program is built, because the constructor puts the precision line in
        // front of the text it compiles.
        gGraphicsCaps.gles20.isTegra = tegra;
        const size_t first = sources.Texts().size();
        Prismel::ProgramVariant variant;
        GlslGpuProgramGLES20 program(variant, "uniform lowp float k;\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                              "void main() { gl_Position = _glesVertex * k; }\n#endif\n"
                                              "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(k); }\n#endif\n");
        EXPECT_TRUE(program.IsSupported());
        ASSERT_EQ(first + 2, sources.Texts().size());
        // The common text ends in a line break and the section begins with one, hence the empty
        // line between them. No precision line is expected here: GLSL ES gives floats a default
        // precision in the vertex stage but none in the fragment stage.
        EXPECT_EQ("uniform lowp float k;\n\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex * k; }\n",
                  sources.Texts()[first]);
        EXPECT_EQ(std::string(tegra ? "precision highp float;\n" : "precision mediump float;\n") +
                      "uniform lowp float k;\n\nvoid main() { gl_FragColor = vec4(k); }\n",
                  sources.Texts()[first + 1]);
    }
    // The generated fixed-function texts are compiled without a prefix.
    const size_t first = sources.Texts().size();
    GetFixedFunctionProgram(FixedFunctionStateGLES20());
    ASSERT_EQ(first + 2, sources.Texts().size());
    EXPECT_EQ(0u, sources.Texts()[first + 1].find("varying lowp vec4 v_color;"));
}

TEST_F(GLES20ProgramTest, UniformsBecomeParametersWithElementLocations)
{
    // Each uniform is used, since a linker may drop unused ones and they would then not be listed
    // as active. The index into big is known only at run time, which keeps the compiler from
    // trimming the array to the elements it sees in use.
    const char text[] =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec4 _glesMultiTexCoord0;\n"
        "uniform highp mat4 glstate_matrix_mvp;\n"
        "uniform vec4 w[3];\n"
        "uniform vec4 big[150];\n"
        "uniform mat3 rot;\n"
        "varying vec2 uv;\n"
        "void main() {\n"
        "  uv = _glesMultiTexCoord0.xy + (rot * w[1].xyz).xy;\n"
        "  gl_Position = glstate_matrix_mvp * _glesVertex + w[0] + w[2] + big[int(_glesVertex.w)];\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "uniform samplerCube _Cube;\n"
        "uniform sampler2D _MainTex;\n"
        "uniform lowp vec4 _Color;\n"
        "varying vec2 uv;\n"
        "void main() { gl_FragColor = texture2D(_MainTex, uv) * textureCube(_Cube, vec3(uv, 1.0)) * _Color; }\n"
        "#endif\n";
    LogCapture log;
    GlslGpuProgramGLES20 program(m_Variant, text);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParamList& params = program.GetParamList(0);

    // Array elements become separate parameters, named without the brackets: w[1] is listed as w1
    // and carries the location of w[1].
    const char* const elements[] = {"w0", "w1", "w2"};
    const char* const glslElements[] = {"w[0]", "w[1]", "w[2]"};
    for (int i = 0; i < 3; ++i)
    {
        const auto* param = FindValue(params, elements[i]);
        ASSERT_NE(nullptr, param) << elements[i];
        EXPECT_EQ(Location(program, glslElements[i]), param->index);
        EXPECT_EQ(4, param->colCount);
    }
    // The bare array name must not appear beside its elements.
    EXPECT_EQ(0, CountParams(params, "w"));
    int bigCount = 0;
    for (int i = 0; i < 150; ++i)
        bigCount += CountParams(params, ("big" + std::to_string(i)).c_str());
    // Of the 150 elements, 99 are kept and 51 dropped, with a single report for the whole array
    // instead of one per dropped element.
    EXPECT_EQ(99, bigCount);
    int reports = 0;
    for (const CapturedLine& line : log.Lines())
        reports += line.text.find("GLSL: array sizes larger than 99 not supported") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, reports);

    const auto* rot = FindValue(params, "rot");
    ASSERT_NE(nullptr, rot);
    EXPECT_EQ(3, rot->rowCount);
    // A built-in matrix is recognised by its name and looked up in its own slot, not among the
    // value parameters.
    EXPECT_EQ(Location(program, "glstate_matrix_mvp"), params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);

    // Samplers take units in the order the driver lists them, each set on its uniform.
    ASSERT_EQ(2u, params.GetTextureParams().size());
    for (size_t unit = 0; unit < 2; ++unit)
    {
        const auto& texture = params.GetTextureParams()[unit];
        // Reading a sampler uniform back gives its texture unit. The start value of -1 matches no
        // unit, so a query that writes nothing fails the check.
        GLint value = -1;
        gGLES20.glGetUniformiv(program.GetProgramName(0), texture.index, &value);
        EXPECT_EQ(GLint(unit), value);
    }
    // Attributes sit at the table's locations, and the channels feed the table's inputs.
    EXPECT_EQ(0, gGLES20.glGetAttribLocation(program.GetProgramName(0), "_glesVertex"));
    EXPECT_EQ(3, gGLES20.glGetAttribLocation(program.GetProgramName(0), "_glesMultiTexCoord0"));
    EXPECT_EQ(0, m_Variant.GetChannels().GetSourceChannel(1));
    EXPECT_EQ(3, m_Variant.GetChannels().GetSourceChannel(5));
}

TEST_F(GLES20ProgramTest, AttributesBeyondTheDeviceAndSamplersBeyondItsUnits)
{
    // Lowered before the program is built, because attributes are bound during construction.
    gGraphicsCaps.gles20.maxVertexAttribs = 8;
    {
        LogCapture log;
        GlslGpuProgramGLES20 program(m_Variant, "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                                "attribute vec4 _glesMultiTexCoord5;\nattribute vec4 _glesMultiTexCoord6;\n"
                                                "void main() { gl_Position = _glesVertex + _glesMultiTexCoord5 + "
                                                "_glesMultiTexCoord6; }\n#endif\n"
                                                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
        int reports = 0;
        for (const CapturedLine& line : log.Lines())
            reports += line.text.find("Shader uses too many vertex attributes for this platform") != std::string::npos;
        // Running out of attributes is reported once and is not fatal: the program still links and
        // counts as supported.
        EXPECT_EQ(1, reports);
        EXPECT_TRUE(program.IsSupported());
        EXPECT_NE(0u, program.GetProgramName(0));
    }
    // Raised again so that the attribute limit plays no part and the sampler limit alone decides
    // the next result.
    gGraphicsCaps.gles20.maxVertexAttribs = 16;
    gGraphicsCaps.maxTexImageUnits = 1;
    Prismel::ProgramVariant variant;
    GlslGpuProgramGLES20 twoSamplers(variant, "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                              "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                              "#ifdef FRAGMENT\nuniform sampler2D a;\nuniform sampler2D b;\n"
                                              "void main() { gl_FragColor = texture2D(a, vec2(0.0)) + "
                                              "texture2D(b, vec2(1.0)); }\n#endif\n");
    // The program has a GL name and is still unsupported, with two samplers for one unit. A
    // nonzero name is therefore no proof that a program can be used; IsSupported has to be asked.
    EXPECT_NE(0u, twoSamplers.GetProgramName(0));
    EXPECT_FALSE(twoSamplers.IsSupported());
}

TEST_F(GLES20ProgramTest, FogVariantsDrawThePatchedFormula)
{
    GlslGpuProgramGLES20 program(m_Variant, kPlainProgram);
    ASSERT_TRUE(program.IsSupported());
    m_Variant.SetGpuProgram(&program);
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    // Only the fragment slot is filled: the variant there brings the linked program with both
    // stages.
    programs[kShaderFragment] = &m_Variant;

    // The quad's clip depth is 0.5; red under blue fog.
    const float depth = 0.5f;
    // The factor is the share of the shader's own colour. Linear gives (1 - 0.5) / (1 - 0) = 0.5.
    // The constants 1.442695 and 1.2011224 are 1 / ln 2 and 1 / sqrt(ln 2), which turn powers of e
    // into powers of 2: exp gives e^-0.5, about 0.607, and exp2 gives e^-0.25, about 0.779.
    const struct
    {
        int mode;
        float factor;
    } cases[] = {{kFogDisabled, 1.0f},
                 {kFogLinear, 0.5f},
                 {kFogExp, std::exp2(-1.442695f * depth)},
                 {kFogExp2, std::exp2(-(1.2011224f * depth) * (1.2011224f * depth))}};
    const float white[4] = {1, 1, 1, 1};
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = 0.0f;
        fog.end = 1.0f;
        fog.density = 1.0f;
        fog.color[2] = fog.color[3] = 1.0f;
        m_Device->EnableFog(fog);
        m_Device->SetShaders(programs, nullptr);
        const float black[4] = {0, 0, 0, 0};
        // Clearing to black with alpha 0 keeps the pixel of the previous mode from passing for
        // this one if the draw produces nothing.
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        DrawTriangles(Quad(-1, -1, 1, 1, depth, white));
        unsigned char pixel[4];
        ReadPixel(32, 32, pixel);
        // Red fades with the factor while the blue fog takes the rest: about 199 red and 56 blue
        // for exp2, 127.5 each for linear. The tolerance of 2 covers rounding and the shader's
        // precision.
        EXPECT_NEAR(255.0f * c.factor, pixel[0], 2.0f) << c.mode;
        EXPECT_NEAR(255.0f * (1.0f - c.factor), pixel[2], 2.0f) << c.mode;
        // The shader's colour and the fog colour both have alpha 1, so every mode must read 255.
        EXPECT_EQ(255, pixel[3]) << c.mode;
        EXPECT_EQ(c.mode, program.GetFogVariant(c.mode)) << c.mode;
    }
    // The variant outlives the local program, so its pointer is cleared before the program goes
    // away.
    m_Variant.SetGpuProgram(nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

TEST_F(GLES20ProgramTest, AVariantWhosePatchFailsFallsBackForGood)
{
    // No "gl_Position" for the patcher to follow: every fog variant fails to patch.
    GlslGpuProgramGLES20 program(m_Variant, "#ifdef VERTEX\nvoid main() { }\n#endif\n"
                                            "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    // The unpatched program has to exist, as it is what index 0 falls back to.
    ASSERT_NE(0u, program.GetProgramName(0));
    EXPECT_EQ(0, program.GetFogVariant(kFogExp));
    EXPECT_TRUE(program.IsVariantFailed(kFogExp));
    // Counting starts after the first failure. The second request must be answered from the
    // failure mark without creating a shader or program, or a fogged draw could repeat the failing
    // build each time.
    GLES20CallCounter calls;
    EXPECT_EQ(0, program.GetFogVariant(kFogExp));
    EXPECT_EQ(0, calls.Count("glCreateProgram"));
    EXPECT_EQ(0, calls.Count("glCreateShader"));
    // A failed variant has no program name of its own, so callers must use the index GetFogVariant
    // returns and not the mode they asked for.
    EXPECT_EQ(0u, program.GetProgramName(kFogExp));
}

namespace
{
// A driver that fills every name buffer to its end without a terminator and claims a length
// beyond it.
void OverlongUniform(GLuint, GLuint, GLsizei size, GLsizei* length, GLint* count, GLenum* type, GLchar* name)
{
    // Writes exactly as many bytes as the caller says the buffer holds, so neither a terminator
    // nor the claimed length can be relied on to find the end of the name.
    std::memset(name, 'u', size_t(size));
    *length = size + 100;
    *count = 1;
    *type = GL_FLOAT_VEC4;
}
void OverlongAttribute(GLuint, GLuint, GLsizei size, GLsizei* length, GLint* count, GLenum* type, GLchar* name)
{
    // The claimed length equals the buffer size, the smallest one that leaves no room for a
    // terminator. This tests the exact boundary, where the uniform's claim lies 100 beyond it.
    std::memset(name, 'a', size_t(size));
    *length = size;
    *count = 1;
    *type = GL_FLOAT_VEC4;
}
// At namespace scope because the lambda that fills it must convert to a plain function pointer and
// so cannot capture a local.
std::vector<std::string> s_BoundNames;
}

TEST(GLES20ProgramNames, NamesFillingTheDriversBuffersAreCutInside)
{
    // This test needs no GL context: the table is swapped for one that does nothing, and only the
    // entries the two functions depend on are given answers.
    const GLES20Functions saved = gGLES20;
    gGLES20 = MakeDoNothingGLES20Functions();
    // Answers 1 whatever is asked, so there is one active uniform and one active attribute to go
    // through.
    gGLES20.glGetProgramiv = [](GLuint, GLenum, GLint* value) { *value = 1; };
    gGLES20.glGetActiveUniform = &OverlongUniform;
    gGLES20.glGetActiveAttrib = &OverlongAttribute;
    // Returning the name's length as its location makes the cut visible: it ends up as the
    // parameter's index.
    gGLES20.glGetUniformLocation = [](GLuint, const GLchar* name) -> GLint { return GLint(std::strlen(name)); };
    // Must not be -1, which is GL's answer for a name without a location.
    gGLES20.glGetAttribLocation = [](GLuint, const GLchar*) -> GLint { return 4; };
    gGLES20.glBindAttribLocation = [](GLuint, GLuint, const GLchar* name) { s_BoundNames.push_back(name); };
    s_BoundNames.clear();

    GpuProgramParamList params;
    BuildParameterList(1, params);
    ASSERT_EQ(1u, params.GetValueParams().size());
    // 1023 characters and the terminator make 1024 bytes, so the name was cut to leave room for
    // its end.
    EXPECT_EQ(1023, params.GetValueParams()[0].index);
    CopyAttributeBindings(2, 1);
    ASSERT_EQ(1u, s_BoundNames.size());
    // For attributes the same cut leaves 255 characters and a terminator, 256 bytes in all.
    EXPECT_EQ(255u, s_BoundNames[0].size());
    gGLES20 = saved;
}
