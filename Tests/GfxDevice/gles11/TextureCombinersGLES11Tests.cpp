// Texture units, texgen emulation and combiners of the OpenGL ES 1.1 device on Mesa.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/Support/GLES11CallCounter.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/gles11/GLES11TestContext.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Combiner words: source B bits 0-1, operation bits 8-10, three-operand bit 15 with its
// operation in bits 13-14, source A bits 16-17, scale bits 24-31.
const UInt32 kScale1 = 1u << kCombinerScaleShift;
// Checks the texture units, texgen and combiners by reading state back from the driver and by
// counting the calls that cached state should save. The tests build combiner words by hand and
// pass them on directly or through combiner objects: TwoOperand(1, kTexture, kPrimary) gives
// 0x01010103, which is scale 1, source A 1, operation 1 and source B 3. SetUp invalidates the
// cached state, so a new context does not inherit assumptions, and switches combiner reuse off
// because that setting is global.
UInt32 TwoOperand(UInt32 op, UInt32 a, UInt32 b) { return kScale1 | (a << kCombinerSrcAShift) | (op << 8) | b; }
const UInt32 kTexture = 1, kPrevious = 0, kPrimary = 3;

class TextureCombinersGLES11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
        // Fixed at two whatever the driver offers, because the stage counts and masks in the tests
        // are worked out for two units.
        gGraphicsCaps.maxTexUnits = 2;
        gGraphicsCaps.hasMipLevelBias = true;
        m_State.InvalidateState();
        SetTextureCombinerReuse(false);
    }
    // Asks the driver and not the cache in m_State. The answer is for the active unit, so the
    // caller must have selected it.
    GLint TexEnv(GLenum name)
    {
        GLint value = 0;
        gGLES11.glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
        return value;
    }

    GLES11TestContext m_Context;
    GfxFogParams m_Fog;
    // Declared after m_Fog because it is initialized from it, and members are constructed in the
    // order of declaration.
    DeviceStateGLES11 m_State{m_Fog};
};
}

TEST_F(TextureCombinersGLES11Test, CombinerObjectsRefuseWhatTheUnitsCannotRun)
{
    // Three entries let the last case ask for one stage more than the units without reading past
    // the array.
    Prismel::TexStage stages[3];
    const struct
    {
        UInt32 colorWord;
        int count;
        bool accepted;
    } cases[] = {
        {TwoOperand(1, kTexture, kPrimary), 1, true},
        {kScale1 | kCombinerThreeOperand | (kTexture << 16) | (kPrevious << 8), 1, true},  // lerp
        {kScale1 | kCombinerThreeOperand | (1u << kCombiner3OpShift) | (kTexture << 16), 1, false}, // multiply-add
        {kScale1 | kCombinerThreeOperand | (3u << kCombiner3OpShift), 1, false},
        {TwoOperand(1, kTexture, kPrimary), 3, false}, // more stages than the two units
    };
    for (const auto& c : cases)
    {
        // Every stage gets the same word. The last case repeats the word that the first case has
        // accepted, so only its count can cause the refusal.
        for (Prismel::TexStage& stage : stages)
            stage.colorCombiner = c.colorWord;
        TextureCombinersGLES11* object = CreateTextureCombinersGLES11(c.count, stages, nullptr);
        EXPECT_EQ(c.accepted, object != nullptr) << std::hex << c.colorWord << " x" << c.count;
        // A refused case passes null here, so the delete function has to accept it.
        DeleteTextureCombinersGLES11(object);
    }
}

TEST_F(TextureCombinersGLES11Test, WordsBecomeCombineEnvironmentsAndDot3KeepsTheAlphaWordUnapplied)
{
    TextureUnitStateGLES11& unit = m_State.units[0];
    // The words are sent to the driver's active unit but remembered in the unit passed in, so the
    // two must be the same one.
    m_State.ActivateUnit(0);
    const UInt32 modulate = TwoOperand(1, kTexture, kPrimary), replace = TwoOperand(0, kTexture, kPrevious);
    ApplyCombinerWordsGLES11(unit, modulate, replace);
    EXPECT_EQ(GL_COMBINE, TexEnv(GL_TEXTURE_ENV_MODE));
    EXPECT_EQ(GL_MODULATE, TexEnv(GL_COMBINE_RGB));
    EXPECT_EQ(GL_TEXTURE, TexEnv(GL_SRC0_RGB));
    EXPECT_EQ(GL_PRIMARY_COLOR, TexEnv(GL_SRC1_RGB));
    EXPECT_EQ(GL_REPLACE, TexEnv(GL_COMBINE_ALPHA));

    // The source in bits 8 and 9, here the previous stage, becomes the third argument of
    // GL_INTERPOLATE, the factor that weighs the other two. The flag makes that factor one minus
    // its alpha.
    const UInt32 lerp = kScale1 | kCombinerThreeOperand | (kTexture << 16) | (kPrevious << 8) | kPrimary |
                        kCombinerOperandCOneMinusAlpha;
    ApplyCombinerWordsGLES11(unit, lerp, replace);
    EXPECT_EQ(GL_INTERPOLATE, TexEnv(GL_COMBINE_RGB));
    EXPECT_EQ(GL_PREVIOUS, TexEnv(GL_SRC2_RGB));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, TexEnv(GL_OPERAND2_RGB));

    const UInt32 dot3 = TwoOperand(6, kTexture, kPrimary), add = TwoOperand(2, kTexture, kPrimary);
    ApplyCombinerWordsGLES11(unit, dot3, add);
    EXPECT_EQ(GL_DOT3_RGB, TexEnv(GL_COMBINE_RGB));
    // This is still the replace word of the call before; an applied add would read back as GL_ADD.
    EXPECT_EQ(GL_REPLACE, TexEnv(GL_COMBINE_ALPHA)); // not applied
    EXPECT_EQ(int(add), unit.alphaWord);             // but cached
    GLES11CallCounter calls;
    // The comparison is made with the cached words. Because add was remembered, the repeated pair
    // counts as unchanged although the driver holds another alpha operation.
    ApplyCombinerWordsGLES11(unit, dot3, add);
    EXPECT_EQ(0, calls.Total());
    ApplyCombinerWordsGLES11(unit, dot3, replace); // only the alpha word changed: it goes through
    EXPECT_GT(calls.Count("glTexEnvi"), 0);
}

TEST_F(TextureCombinersGLES11Test, BoundTexturesAndInfiniteBiasIssueNoCall)
{
    GLuint textures[2] = {};
    gGLES11.glGenTextures(2, textures);
    m_State.SetTexture(1, textures[0], 0.0f);
    GLES11CallCounter calls;
    // The texture is already bound, so the call ends early and even the changed bias of 0.5 is not
    // sent.
    m_State.SetTexture(1, textures[0], 0.5f);
    EXPECT_EQ(0, calls.Total());

    calls.Reset();
    // An infinite bias means that the bias is left alone: the texture is bound, but no glTexEnvf
    // follows.
    m_State.SetTexture(1, textures[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(1, calls.Count("glBindTexture"));
    EXPECT_EQ(0, calls.Count("glTexEnvf"));
    // The counter was not reset after the infinite bias, so the count of 1 belongs to this finite
    // one.
    m_State.SetTexture(1, textures[0], 0.5f);
    EXPECT_EQ(1, calls.Count("glTexEnvf"));
    gGLES11.glDeleteTextures(2, textures);
}

TEST_F(TextureCombinersGLES11Test, SphereMapTexgenMapsViewSpaceNormalsIntoTheUnitSquare)
{
    GLuint texture = 0;
    gGLES11.glGenTextures(1, &texture);
    m_State.SetTexture(0, texture, 0.0f);
    m_State.SetTextureTransform(0, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(m_State.IsNormalRequiredForTexGen());
    EXPECT_TRUE(m_State.IsNormalRequiredForTexGen(0));
    EXPECT_FALSE(m_State.IsPositionRequiredForTexGen(0));
    // A uniformly scaled and moved object: the scale and the move must not show in the coordinates.
    float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    // The matrix is column-major: the diagonal scales by 2 and elements 12 to 14 move by (5, 6,
    // 7). It is set before the texture matrices are applied, since the sphere map matrix depends
    // on it.
    m_State.SetWorldMatrix(world);
    m_State.ApplyTextureMatrices();
    float m[16] = {};
    m_State.ActivateUnit(0);
    gGLES11.glGetFloatv(GL_TEXTURE_MATRIX, m);
    const struct
    {
        float normal[3];
        float s, t;
    } cases[] = {{{1, 0, 0}, 1.0f, 0.5f}, {{0, -1, 0}, 0.5f, 0.0f}, {{0, 0, 1}, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        const float* n = c.normal;
        // Row 0 of the matrix gives s and row 1 gives t. The normal (1, 0, 0) yields s = 0.5 * 1 +
        // 0.5 = 1 and t = 0.5; (0, -1, 0) yields t = -0.5 + 0.5 = 0. An unremoved scale of 2 would
        // give s = 1.5.
        EXPECT_NEAR(c.s, m[0] * n[0] + m[4] * n[1] + m[8] * n[2] + m[12], 1e-5f);
        EXPECT_NEAR(c.t, m[1] * n[0] + m[5] * n[1] + m[9] * n[2] + m[13], 1e-5f);
    }
    // Loading a texture matrix needs another matrix mode, so this checks that modelview is current
    // again afterwards.
    GLint mode = 0;
    gGLES11.glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    gGLES11.glDeleteTextures(1, &texture);
}

TEST_F(TextureCombinersGLES11Test, FewerStagesThanUnitsDisableTheRestAndClearTheirTexgenBits)
{
    GLuint textures[2] = {};
    gGLES11.glGenTextures(2, textures);
    m_State.SetTexture(0, textures[0], 0.0f);
    m_State.SetTexture(1, textures[1], 0.0f);
    m_State.SetTextureTransform(1, kTexGenEyeLinear, true, nullptr);
    m_State.SetTextureTransform(0, kTexGenSphereMap, true, nullptr);
    // Bit n stands for unit n: eye-linear texgen on unit 1 gives 2 in the position mask, and the
    // sphere map on unit 0 gives 1 in the normal mask.
    EXPECT_EQ(2, m_State.texGenPositionMask);
    EXPECT_EQ(1, m_State.texGenNormalMask);

    // A stage's texture environment binds through the current device (recorded here).
    RecordingGfxDevice recorder;
    ScopedGfxDevice scoped(&recorder);
    Prismel::TexStage stage;
    stage.colorCombiner = TwoOperand(1, kTexture, kPrimary);
    TextureCombinersGLES11* object = CreateTextureCombinersGLES11(1, &stage, nullptr);
    ASSERT_NE(nullptr, object);
    m_State.SetTextureCombiners(object, nullptr);
    // One stage leaves unit 1 unused, so its position bit is cleared while the normal bit of unit
    // 0 stays.
    EXPECT_EQ(0, m_State.texGenPositionMask);
    EXPECT_EQ(1, m_State.texGenNormalMask);
    EXPECT_FALSE(m_State.units[1].enabled);
    EXPECT_EQ(0, m_State.activeUnit);
    // The unit is switched behind the back of m_State, so it must return to 0 below to agree with
    // the cached activeUnit.
    gGLES11.glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(gGLES11.glIsEnabled(GL_TEXTURE_2D));
    gGLES11.glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GL_MODULATE, TexEnv(GL_COMBINE_RGB));

    // While the render loop reuses combiners, the same object and sheet re-apply nothing.
    SetTextureCombinerReuse(true);
    GLES11CallCounter calls;
    m_State.SetTextureCombiners(object, nullptr);
    EXPECT_EQ(0, calls.Total());
    SetTextureCombinerReuse(false);
    // With reuse off, the same object is applied again, which the single glTexEnvfv call shows.
    m_State.SetTextureCombiners(object, nullptr);
    EXPECT_EQ(1, calls.Count("glTexEnvfv"));
    DeleteTextureCombinersGLES11(object);
    gGLES11.glDeleteTextures(2, textures);
}

TEST_F(TextureCombinersGLES11Test, CubeTexgenIsRefusedWithTheIdentityMatrix)
{
    GLuint texture = 0;
    gGLES11.glGenTextures(1, &texture);
    m_State.SetTexture(0, texture, 0.0f);
    m_State.SetTextureTransform(0, kTexGenCubeReflect, true, nullptr);
    // Capturing starts after the mode was set, so the message has to come from applying the
    // matrices.
    LogCapture log;
    m_State.ApplyTextureMatrices();
    EXPECT_TRUE(log.Contains("TexGen cube modes are not supported by OpenGLES!"));
    float m[16] = {};
    m_State.ActivateUnit(0);
    gGLES11.glGetFloatv(GL_TEXTURE_MATRIX, m);
    // The diagonal elements 0, 5, 10 and 15 are the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m[i]) << i;
    gGLES11.glDeleteTextures(1, &texture);
}
