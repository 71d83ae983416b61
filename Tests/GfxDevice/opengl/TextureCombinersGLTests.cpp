// Texture combiners on the OpenGL device: the texture-environment calls of combiner words, the
// support test by extension, a lerp stage's pixels, the word cache and the units above the
// stage count.
#include <algorithm>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/opengl/TextureCombinersGL.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLProgramTestFixture.h"

namespace TextureCombinersGLTests
{

namespace
{
// The OpenGL entry points in gGL are plain function pointers, so the recorders that replace them
// carry no object and must write to these file-level lists. Their contents last until the next
// TexEnvRecorder is constructed.
std::vector<std::pair<GLenum, GLint>> s_EnvInts;
std::vector<std::pair<GLenum, float>> s_EnvFloats;
// The target argument is dropped, so a recorded pair tells which parameter was set and to what,
// but not on which target. Call order is kept, and that lets the tests compare whole sequences.
void RecordTexEnvi(GLenum, GLenum name, GLint value) { s_EnvInts.emplace_back(name, value); }
void RecordTexEnvf(GLenum, GLenum name, GLfloat value) { s_EnvFloats.emplace_back(name, value); }

// Replaces the two texture-environment setters with recorders for its scope.
class TexEnvRecorder
{
public:
    // The initialisers save the current pointers before the body overwrites them. Recorded calls
    // are not passed on to the driver, so its real environment stays as it was while a recorder
    // lives. The tests therefore apply words to a local TextureUnitStateGL and leave the device's
    // own cached state out of it.
    TexEnvRecorder() : m_Ints(gGL.glTexEnvi), m_Floats(gGL.glTexEnvf)
    {
        s_EnvInts.clear();
        s_EnvFloats.clear();
        gGL.glTexEnvi = &RecordTexEnvi;
        gGL.glTexEnvf = &RecordTexEnvf;
    }
    ~TexEnvRecorder()
    {
        gGL.glTexEnvi = m_Ints;
        gGL.glTexEnvf = m_Floats;
    }

private:
    decltype(gGL.glTexEnvi) m_Ints;
    decltype(gGL.glTexEnvf) m_Floats;
};

// Lerp of A = texture colour and B = primary colour by C = the texture's alpha; bit 11 takes
// one minus that alpha.
const UInt32 kLerpWord = 0x01008100 | (1u << 16) | 3u;
// Adding bit 11 turns 0x01018103 into 0x01018903; the operation, the sources and the scale byte
// stay equal, so the two words differ only in how C is read.
const UInt32 kLerpOneMinusWord = kLerpWord | (1u << 11);

class TextureCombinersTest : public GLProgramTest
{
protected:
    // The object has to go while the device still exists, hence before the base class's TearDown.
    // A test that deleted it already left the handle invalid, so it is not deleted twice; one that
    // stopped at a failed assertion is cleaned up here.
    void TearDown() override
    {
        if (gl.IsValid())
        {
            if (combiners.IsValid())
                Device().DeleteTextureCombiners(combiners);
        }
        GLProgramTest::TearDown();
    }
    Prismel::TexStage Stage(UInt32 colorWord, UInt32 alphaWord)
    {
        Prismel::TexStage stage;
        // The stage refers to its texture by property name, so a sheet passed along with it must
        // hold _MainTex for the stage to find one.
        stage.texture.texName = FastPropertyName("_MainTex").index;
        stage.colorCombiner = colorWord;
        stage.alphaCombiner = alphaWord;
        return stage;
    }

    Prismel::PropertyValueSheet sheet;
    TextureCombinersHandle combiners;
};
}

TEST_F(TextureCombinersTest, DefaultWordsReplaceWithTheTextureColourAndAlphaAtScaleOne)
{
    // Invalidate empties the cached words of this fresh unit, so both words have to be sent in
    // full and the recorded list is complete.
    TextureUnitStateGL unit;
    unit.Invalidate();
    TexEnvRecorder recorder;
    ApplyCombinerWords(unit, kDefaultColorCombiner, kDefaultAlphaCombiner);
    // Six integer calls per word, colour first and then alpha. The second GL_TEXTURE_ENV_MODE
    // entry is expected too: each word sets the mode for itself.
    const std::vector<std::pair<GLenum, GLint>> expected = {
        {GL_TEXTURE_ENV_MODE, GL_COMBINE}, {GL_COMBINE_RGB, GL_REPLACE},    {GL_SOURCE0_RGB, GL_TEXTURE},
        {GL_OPERAND0_RGB, GL_SRC_COLOR},   {GL_SOURCE1_RGB, GL_PREVIOUS},   {GL_OPERAND1_RGB, GL_SRC_COLOR},
        {GL_TEXTURE_ENV_MODE, GL_COMBINE}, {GL_COMBINE_ALPHA, GL_REPLACE},  {GL_SOURCE0_ALPHA, GL_TEXTURE},
        {GL_OPERAND0_ALPHA, GL_SRC_ALPHA}, {GL_SOURCE1_ALPHA, GL_PREVIOUS}, {GL_OPERAND1_ALPHA, GL_SRC_ALPHA},
    };
    EXPECT_EQ(expected, s_EnvInts);
    const std::vector<std::pair<GLenum, float>> scales = {{GL_RGB_SCALE, 1.0f}, {GL_ALPHA_SCALE, 1.0f}};
    EXPECT_EQ(scales, s_EnvFloats);
    // The unit must remember both words, since a later call compares against them to decide what
    // can be left out.
    EXPECT_EQ(int(kDefaultColorCombiner), unit.combColor);
    EXPECT_EQ(int(kDefaultAlphaCombiner), unit.combAlpha);
}

TEST_F(TextureCombinersTest, ThreeOperandFormsTakeTheExtensionThatRunsThem)
{
    // A * C - B, A * C + B and lerp, each with C = texture alpha; dot3 RGB.
    const UInt32 mulSub = 0x01008000 | (3u << 13) | (1u << 8);
    const UInt32 mulAdd = 0x01008000 | (1u << 13) | (1u << 8);
    const UInt32 dot3 = 0x01000000 | (6u << 8);
    struct Case
    {
        bool combine3, combine4, dot3;
        UInt32 word;
        bool supported;
    };
    // Subtraction needs combine3, and combine4 alone does not help. Addition runs on combine4 as
    // well but fails with neither. The lerp and the default word need no extension, and dot3
    // depends on its own flag alone.
    const Case cases[] = {
        {false, true, false, mulSub, false}, {true, false, false, mulSub, true}, {false, true, false, mulAdd, true},
        {false, false, false, mulAdd, false}, {false, false, false, kLerpWord, true},
        {false, false, false, dot3, false},  {false, false, true, dot3, true},
        {false, false, false, kDefaultColorCombiner, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.gl.hasTextureEnvCombine3 = c.combine3;
        gGraphicsCaps.gl.hasTextureEnvCombine4 = c.combine4;
        gGraphicsCaps.gl.hasTextureEnvDot3 = c.dot3;
        EXPECT_EQ(c.supported, Device().IsCombineModeSupported(c.word)) << std::hex << c.word;
        Prismel::TexStage stage = Stage(c.word, kDefaultAlphaCombiner);
        // Creation must agree with the support query for the same word. The delete that follows
        // also runs for refused words, so it has to accept an invalid handle and leave it invalid.
        TextureCombinersHandle made = Device().CreateTextureCombiners(1, &stage, nullptr, false, false);
        EXPECT_EQ(c.supported, made.IsValid()) << std::hex << c.word;
        Device().DeleteTextureCombiners(made);
        EXPECT_FALSE(made.IsValid());
    }

    // Without the ATI extension A * C + B becomes the NV form A * C + B * (1 - 0).
    gGraphicsCaps.gl.hasTextureEnvCombine3 = false;
    gGraphicsCaps.gl.hasTextureEnvCombine4 = true;
    TextureUnitStateGL unit;
    unit.Invalidate();
    // With the default alpha word already in the cache, the alpha half is skipped and the list
    // holds colour calls alone.
    unit.combAlpha = int(kDefaultAlphaCombiner);
    TexEnvRecorder recorder;
    ApplyCombinerWords(unit, mulAdd, kDefaultAlphaCombiner);
    // GL_ADD under GL_COMBINE4_NV computes source0 * source1 + source2 * source3. With a previous
    // colour of 0.4 and a texture alpha of 0.5 this gives 0.4 * 0.5 + 0.4 * 1 = 0.6. The mode is
    // set to GL_COMBINE first and switched to GL_COMBINE4_NV by the last call.
    const std::vector<std::pair<GLenum, GLint>> expected = {
        {GL_TEXTURE_ENV_MODE, GL_COMBINE},    {GL_SOURCE0_RGB, GL_PREVIOUS},      {GL_OPERAND0_RGB, GL_SRC_COLOR},
        {GL_SOURCE2_RGB, GL_PREVIOUS},        {GL_OPERAND2_RGB, GL_SRC_COLOR},    {GL_COMBINE_RGB, GL_ADD},
        {GL_SOURCE1_RGB, GL_TEXTURE},         {GL_OPERAND1_RGB, GL_SRC_ALPHA},    {GL_SOURCE3_RGB_NV, GL_ZERO},
        {GL_OPERAND3_RGB_NV, GL_ONE_MINUS_SRC_COLOR}, {GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV},
    };
    EXPECT_EQ(expected, s_EnvInts);
}

TEST_F(TextureCombinersTest, OnlyTheDot3IntoAlphaLeavesTheAlphaWordOutAndItsAlphaTakesTheColourScale)
{
    // Modulate alpha of texture and primary at scale 4; dot3 of texture and primary at scale 2.
    const UInt32 alphaWord = 0x04000000 | (1u << 16) | (1u << 8) | 3u;
    // The two dot3 words differ only in the operation field, 6 against 7, and the top byte 0x02
    // asks for scale 2. The alpha word asks for scale 4, so the recorded GL_ALPHA_SCALE shows
    // which word it came from.
    const UInt32 dot3Color = 0x02000000 | (1u << 16) | (6u << 8) | 3u, dot3Both = 0x02000000 | (1u << 16) | (7u << 8) | 3u;
    auto has = [](GLenum name, GLint value) {
        return std::find(s_EnvInts.begin(), s_EnvInts.end(), std::make_pair(name, value)) != s_EnvInts.end();
    };
    struct Case
    {
        const char* what;
        UInt32 color;
        GLint rgbMode;
        bool alphaApplied;
        float rgbScale, alphaScale;
    };
    // In this order on one unit: the last case's alpha word equals the cached one, yet the
    // environment lost it to the dot3 before.
    const Case cases[] = {
        {"dot3 into colour: the alpha channel keeps the alpha word", dot3Color, GL_DOT3_RGB, true, 2.0f, 4.0f},
        {"dot3 into colour and alpha: no alpha word, the colour's scale", dot3Both, GL_DOT3_RGBA, false, 2.0f, 2.0f},
        {"the same alpha word again after it", kDefaultColorCombiner, GL_REPLACE, true, 1.0f, 4.0f},
    };
    // The unit lives outside the loop so that its cached words carry over from case to case, while
    // each case gets a new recorder and thus an empty list.
    TextureUnitStateGL unit;
    unit.Invalidate();
    for (const Case& c : cases)
    {
        TexEnvRecorder recorder;
        ApplyCombinerWords(unit, c.color, alphaWord);
        EXPECT_TRUE(has(GL_COMBINE_RGB, c.rgbMode)) << c.what;
        // GL_MODULATE for alpha can come only from the alpha word, so its presence tells whether
        // that word was sent.
        EXPECT_EQ(c.alphaApplied, has(GL_COMBINE_ALPHA, GL_MODULATE)) << c.what;
        const std::vector<std::pair<GLenum, float>> scales = {{GL_RGB_SCALE, c.rgbScale}, {GL_ALPHA_SCALE, c.alphaScale}};
        EXPECT_EQ(scales, s_EnvFloats) << c.what;
    }
    EXPECT_EQ(int(alphaWord), unit.combAlpha);
}

TEST_F(TextureCombinersTest, TooManyStagesOrAnUnsupportedDimensionGiveNoObject)
{
    // One stage more than the units allow. The words are the default ones, which need no
    // extension, so the count alone is the reason for the refusal.
    std::vector<Prismel::TexStage> stages(gGraphicsCaps.maxTexUnits + 1, Stage(kDefaultColorCombiner,
                                                                               kDefaultAlphaCombiner));
    EXPECT_FALSE(Device().CreateTextureCombiners(int(stages.size()), stages.data(), nullptr, false, false).IsValid());

    // The texture gets an id and a dimension but no pixels; what is tested is that has3DTextures
    // decides whether a stage using it can be created.
    sheet.GetOrCreateTexEnv(FastPropertyName("_MainTex")).SetTextureInfo(Device().CreateTextureID(), kTexDim3D);
    for (bool has3D : {false, true})
    {
        gGraphicsCaps.has3DTextures = has3D;
        TextureCombinersHandle made = Device().CreateTextureCombiners(1, stages.data(), &sheet, false, false);
        EXPECT_EQ(has3D, made.IsValid());
        Device().DeleteTextureCombiners(made);
    }
}

TEST_F(TextureCombinersTest, LerpInterpolatesWithTheAlphaOfCOrOneMinusIt)
{
    // An alpha of 64 gives a weight of about 0.251. The lerp word then yields red 0.251 and blue
    // 0.749, and the one-minus word swaps them. Alpha stays 0.251 in both, because the default
    // alpha word takes it from the texture.
    const UInt8 texel[4] = {255, 0, 0, 64};
    MakeMainTexture(sheet, texel);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float a = 64.0f / 255.0f;
    struct Case
    {
        UInt32 word;
        float weight; // of the texture colour
    };
    for (const Case& c : {Case{kLerpWord, a}, Case{kLerpOneMinusWord, 1.0f - a}})
    {
        Prismel::TexStage stage = Stage(c.word, kDefaultAlphaCombiner);
        combiners = Device().CreateTextureCombiners(1, &stage, &sheet, false, false);
        ASSERT_TRUE(combiners.IsValid());
        Device().SetTextureCombiners(combiners, &sheet);
        Device().SetColor(blue);
        DrawQuad(0.0f);
        const float expected[4] = {c.weight, 0.0f, 1.0f - c.weight, a};
        ExpectPixel(expected, c.word == kLerpWord ? "lerp by alpha" : "lerp by one minus alpha");
        // Deleting here keeps the next round's assignment from overwriting the handle of a live
        // object.
        Device().DeleteTextureCombiners(combiners);
    }
}

TEST_F(TextureCombinersTest, RepeatedStageSetsOnlyItsColourAndUnitsAboveLoseTheirEnables)
{
    const UInt8 texel[4] = {255, 255, 255, 255};
    const GfxTextureId texture = MakeMainTexture(sheet, texel);
    Prismel::TexStage stage = Stage(kDefaultColorCombiner, kDefaultAlphaCombiner);
    combiners = Device().CreateTextureCombiners(1, &stage, &sheet, false, false);
    ASSERT_TRUE(combiners.IsValid());
    // This first call fills the unit's cache. The counted call after it finds both words unchanged
    // and sends no glTexEnvi, yet still sets the constant colour once through glTexEnvfv.
    Device().SetTextureCombiners(combiners, &sheet);
    {
        GLCallCounter counter;
        Device().SetTextureCombiners(combiners, &sheet);
        EXPECT_EQ(0, counter.Count("glTexEnvi"));
        EXPECT_EQ(1, counter.Count("glTexEnvfv"));
    }
    ASSERT_GT(gGraphicsCaps.maxTexUnits, 1);
    for (bool fragmentProgram : {false, true})
    {
        Prismel::ProgramVariant* fragment =
            fragmentProgram ? &MakeVariant("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n") : nullptr;
        SetPrograms(nullptr, fragment, nullptr);
        // Unit 1 lies above the single stage, so binding a 2D texture there leaves something for
        // SetTextureCombiners to switch off.
        Device().SetTexture(kShaderFragment, 1, 1, texture, kTexDim2D, 0.0f);
        GLCallCounter counter;
        Device().SetTextureCombiners(combiners, &sheet);
        // Fixed-function drawing would still sample an enabled unit 1, so it takes one glDisable
        // and is recorded as kTexDimNone. OpenGL ignores texture enables while a fragment program
        // is active, so there no call is made and the dimension stays at the unknown value -1.
        EXPECT_EQ(fragmentProgram ? 0 : 1, counter.Count("glDisable")) << fragmentProgram;
        EXPECT_EQ(fragmentProgram ? -1 : int(kTexDimNone), Device().GetState().textures[1].texDim) << fragmentProgram;
        // Unbinding the program returns the device to fixed function before the next round or the
        // end of the test.
        SetPrograms(nullptr, nullptr, nullptr);
    }
}
}  // namespace TextureCombinersGLTests
