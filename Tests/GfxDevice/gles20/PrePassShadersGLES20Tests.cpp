// The light pre-pass path's built-in shaders (the lighting of one light, the screen-space shadows
// of a directional light, the combined depth-normals) as the OpenGL ES 2.0 device reads them: every
// pass keeps one GLSL ES program per desktop keyword set (and the compare-sampler one of the
// shadows) in the fragment slot, beside an empty ES program in the vertex slot that binds the
// channels they read; every one of them, with each of its fog variants, compiles and links on Mesa's
// strict ES 2.0 context, and one that does not leaves its pass without the program and says why once.
// The tool refuses a shader text whose ES programs still name a desktop-only built-in, carry an
// extension line behind other text, or lost their text.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/GfxDevice/gles20/ParsedShaderText.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
struct ShaderCase
{
    const char* name;
    const char* (*text)();
    size_t passes;
    std::vector<const char*> esOnly;  // the ES sets beyond the desktop ones
    bool normals;                     // whether the programs read the normal (the pixel's ray)
};

const ShaderCase kShaderCases[] = {
    {"lighting", &GetBuiltinPrePassLightingShaderText, 2, {}, true},
    {"collect shadows", &GetBuiltinPrePassCollectShadowsShaderText, 1, {"SHADOWS_NATIVE"}, true},
    {"combine depth-normals", &GetBuiltinCombineDepthNormalsShaderText, 1, {}, false},
};

size_t Count(const std::string& text, const char* what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}
}  // namespace

TEST(PrePassShadersGLES20, EveryPassKeepsItsESProgramsBesideTheDesktopOnes)
{
    for (const ShaderCase& c : kShaderCases)
    {
        SCOPED_TRACE(c.name);
        const ParsedShaderText es(c.text(), kGfxDeviceKindGLES20), desktop(c.text(), kGfxDeviceKindOpenGL);
        const auto esPasses = es.ProgramPasses(), desktopPasses = desktop.ProgramPasses();
        ASSERT_EQ(c.passes, esPasses.size());
        ASSERT_EQ(c.passes, desktopPasses.size());
        for (size_t p = 0; p < c.passes; ++p)
        {
            std::set<std::string> expected = KeywordLists(desktopPasses[p]->programs[kVertexProgramSlot]);
            EXPECT_FALSE(expected.empty());
            expected.insert(c.esOnly.begin(), c.esOnly.end());
            ASSERT_NE(nullptr, esPasses[p]->programs[kFragmentProgramSlot]);
            EXPECT_EQ(expected, KeywordLists(esPasses[p]->programs[kFragmentProgramSlot]));
            for (const Prismel::SubProgram* program : esPasses[p]->programs[kFragmentProgramSlot]->programs)
            {
                const std::string text = program->text.c_str();
                EXPECT_EQ(0u, text.find("!!GLES\n")) << KeywordList(*program);
                EXPECT_EQ("", FindDesktopOnlyBuiltin(text)) << KeywordList(*program);
            }
            ASSERT_EQ(1u, esPasses[p]->programs[kVertexProgramSlot]->programs.size());
            const Prismel::SubProgram& vertex = *esPasses[p]->programs[kVertexProgramSlot]->programs[0];
            EXPECT_EQ(EngineString("!!GLES"), vertex.text);
            EXPECT_EQ(0, vertex.channels.GetSourceChannel(1));
            EXPECT_EQ(c.normals ? 1 : -1, vertex.channels.GetSourceChannel(3));
        }
    }
}

TEST_F(GLES20DeviceTest, EveryESProgramOfThePrePassShadersCompilesAndLinksWithItsFogVariants)
{
    int built = 0;
    for (const ShaderCase& c : kShaderCases)
    {
        const ParsedShaderText es(c.text(), kGfxDeviceKindGLES20);
        for (const Prismel::PassItem* pass : es.ProgramPasses())
            for (const Prismel::SubProgram* sub : pass->programs[kFragmentProgramSlot]->programs)
            {
                const std::string keywords = KeywordList(*sub);
                SCOPED_TRACE(std::string(c.name) + " [" + keywords + "]");
                // The shader build skips these where the driver has no compare sampler.
                if (keywords.find("SHADOWS_NATIVE") != std::string::npos && !gGraphicsCaps.hasNativeShadowMap)
                    continue;
                LogCapture log;
                Prismel::ProgramVariant variant;
                GlslGpuProgramGLES20 program(variant, sub->text.c_str() + std::strlen("!!GLES"));
                ExpectESProgramBuilt(program, true);
                EXPECT_FALSE(log.Contains("GLSL error")) << log.Text();
                EXPECT_FALSE(log.Contains("failed to compile")) << log.Text();
                ++built;
            }
    }
    // 2 x 4 lighting programs, 2 shadow-collecting ones (1 without compare samplers), 1 combining one.
    EXPECT_EQ(gGraphicsCaps.hasNativeShadowMap ? 11 : 10, built);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

// A lighting program broken on this driver: its compile error is logged once with its source, and
// the program (so its pass, and the shader without a fallback) counts as unsupported.
TEST_F(GLES20DeviceTest, ABrokenLightingProgramLogsItsErrorOnceAndIsUnsupported)
{
    const std::string es = ToGLSLESProgram(
        "!!GLSL\n#define POINT\nvarying vec3 v_Ray;\n#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); v_Ray = gl_Normal; }\n"
        "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(v_Ray, undefinedLight); }\n#endif\n");
    ASSERT_EQ(0u, es.find("!!GLES\n"));
    LogCapture log;
    Prismel::ProgramVariant variant;
    GlslGpuProgramGLES20 program(variant, es.c_str() + std::strlen("!!GLES"));
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(1u, Count(log.Text(), "-------- GLSL error: ")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("undefinedLight")) << log.Text();
}

TEST(GLSLESProgramCheck, RefusesDesktopBuiltinsLateExtensionsAndLostPrograms)
{
    for (const char* text : {GetBuiltinPrePassLightingShaderText(), GetBuiltinPrePassCollectShadowsShaderText(),
                             GetBuiltinCombineDepthNormalsShaderText(), GetBuiltinDiffuseShaderText()})
    {
        std::string error;
        EXPECT_TRUE(CheckGLSLESPrograms(text, error)) << error;
    }

    const std::string good = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    struct Case
    {
        std::string subPrograms;
        const char* refusal;  // a part of the error, or null when the text passes
    };
    const Case cases[] = {
        {"SubProgram \"gles \" { Bind \"vertex\" Vertex \"!!GLES\" }\nSubProgram \"gles \" { \"!!GLES\n" + good + "\" }", nullptr},
        {"SubProgram \"gles \" { Keywords { \"A\" \"B\" } \"!!GLES\n#extension GL_EXT_shadow_samplers : require\n" + good + "\" }",
         nullptr},
        {"SubProgram \"gles \" { \"!!GLES\n" + good + "uniform mat4 m;\nvec4 f() { return gl_ModelViewMatrixInverse[0]; }\" }",
         "gl_ModelViewMatrixInverse"},
        {"SubProgram \"gles \" { \"!!GLES\nvarying vec4 c;\nvoid main() { c = gl_LightSource[0].diffuse; }\" }", "gl_LightSource"},
        {"SubProgram \"gles \" { \"!!GLES\nuniform sampler2DShadow s;\nfloat f() { return shadow2D(s, vec3(0.0)).r; }\" }",
         "shadow2D"},
        {"SubProgram \"gles \" { \"!!GLES\nprecision mediump float;\n#extension GL_EXT_shadow_samplers : require\n" + good + "\" }",
         "#extension"},
        {"SubProgram \"gles \" { Keywords { \"A\" } \"\" }", "no ES program"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subPrograms);
        std::string error;
        const std::string shader = "Shader \"T\" { SubShader { Pass { Program \"fp\" {\n" + c.subPrograms + "\n} } } }";
        EXPECT_EQ(c.refusal == nullptr, CheckGLSLESPrograms(shader, error)) << error;
        if (c.refusal != nullptr)
        {
            EXPECT_NE(std::string::npos, error.find(c.refusal)) << error;
        }
    }

    // Names that only contain a desktop built-in's letters are not one; a program that keeps a
    // desktop built-in the conversion has no ES form for gets no ES text.
    EXPECT_EQ("", FindDesktopOnlyBuiltin("float my_gl_Vertex; vec4 shadow2DEXT; vec4 gl_FragColor; gl_PointSize;"));
    EXPECT_EQ("gl_TexCoord", FindDesktopOnlyBuiltin("v = gl_TexCoord[0];"));
    EXPECT_EQ("", ToGLSLESProgram("!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }\n"
                                  "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n"));
}
