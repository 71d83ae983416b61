// ARB assembly programs on the OpenGL device: the fog rewriting of both kinds, creation and its
// errors, a vertex and fragment pair drawn through SetShaders with a sheet value, fogged pixels
// in every fog mode, and the stage cache after a bound program is destroyed.
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/opengl/ArbGpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLProgramTestFixture.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The position goes through unchanged, so the depth given to DrawQuad is also the z that the fog
// patch copies into the fog coordinate.
const char kPassThroughVertex[] =
    "!!ARBvp1.0\n"
    "MOV result.position, vertex.position;\n"
    "END\n";
// The colour is local parameter 0.
const char kLocalColourFragment[] =
    "!!ARBfp1.0\n"
    "PARAM c = program.local[0];\n"
    "MOV result.color, c;\n"
    "END\n";

// One row of the tables below: a text, whether the patch should accept it, and the result.
struct PatchCase
{
    const char* text;
    bool patched;
    // Null where the patch is refused; the tests then compare with the input text and do not read
    // this member.
    const char* expected; // the whole patched text
};
}

TEST(ArbFogPatch, VertexProgramsWriteTheirPositionDepthAsFogCoordinate)
{
    // A position written as a whole gains a MOV of its source's z. One written by component has
    // its z line repeated with result.fogcoord as the target, so "DP4 result.position.z, c[2],
    // R1;" yields "DP4 result.fogcoord, c[2], R1;". The added line ends in a plain "\n", even in a
    // text with Windows line ends. A program that already writes the fog coordinate, or writes no
    // position, is refused.
    const PatchCase cases[] = {
        {"!!ARBvp1.0\nTEMP R3;\nMOV result.position, R3;\nEND\n", true,
         "!!ARBvp1.0\nTEMP R3;\nMOV result.position, R3;\nMOV result.fogcoord, R3.z;\nEND\n"},
        {"!!ARBvp1.0\nDP4 result.position.x, c[0], R1;\nDP4 result.position.z, c[2], R1;\nEND\n", true,
         "!!ARBvp1.0\nDP4 result.position.x, c[0], R1;\nDP4 result.position.z, c[2], R1;\n"
         "DP4 result.fogcoord, c[2], R1;\nEND\n"},
        // Windows line ends: the copy goes after the whole break.
        {"!!ARBvp1.0\r\nMOV result.position, R0;\r\nEND", true,
         "!!ARBvp1.0\r\nMOV result.position, R0;\r\nMOV result.fogcoord, R0.z;\nEND"},
        // The position written on the last line, without a line break after it.
        {"MOV result.position, R0;", true, "MOV result.position, R0;\nMOV result.fogcoord, R0.z;\n"},
        {"!!ARBvp1.0\nMOV result.fogcoord, R0.z;\nMOV result.position, R0;\nEND\n", false, nullptr},
        {"!!ARBvp1.0\nMOV result.color, R0;\nEND\n", false, nullptr},
        // The whole position on a line not closed by ';' has no place for ".z".
        {"!!ARBvp1.0\nMOV result.position, R0 # no end\nEND\n", false, nullptr},
        {"MOV result.position", false, nullptr},
        {"", false, nullptr},
    };
    for (const PatchCase& c : cases)
    {
        // The patch edits its argument in place, so each row works on a fresh copy.
        EngineString text(c.text);
        EXPECT_EQ(c.patched, PatchArbVertexFog(text)) << c.text;
        // A refused patch must leave the text exactly as it was; a half-made change would spoil
        // the program.
        EXPECT_STREQ(c.patched ? c.expected : c.text, text.c_str());
    }
}

TEST(ArbFogPatch, FragmentProgramsGainTheFogOptionAfterTheHeaderLine)
{
    // The option goes right before the first line with content. A text that ends before such a
    // line, like "!!ARBfp1.0\n\n", is refused, as is one without the header or with a fog option
    // of its own.
    const PatchCase cases[] = {
        {"!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", true,
         "!!ARBfp1.0\nOPTION ARB_fog_exp;\nMOV result.color, fragment.color;\nEND\n"},
        // Rest of the header line and every blank line skipped.
        {"!!ARBfp1.0 # note\r\n\n\nEND\n", true, "!!ARBfp1.0 # note\r\n\n\nOPTION ARB_fog_exp;\nEND\n"},
        {"!!ARBfp1.0\nOPTION ARB_fog_exp2;\nEND\n", false, nullptr},
        {"!!ARBfp1.0", false, nullptr},
        {"!!ARBfp1.0\n\n", false, nullptr},
        {"MOV result.color, fragment.color;\n", false, nullptr},
    };
    for (const PatchCase& c : cases)
    {
        EngineString text(c.text);
        EXPECT_EQ(c.patched, PatchArbFragmentFog(text, kFogExp)) << c.text;
        EXPECT_STREQ(c.patched ? c.expected : c.text, text.c_str());
    }
    const char* const options[] = {"OPTION ARB_fog_linear;", "OPTION ARB_fog_exp;", "OPTION ARB_fog_exp2;"};
    for (int mode = kFogLinear; mode <= kFogExp2; ++mode)
    {
        // The table above uses a single mode, so this loop checks the option name of each. Modes
        // count from 1 and the array from 0, hence mode - 1: kFogLinear picks the first entry.
        EngineString text("!!ARBfp1.0\nEND\n");
        ASSERT_TRUE(PatchArbFragmentFog(text, mode));
        EXPECT_EQ(std::string("!!ARBfp1.0\n") + options[mode - 1] + "\nEND\n", text.c_str());
    }
}

namespace
{
class ArbProgramTest : public GLProgramTest
{
protected:
    void SetUp() override
    {
        GLProgramTest::SetUp();
        // A skip or a fatal failure in the base SetUp merely returns from that function, so it has
        // to be checked here before anything else is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(gGraphicsCaps.hasVertexPrograms);
        ASSERT_TRUE(gGraphicsCaps.hasFragmentPrograms);
    }
    // The fragment program whose local parameter 0 is the sheet's _Color.
    Prismel::ProgramVariant& MakeColourFragment()
    {
        Prismel::ProgramVariant& v = MakeVariant(kLocalColourFragment);
        // Ties the sheet's name to local parameter 0 in the text, with 4 components. Without this
        // entry the program would not receive the sheet's colour.
        v.GetParamsForFogMode(0)->AddVectorParam("_Color", 0, 4, -1);
        return v;
    }
};
}

TEST_F(ArbProgramTest, VertexAndFragmentPairDrawsTheSheetColour)
{
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    Prismel::ProgramVariant& fragment = MakeColourFragment();
    ASSERT_TRUE(vertex.GetGpuProgram()->IsSupported());
    ASSERT_TRUE(fragment.GetGpuProgram()->IsSupported());
    EXPECT_EQ(kShaderProgramVertex, vertex.GetGpuProgram()->GetType());
    EXPECT_EQ(kShaderProgramFragment, fragment.GetGpuProgram()->GetType());
    // A text without the "3.0-" prefix counts as level 2.
    EXPECT_EQ(2, static_cast<ArbGpuProgram*>(vertex.GetGpuProgram())->GetLevel());

    Prismel::PropertyValueSheet sheet;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The sheet is filled before SetPrograms, which is the call that receives it.
    sheet.SetVector(FastPropertyName("_Color"), colour);
    SetPrograms(&vertex, &fragment, &sheet);
    EXPECT_TRUE(Device().IsShaderActive(kShaderVertex));
    EXPECT_TRUE(Device().IsShaderActive(kShaderFragment));
    DrawQuad(0.0f);
    ExpectPixel(colour, "program colour");
}

TEST_F(ArbProgramTest, PropertyBlockReachesTheFragmentProgramsLocalParameterForOneDraw)
{
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    Prismel::ProgramVariant& fragment = MakeColourFragment();
    Prismel::PropertyValueSheet sheet;
    const float sheetColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), sheetColour);
    MaterialPropertyBlock block;
    const float blockColour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    block.AddPropertyVector(FastPropertyName("_Color"), blockColour);

    SetPrograms(&vertex, &fragment, &sheet);
    // The block comes after SetPrograms, so it replaces the sheet's colour that was bound a moment
    // ago.
    Device().SetMaterialProperties(block);
    {
        // Counting starts after the programs are set, so the one expected call is the block's
        // value sent by the draw itself.
        GLCallCounter counter;
        DrawQuad(0.0f);
        EXPECT_EQ(1, counter.Count("glProgramLocalParameter4fvARB"));
    }
    ExpectPixel(blockColour, "block colour");
    // The arguments are the same as before, yet the sheet's value has to be sent again, because
    // the block's draw left its own in the local parameter.
    SetPrograms(&vertex, &fragment, &sheet);
    DrawQuad(0.0f);
    ExpectPixel(sheetColour, "sheet colour after the block's draw");
}

TEST_F(ArbProgramTest, FragmentProgramSamplesTheSheetTextureOnItsUnit)
{
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    // Unit 1 is used for both the coordinates and the texture, so a device that sent everything to
    // unit 0 would be caught.
    Prismel::ProgramVariant& fragment =
        MakeVariant("!!ARBfp1.0\nTEX result.color, fragment.texcoord[1], texture[1], 2D;\nEND\n");
    // The unit has to agree with texture[1] in the program text.
    fragment.GetParamsForFogMode(0)->AddTextureParam("_MainTex", 1, -1, kTexDim2D);
    Prismel::PropertyValueSheet sheet;
    const UInt8 texel[4] = {32, 96, 160, 255};
    MakeMainTexture(sheet, texel);
    SetPrograms(&vertex, &fragment, &sheet);
    EXPECT_EQ(-1, Device().GetState().textures[1].texDim) << "a bound fragment program leaves the enable unknown";
    DrawQuad(0.0f);
    const float expected[4] = {32 / 255.0f, 96 / 255.0f, 160 / 255.0f, 1.0f};
    ExpectPixel(expected, "texel of unit 1");
}

TEST_F(ArbProgramTest, RejectedTextIsLoggedWithTheDriverMessageAndNotSupported)
{
    // The operand is not declared anywhere in the text, so the driver has to reject the program.
    const char text[] = "!!ARBfp1.0\nMOV result.color, undeclared;\nEND\n";
    LogCapture log;
    ArbGpuProgram program(text, kShaderProgramFragment);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(0u, program.GetVariantName(0));
    // The constructor must consume the GL error raised by the bad text, or a later error check
    // would blame an unrelated call.
    EXPECT_EQ(GLenum(GL_NO_ERROR), gGL.glGetError());
    const std::string logged = log.Text();
    // The expected log is the prefix, the driver's message, " for " and then the program text. The
    // search for the text starts at the prefix, and the last check demands something between the
    // two: if " for " followed the prefix directly, the positions would be equal and the check
    // would fail.
    const size_t start = logged.find("ARB shader compile error: ");
    ASSERT_NE(std::string::npos, start) << logged;
    const size_t forText = logged.find(std::string(" for ") + text, start);
    ASSERT_NE(std::string::npos, forText) << logged;
    EXPECT_GT(forText, start + std::strlen("ARB shader compile error: ")) << "the driver's message is missing";
}

TEST_F(ArbProgramTest, LevelThreeTextsNeedShaderLevel30AndAreRefusedSilentlyBelow)
{
    const std::string text = std::string("3.0-") + kPassThroughVertex;
    for (int level : {20, 30})
    {
        // Set before the program is built, since support is settled in the constructor.
        gGraphicsCaps.shaderCaps = level;
        LogCapture log;
        ArbGpuProgram program(text.c_str(), kShaderProgramVertex);
        EXPECT_EQ(level == 30, program.IsSupported()) << level;
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
        if (level == 30)
        {
            EXPECT_EQ(3, program.GetLevel());
            // The "3.0-" prefix selects the level and is removed; the driver would not accept it
            // in front of the "!!ARBvp1.0" header.
            EXPECT_STREQ(kPassThroughVertex, program.GetSourceCode().c_str());
        }
    }
    // Missing extensions leave a program unsupported without a message as well.
    gGraphicsCaps.hasFragmentPrograms = false;
    LogCapture log;
    ArbGpuProgram fragment(kLocalColourFragment, kShaderProgramFragment);
    EXPECT_FALSE(fragment.IsSupported());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ArbProgramTest, FogModesGiveTheFogFormulaPixels)
{
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    Prismel::ProgramVariant& fragment = MakeColourFragment();
    Prismel::PropertyValueSheet sheet;
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), colour);
    const float fogColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Case
    {
        int mode;
        float start, end, density;
        float factor; // fog coordinate 0.5, the quad's depth
    };
    // The factor is the share of the program's colour. With c = 0.5: (2 - 0.5) / (2 - 0) = 0.75,
    // exp(-0.5) = 0.6065 and exp(-(2 x 0.5)^2) = exp(-1) = 0.3679. In the linear case red becomes
    // 0.2 x 0.75 = 0.15 and blue 0.6 x 0.75 + 0.25 = 0.7.
    const Case cases[] = {
        {kFogLinear, 0.0f, 2.0f, 0.0f, 0.75f},      // (end - c) / (end - start)
        {kFogExp, 0.0f, 0.0f, 1.0f, 0.60653066f},    // exp(-density c)
        {kFogExp2, 0.0f, 0.0f, 2.0f, 0.36787944f},   // exp(-(density c)^2)
    };
    for (const Case& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = c.density;
        std::copy(fogColour, fogColour + 4, fog.color);
        // Fog is set before the programs, so that binding them can pick the variant of the mode.
        Device().EnableFog(fog);
        SetPrograms(&vertex, &fragment, &sheet);
        DrawQuad(0.5f);
        float expected[4];
        Fogged(colour, fogColour, c.factor, expected);
        ExpectPixel(expected, ("fog mode " + std::to_string(c.mode)).c_str());
        auto* arbVertex = static_cast<ArbGpuProgram*>(vertex.GetGpuProgram());
        // The name 0 means that there is no program. The fogged variant must exist and must not be
        // the plain program under another index.
        EXPECT_NE(0u, arbVertex->GetVariantName(c.mode));
        EXPECT_NE(arbVertex->GetVariantName(0), arbVertex->GetVariantName(c.mode));
    }
}

TEST_F(ArbProgramTest, FragmentProgramWithItsOwnFogOptionGetsNoVariants)
{
    ArbGpuProgram program("!!ARBfp1.0\nOPTION ARB_fog_exp2;\nMOV result.color, fragment.color;\nEND\n",
                          kShaderProgramFragment);
    ASSERT_TRUE(program.IsSupported());
    for (int mode = kFogLinear; mode <= kFogExp2; ++mode)
    {
        // The fog patch refuses this text, so every mode falls back to the plain program, whose
        // own option does the fogging.
        EXPECT_EQ(program.GetVariantName(0), program.GetForFog(mode)) << mode;
        EXPECT_TRUE(program.IsFogModeFailed(mode));
    }
}

TEST_F(ArbProgramTest, DestroyingTheBoundFragmentProgramMakesTheNextBindGoThrough)
{
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    Prismel::ProgramVariant& first = MakeColourFragment();
    Prismel::ProgramVariant& second = MakeColourFragment();
    // The first program is bound and then replaced, so the second is the current one when it is
    // destroyed below.
    SetPrograms(&vertex, &first, nullptr);
    SetPrograms(&vertex, &second, nullptr);
    {
        GLCallCounter counter;
        // Setting the same pair again has to be answered from the stage cache without a bind or an
        // enable.
        SetPrograms(&vertex, &second, nullptr);
        EXPECT_EQ(0, counter.Count("glBindProgramARB"));
        EXPECT_EQ(0, counter.Count("glEnable"));
    }
    // GL may give a deleted name to a new program. If the cache kept the old entry, a later bind
    // could be skipped by mistake, so the stage has to become inactive here.
    second.ReleaseGpuProgram();
    EXPECT_FALSE(Device().IsShaderActive(kShaderFragment));
    GLCallCounter counter;
    SetPrograms(&vertex, &first, nullptr);
    // One enable and one bind, both for the fragment stage; the vertex program was not touched and
    // adds no calls.
    EXPECT_EQ(1, counter.Count("glEnable"));
    EXPECT_EQ(1, counter.Count("glBindProgramARB"));
}

TEST_F(ArbProgramTest, ProgramCreatedWhileAGlslProgramIsInUseStillReplacesIt)
{
    // A GLSL program that draws red is in use on the vertex stage.
    Prismel::ProgramVariant& glsl = MakeVariant(
        "!!GLSL#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n#endif\n");
    SetPrograms(&glsl, nullptr, nullptr);
    // Creating ARB programs binds their names, which leaves the vertex stage unknown.
    Prismel::ProgramVariant& vertex = MakeVariant(kPassThroughVertex);
    Prismel::ProgramVariant& fragment = MakeColourFragment();
    Prismel::PropertyValueSheet sheet;
    // Green against the red of the GLSL program. While a GLSL program is in use GL ignores ARB
    // programs, so a red pixel would mean that SetPrograms did not take it out of use.
    const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), colour);
    SetPrograms(&vertex, &fragment, &sheet);
    DrawQuad(0.0f);
    ExpectPixel(colour, "the ARB pair, not the GLSL program");
}
