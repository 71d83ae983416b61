// Texture units, texgen emulation and texture combiners of the OpenGL ES 1.1 device.
#include "Runtime/GfxDevice/gles11/TextureCombinersGLES11.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The filter-control extension's names (not in the ES headers).
const GLenum kTextureFilterControl = 0x8500, kTextureLodBias = 0x8501;

// Indexed by a two-bit field of the combiner word, so the index stays within the four entries.
const GLint kSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// Index: alpha bit + 2 * one-minus bit.
const GLint kColorOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
// Indexed by a three-bit field. The order matters: ApplyCombinerWordsGLES11 recognises the two dot
// products by their places, 6 and 7.
const GLint kOperations[8] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE,
                              GL_DOT3_RGB, GL_DOT3_RGBA};
// Filters: 0 point, 1 bilinear, 2 trilinear.
enum { kFilterPoint = 0, kFilterBilinear = 1, kFilterTrilinear = 2 };
const GLint kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// Indexed by the filter number. Bilinear samples one mip level, trilinear blends between two.
const GLint kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};

// The GL names that differ between the colour and alpha halves of a combiner, so that ApplyWord
// can serve both.
struct ChannelNames
{
    GLenum combine, source[3], operand[3], scale;
};
const ChannelNames kColorNames = {GL_COMBINE_RGB, {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
                                  {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB}, GL_RGB_SCALE};
const ChannelNames kAlphaNames = {GL_COMBINE_ALPHA, {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA},
                                  {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}, GL_ALPHA_SCALE};

// While false, each SetTextureCombiners call with a combiner object goes through its stages again,
// even if nothing changed.
bool s_CombinerReuse = false;

bool IsThreeOperand(UInt32 word) { return (word & kCombinerThreeOperand) != 0; }
void TexEnv(GLenum name, GLint value) { gGLES11.glTexEnvi(GL_TEXTURE_ENV, name, value); }

// Decodes a two-bit operand. GL accepts only alpha operands in the alpha combiner, so there the
// alpha bit is ignored: bits 0 give GL_SRC_COLOR for colour but GL_SRC_ALPHA for alpha.
GLint Operand(UInt32 word, int shift, bool alpha)
{
    const UInt32 bits = (word >> shift) & 3;
    if (alpha)
        return (bits & 2) != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return kColorOperands[bits];
}

// Translates one packed word into texture environment calls for the active unit, which the caller
// must have selected. The word has to be valid already, as nothing is checked here.
void ApplyWord(UInt32 word, const ChannelNames& names, bool alpha)
{
    TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    const GLint a = kSources[(word >> kCombinerSrcAShift) & 3], operandA = Operand(word, 18, alpha);
    const GLint b = kSources[word & kCombinerSrcBMask], operandB = Operand(word, 2, alpha);
    // Only lerp has a three-operand form here (CreateTextureCombinersGLES11 refuses the others).
    TexEnv(names.combine, IsThreeOperand(word) ? GL_INTERPOLATE : kOperations[(word >> kCombinerOpShift) & 7]);
    TexEnv(names.source[0], a);
    TexEnv(names.operand[0], operandA);
    TexEnv(names.source[1], b);
    TexEnv(names.operand[1], operandB);
    // Interpolation computes A * C + B * (1 - C), and C is the third source. Its operand is an
    // alpha value for the colour half as well.
    if (IsThreeOperand(word))
    {
        TexEnv(names.source[2], kSources[(word >> kCombinerSrcCShift) & 3]);
        TexEnv(names.operand[2], (word & kCombinerOperandCOneMinusAlpha) != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
    }
    // The bits left after the shift are the scale itself, not an index. GL accepts 1, 2 and 4.
    gGLES11.glTexEnvf(GL_TEXTURE_ENV, names.scale, float(word >> kCombinerScaleShift));
}

// Bounds the loops over units by both the hardware and the device limit; a negative capability
// counts as no units.
int UnitCount() { return std::min<int>(std::max(gGraphicsCaps.maxTexUnits, 0), kGLES11MaxTextureUnits); }
}

void SetTextureCombinerReuse(bool reuse) { s_CombinerReuse = reuse; }
bool GetTextureCombinerReuse() { return s_CombinerReuse; }

// Checks the stages before allocating, so a refusal has nothing to release. Zero stages are valid
// even with a null array. The texture dimension can be checked only when properties are given.
TextureCombinersGLES11* CreateTextureCombinersGLES11(int count, const Prismel::TexStage* stages,
                                                     const Prismel::PropertyValueSheet* props)
{
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const UInt32 word = stages[i].colorCombiner;
        if (IsThreeOperand(word) && ((word >> kCombiner3OpShift) & 3) != 0)
            return nullptr;
        if (props != nullptr)
        {
            int dimension = -1, texGen = -1;
            Prismel::GetTexEnvDimensionAndTexGen(stages[i].texture, props, dimension, texGen);
            if (!Prismel::IsTextureDimensionSupported(dimension))
                return nullptr;
        }
    }
    TextureCombinersGLES11* combiners = VORNA_NEW(TextureCombinersGLES11, kMemGfxDevice)();
    combiners->count = count;
    // The array is referenced, not copied, so it must live as long as the combiners that point to
    // it.
    combiners->stages = stages;
    return combiners;
}

void DeleteTextureCombinersGLES11(TextureCombinersGLES11* combiners) { VORNA_DELETE(combiners, kMemGfxDevice); }

// Sends only words that differ from those cached in the unit, to whichever unit is active; the
// caller must activate the one it passes. The cache holds only while nothing else changes the
// combiner environment.
void ApplyCombinerWordsGLES11(TextureUnitStateGLES11& unit, UInt32 colorWord, UInt32 alphaWord)
{
    if (int(colorWord) != unit.colorWord)
    {
        ApplyWord(colorWord, kColorNames, false);
        unit.colorWord = int(colorWord);
        // Three-operand words are left out because ApplyWord does not use their operation field.
        const bool dot3 = !IsThreeOperand(colorWord) && ((colorWord >> kCombinerOpShift) & 7) >= 6;
        // A new colour word sends the alpha word too, except for dot products. The skipped word is
        // still recorded below, and a later colour word that is no dot product sends its alpha
        // word without consulting the cache.
        if (!dot3)
            ApplyWord(alphaWord, kAlphaNames, true);
    }
    else if (int(alphaWord) != unit.alphaWord)
        ApplyWord(alphaWord, kAlphaNames, true);
    unit.alphaWord = int(alphaWord);
}

// Switches units only when needed. This relies on activeUnit matching GL, so other code must not
// change the active texture unit behind it.
void DeviceStateGLES11::ActivateUnit(int unit)
{
    if (unit == activeUnit)
        return;
    gGLES11.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    activeUnit = unit;
}

// Sets or clears the unit's bit in both masks; unit 2 has bit 4. SetTextureCombiners clears the
// bits of units it disables, and SetTexture calls this to bring them back from the remembered
// flags.
void DeviceStateGLES11::UpdateTexGenMasks(int unit)
{
    const int bit = 1 << unit;
    texGenPositionMask = units[unit].usesPosition ? texGenPositionMask | bit : texGenPositionMask & ~bit;
    texGenNormalMask = units[unit].usesNormal ? texGenNormalMask | bit : texGenNormalMask & ~bit;
}

void DeviceStateGLES11::SetTexture(int unit, GfxTextureId texture, float mipBias)
{
    if (unit < 0 || unit >= kGLES11MaxTextureUnits)
        return;
    // Comes before the early return because callers go on to set parameters of the texture on the
    // active unit, even if it was bound already.
    ActivateUnit(unit);
    TextureUnitStateGLES11& state = units[unit];
    if (state.enabled && state.texture == int(texture))
        return;
    gGLES11.glEnable(GL_TEXTURE_2D);
    gGLES11.glBindTexture(GL_TEXTURE_2D, texture);
    state.texture = int(texture);
    state.enabled = true;
    UpdateTexGenMasks(unit);
    // The bias belongs to the unit, not to the texture, so it is cached per unit. Infinity means
    // leave it alone.
    if (gGraphicsCaps.hasMipLevelBias && mipBias != state.mipBias &&
        mipBias != std::numeric_limits<float>::infinity())
    {
        gGLES11.glTexEnvf(kTextureFilterControl, kTextureLodBias, mipBias);
        state.mipBias = mipBias;
    }
}

void DeviceStateGLES11::SetTextureParams(GfxTextureId texture, int filter, int wrap, int anisoLevel, bool hasMipMaps)
{
    const GLES11Functions& gl = gGLES11;
    // GL sets parameters on the bound texture, so this takes over unit 0 and leaves the texture
    // bound there.
    SetTexture(0, texture, std::numeric_limits<float>::infinity());
    // A request above the hardware limit is lowered: 16 with a maximum of 8 becomes 8.
    if (gGraphicsCaps.hasAnisoFilter)
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           float(std::min(gGraphicsCaps.maxAnisoLevel, anisoLevel)));
    const GLint wrapMode = kWrapModes[wrap == 1 ? 1 : 0];
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    if (!hasMipMaps && filter == kFilterTrilinear)
        filter = kFilterBilinear;
    // Magnification has no mip variants, and neither may minification without a mip chain. Filter
    // 2 with mips minifies with GL_LINEAR_MIPMAP_LINEAR and magnifies with GL_LINEAR; without mips
    // both are GL_LINEAR.
    const GLint plain = filter == kFilterPoint ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, plain);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                       hasMipMaps ? kMipFilters[std::min(std::max(filter, 0), 2)] : plain);
}

// Only records the transform; ApplyTextureMatrices sends it to GL before a draw. A null matrix
// counts as identity.
void DeviceStateGLES11::SetTextureTransform(int unit, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kGLES11MaxTextureUnits)
        return;
    TextureUnitStateGLES11& state = units[unit];
    state.usesPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.usesNormal = texGen == kTexGenSphereMap;
    state.texGen = texGen;
    if (identity || matrix == nullptr)
        state.matrix.SetIdentity();
    else
        state.matrix = Matrix4x4f(matrix);
    state.identity = identity || matrix == nullptr;
    UpdateTexGenMasks(unit);
}

// Unlike the stored usesPosition flag, this also asks that the unit be enabled now.
bool DeviceStateGLES11::IsPositionRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < kGLES11MaxTextureUnits && units[unit].enabled &&
           (units[unit].texGen == kTexGenObject || units[unit].texGen == kTexGenEyeLinear);
}

bool DeviceStateGLES11::IsNormalRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < kGLES11MaxTextureUnits && units[unit].enabled &&
           units[unit].texGen == kTexGenSphereMap;
}

// Combines each enabled unit's matrix with its texgen mode and loads the result. It runs just
// before a draw because some modes depend on the current view and world matrices. Texgen is
// emulated by feeding positions or normals in as texture coordinates, so the matrix does the
// generating.
void DeviceStateGLES11::ApplyTextureMatrices()
{
    const GLES11Functions& gl = gGLES11;
    bool textureMode = false;
    // GL loads into the stack of the active unit under the current matrix mode. The mode is
    // switched at the first load only, so a pass that loads nothing makes no GL calls.
    auto load = [&](int unit, const float* matrix) {
        ActivateUnit(unit);
        if (!textureMode)
        {
            gl.glMatrixMode(GL_TEXTURE);
            textureMode = true;
        }
        gl.glLoadMatrixf(matrix);
    };
    for (int i = 0; i < UnitCount(); ++i)
    {
        TextureUnitStateGLES11& unit = units[i];
        if (!unit.enabled)
            continue;
        switch (unit.texGen)
        {
        case kTexGenSphereMap:
        {
            // View-space normals (the normal array feeds the coordinates) mapped into 0..1.
            Matrix4x4f worldView;
            MultiplyMatrices4x4(&viewMatrix, &worldMatrix, &worldView);
            float* m = worldView.GetPtr();
            // Normals are directions, so translation must not move them.
            m[12] = m[13] = m[14] = 0.0f;
            const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            // Dividing by the length of the first column removes a uniform scale, and the half
            // maps -1..1 onto a range one unit wide. With a scale of 2, s is 0.25: a component of
            // 1 becomes 2, then 0.5, and the 0.5 offset makes it 1, while -1 ends at 0. A zero
            // length avoids the division.
            const float s = length > 0.0f ? 0.5f / length : 0.5f;
            Matrix4x4f scaleBias;
            float* t = scaleBias.GetPtr();
            t[0] = s;
            t[5] = s;
            t[10] = 0.0f;
            t[12] = 0.5f;
            t[13] = 0.5f;
            Matrix4x4f scaled, result;
            MultiplyMatrices4x4(&scaleBias, &worldView, &scaled);
            // The unit's own matrix is applied last, to coordinates already in 0..1.
            MultiplyMatrices4x4(&unit.matrix, &scaled, &result);
            load(i, result.GetPtr());
            // The unit now holds another matrix, so the default case must load identity again if
            // it is wanted later.
            unit.identityLoaded = false;
            break;
        }
        case kTexGenEyeLinear:
        {
            Matrix4x4f worldView, result;
            // Positions feed the coordinates here, and this product takes them to view space
            // before the unit's matrix applies.
            MultiplyMatrices4x4(&viewMatrix, &worldMatrix, &worldView);
            MultiplyMatrices4x4(&unit.matrix, &worldView, &result);
            load(i, result.GetPtr());
            unit.identityLoaded = false;
            break;
        }
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
        {
            const Matrix4x4f identity;
            load(i, identity.GetPtr());
            unit.identityLoaded = true;
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
            break;
        }
        // Also covers kTexGenObject, where object-space positions need nothing but the unit's
        // matrix.
        default:
            // Skips the load when GL already holds identity, the usual case for plain textures.
            if (unit.identity && unit.identityLoaded)
                break;
            load(i, unit.matrix.GetPtr());
            unit.identityLoaded = unit.identity;
            break;
        }
    }
    // Code that loads the model-view matrix expects this mode, so it is restored if it was
    // changed.
    if (textureMode)
        gl.glMatrixMode(GL_MODELVIEW);
}

void DeviceStateGLES11::SetTextureCombiners(const void* object, const Prismel::PropertyValueSheet* props)
{
    const TextureCombinersGLES11* combiners = static_cast<const TextureCombinersGLES11*>(object);
    if (combiners == nullptr)
        return;
    // Reuse compares pointers only. A property sheet whose values changed in place looks the same
    // and is not applied again while reuse is on.
    if (!(GetTextureCombinerReuse() && object == lastCombiners && props == lastProperties))
    {
        lastCombiners = object;
        lastProperties = props;
        const int stages = std::min(combiners->count, UnitCount());
        for (int i = 0; i < stages; ++i)
        {
            const Prismel::TexStage& stage = combiners->stages[i];
            // A stage without a texture environment binds nothing but still gets its constant
            // colour and combiner words.
            if (Prismel::TexEnv* env = Prismel::GetTexEnvForBinding(stage.texture, props))
            {
                Prismel::TexEnvData record;
                env->PrepareData(i, props, record);
                Prismel::ApplyTexEnvData(i, i, record);
            }
            // The environment calls below go to the active unit, whether or not a texture was
            // bound for this stage.
            ActivateUnit(i);
            float constant[4];
            stage.constantColor.Evaluate(props, constant);
            gGLES11.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
            ApplyCombinerWordsGLES11(units[i], stage.colorCombiner, stage.alphaCombiner);
        }
        // Units past the last stage would still add their textures to the result. With 2 stages on
        // 4 units, units 2 and 3 are turned off if they were on.
        for (int i = stages; i < UnitCount(); ++i)
        {
            if (!units[i].enabled)
                continue;
            ActivateUnit(i);
            gGLES11.glDisable(GL_TEXTURE_2D);
            // Clearing the flag makes the next SetTexture enable the unit again, even for the same
            // texture.
            units[i].enabled = false;
            texGenPositionMask &= ~(1 << i);
            texGenNormalMask &= ~(1 << i);
        }
    }
    // Leaves unit 0 active on each path that had combiners, including the one that reused them.
    ActivateUnit(0);
}
