// The built-in diffuse shader as the OpenGL ES 2.0 device reads it: each pass with GPU programs
// keeps its GLSL ES programs in the fragment slot, one per keyword set the forward, shadow and
// pre-pass loops ask for (every desktop set and the compare-sampler sets), beside an empty ES
// program in the vertex slot that binds the channels the pass draws with; every one of them, with
// each of its fog variants where the pass is drawn under fog, compiles and links on Mesa's strict ES 2.0 context;
// a desktop text in the shapes the ES form has to undo converts into one that compiles.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"
#include "Tests/GfxDevice/gles20/ParsedShaderText.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
enum { kVertexSlot = kVertexProgramSlot, kFragmentSlot = kFragmentProgramSlot };

// The diffuse shader parsed for one device kind, its program passes by light mode.
class ParsedDiffuse
{
public:
    explicit ParsedDiffuse(GfxDeviceKind renderer) : m_Parsed(GetBuiltinDiffuseShaderText(), renderer) {}

    std::map<std::string, const Prismel::PassItem*> ProgramPasses() const
    {
        std::map<std::string, const Prismel::PassItem*> passes;
        const int lightMode = Prismel::TagNameToID("LightMode");
        for (const Prismel::PassItem* pass : m_Parsed.ProgramPasses())
        {
            const auto tag = pass->state.tags.find(lightMode);
            if (tag != pass->state.tags.end())
                passes[Prismel::TagIDToText(tag->second)] = pass;
        }
        return passes;
    }

private:
    ParsedShaderText m_Parsed;
};

struct PassCase
{
    const char* lightMode;
    std::vector<const char*> esOnly;  // the ES sets beyond the desktop ones
    bool normals, uvs;                // channels the pass's programs read
};

const PassCase kPassCases[] = {
    {"ForwardBase", {}, true, true},
    {"ForwardAdd", {"SPOT SHADOWS_DEPTH SHADOWS_NATIVE", "SPOT SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_NATIVE"}, true, true},
    {"ShadowCaster", {}, false, false},
    {"ShadowCollector", {"SHADOWS_DEPTH SHADOWS_NATIVE", "SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_NATIVE"}, false, false},
    {"PrePassBase", {}, true, true},
    {"PrePassFinal", {}, true, true},
};
}  // namespace

TEST(DiffuseShaderGLES20, EveryProgramPassHasItsESProgramsInTheFragmentSlot)
{
    const ParsedDiffuse es(kGfxDeviceKindGLES20), desktop(kGfxDeviceKindOpenGL);
    const auto esPasses = es.ProgramPasses(), desktopPasses = desktop.ProgramPasses();
    ASSERT_EQ(std::size(kPassCases), esPasses.size());
    ASSERT_EQ(std::size(kPassCases), desktopPasses.size());
    for (const PassCase& c : kPassCases)
    {
        SCOPED_TRACE(c.lightMode);
        ASSERT_EQ(1u, esPasses.count(c.lightMode));
        ASSERT_EQ(1u, desktopPasses.count(c.lightMode));
        const Prismel::PassItem& esPass = *esPasses.at(c.lightMode);
        const Prismel::PassItem& desktopPass = *desktopPasses.at(c.lightMode);

        // Desktop OpenGL keeps its combined programs in the vertex slot and one empty program in
        // the fragment slot; the ES 2.0 device the reverse, for every desktop set and its own.
        const std::set<std::string> desktopSets = KeywordLists(desktopPass.programs[kVertexSlot]);
        std::set<std::string> expected = desktopSets;
        expected.insert(c.esOnly.begin(), c.esOnly.end());
        EXPECT_EQ(expected, KeywordLists(esPass.programs[kFragmentSlot]));
        for (const Prismel::SubProgram* program : esPass.programs[kFragmentSlot]->programs)
            EXPECT_EQ(0u, program->text.find("!!GLES\n")) << KeywordList(*program);
        ASSERT_NE(nullptr, desktopPass.programs[kFragmentSlot]);
        ASSERT_EQ(1u, desktopPass.programs[kFragmentSlot]->programs.size());
        EXPECT_EQ(EngineString("!!GLSL"), desktopPass.programs[kFragmentSlot]->programs[0]->text);
        for (const Prismel::SubProgram* program : desktopPass.programs[kVertexSlot]->programs)
            EXPECT_EQ(0u, program->text.find("!!GLSL\n"));

        // The pass draws with the vertex slot's bindings: position, and the normal and first
        // texture coordinate where its programs read them.
        ASSERT_EQ(1u, esPass.programs[kVertexSlot]->programs.size());
        const Prismel::SubProgram& vertex = *esPass.programs[kVertexSlot]->programs[0];
        EXPECT_EQ(EngineString("!!GLES"), vertex.text);
        EXPECT_EQ(0, vertex.channels.GetSourceChannel(1));
        EXPECT_EQ(c.normals ? 1 : -1, vertex.channels.GetSourceChannel(3));
        EXPECT_EQ(c.uvs ? 3 : -1, vertex.channels.GetSourceChannel(5));
    }
}

TEST_F(GLES20DeviceTest, EveryESProgramOfTheDiffuseShaderCompilesAndLinksWithItsFogVariants)
{
    const ParsedDiffuse es(kGfxDeviceKindGLES20);
    int built = 0;
    for (const auto& pass : es.ProgramPasses())
        for (const Prismel::SubProgram* sub : pass.second->programs[kFragmentSlot]->programs)
        {
            const std::string keywords = KeywordList(*sub);
            SCOPED_TRACE(pass.first + " [" + keywords + "]");
            const bool native = keywords.find("SHADOWS_NATIVE") != std::string::npos;
            // The shader build skips these where the driver has no compare sampler.
            if (native && !gGraphicsCaps.hasNativeShadowMap)
                continue;
            LogCapture log;
            Prismel::ProgramVariant variant;
            GlslGpuProgramGLES20 program(variant, sub->text.c_str() + std::strlen("!!GLES"));
            // Fog variants where the pass is drawn under fog (the shadow passes and the normals pre-pass turn it off).
            ExpectESProgramBuilt(program, pass.second->state.fogMode != 0);
            EXPECT_FALSE(log.Contains("GLSL error")) << log.Text();
            EXPECT_FALSE(log.Contains("failed to compile")) << log.Text();
            // A shadow-receiving program reads the map under its own name, through the compare
            // sampler in the native sets.
            if (keywords.find("SHADOWS_DEPTH") != std::string::npos && pass.first != "ShadowCaster")
            {
                const auto& textures = program.GetParamList(0).GetTextureParams();
                const int map = FastPropertyName("_ShadowMapTexture").index;
                EXPECT_TRUE(std::any_of(textures.begin(), textures.end(),
                                        [map](const GpuProgramParamList::TextureParameter& t) { return t.nameID == map; }));
                EXPECT_EQ(native, std::strstr(sub->text.c_str(), "shadow2DEXT") != nullptr);
            }
            ++built;
        }
    // 2 base, 11 additive, 2 caster, 4 collector and 3 pre-pass programs (fewer without compare samplers).
    EXPECT_EQ(gGraphicsCaps.hasNativeShadowMap ? 22 : 18, built);
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGLES20.glGetError());
}

// A desktop text with the shapes the device's section split and fog patch cannot take as they are:
// two fragment blocks, a nested block in the vertex one, the output written right after the
// "#endif" of a block the program leaves out, and the desktop built-ins. Its ES form compiles, links, keeps the nested block and
// builds every fog variant; a text that is not desktop GLSL has no ES form.
TEST_F(GLES20DeviceTest, ADesktopProgramConvertsIntoOneTheESDeviceCompiles)
{
    EXPECT_EQ("", ToGLSLESProgram("!!ARBfp1.0\nEND\n"));
    EXPECT_EQ("", ToGLSLESProgram("!!GLSL"));
    const std::string desktop = "!!GLSL\n#define TINT\n"
                                "varying vec2 v_UV;\n"
                                "#ifdef FRAGMENT\nuniform vec4 _Color;\nvec4 Tint() { return _Color; }\n#endif\n"
                                "#ifdef VERTEX\nvoid main() {\n  gl_Position = ftransform();\n"
                                "#ifdef TINT\n  v_UV = gl_MultiTexCoord0.xy + gl_Normal.xy * 0.0;\n#endif\n}\n#endif\n"
                                "#ifdef FRAGMENT\nvoid main() {\n  vec4 c = vec4(v_UV, 0.0, 1.0);\n"
                                "#ifdef TINT\n  c *= Tint();\n#endif\n#ifndef TINT\n  c *= 0.5;\n#endif\n"
                                "  gl_FragColor = c;\n}\n#endif\n";
    const std::string es = ToGLSLESProgram(desktop);
    ASSERT_EQ(0u, es.find("!!GLES\n"));
    for (const char* desktopName : {"ftransform", "gl_MultiTexCoord0", "gl_Normal"})
        EXPECT_EQ(std::string::npos, es.find(desktopName)) << desktopName;
    for (const char* section : {"#ifdef VERTEX\n", "#ifdef FRAGMENT\n"})
        EXPECT_EQ(es.rfind(section), es.find(section)) << section;

    LogCapture log;
    Prismel::ProgramVariant variant;
    GlslGpuProgramGLES20 program(variant, es.c_str() + std::strlen("!!GLES"));
    EXPECT_TRUE(program.IsSupported());
    for (int fog = 1; fog < 4; ++fog)
        EXPECT_EQ(fog, program.GetFogVariant(fog)) << "fog mode " << fog;
    EXPECT_FALSE(log.Contains("GLSL error")) << log.Text();
    // The nested block stayed in the vertex stage: the texture coordinate and normal are bound.
    EXPECT_EQ(3, variant.GetChannels().GetSourceChannel(5));
    EXPECT_EQ(1, variant.GetChannels().GetSourceChannel(3));
    const int color = FastPropertyName("_Color").index;
    const auto& values = program.GetParamList(0).GetValueParams();
    EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                            [color](const GpuProgramParamList::ValueParameter& p) { return p.nameID == color; }));
}
