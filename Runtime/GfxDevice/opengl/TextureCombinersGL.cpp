// The desktop OpenGL device's texture combiners: the support test, the translation of combiner
// words into texture-environment calls, and the device operations that create, apply and free
// the combiner objects.
#include "Runtime/GfxDevice/opengl/TextureCombinersGL.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureCombinerStages.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"

namespace
{
const GLint kSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// Index: alpha bit + 2 * one-minus bit.
const GLint kColorOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLint kTwoOperandOps[8] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED,
                                 GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
const GLint kCombine3Ops[4] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI, GL_MODULATE_SIGNED_ADD_ATI,
                               GL_MODULATE_SUBTRACT_ATI};
// Operation 0 (lerp) never takes this form; 3 is refused by the support test.
const GLint kCombine4Ops[4] = {GL_INTERPOLATE, GL_ADD, GL_ADD_SIGNED, GL_ADD};

// The names one word sets: colour or alpha.
struct ChannelNames
{
    GLenum combine, source[4], operand[4], scale;
    GLint fourthOperand; // the fourth operand of the NV form: one minus zero is 1
};
const ChannelNames kColorNames = {GL_COMBINE_RGB,
                                  {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB, GL_SOURCE3_RGB_NV},
                                  {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB, GL_OPERAND3_RGB_NV},
                                  GL_RGB_SCALE,
                                  GL_ONE_MINUS_SRC_COLOR};
const ChannelNames kAlphaNames = {GL_COMBINE_ALPHA,
                                  {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA, GL_SOURCE3_ALPHA_NV},
                                  {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA, GL_OPERAND3_ALPHA_NV},
                                  GL_ALPHA_SCALE,
                                  GL_ONE_MINUS_SRC_ALPHA};

bool IsThreeOperand(UInt32 word) { return (word & kCombinerThreeOperand) != 0; }
int ThreeOperandOp(UInt32 word) { return int((word >> kCombiner3OpShift) & 3); }
// Three-operand forms other than lerp take the NV form when the ATI extension is missing.
bool UsesCombine4(UInt32 word)
{
    return IsThreeOperand(word) && ThreeOperandOp(word) != 0 && !gGraphicsCaps.gl.hasTextureEnvCombine3;
}

void TexEnv(GLenum name, GLint value) { gGL.glTexEnvi(GL_TEXTURE_ENV, name, value); }

// Operand of A (shift 18) or B (shift 2): colour operands by alpha and one-minus bits, alpha
// operands by the one-minus bit alone.
GLint Operand(UInt32 word, int shift, bool alpha)
{
    const UInt32 bits = (word >> shift) & 3;
    if (alpha)
        return (bits & 2) != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return kColorOperands[bits];
}

// Translates one word into the channel's names. mode4 is whether the environment mode must be
// the NV form (the other channel may need it too).
void ApplyWord(UInt32 word, const ChannelNames& names, bool alpha, bool mode4)
{
    const GLint a = kSources[(word >> kCombinerSrcAShift) & 3];
    const GLint operandA = Operand(word, 18, alpha);
    const GLint b = kSources[word & kCombinerSrcBMask];
    const GLint operandB = Operand(word, 2, alpha);
    TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (IsThreeOperand(word))
    {
        const GLint c = kSources[(word >> kCombinerSrcCShift) & 3];
        const GLint operandC = (word & kCombinerOperandCOneMinusAlpha) != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        if (UsesCombine4(word))
        {
            // A * C + B * 1.
            TexEnv(names.source[0], a);
            TexEnv(names.operand[0], operandA);
            TexEnv(names.source[2], b);
            TexEnv(names.operand[2], operandB);
            TexEnv(names.combine, kCombine4Ops[ThreeOperandOp(word)]);
            TexEnv(names.source[1], c);
            TexEnv(names.operand[1], operandC);
            TexEnv(names.source[3], GL_ZERO);
            TexEnv(names.operand[3], names.fourthOperand);
        }
        else
        {
            TexEnv(names.source[0], a);
            TexEnv(names.operand[0], operandA);
            TexEnv(names.source[1], b);
            TexEnv(names.operand[1], operandB);
            TexEnv(names.combine, kCombine3Ops[ThreeOperandOp(word)]);
            TexEnv(names.source[2], c);
            TexEnv(names.operand[2], operandC);
        }
    }
    else
    {
        TexEnv(names.combine, kTwoOperandOps[(word >> kCombinerOpShift) & 7]);
        TexEnv(names.source[0], a);
        TexEnv(names.operand[0], operandA);
        TexEnv(names.source[1], b);
        TexEnv(names.operand[1], operandB);
    }
    if (mode4)
        TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
    gGL.glTexEnvf(GL_TEXTURE_ENV, names.scale, float(word >> kCombinerScaleShift));
}
}

bool IsCombineModeSupportedGL(UInt32 word)
{
    const GraphicsCaps::GLCaps& gl = gGraphicsCaps.gl;
    if (!IsThreeOperand(word))
    {
        const int op = int((word >> kCombinerOpShift) & 7);
        return op < 6 || gl.hasTextureEnvDot3;
    }
    const int op = ThreeOperandOp(word);
    return op == 0 || gl.hasTextureEnvCombine3 || (gl.hasTextureEnvCombine4 && op != 3);
}

void ApplyCombinerWords(TextureUnitStateGL& unit, UInt32 colorWord, UInt32 alphaWord)
{
    // The environment mode serves both channels: the NV form when either word needs it.
    const bool mode4 = UsesCombine4(colorWord) || UsesCombine4(alphaWord);
    // Only the dot3 into colour and alpha writes alpha itself. The dot3 into colour leaves alpha
    // to the alpha word: not applying it would keep whatever an earlier draw left there.
    const bool dotIntoAlpha = !IsThreeOperand(colorWord) && ((colorWord >> kCombinerOpShift) & 7) == 7;
    if (int(colorWord) != unit.combColor)
    {
        ApplyWord(colorWord, kColorNames, false, mode4);
        unit.combColor = int(colorWord);
        if (dotIntoAlpha)
        {
            // The dot in alpha takes the colour's scale, not the one an earlier alpha word left;
            // the alpha environment then holds no word.
            gGL.glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, float(colorWord >> kCombinerScaleShift));
            unit.combAlpha = -1;
        }
    }
    if (!dotIntoAlpha && int(alphaWord) != unit.combAlpha)
    {
        ApplyWord(alphaWord, kAlphaNames, true, mode4);
        unit.combAlpha = int(alphaWord);
    }
}

// ------------------------------------------------------------ device operations

bool GLGfxDevice::IsCombineModeSupported(UInt32 combiner) { return IsCombineModeSupportedGL(combiner); }

TextureCombinersHandle GLGfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                           const Prismel::PropertyValueSheet* props, bool, bool)
{
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && stages == nullptr))
        return TextureCombinersHandle();
    for (int i = 0; i < count; ++i)
        if (!IsCombineModeSupportedGL(stages[i].colorCombiner))
            return TextureCombinersHandle();
    if (props != nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            int dimension = -1, texGen = -1;
            Prismel::GetTexEnvDimensionAndTexGen(stages[i].texture, props, dimension, texGen);
            if (!Prismel::IsTextureDimensionSupported(dimension))
                return TextureCombinersHandle();
        }
    }
    TextureCombinersGL* combiners = VORNA_NEW(TextureCombinersGL, kMemGfxDevice)();
    combiners->count = count;
    combiners->stages = stages;
    return TextureCombinersHandle(combiners);
}

void GLGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TextureCombinersGL* object = static_cast<TextureCombinersGL*>(combiners.object);
    VORNA_DELETE(object, kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

void GLGfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props)
{
    const TextureCombinersGL* object = static_cast<const TextureCombinersGL*>(combiners.object);
    if (object == nullptr)
        return;
    // At most one record per unit the device caches: both arrays fit on the stack.
    const int n = std::min({object->count, gGraphicsCaps.maxTexUnits, int(kMaxSupportedTextureUnitsGL)});
    Prismel::TexEnvData records[kMaxSupportedTextureUnitsGL];
    float colors[kMaxSupportedTextureUnitsGL][4];
    PrepareTextureCombinerStages(object->stages, n, props, records, colors);
    SetTextureCombinersThreadable(combiners, records, &colors[0][0]);
}

void GLGfxDevice::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                                const float* texColors)
{
    const TextureCombinersGL* object = static_cast<const TextureCombinersGL*>(combiners.object);
    if (object == nullptr)
        return;
    const Prismel::TexEnvData* records = static_cast<const Prismel::TexEnvData*>(texEnvData);
    const GraphicsCaps& caps = gGraphicsCaps;
    const int units = std::min<int>(caps.maxTexUnits, kMaxSupportedTextureUnitsGL);
    for (int i = 0; i < units; ++i)
    {
        TextureUnitStateGL& unit = m_State.textures[i];
        if (i < object->count)
        {
            Prismel::ApplyTexEnvData(i, i, records[i]);
            std::copy(texColors + 4 * i, texColors + 4 * i + 4, unit.color);
            gGL.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, unit.color);
            ApplyCombinerWords(unit, object->stages[i].colorCombiner, object->stages[i].alphaCombiner);
            continue;
        }
        if (unit.texDim == kTexDimNone)
            continue;
        if (IsFragmentProgramBound())
        {
            unit.texDim = -1;
            continue;
        }
        if (caps.maxTexUnits > 1)
            gGL.glActiveTextureARB(GL_TEXTURE0 + i);
        DisableTextureTargets(unit.texDim);
        unit.texDim = kTexDimNone;
    }
    if (caps.maxTexUnits > 1)
        gGL.glActiveTextureARB(GL_TEXTURE0);
}
