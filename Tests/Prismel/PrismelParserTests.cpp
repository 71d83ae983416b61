// The Prismel grammar and its actions: combiner words, blend pairs, inherited state, material
// colours, program blocks, fallbacks, tags, syntax errors and bounded nesting.
#include <gtest/gtest.h>
#include <string>
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Prismel;

namespace
{
// Parses short shader texts into intermediate trees and compares the fields the grammar actions
// filled in. The fixture owns one tree and one error list: Parse replaces both, and the tests then
// read them directly or through ParsePass and HasMessage. A reference into a tree is therefore
// good only until the next Parse or ParsePass, so the checks on one pass come before the next text
// is parsed. A returned tree does not mean a clean parse, because some errors are recorded while
// the tree is kept.
class PrismelParse : public testing::Test
{
protected:
    // Frees the tree of the last parse; the pointer is null when that parse failed.
    ~PrismelParse() override { VORNA_DELETE(shader, kMemShader); }

    // Drops the previous tree and its messages first, so whatever a test finds afterwards comes
    // from this text. The default renderer is the null one, which keeps the subprograms of all
    // platforms.
    IntermediateShader* Parse(const std::string& text, GfxDeviceKind renderer = kGfxDeviceKindNull)
    {
        VORNA_DELETE(shader, kMemShader);
        errors.Clear();
        shader = ParseShaderText(text.data(), text.size(), renderer, errors);
        return shader;
    }
    // The first pass of the first subshader of a shader text whose body is one pass.
    PassItem& ParsePass(const std::string& passBody)
    {
        // Returned after a failure so that the caller still gets a valid reference. ADD_FAILURE is
        // used because a fatal assertion can't stand in a function that returns a value.
        static PassItem empty;
        if (!Parse("Shader \"T\" { SubShader { Pass { " + passBody + " } } }") || shader->subShaders.empty())
        {
            ADD_FAILURE() << passBody;
            return empty;
        }
        return *shader->subShaders[0]->passes[0];
    }
    bool HasMessage(const char* text) const { return errors.Find(text) != nullptr; }

    IntermediateShader* shader = nullptr;
    ShaderErrorList errors;
};

TEST_F(PrismelParse, CombinerWords)
{
    // The columns are the packed colour and alpha words. The top byte follows the scale word: 2
    // for "double", 4 for "quad" and 1 without one. With no comma the same operands fill both
    // words; after a comma the second list sets alpha alone, so "texture, texture" gives two
    // different words. The low byte tells "constant" (2, in the lerp case) from "constant alpha"
    // (6).
    const struct { const char* body; UInt32 color; UInt32 alpha; } cases[] = {
        { "combine texture * primary double", 0x02010103u, 0x02010103u },
        { "combine previous lerp(texture) constant", 0x01008102u, 0x01008102u },
        { "combine texture, texture", 0x01010000u, 0x01050004u },
        { "combine one - texture", 0x01090000u, 0x01090000u },
        { "combine texture + - primary quad", 0x04010303u, 0x04010303u },
        { "combine texture * primary + previous", 0x0101A300u, 0x0101A300u },
        { "combine texture * primary - constant alpha", 0x0101E306u, 0x0101E306u },
        { "combine texture dot3rgba primary", 0x01010703u, 0x01010703u },
    };
    for (const auto& c : cases)
    {
        PassItem& pass = ParsePass(std::string("SetTexture [_MainTex] { ") + c.body + " }");
        // Must be fatal, because the next lines index the first stage.
        ASSERT_EQ(pass.texStages.size(), 1u) << c.body;
        EXPECT_EQ(pass.texStages[0].stage.colorCombiner, c.color) << c.body;
        EXPECT_EQ(pass.texStages[0].stage.alphaCombiner, c.alpha) << c.body;
        // The stage keeps the property's index, not its text, so the name is looked up the same
        // way here.
        EXPECT_EQ(pass.texStages[0].stage.texture.texName, FastPropertyName("_MainTex").index);
    }
}

TEST_F(PrismelParse, RenderStateCommands)
{
    // One pair sets the alpha factors too, hence 5 and 10 twice.
    PassItem& blend = ParsePass("Blend SrcAlpha OneMinusSrcAlpha");
    EXPECT_EQ(blend.state.srcBlend, 5);
    EXPECT_EQ(blend.state.dstBlend, 10);
    EXPECT_EQ(blend.state.srcBlendAlpha, 5);
    EXPECT_EQ(blend.state.dstBlendAlpha, 10);

    // The pair after the comma goes to alpha alone, and the two blend operations split in the same
    // way. No separator is needed before the next command.
    PassItem& separate = ParsePass("Blend One Zero, DstColor SrcColor BlendOp Sub, Max");
    EXPECT_EQ(separate.state.srcBlendAlpha, 2);
    EXPECT_EQ(separate.state.dstBlendAlpha, 3);
    EXPECT_EQ(separate.state.blendOp, 1);
    EXPECT_EQ(separate.state.blendOpAlpha, 4);

    PassItem& misc = ParsePass("ZTest Greater Cull Front ColorMask RB Offset 1, 2 LOD 300 Name \"base\" AlphaTest GEqual 0.5");
    EXPECT_EQ(misc.state.zTest, 5);
    EXPECT_EQ(misc.state.cull, 1);
    // One bit stands for each channel. The scanner tests give RGB as 14, and leaving out G takes
    // away 4, which makes RB 10.
    EXPECT_EQ(misc.state.colorMask, 10);
    EXPECT_EQ(misc.state.offsetFactor, 1.0f);
    EXPECT_EQ(misc.state.offsetUnits, 2.0f);
    EXPECT_EQ(misc.state.lod, 300);
    // Pass names are stored in upper case, so a "UsePass" has to spell the name that way to find
    // it.
    EXPECT_EQ(misc.state.name, "BASE");
    EXPECT_EQ(misc.state.alphaTest, 7);
    // A literal needs no property sheet, so null is enough to evaluate it; a bracketed name is
    // checked by its ID instead.
    EXPECT_EQ(misc.state.alphaRef.Evaluate(nullptr), 0.5f);

    PassItem& material = ParsePass("Material { Diffuse (1,0,0) Shininess [_Shine] } Lighting On");
    float diffuse[4];
    material.state.diffuse.Evaluate(nullptr, diffuse);
    EXPECT_EQ(diffuse[0], 1.0f);
    EXPECT_EQ(diffuse[1], 0.0f);
    EXPECT_EQ(diffuse[2], 0.0f);
    // A colour written with three components gets 1 as its fourth.
    EXPECT_EQ(diffuse[3], 1.0f);
    EXPECT_EQ(material.state.shininess.GetNameID(), FastPropertyName("_Shine").index);
    EXPECT_TRUE(material.state.lighting);

    PassItem& fog = ParsePass("Fog { Mode Linear Range 2, 9 Color [_FogC] }");
    EXPECT_EQ(fog.state.fogMode, 1);
    EXPECT_EQ(fog.state.fogStart.Evaluate(nullptr), 2.0f);
    EXPECT_EQ(fog.state.fogEnd.Evaluate(nullptr), 9.0f);
    EXPECT_EQ(fog.state.fogColor.GetNameID(), FastPropertyName("_FogC").index);
    // The block sets no density, so the field still refers to the built-in fog property.
    EXPECT_EQ(fog.state.fogDensity.GetNameID(), FastPropertyName("vorna_FogDensity").index);
}

TEST_F(PrismelParse, ScopesInheritAndTagsKeepTheOuterValue)
{
    // The category and the subshader both set "Queue". The outer value wins, so the subshader ends
    // with "Transparent", while "RenderType", which only it names, is added.
    ASSERT_NE(Parse("Shader \"T\" { Category { ZWrite Off Tags { \"Queue\" = \"Transparent\" }"
                    " SubShader { Tags { \"Queue\" = \"Overlay\" \"RenderType\" = \"Opaque\" } Pass { } } } }"),
              nullptr);
    ASSERT_EQ(shader->subShaders.size(), 1u);
    const IntSubShader& sub = *shader->subShaders[0];
    // The pass is empty, so this value can only have come down from the category.
    EXPECT_FALSE(sub.passes[0]->state.zWrite);
    EXPECT_EQ(sub.tags.at(TagNameToID("Queue")), TagNameToID("Transparent"));
    EXPECT_EQ(sub.tags.at(TagNameToID("RenderType")), TagNameToID("Opaque"));

    // A pass repeating its subshader's tag keeps the subshader's value and adds its new tags.
    PassItem& pass = ParsePass("Tags { \"LightMode\" = \"Vertex\" }");
    EXPECT_EQ(pass.state.tags.at(TagNameToID("LightMode")), TagNameToID("Vertex"));
    ASSERT_NE(Parse("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Overlay\" }"
                    " Pass { Tags { \"Queue\" = \"Geometry\" \"LightMode\" = \"Always\" } } } }"),
              nullptr);
    // Belongs to the tree of the latest Parse; the earlier pass reference is already stale here.
    const ShaderTagMap& passTags = shader->subShaders[0]->passes[0]->state.tags;
    EXPECT_EQ(passTags.at(TagNameToID("Queue")), TagNameToID("Overlay"));
    EXPECT_EQ(passTags.at(TagNameToID("LightMode")), TagNameToID("Always"));

    // A state command after the category applies only inside it: the next subshader is default.
    ASSERT_NE(Parse("Shader \"T\" { Category { ZWrite Off } SubShader { Pass { } } }"), nullptr);
    EXPECT_TRUE(shader->subShaders[0]->passes[0]->state.zWrite);
}

TEST_F(PrismelParse, ProgramBlocks)
{
    // The second block of a type is reported as an error, yet parsing goes on and its contents
    // replace the first. The tree is returned all the same, so callers have to look at the error
    // list as well.
    PassItem& twice = ParsePass("Program \"vp\" { SubProgram { \"first\" } } Program \"vp\" { SubProgram { \"second\" } }");
    EXPECT_TRUE(HasMessage("Shader program of type 'vp' already exists"));
    EXPECT_TRUE(errors.HasErrors());
    // Slot 1 holds the "vp" programs and slot 2 the "fp" ones.
    ASSERT_NE(twice.programs[1], nullptr);
    ASSERT_EQ(twice.programs[1]->programs.size(), 1u);
    EXPECT_EQ(twice.programs[1]->programs[0]->text, "second");

    PassItem& unknown = ParsePass("Program \"xp\" { SubProgram { \"x\" } }");
    EXPECT_TRUE(HasMessage("Shader program had errors"));
    // A block of an unknown type fills no slot, but the pass itself stays in the tree.
    for (SubProgramList* slot : unknown.programs)
        EXPECT_EQ(slot, nullptr);

    PassItem& full = ParsePass(
        "Program \"fp\" { SubProgram \"d3d9 \" { \"skipped\" } SubProgram \"opengl \" {"
        " Keywords { \"SPOT\" } Bind \"normal\" Normal Bind \"bogus\" Vertex"
        " Vector 0 [_A] Matrix 4 [_M] 3 ConstBuffer \"CB\" 20 Float 2 [_B] BindCB \"CB\" 3"
        " SetTexture 1 [_T] 2D SetTexture [_U] Cube SetBuffer 5 [_Buf] \"text\" } }");
    EXPECT_FALSE(errors.HasErrors());
    ASSERT_NE(full.programs[2], nullptr);
    ASSERT_EQ(full.programs[2]->programs.size(), 2u); // the null device uses every subprogram
    const SubProgram& sp = *full.programs[2]->programs[1];
    EXPECT_EQ(sp.text, "text");
    EXPECT_EQ(sp.keywordMask, UInt64(1)); // "SPOT" is keyword 0
    // "normal" is source 1 and Normal is target 3. The masks carry one bit per channel, so the
    // source mask is 2 and the target mask 8.
    EXPECT_EQ(sp.channels.GetSourceChannel(3), 1);
    EXPECT_EQ(sp.channels.GetTargetMask(), 1u << 3); // the unknown source bound nothing
    EXPECT_EQ(sp.channels.GetSourceMask(), 1u << 1);
    ASSERT_EQ(sp.vectorParams.size(), 2u);
    // A parameter belongs to the constant buffer declared before it. [_A] comes before "CB" and
    // gets -1, while [_B] follows it and gets buffer index 0.
    EXPECT_EQ(sp.vectorParams[0].constantBuffer, -1);
    EXPECT_EQ(sp.vectorParams[1].constantBuffer, 0);
    EXPECT_EQ(sp.vectorParams[1].count, 1);
    ASSERT_EQ(sp.matrixParams.size(), 1u);
    // The number before the name is the index and the one after it is the count, so "Matrix 4 [_M]
    // 3" is index 4, count 3.
    EXPECT_EQ(sp.matrixParams[0].count, 3);
    EXPECT_EQ(sp.matrixParams[0].index, 4);
    ASSERT_EQ(sp.textureParams.size(), 2u);
    // The number in front of a texture name is its sampler. The second texture gives none and ends
    // up with index 1.
    EXPECT_EQ(sp.textureParams[0].samplerIndex, 1);
    EXPECT_EQ(sp.textureParams[1].index, 1);
    EXPECT_EQ(sp.textureParams[1].dimension, 4);
    ASSERT_EQ(sp.constantBufferBindings.size(), 1u);
    EXPECT_EQ(sp.constantBufferBindings[0].slot, 3);
    ASSERT_EQ(sp.bufferParams.size(), 1u);
    EXPECT_EQ(sp.bufferParams[0].index, 5);
}

TEST_F(PrismelParse, PropertiesFallbackAndPassItems)
{
    ASSERT_NE(Parse("Shader \"Test/A\" { Properties {"
                    " [HideInInspector] _C (\"Colour\", Color) = (1, 0.5, 0, 1)"
                    " _V (\"V\", Vector) = (1, 2, 3)"
                    " _F (\"F\", Float) = 3"
                    " _R (\"R\", Range (0, 2)) = 1.5"
                    " _T (\"T\", 2D) = \"white\" { TexGen CubeReflect Matrix [_Mat] }"
                    " _N (\"N\", Cube) = \"\" { }"
                    " } SubShader { UsePass \"Other/BASE\" GrabPass { Name \"grab\" \"_Tex\" } }"
                    " Fallback \"Diffuse\", 2 CustomEditor \"Ed\" Dependency \"A\" = \"B\" }"),
              nullptr);
    EXPECT_EQ(shader->name, "Test/A");
    EXPECT_EQ(GetCurrentShaderName(), "Test/A");
    ASSERT_EQ(shader->properties.size(), 6u);
    // Set by the [HideInInspector] attribute in front of the property.
    EXPECT_EQ(shader->properties[0].flags, 1);
    EXPECT_EQ(shader->properties[0].values[1], 0.5f);
    EXPECT_EQ(shader->properties[1].type, PropertyDecl::kVector);
    // As with colours, a missing fourth component becomes 1.
    EXPECT_EQ(shader->properties[1].values[3], 1.0f);
    EXPECT_EQ(shader->properties[2].type, PropertyDecl::kFloat);
    EXPECT_EQ(shader->properties[3].type, PropertyDecl::kRange);
    // For a range, the first value is the default and the third is the upper limit.
    EXPECT_EQ(shader->properties[3].values[0], 1.5f);
    EXPECT_EQ(shader->properties[3].values[2], 2.0f);
    EXPECT_EQ(shader->properties[4].texGenMode, 4);
    EXPECT_EQ(shader->properties[4].matrixName, "_Mat");
    EXPECT_EQ(shader->properties[4].defaultTexture, "white");
    EXPECT_EQ(shader->properties[5].dimension, 4);
    EXPECT_EQ(shader->properties[5].texGenMode, 0);
    const IntSubShader& sub = *shader->subShaders[0];
    ASSERT_EQ(sub.passes.size(), 2u);
    EXPECT_EQ(sub.passes[0]->kind, PassItem::kPassReference);
    // The parser only stores the reference as text; the shader it names is looked up when the
    // runtime shader is built.
    EXPECT_EQ(sub.passes[0]->usePassName, "Other/BASE");
    EXPECT_EQ(sub.passes[1]->kind, PassItem::kGrab);
    // The grab pass's name is raised to upper case like a pass name, but its texture name keeps
    // its case because it names a property.
    EXPECT_EQ(sub.passes[1]->grabName, "GRAB");
    EXPECT_EQ(sub.passes[1]->grabTextureName, "_Tex");
    EXPECT_EQ(shader->fallbackName, "Diffuse");
    EXPECT_FALSE(shader->fallbackOff);
    EXPECT_EQ(shader->customEditorName, "Ed");
    ASSERT_EQ(shader->dependencies.size(), 1u);
    EXPECT_EQ(shader->dependencies[0].second, "B");

    ASSERT_NE(Parse("Shader \"T\" { Fallback Off }"), nullptr);
    // "Off" is a separate flag, so it can be told from a shader that merely names no fallback;
    // both leave the name empty.
    EXPECT_TRUE(shader->fallbackOff);
    EXPECT_TRUE(shader->fallbackName.empty());
}

TEST_F(PrismelParse, SyntaxErrorsFail)
{
    // Among the rules broken here: tags come before the passes, a subshader needs at least one
    // pass, tag names and values are quoted, and a text holds exactly one shader. A UTF-8 byte
    // order mark and an empty text fail too.
    const char* const texts[] = {
        "Shader \"T\" { SubShader { Pass { SetTexture [_A] ZWrite Off } } }",
        "Shader \"T\" { SubShader { Pass { } Tags { \"A\" = \"B\" } } }",
        "Shader \"T\" { SubShader { } }",
        "Shader \"T\" { Properties { _T (\"T\", 2D) = \"white\" _C (\"C\", Color) = (1,1,1,1) } }",
        "Shader \"T\" { SubShader { Tags { \"A\" = B } Pass { } } }",
        "Shader \"T\" { SubShader { Tags { A = True } Pass { } } }",
        "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture [_A] 2D Bind \"vertex\" Vertex } } } } }",
        "\xEF\xBB\xBFShader \"T\" { }",
        "Shader \"T\" { } Shader \"U\" { }",
        "",
    };
    for (const char* text : texts)
    {
        EXPECT_EQ(Parse(text), nullptr) << text;
        EXPECT_TRUE(HasMessage("Parse error: syntax error")) << text;
    }
    // A byte of 0x80 or above after the closing brace ends the input.
    EXPECT_NE(Parse("Shader \"T\" { }\x80 garbage"), nullptr);
    // The bytes after the end are never scanned, so they leave no message either.
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(PrismelParse, DirectivesAndNestingLimits)
{
    EXPECT_NE(Parse("Shader \"T\" {\n#warning just so\n}"), nullptr);
    const ShaderError* warning = errors.Find("just so");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->warning);
    EXPECT_EQ(warning->line, 2);
    // A warning sits in the same list but does not count as an error, so the parse still succeeds.
    EXPECT_FALSE(errors.HasErrors());

    // The shader is already complete, but a directive with no message and no line end still fails
    // the parse.
    EXPECT_EQ(Parse("Shader \"T\" {\n}\n#error"), nullptr);
    EXPECT_TRUE(HasMessage("Parse error: #error not terminated"));
    EXPECT_EQ(Parse("Shader \"T\" { /* }"), nullptr);
    EXPECT_TRUE(HasMessage("Parse error: Block comment not closed (EOF in comment)"));

    // Deeply nested categories exhaust the parser's 10000-entry stack instead of the C stack.
    std::string deep = "Shader \"T\" { ";
    // Each level pushes at least the word and its brace, so 6000 levels need 12000 entries, more
    // than the 10000 allowed. The missing closing braces don't matter, because the limit is hit
    // first.
    for (int i = 0; i < 6000; ++i)
        deep += "Category { ";
    EXPECT_EQ(Parse(deep), nullptr);
    EXPECT_TRUE(HasMessage("Parse error: memory exhausted"));
}

TEST_F(PrismelParse, BuiltinDefaultText)
{
    const char* text =
        "Shader \"Default\" {\n"
        "SubShader { Pass {\n"
        " Program \"vp\" {\n"
        "  SubProgram \"d3d11 \" { Bind \"vertex\" Vertex ConstBuffer \"VornaPerDraw\" 336 Matrix 0 [glstate_matrix_mvp] BindCB \"VornaPerDraw\" 0 \"vs_4_0 bytes\" }\n"
        "  SubProgram \"d3d11_9x \" { Bind \"vertex\" Vertex ConstBuffer \"VornaPerDraw\" 336 Matrix 0 [glstate_matrix_mvp] BindCB \"VornaPerDraw\" 0 \"vs_4_0_level_9_1 bytes\" }\n"
        " }\n"
        " Program \"fp\" {\n"
        "  SubProgram \"d3d11 \" { \"ps_4_0 bytes\" }\n"
        "  SubProgram \"d3d11_9x \" { \"ps_4_0_level_9_1 bytes\" }\n"
        " }\n"
        "} }\n"
        "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { Cull Off\n"
        " SetTexture [Dummy] { ConstantColor (1,0,1,1) combine constant }\n"
        "} }\n"
        "}\n";
    // The programs in this text are all for D3D11, so on OpenGL only the second, fixed-function
    // subshader has anything to draw with.
    ASSERT_NE(Parse(text, kGfxDeviceKindOpenGL), nullptr);
    EXPECT_FALSE(errors.HasErrors());
    ASSERT_EQ(shader->subShaders.size(), 2u);
    // On OpenGL every subprogram of the first pass is skipped; the slots exist but are empty.
    ASSERT_NE(shader->subShaders[0]->passes[0]->programs[1], nullptr);
    EXPECT_TRUE(shader->subShaders[0]->passes[0]->programs[1]->programs.empty());
    const PassItem& fixed = *shader->subShaders[1]->passes[0];
    EXPECT_EQ(fixed.state.cull, 0);
    ASSERT_EQ(fixed.texStages.size(), 1u);
    EXPECT_TRUE(fixed.texStages[0].hasConstantColor);
    // Scale 1 in the top byte, then 2 for "constant", the same source number as in the lerp case
    // of CombinerWords.
    EXPECT_EQ(fixed.texStages[0].stage.colorCombiner, 0x01020000u);
}
}
