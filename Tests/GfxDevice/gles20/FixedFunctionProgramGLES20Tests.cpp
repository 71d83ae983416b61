// The fixed-function generator of the OpenGL ES 2.0 device: generated texts to the character,
// the key filled from the device state, the three caches and their sharing, a failed link
// reported once, and a sweep of keys that compile, link and draw on strict ES 2.0.
#include <cstdio>
#include <string>
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Turns FixedFunctionStateGLES20 keys into GLSL ES text, shaders and linked programs, and checks
// each stage. The text tests call the two generators directly and need no context. The fixture
// tests fill a key from device state, then pass keys to GetFixedFunctionProgram, which caches
// programs by key and shares vertex and fragment shaders between them. The combiner words below
// are the raw material for most keys: OneUnit puts a colour and an alpha word into a single
// texture unit, and FailingLinks forces the error path of the cache.
const UInt32 kModulate = 0x01010100;      // texture x previous, all channels
const UInt32 kReplaceAlpha = 0x01050004;  // texture alpha
const UInt32 kDot3 = 0x01010600;
// Differs from kModulate in the top byte alone, 2 instead of 1, and the expected statement gains
// the factor float(2.0).
const UInt32 kModulate2x = 0x02010100;
// A word the generator cannot express: it logs a message and falls back to a mix of previous and
// texture by previous alpha.
const UInt32 kThreeOperandUnsupported = 0x0101C000;
// The second-lowest byte is 0x0A, the 10 that the error message names; the statement then becomes
// plain white.
const UInt32 kOperation10 = 0x01010A00;

// Fields not set here keep their defaults, so such a key has no fog, alpha test or lighting. The
// combiner checks depend on that, because fog and alpha test write color.rgb and color.a into the
// text themselves.
FixedFunctionStateGLES20 OneUnit(UInt32 color, UInt32 alpha)
{
    FixedFunctionStateGLES20 key;
    key.unitCount = 1;
    key.colorCombiner[0] = color;
    key.alphaCombiner[0] = alpha;
    return key;
}

int Occurrences(const EngineString& text, const char* part)
{
    int count = 0;
    // Resumes one character after the last match, so overlapping matches would be counted too.
    for (size_t at = text.find(part); at != EngineString::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Answers a failed link with a log for every program while alive.
class FailingLinks
{
public:
    // Copies the whole function table so that the destructor can put every entry back at once.
    // Keep one instance alive at a time: a second would save the first one's replacement as
    // s_Forward, and that replacement would then call itself without end.
    FailingLinks() : m_Saved(gGLES20)
    {
        s_Forward = m_Saved.glGetProgramiv;
        gGLES20.glGetProgramiv = [](GLuint program, GLenum name, GLint* value) {
            // The real query runs first, so names other than GL_LINK_STATUS, such as the active
            // uniform count, still get the driver's answer.
            s_Forward(program, name, value);
            if (name == GL_LINK_STATUS)
                *value = 0;
        };
        gGLES20.glGetProgramInfoLog = [](GLuint, GLsizei size, GLsizei* length, GLchar* log) {
            const char text[] = "forced failure";
            std::snprintf(log, size_t(size), "%s", text);
            *length = GLsizei(sizeof(text) - 1);
        };
    }
    ~FailingLinks() { gGLES20 = m_Saved; }

private:
    // Static because a lambda has to capture nothing to convert to a GL function pointer.
    static decltype(GLES20Functions::glGetProgramiv) s_Forward;
    GLES20Functions m_Saved;
};
decltype(GLES20Functions::glGetProgramiv) FailingLinks::s_Forward = nullptr;

using GLES20GeneratorTest = GLES20DeviceTest;
}

TEST(GLES20GeneratorText, TheEmptyKeyAndAModulatedUnitGiveTheTextsToTheCharacter)
{
    const FixedFunctionStateGLES20 empty;
    // The comparison covers spacing and declaration order as well, so any change in the
    // generator's output, even a blank, has to be repeated in these strings.
    EXPECT_EQ(EngineString("uniform highp mat4 glstate_matrix_mvp;\n"
                           "attribute highp vec4 _glesVertex;\n"
                           "attribute mediump vec3 _glesNormal;\n"
                           "attribute lowp vec4 _glesColor;\n"
                           "varying lowp vec4 v_color;\n"
                           "\nvoid main()\n{\n"
                           "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                           "    vec4 vertexColor = _glesColor;\n"
                           "    v_color = vertexColor;\n"
                           "}\n"),
              GenerateFixedFunctionVertexShader(empty));
    EXPECT_EQ(EngineString("varying lowp vec4 v_color;\n"
                           "\nvoid main()\n{\n"
                           "    lowp vec4 color = v_color;\n"
                           "    gl_FragColor = color;\n"
                           "}\n"),
              GenerateFixedFunctionFragmentShader(empty));

    FixedFunctionStateGLES20 unit = OneUnit(kModulate, kModulate);
    unit.fogMode = kFogLinear;
    unit.alphaTest = kFuncLess;
    // Swaps the _glesColor attribute for the _glesFFColor uniform in the vertex text expected
    // below.
    unit.useConstantColor = 1;
    // The shader discards where the test fails, so kFuncLess appears as the opposite comparison,
    // >=. Equal colour and alpha words give one rgba statement, and unit 0 takes v_color as its
    // previous value.
    EXPECT_EQ(EngineString("varying lowp vec4 v_color;\n"
                           "uniform lowp float _glesAlphaTestReference;\n"
                           "uniform lowp vec4 _glesFogColor;\n"
                           "varying lowp float _glesFogFactor;\n"
                           "varying highp vec2 v_texCoord0;\n"
                           "uniform sampler2D u_sampler0;\n"
                           "uniform lowp vec4 _glesTextureEnvColor0;\n"
                           "\nvoid main()\n{\n"
                           "    lowp vec4 color = v_color;\n"
                           "    {\n        /* Combiner 0 */\n"
                           "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
                           "        lowp vec4 prev = v_color;\n"
                           "        color = (texture).rgba * (prev).rgba;\n"
                           "    }\n"
                           "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"
                           "    if (color.a >=_glesAlphaTestReference)\n"
                           "        discard;\n"
                           "}\n"),
              GenerateFixedFunctionFragmentShader(unit));
    // Linear fog is what brings in the modelview matrix: the fog distance is the length of the eye
    // position. With z = -0.1 and w = 1.5 in _glesFogParams, a distance of 10 gives a factor of
    // 0.5.
    EXPECT_EQ(EngineString("uniform highp mat4 glstate_matrix_mvp;\n"
                           "uniform highp mat4 glstate_matrix_modelview0;\n"
                           "attribute highp vec4 _glesVertex;\n"
                           "attribute mediump vec3 _glesNormal;\n"
                           "uniform lowp vec4 _glesFFColor;\n"
                           "varying lowp vec4 v_color;\n"
                           "uniform highp vec4 _glesFogParams;\n"
                           "varying lowp float _glesFogFactor;\n"
                           "attribute highp vec4 _glesMultiTexCoord0;\n"
                           "varying highp vec2 v_texCoord0;\n"
                           "uniform highp mat4 glstate_matrix_texture0;\n"
                           "\nvoid main()\n{\n"
                           "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                           "    vec4 vertexColor = _glesFFColor;\n"
                           "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
                           "    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"
                           "    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"
                           "\tfloat fogFragCoord = length(eyePosition.xyz);\n"
                           "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n"
                           "    v_color = vertexColor;\n"
                           "}\n"),
              GenerateFixedFunctionVertexShader(unit));
}

TEST(GLES20GeneratorText, CombinerWordsBecomeStatements)
{
    LogCapture log;
    // The case rows follow one rule: equal colour and alpha words collapse into one statement on
    // color, different ones are split into color.rgb and color.a. A dot product as alpha word
    // beside another colour word writes no alpha statement, and so that row expects the closing
    // brace straight after the rgb line.
    const struct
    {
        UInt32 color, alpha;
        const char* present;
        const char* absent;
        const char* message;
    } cases[] = {
        {kModulate, kModulate, "        color = (texture).rgba * (prev).rgba;\n", "color.rgb", nullptr},
        {kModulate, kReplaceAlpha, "        color.rgb = (texture).rgb * (prev).rgb;\n        color.a = (texture).a;\n",
         "        color = ", nullptr},
        {kModulate, kDot3, "        color.rgb = (texture).rgb * (prev).rgb;\n    }\n", "color.a", nullptr},
        {kDot3, kDot3,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);\n",
         "color.rgb", nullptr},
        {kModulate2x, kModulate2x, "        color = (texture).rgba * (prev).rgba * float(2.0);\n", "float(1.0)",
         nullptr},
        {kThreeOperandUnsupported, kThreeOperandUnsupported, "        color = mix((prev).rgba, (texture).rgba, (prev).a);\n",
         nullptr, "Combiner function not supported by OpenGLES, defaulting to LERP!"},
        {kOperation10, kOperation10, "        color = vec4(1.0);\n", nullptr, "Error: Unsupported combiner operation 10\n"},
    };
    for (const auto& c : cases)
    {
        // Clearing per case ties each message to the word that caused it, not to an earlier row.
        log.Clear();
        const EngineString text = GenerateFixedFunctionFragmentShader(OneUnit(c.color, c.alpha));
        EXPECT_NE(EngineString::npos, text.find(c.present)) << text;
        if (c.absent != nullptr)
        {
            EXPECT_EQ(EngineString::npos, text.find(c.absent)) << text;
        }
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
    }
    // Never discards every fragment; the other tests discard on the failing comparison.
    FixedFunctionStateGLES20 never;
    never.alphaTest = kFuncNever;
    // The match runs from the colour write straight to the discard, so it fails if a condition
    // stands between them.
    EXPECT_NE(EngineString::npos, GenerateFixedFunctionFragmentShader(never).find("    gl_FragColor = color;\n        discard;\n}\n"));
}

TEST_F(GLES20GeneratorTest, TheKeyFollowsLightsColourMaterialAndAlphaTest)
{
    GfxVertexLight sun, lamp;
    sun.type = kLightDirectional;
    lamp.type = kLightPoint;
    m_Device->SetFixedFunctionLighting(true, false, 2);
    m_Device->SetLight(0, sun);
    m_Device->SetLight(1, lamp);
    m_Device->DisableLights(2);
    FixedFunctionStateGLES20 key;
    m_Device->FillFixedFunctionState(key);
    // Two lights are set, yet the key holds 4: with a point light among them the expected count
    // goes up to 4 and the shader calls computeSpotLight for light0 to light3, the directional
    // light included.
    EXPECT_EQ(4, key.lightCount);
    EXPECT_EQ(0, key.allLightsDirectional);
    EXPECT_EQ(0, key.separateSpecular);
    EXPECT_EQ(1, key.colorMaterialAmbientDiffuse);
    EngineString text = GenerateFixedFunctionVertexShader(key);
    EXPECT_EQ(4, Occurrences(text, "    color += computeSpotLight(light"));
    EXPECT_EQ(0, Occurrences(text, "computeDirLight(light"));
    EXPECT_NE(EngineString::npos, text.find("    color += computeSpotLight(light3, eyePosition, eyeNormal, vertexColor);\n"));
    // The vertex colour in place of a material colour is the visible effect of
    // colorMaterialAmbientDiffuse.
    EXPECT_NE(EngineString::npos, text.find("    vec3 color = NdotL * vertexColor.rgb * light.diffuse.rgb;\n"));

    // With both lights directional the count stays at 2, the cheaper computeDirLight is used and
    // no eye position is computed. The two blanks in the searched text are the generator's own
    // spacing.
    m_Device->SetLight(1, sun);
    FixedFunctionStateGLES20 directional;
    m_Device->FillFixedFunctionState(directional);
    EXPECT_EQ(2, directional.lightCount);
    EXPECT_EQ(1, directional.allLightsDirectional);
    text = GenerateFixedFunctionVertexShader(directional);
    EXPECT_EQ(2, Occurrences(text, "    color += computeDirLight(light"));
    EXPECT_EQ(EngineString::npos, text.find("eyePosition  ="));

    LogCapture log;
    // Mode 7 stays set for the loop below, which looks at alphaTest and the fragment text and so
    // is not affected by it.
    m_Device->SetFixedFunctionLighting(true, true, 7);
    FixedFunctionStateGLES20 unsupported;
    m_Device->FillFixedFunctionState(unsupported);
    EXPECT_TRUE(log.Contains("Unsupported color material mode"));

    // Always and disabled both become 0, so keys that differ in nothing else share one program.
    // Never has to stay nonzero, because it still discards.
    const struct
    {
        UInt32 function;
        int stored;
    } alphaTests[] = {{kFuncAlways, 0}, {kFuncDisabled, 0}, {kFuncNever, 1}, {kFuncGEqual, kFuncGEqual}};
    for (const auto& c : alphaTests)
    {
        GfxBlendState desc;
        desc.alphaTest = c.function;
        m_Device->SetBlendState(m_Device->CreateBlendState(desc), 0.5f);
        FixedFunctionStateGLES20 alpha;
        m_Device->FillFixedFunctionState(alpha);
        EXPECT_EQ(c.stored, alpha.alphaTest) << c.function;
        const EngineString fragment = GenerateFixedFunctionFragmentShader(alpha);
        EXPECT_EQ(c.stored != 0, fragment.find("_glesAlphaTestReference") != EngineString::npos) << c.function;
    }
}

TEST_F(GLES20GeneratorTest, CachesShareShadersAndReportAFailedLinkOnce)
{
    // The three keys are picked to differ in one stage each. A changed alpha word alters the
    // fragment text alone, and lighting alters the vertex text alone, so three programs need two
    // shaders of each kind.
    const FixedFunctionStateGLES20 modulate = OneUnit(kModulate, kModulate);
    const FixedFunctionStateGLES20 replace = OneUnit(kModulate, kReplaceAlpha);
    FixedFunctionStateGLES20 lit = modulate;
    lit.lighting = 1;
    const FixedFunctionProgramGLES20& a = GetFixedFunctionProgram(modulate);
    const FixedFunctionProgramGLES20& b = GetFixedFunctionProgram(replace);
    const FixedFunctionProgramGLES20& c = GetFixedFunctionProgram(lit);
    EXPECT_NE(0u, a.program);
    EXPECT_EQ(a.vertexShader, b.vertexShader);
    EXPECT_NE(a.fragmentShader, b.fragmentShader);
    EXPECT_EQ(a.fragmentShader, c.fragmentShader);
    EXPECT_NE(a.vertexShader, c.vertexShader);
    size_t programs = 0, vertexShaders = 0, fragmentShaders = 0;
    GetFixedFunctionCacheSizes(programs, vertexShaders, fragmentShaders);
    // These are absolute counts, so the test depends on the caches being empty when it starts.
    EXPECT_EQ(3u, programs);
    EXPECT_EQ(2u, vertexShaders);
    EXPECT_EQ(2u, fragmentShaders);
    {
        GLES20CallCounter calls;
        // The same address shows that the entry is found again and did not move when b and c were
        // added; callers may hold the reference while the cache grows. Zero GL calls shows that a
        // hit neither compiles nor queries.
        EXPECT_EQ(&a, &GetFixedFunctionProgram(modulate));
        EXPECT_EQ(0, calls.Total());
    }
    // Samplers are set to their units; the material and light names become parameters.
    GLint sampler = -1;
    gGLES20.glGetUniformiv(a.program, gGLES20.glGetUniformLocation(a.program, "u_sampler0"), &sampler);
    EXPECT_EQ(0, sampler);
    EXPECT_NE(-1, c.params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);

    FixedFunctionStateGLES20 failing = modulate;
    // Fog makes this a key the cache has not seen. With the plain modulate key the stored program
    // would be returned and the forced failure never reached.
    failing.fogMode = kFogExp;
    LogCapture log;
    {
        FailingLinks links;
        EXPECT_EQ(0u, GetFixedFunctionProgram(failing).program);
        // The failure is cached like a success: the second request returns program 0 again without
        // another link or another report.
        EXPECT_EQ(0u, GetFixedFunctionProgram(failing).program);
    }
    int reports = 0;
    for (const CapturedLine& line : log.Lines())
        reports += line.text.find("-------- GLSL error: forced failure") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, reports);

    // Empties the shader caches along with the programs; a, b and c are references into the cache
    // and are not used past this point.
    ClearFixedFunctionPrograms();
    GetFixedFunctionCacheSizes(programs, vertexShaders, fragmentShaders);
    EXPECT_EQ(0u, programs + vertexShaders + fragmentShaders);
}

TEST_F(GLES20GeneratorTest, ASweepOfKeysCompilesLinksAndDraws)
{
    const UInt32 words[] = {kModulate,   kReplaceAlpha, kDot3,       kModulate2x, 0x01010200, 0x01010300,
                            0x01010400,  0x01010500,    0x01010700,  0x01018000,  0x0101A000, 0x0101E000,
                            0x03020100,  0x010D0000,    0x01010008};
    const int kWords = int(sizeof(words) / sizeof(words[0]));
    LogCapture quiet;
    int built = 0;
    for (int i = 0; i < 48; ++i)
    {
        // Each field cycles with a period of its own, which mixes the settings without trying
        // every combination. Key 13, for example, is lit with 3 lights, not all directional, and
        // has fog mode 1, alpha test 5 and 4 units, of which unit 3 is a cube map.
        FixedFunctionStateGLES20 key;
        key.lighting = UInt8(i % 2);
        key.allLightsDirectional = UInt8((i / 2) % 2);
        // An unlit key gets 0 lights; a lit one gets 0 to 4, so lighting without any light is
        // covered too.
        key.lightCount = SInt8(key.lighting ? (i / 4) % 5 : 0);
        key.separateSpecular = UInt8((i / 3) % 2);
        key.colorMaterialAmbientDiffuse = UInt8(i % 3 == 1);
        key.colorMaterialEmission = UInt8(i % 5 == 2);
        key.useConstantColor = UInt8(i % 7 == 3);
        key.fogMode = SInt8(i % 4);
        key.alphaTest = SInt8(i % 8);
        // Runs from no unit up to 8, which is also the highest count the per-unit arrays are
        // filled for.
        key.unitCount = i % 9;
        for (int unit = 0; unit < key.unitCount; ++unit)
        {
            key.isCube[unit] = UInt8((i + unit) % 4 == 0);
            key.texGen[unit] = (i + 2 * unit) % 6;
            key.colorCombiner[unit] = words[(i + unit) % kWords];
            // Stepping by 3i rather than i pairs different colour and alpha words in most keys.
            // They coincide where i is a multiple of 15, so keys 15 and 30 cover the
            // single-statement form, while keys 0 and 45 have no units.
            key.alphaCombiner[unit] = words[(i * 3 + unit) % kWords];
        }
        const FixedFunctionProgramGLES20& program = GetFixedFunctionProgram(key);
        // On failure the message carries both generated texts, since the key index alone would not
        // show which statement the compiler rejected.
        ASSERT_NE(0u, program.program) << "key " << i << "\n" << GenerateFixedFunctionVertexShader(key).c_str()
                                       << GenerateFixedFunctionFragmentShader(key).c_str();
        m_Device->UseProgramCached(program.program);
        // Has to follow UseProgramCached, because glUniform calls act on the program in use.
        ApplyFixedFunctionParameters(program.params, nullptr);
        const float white[4] = {1, 1, 1, 1};
        const std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0, white);
        const GLES20Functions& gl = gGLES20;
        // The pointer refers to client memory that is read at the draw call, so quad has to
        // outlive glDrawArrays. Other attributes have no array here and take their constant
        // current values.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), quad[0].position);
        gl.glEnableVertexAttribArray(0);
        gl.glDrawArrays(GL_TRIANGLES, 0, 6);
        // quad is destroyed at the end of this pass; the array must not stay enabled while it
        // points there.
        gl.glDisableVertexAttribArray(0);
        // The sweep asks for an error-free draw and does not read pixels back. Checking inside the
        // loop pins an error to its key.
        ASSERT_EQ(GLenum(GL_NO_ERROR), gl.glGetError()) << "key " << i;
        ++built;
    }
    EXPECT_EQ(48, built);
}
