// GLSL programs bound by the OpenGL device: SetShaders binds them with their sheet values and
// textures for real draws, fogs them in every fog mode, BeforeDrawCall uploads the per-object
// built-ins, and unchanged programs are not bound again.
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/Support/TexCoordChunk.h"
#include "Tests/GfxDevice/opengl/GLProgramTestFixture.h"

namespace
{
// The fragment colour is _Tint times the texel at the centre of _MainTex.
const char kTintedTexture[] =
    "!!GLSL"
    "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Tint;\nuniform sampler2D _MainTex;\n"
    "void main() { gl_FragColor = _Tint * texture2D(_MainTex, vec2(0.5)); }\n#endif\n";

// A constant colour with no fog code in the text, so the fog seen in the fog test has to come from
// the variants made from it.
const char kTint[] =
    "!!GLSL"
    "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Tint;\nvoid main() { gl_FragColor = _Tint; }\n#endif\n";

class GlslDeviceTest : public GLProgramTest
{
protected:
    void SetUp() override
    {
        GLProgramTest::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function. Without
        // this check the code would go on to read caps when there may be no context behind them.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(gGraphicsCaps.gl.hasGLSL);
    }
};
}

TEST_F(GlslDeviceTest, SetShadersBindsTheProgramWithItsSheetValuesAndTexturesForRealDraws)
{
    Prismel::ProgramVariant& variant = MakeVariant(kTintedTexture);
    Prismel::PropertyValueSheet sheet;
    const UInt8 texel[4] = {255, 128, 64, 255};
    MakeMainTexture(sheet, texel);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Tint"), tint);

    // One GLSL text holds both stages and goes in the vertex slot. The fragment slot stays null,
    // so the device reports the fragment type as inactive although the program's fragment stage
    // colours the quad.
    SetPrograms(&variant, nullptr, &sheet);
    EXPECT_TRUE(Device().IsShaderActive(kShaderVertex));
    EXPECT_FALSE(Device().IsShaderActive(kShaderFragment));
    DrawQuad(0.0f);
    // (255, 128 * 0.5, 64, 255) / 255.
    const float expected[4] = {1.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f};
    ExpectPixel(expected, "tinted texel");

    // Without programs (and the texture unit off) the fixed-function colour draws again.
    SetPrograms(nullptr, nullptr, nullptr);
    Device().SetTexture(kShaderFragment, 0, 0, 0, kTexDimNone, 0.0f);
    EXPECT_FALSE(Device().IsShaderActive(kShaderVertex));
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Green differs from the tinted texel in red, green and blue, so a program that was still
    // bound would fail the pixel check.
    Device().SetColor(green);
    DrawQuad(0.0f);
    ExpectPixel(green, "fixed function after the program");
}

// The quad lies at z = 0.5 under identity matrices, and the factor is the share of the tint that
// remains. The second linear case gives (2.25 - 0.5) / (2.25 - 0.25) = 0.875. In the first, factor
// 0.5 mixes the tint (0.2, 0.4, 0.6) with red to (0.6, 0.2, 0.3).
TEST_F(GlslDeviceTest, FoggedQuadMatchesTheFogFormulaInEachMode)
{
    Prismel::ProgramVariant& variant = MakeVariant(kTint);
    EXPECT_TRUE(variant.HasFogVariants());
    Prismel::PropertyValueSheet sheet;
    const float tint[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    sheet.SetVector(FastPropertyName("_Tint"), tint);
    struct Case
    {
        int mode;
        float start, end, density;
        float factor; // at clip depth z = 0.5
    };
    const Case cases[] = {
        {kFogLinear, 0.0f, 1.0f, 0.0f, 0.5f},           // (end - z) / (end - start)
        {kFogLinear, 0.25f, 2.25f, 0.0f, 0.875f},
        {kFogExp, 0.0f, 0.0f, 2.0f, 0.36787944f},        // exp(-density z)
        {kFogExp2, 0.0f, 0.0f, 1.0f, 0.77880078f},       // exp(-(density z)^2)
    };
    const float fogColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = c.density;
        std::copy(fogColour, fogColour + 4, fog.color);
        Device().EnableFog(fog);
        // The programs are set again after each fog change, though variant and sheet stay the
        // same. This covers fog first, then SetShaders; the draw must follow the new mode despite
        // the unchanged arguments.
        SetPrograms(&variant, nullptr, &sheet);
        DrawQuad(0.5f);
        float expected[4];
        Fogged(tint, fogColour, c.factor, expected);
        ExpectPixel(expected, ("fog mode " + std::to_string(c.mode)).c_str());
    }
    // The last pass left squared exponential fog on, so this also checks that the plain tint
    // returns after a fogged draw.
    Device().DisableFog();
    SetPrograms(&variant, nullptr, &sheet);
    DrawQuad(0.5f);
    ExpectPixel(tint, "fog off");
}

// The shader turns the uploaded values into a colour, so one pixel checks them all. It takes
// gl_Vertex as the position, which keeps the quad over the whole window whatever the world matrix
// is. The 0.5 added to the translation lifts its negative values into the 0 to 1 range a pixel can
// hold.
TEST_F(GlslDeviceTest, BeforeDrawCallUploadsWorldMatrixItsInverseAndTheScale)
{
    // r: _World2Object[0][0], g: its x translation + 0.5, b: _Object2World[0][0] / 4, a: vorna_Scale.w.
    Prismel::ProgramVariant& variant = MakeVariant(
        "!!GLSL"
        "uniform mat4 _Object2World;\nuniform mat4 _World2Object;\nuniform vec4 vorna_Scale;\n"
        "#ifdef VERTEX\nvarying vec4 c;\nvoid main() { gl_Position = gl_Vertex;\n"
        "  c = vec4(_World2Object[0][0], _World2Object[3][0] + 0.5, _Object2World[0][0] * 0.25, vorna_Scale.w); }\n"
        "#endif\n"
        "#ifdef FRAGMENT\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n#endif\n");
    // World: uniform scale 2, translation x 0.4.
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0.4f, 0, 0, 1};
    struct Case
    {
        int normalization;
        float expected[4];
    };
    // Green is the inverse's x translation plus 0.5: -0.4 / 2 + 0.5 = 0.3 in the first case and
    // -0.4 + 0.5 = 0.1 in the second. Blue is 2 * 0.25 = 0.5 in both, so _Object2World must keep
    // its scale of 2 even when the inverse is built from the rescaled matrix.
    const Case cases[] = {
        // Inverse of the world: scale 0.5, translation -0.2.
        {0, {0.5f, 0.3f, 0.5f, 0.5f}},
        // Upper 3 x 3 times the inverse scale 0.5 first: identity, translation -0.4.
        {1, {1.0f, 0.1f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        Device().SetWorldMatrix(world);
        Device().SetNormalizationBackface(c.normalization, false);
        Device().SetInverseScale(0.5f);
        SetPrograms(&variant, nullptr, nullptr);
        DrawQuad(0.0f);
        ExpectPixel(c.expected, ("normalization " + std::to_string(c.normalization)).c_str());
    }
}

TEST_F(GlslDeviceTest, UnchangedProgramsAreNotBoundAgainAndNoProgramMeansNoUploads)
{
    Prismel::ProgramVariant& variant = MakeVariant(
        "!!GLSL"
        "uniform mat4 _Object2World;\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = _Object2World * gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    // The first bind happens before the counter exists, so that only the repeated one is counted.
    SetPrograms(&variant, nullptr, nullptr);
    {
        GLCallCounter counter;
        SetPrograms(&variant, nullptr, nullptr);
        EXPECT_EQ(0, counter.Count("glUseProgramObjectARB"));
        Device().BeforeDrawCall(false);
        // The program declares a single matrix, so one upload is expected: skipping the bind must
        // not skip the per-object values.
        EXPECT_EQ(1, counter.Count("glUniformMatrix4fvARB"));
    }
    // Unbinding comes before the second counter is made, because its own GL calls would otherwise
    // spoil the expected total of zero.
    SetPrograms(nullptr, nullptr, nullptr);
    GLCallCounter counter;
    Device().BeforeDrawCall(false);
    Device().BeforeDrawCall(true);
    EXPECT_EQ(0, counter.Total());
}

TEST_F(GlslDeviceTest, PropertyBlockOverridesTheSheetForTheNextDrawAndIsEmptiedByIt)
{
    // r: _Tint.r, g: _Level, b: _Offsets[1][0] (the fifth value, column-major) + _Pair.y, a: 1.
    Prismel::ProgramVariant& variant = MakeVariant(
        "!!GLSL"
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n"
        "#ifdef FRAGMENT\nuniform vec4 _Tint;\nuniform float _Level;\nuniform mat4 _Offsets;\nuniform vec2 _Pair;\n"
        "void main() { gl_FragColor = vec4(_Tint.r, _Level, _Offsets[1][0] + _Pair.y, 1.0); }\n#endif\n");
    Prismel::PropertyValueSheet sheet;
    const float sheetTint[4] = {0.2f, 0.0f, 0.0f, 1.0f};
    float sheetOffsets[16] = {};
    // Element 4 is the first value of the second column, which GLSL reads as _Offsets[1][0]. A
    // transposed upload would put it elsewhere and blue would lose the 0.4.
    sheetOffsets[4] = 0.4f;
    sheet.SetVector(FastPropertyName("_Tint"), sheetTint);
    sheet.SetFloat(FastPropertyName("_Level"), 0.3f);
    sheet.SetMatrix(FastPropertyName("_Offsets"), 16, sheetOffsets);
    sheet.SetVectorFromFloats(FastPropertyName("_Pair"), 0.0f, 0.0f, 0.0f, 0.0f);
    const float fromSheet[4] = {0.2f, 0.3f, 0.4f, 1.0f};

    MaterialPropertyBlock block;
    const float blockTint[4] = {0.8f, 0.0f, 0.0f, 1.0f};
    float blockOffsets[16] = {};
    blockOffsets[4] = 0.9f;
    block.AddPropertyVector(FastPropertyName("_Tint"), blockTint);
    block.AddPropertyFloat(FastPropertyName("_Level"), 0.6f);
    block.AddPropertyMatrix(FastPropertyName("_Offsets"), blockOffsets);
    // Both components of a two-column vector arrive.
    const float pair[2] = {0.0f, 0.05f};
    block.AddProperty(FastPropertyName("_Pair"), pair, 1, 2, 1);
    block.AddPropertyFloat(FastPropertyName("_NotInTheProgram"), 1.0f);
    // Blue is 0.9 from the matrix plus 0.05 from the pair's second component. That 0.05 is about
    // 13 of 255, well beyond the pixel tolerance of 2, so losing the component would be noticed.
    const float fromBlock[4] = {0.8f, 0.6f, 0.95f, 1.0f};

    SetPrograms(&variant, nullptr, &sheet);
    DrawQuad(0.0f);
    ExpectPixel(fromSheet, "sheet values");
    // The block is handed over after the programs are set, so its values must win over sheet
    // values that SetShaders has already been given.
    Device().SetMaterialProperties(block);
    DrawQuad(0.0f);
    ExpectPixel(fromBlock, "block values over the sheet's");
    {
        // The block went with that draw: the next one uploads nothing of it.
        GLCallCounter counter;
        DrawQuad(0.0f);
        EXPECT_EQ(0, counter.Count("glUniform4fvARB"));
        EXPECT_EQ(0, counter.Count("glUniform1fvARB"));
        EXPECT_EQ(0, counter.Count("glUniformMatrix4fvARB"));
    }
    // Uniforms keep their values inside a GL program, so the block's numbers stay there until the
    // sheet is applied again. Setting the same variant and sheet must therefore upload the sheet,
    // even though the program itself has not changed.
    SetPrograms(&variant, nullptr, &sheet);
    DrawQuad(0.0f);
    ExpectPixel(fromSheet, "sheet values once the block is gone");

    // Without a program the block is uploaded nowhere but still emptied.
    SetPrograms(nullptr, nullptr, nullptr);
    Device().SetMaterialProperties(block);
    {
        GLCallCounter counter;
        Device().BeforeDrawCall(false);
        EXPECT_EQ(0, counter.Total());
    }
    // A block that had survived would show here as red 0.8 instead of the sheet's 0.2.
    SetPrograms(&variant, nullptr, &sheet);
    DrawQuad(0.0f);
    ExpectPixel(fromSheet, "a block handed over without a program does not reach the next one");
}

// The variant is made by hand and not with MakeVariant, because the test deletes it itself and
// TearDown would delete a variant from that list a second time.
TEST_F(GlslDeviceTest, DestroyingTheBoundProgramLeavesNoBuiltinRecordOfItsOwner)
{
    GpuProgramCreationOutput output;
    Prismel::ProgramVariant* variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)(
        "!!GLSL"
        "uniform mat4 _Object2World;\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = _Object2World * gl_Vertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        output);
    // Only the address is kept, to tell whose record the device refers to. The record is reached
    // through the variant, so a device still pointing at it after the variant is gone would read
    // freed memory.
    const BuiltinShaderParamIndices* record = &variant->GetParamsForFogMode(0)->GetBuiltinParams();
    SetPrograms(variant, nullptr, nullptr);
    EXPECT_EQ(record, &Device().GetBuiltinParamIndices(kShaderVertex));
    // Released while still bound, so the device has to drop both the active program and the record
    // without another SetShaders call. The addresses are compared before the variant is deleted.
    variant->ReleaseGpuProgram();
    EXPECT_FALSE(Device().IsShaderActive(kShaderVertex));
    EXPECT_NE(record, &Device().GetBuiltinParamIndices(kShaderVertex));
    VORNA_DELETE(variant, kMemShader);
    // A fixed-function draw after the shader is gone uploads nothing.
    GLCallCounter counter;
    Device().BeforeDrawCall(false);
    EXPECT_EQ(0, counter.Total());
}

TEST_F(GlslDeviceTest, DynamicChunkFeedsTheInputsThePassBindsItsChannelsTo)
{
    // The colour is texture coordinate set 1; the chunk carries position and texture coordinate 0,
    // which the pass binds to set 1 (as BindChannels does when it feeds "texcoord" to unit 1).
    Prismel::ProgramVariant& variant = MakeVariant(
        "!!GLSL"
        "varying vec2 uv;\n"
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); uv = gl_MultiTexCoord1.xy; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(uv, 0.0, 1.0); }\n#endif\n");
    // The program is set once for both passes; only the channel bindings change between them, so
    // the difference in the pixels comes from the bindings alone.
    SetPrograms(&variant, nullptr, nullptr);
    // Unit 1 reads (0, 0) when the chunk's coordinates go to their natural unit instead.
    for (bool remapped : {true, false})
    {
        ASSERT_TRUE(DrawTexCoordChunk(Device().GetDynamicVBO(), TexCoordChunkBindings(remapped), 0.0f, 0.25f));
        unsigned char left[4], right[4];
        // The outermost columns at half height are read, since the texture coordinates show as a
        // colour that varies across the window.
        ReadPixel(0, kSize / 2, left);
        ReadPixel(kSize - 1, kSize / 2, right);
        ExpectTexCoordColumns(left, right, kSize, remapped, 0.25f);
    }
}
