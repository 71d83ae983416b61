// The state operations of GLES20GfxDevice: state objects and their application, transforms,
// material and lights, viewport and scissor, texture units and combiners, program selection.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"

#ifndef GL_MIN_EXT
// Fallback values for headers without the min/max blend extension. The blend equation table and
// the support test in SetBlendState both use these names.
#define GL_MIN_EXT 0x8007
#define GL_MAX_EXT 0x8008
#endif

namespace
{

// An index past the end gives entry 0 instead of reading outside the table, so entry 0 of every
// table is also its fallback: blend factor 11 gives GL_ZERO, stencil operation 8 gives GL_KEEP.
template<size_t N> GLenum Lookup(const GLenum (&table)[N], UInt32 index) { return index < N ? table[index] : table[0]; }

// What CreateTextureCombiners hands out: the stages of a pass and their count.
struct TextureCombinersGLES20
{
    int count;
    // Borrowed, not copied: the array must outlive the handle, since SetTextureCombiners reads it
    // again at each call.
    const Prismel::TexStage* stages;
};

GLES20AlphaFuncQCOMFn GetAlphaFuncQCOM()
{
    // Only a found function is kept for good; after a null answer the next call looks it up again.
    static GLES20AlphaFuncQCOMFn s_Function = nullptr;
    if (s_Function == nullptr)
        s_Function = reinterpret_cast<GLES20AlphaFuncQCOMFn>(GetGLES20ExtensionFunction("glAlphaFuncQCOM"));
    return s_Function;
}

void SetCap(GLenum cap, bool on)
{
    if (on)
        gGLES20.glEnable(cap);
    else
        gGLES20.glDisable(cap);
}

// The 3 x 3 part of a column-major matrix applied to a direction.
void TransformDirection(const float m[16], const float v[4], float out[3])
{
    // Row 0 reads m[0], m[4] and m[8], because columns are stored one after another. The
    // translation in m[12] to m[14] and v[3] play no part. The result must not share memory with
    // the input, as each row is written before the next one is read.
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * v[0] + m[row + 4] * v[1] + m[row + 8] * v[2];
}
}

GLenum GLES20BlendFactor(UInt32 factor)
{
    // The position is the engine's factor number, so the order must follow that numbering: 1 gives
    // GL_ONE, 5 gives GL_SRC_ALPHA and 10 gives GL_ONE_MINUS_SRC_ALPHA.
    static const GLenum kTable[] = {GL_ZERO,          GL_ONE,           GL_DST_COLOR,           GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
    return Lookup(kTable, factor);
}

GLenum GLES20BlendEquation(UInt32 op)
{
    // The last two entries need driver support, which SetBlendState checks before it uses them.
    static const GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};
    return Lookup(kTable, op);
}

GLenum GLES20CompareFunction(UInt32 function)
{
    // Indices 0 and 1 both give GL_NEVER. SetDepthState takes that value as the sign to turn the
    // depth test off.
    static const GLenum kTable[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return Lookup(kTable, function);
}

GLenum GLES20StencilOp(UInt32 op)
{
    static const GLenum kTable[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return Lookup(kTable, op);
}

// A unit that has been given no transform yet starts with the identity matrix.
TextureUnitStateGLES20::TextureUnitStateGLES20() { std::memcpy(matrix, kIdentity, sizeof(matrix)); }

GfxBlendStateObject* GLES20GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.GetOrCreate(state);
}

GfxDepthStateObject* GLES20GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    // The GL value is worked out just once, when the description is first seen; later requests for
    // an equal description get the finished object back.
    DeviceDepthStateGLES20* object = m_DepthStates.GetOrCreate(state, &inserted);
    if (inserted)
        object->depthFunc = GLES20CompareFunction(state.depthFunc);
    return object;
}

GfxStencilStateObject* GLES20GfxDevice::CreateStencilState(const GfxStencilState& state)
{
    bool inserted = false;
    DeviceStencilStateGLES20* object = m_StencilStates.GetOrCreate(state, &inserted);
    // Front and back faces are translated separately, although SetStencilState reads the back set
    // only where two-sided stencil is supported.
    if (inserted)
    {
        object->funcFront = GLES20CompareFunction(state.stencilFuncFront);
        object->failFront = GLES20StencilOp(state.stencilFailOpFront);
        object->depthFailFront = GLES20StencilOp(state.depthFailOpFront);
        object->passFront = GLES20StencilOp(state.stencilPassOpFront);
        object->funcBack = GLES20CompareFunction(state.stencilFuncBack);
        object->failBack = GLES20StencilOp(state.stencilFailOpBack);
        object->depthFailBack = GLES20StencilOp(state.depthFailOpBack);
        object->passBack = GLES20StencilOp(state.stencilPassOpBack);
    }
    return object;
}

GfxRasterStateObject* GLES20GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.GetOrCreate(state);
}

void GLES20GfxDevice::SetBlendState(const GfxBlendStateObject* stateObject, float alphaRef)
{
    const DeviceBlendStateGLES20* state = static_cast<const DeviceBlendStateGLES20*>(stateObject);
    // The alpha reference is not part of the state object, so the same object with another
    // reference must still go through.
    if (state == m_CurrentBlend && alphaRef == m_AlphaRef)
        return;
    m_CurrentBlend = state;
    // A null state leaves GL as it is. Recording it above makes the next real state differ, so
    // that one is applied.
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;
    const GLES20Functions& gl = gGLES20;

    // With colour writes disallowed the mask is 0 whatever the state asks for. The cache holds
    // this final mask, not the one in the description.
    const int mask = AreColorWritesAllowed() ? int(desc.renderTargetWriteMask & kColorWriteAll) : 0;
    if (mask != m_ColorWriteMask)
    {
        gl.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                       (mask & kColorWriteA) != 0);
        m_ColorWriteMask = mask;
    }

    // Under the add equation, one times the source plus zero times the destination is the source
    // itself, so blending can be off. Colour and alpha must both have these factors; if only one
    // of them does, blending stays on.
    const bool off = desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero && desc.srcBlendAlpha == kBlendOne &&
                     desc.dstBlendAlpha == kBlendZero;
    if (off)
    {
        if (m_BlendEnabled != 0)
        {
            gl.glDisable(GL_BLEND);
            m_BlendEnabled = 0;
        }
    }
    else
    {
        const int src = int(GLES20BlendFactor(desc.srcBlend)), dst = int(GLES20BlendFactor(desc.dstBlend));
        const int srcAlpha = int(GLES20BlendFactor(desc.srcBlendAlpha));
        const int dstAlpha = int(GLES20BlendFactor(desc.dstBlendAlpha));
        // glBlendFuncSeparate sets all four factors together, so a change in one sends them all.
        if (src != m_SrcBlend || dst != m_DstBlend || srcAlpha != m_SrcBlendAlpha || dstAlpha != m_DstBlendAlpha)
        {
            gl.glBlendFuncSeparate(GLenum(src), GLenum(dst), GLenum(srcAlpha), GLenum(dstAlpha));
            m_SrcBlend = src;
            m_DstBlend = dst;
            m_SrcBlendAlpha = srcAlpha;
            m_DstBlendAlpha = dstAlpha;
        }
        const int op = int(GLES20BlendEquation(desc.blendOp)), opAlpha = int(GLES20BlendEquation(desc.blendOpAlpha));
        if (op != m_BlendOp || opAlpha != m_BlendOpAlpha)
        {
            auto isMinMax = [](int e) { return e == GL_MIN_EXT || e == GL_MAX_EXT; };
            // Without min/max support the whole call is left out, even if only one of the two
            // equations needs it. GL then keeps its former equation, and so does the cache, which
            // must match what GL really holds.
            if (!((isMinMax(op) || isMinMax(opAlpha)) && !gGraphicsCaps.hasBlendMinMax))
            {
                gl.glBlendEquationSeparate(GLenum(op), GLenum(opAlpha));
                m_BlendOp = op;
                m_BlendOpAlpha = opAlpha;
            }
        }
        if (m_BlendEnabled != 1)
        {
            gl.glEnable(GL_BLEND);
            m_BlendEnabled = 1;
        }
    }

    int function = int(desc.alphaTest);
    // On these renderers a "greater" test with a reference up to 0.01 counts as no test. A
    // reference of 0.005 turns it off, while 0.5 keeps it.
    if (gGraphicsCaps.gles20.isPowerVROrAdreno && function == kFuncGreater && alphaRef <= 0.01f)
        function = kFuncDisabled;
    // The fixed alpha test exists only through the extension. Elsewhere no GL call is made, and
    // the function and reference are just recorded below.
    if (gGraphicsCaps.gles20.hasAlphaTestQCOM && (function != m_AlphaFunc || alphaRef != m_AlphaRef))
    {
        GLES20AlphaFuncQCOMFn alphaFunc = GetAlphaFuncQCOM();
        if (function != kFuncDisabled && alphaFunc != nullptr)
        {
            alphaFunc(GLES20CompareFunction(UInt32(function)), alphaRef);
            gl.glEnable(GL_ALPHA_TEST_QCOM);
        }
        else
        {
            gl.glDisable(GL_ALPHA_TEST_QCOM);
        }
    }
    // The function is stored after the replacement above, so the next comparison is with what was
    // really applied.
    m_AlphaFunc = function;
    m_AlphaRef = alphaRef;
}

void GLES20GfxDevice::SetDepthState(const GfxDepthStateObject* stateObject)
{
    const DeviceDepthStateGLES20* state = static_cast<const DeviceDepthStateGLES20*>(stateObject);
    if (state == m_CurrentDepth)
        return;
    m_CurrentDepth = state;
    if (state == nullptr)
        return;
    const GLES20Functions& gl = gGLES20;
    if (int(state->depthFunc) != m_DepthFunc)
    {
        // GL_NEVER stands for "no depth test" here. With the test disabled, GL passes every
        // fragment and also writes no depth, whatever the depth mask says.
        if (state->depthFunc == GL_NEVER)
        {
            gl.glDisable(GL_DEPTH_TEST);
        }
        else
        {
            gl.glDepthFunc(state->depthFunc);
            gl.glEnable(GL_DEPTH_TEST);
        }
        m_DepthFunc = int(state->depthFunc);
    }
    // Reduced to 0 or 1 so that any non-zero setting compares equal to the cached value.
    const int write = state->sourceState.depthWrite != 0 ? 1 : 0;
    if (write != m_DepthWrite)
    {
        gl.glDepthMask(GLboolean(write));
        m_DepthWrite = write;
    }
}

void GLES20GfxDevice::SetStencilState(const GfxStencilStateObject* stateObject, int stencilRef)
{
    const DeviceStencilStateGLES20* state = static_cast<const DeviceStencilStateGLES20*>(stateObject);
    // The reference comes with the call and not with the object, so a new reference alone sends
    // the state again. Unlike blend and depth, the single stencil values are not compared, and all
    // of them are sent.
    if (state == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_CurrentStencil = state;
    if (state == nullptr)
        return;
    const GLES20Functions& gl = gGLES20;
    const GfxStencilState& desc = state->sourceState;
    SetCap(GL_STENCIL_TEST, desc.stencilEnable != 0);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gl.glStencilFuncSeparate(GL_FRONT, state->funcFront, stencilRef, desc.readMask);
        gl.glStencilOpSeparate(GL_FRONT, state->failFront, state->depthFailFront, state->passFront);
        gl.glStencilFuncSeparate(GL_BACK, state->funcBack, stencilRef, desc.readMask);
        gl.glStencilOpSeparate(GL_BACK, state->failBack, state->depthFailBack, state->passBack);
    }
    else
    {
        // One function and one set of operations serve both faces here, and the front ones are
        // used.
        gl.glStencilFunc(state->funcFront, stencilRef, desc.readMask);
        gl.glStencilOp(state->failFront, state->depthFailFront, state->passFront);
    }
    gl.glStencilMask(desc.writeMask);
    m_StencilRef = stencilRef;
}

void GLES20GfxDevice::SetRasterState(const GfxRasterStateObject* stateObject)
{
    const DeviceRasterStateGLES20* state = static_cast<const DeviceRasterStateGLES20*>(stateObject);
    if (state == m_CurrentRaster)
        return;
    m_CurrentRaster = state;
    if (state == nullptr)
        return;
    const GLES20Functions& gl = gGLES20;
    const GfxRasterState& desc = state->sourceState;
    const int cull = int(desc.cullMode);
    if (cull != m_CullMode)
    {
        if (cull == kCullOff)
        {
            gl.glDisable(GL_CULL_FACE);
        }
        else
        {
            // Which triangles count as front is decided by ApplyFrontFace; this only picks the
            // side to drop.
            gl.glCullFace(cull == kCullFront ? GL_FRONT : GL_BACK);
            gl.glEnable(GL_CULL_FACE);
        }
        m_CullMode = cull;
    }
    const float factor = desc.slopeScaledDepthBias, units = float(desc.depthBias);
    if (factor != m_PolygonOffsetFactor || units != m_PolygonOffsetUnits)
    {
        gl.glPolygonOffset(factor, units);
        // The offset is enabled if either part is non-zero. A slope factor of 0 with 1 unit still
        // needs it; 0 and 0 switch it off.
        SetCap(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        m_PolygonOffsetFactor = factor;
        m_PolygonOffsetUnits = units;
    }
}

// The two flips cancel out: with neither or both set the front is clockwise, with exactly one it
// is counter-clockwise.
void GLES20GfxDevice::ApplyFrontFace() { gGLES20.glFrontFace(m_InvertCulling != m_BackfaceFlip ? GL_CCW : GL_CW); }

void GLES20GfxDevice::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    ApplyFrontFace();
}

void GLES20GfxDevice::SetNormalizationBackface(int mode, bool backface)
{
    // Stored before the early return, since the mode can change while the backface flag stays the
    // same.
    m_NormalizationMode = mode;
    if (backface == m_BackfaceFlip)
        return;
    m_BackfaceFlip = backface;
    ApplyFrontFace();
}

void GLES20GfxDevice::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_Transform.worldMatrix, matrix, sizeof(m_Transform.worldMatrix));
    // Only marks the world matrix as changed; the product with the view is brought up to date when
    // it is asked for, as in GetWorldViewMatrix.
    m_Transform.dirtyFlags |= TransformState::kWorldDirty;
}

// The view goes into the built-in parameters as well, where GetViewMatrix and SetLight read it.
void GLES20GfxDevice::SetViewMatrix(const float matrix[16]) { m_Transform.SetViewMatrix(matrix, m_BuiltinParamValues); }

void GLES20GfxDevice::SetProjectionMatrix(const float matrix[16])
{
    // Kept in two places: the transform state holds the matrix as given, and the shader parameter
    // gets the same values at once.
    std::memcpy(m_Transform.projectionMatrixOriginal, matrix, sizeof(m_Transform.projectionMatrixOriginal));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
}

void GLES20GfxDevice::GetWorldViewMatrix(float outMatrix[16]) const
{
    // The cast lets a const getter refresh the cached product, so calling it can write to the
    // transform state and the built-in parameters are handed over with it.
    TransformState& transform = const_cast<TransformState&>(m_Transform);
    transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    std::memcpy(outMatrix, transform.worldViewMatrix, sizeof(transform.worldViewMatrix));
}

const float* GLES20GfxDevice::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }

void GLES20GfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // These settings are only remembered; no GL call is made here.
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterialMode = colorMaterial;
}

void GLES20GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    for (int i = 0; i < 3; ++i)
    {
        m_MatAmbient[i] = ambient[i];
        m_MatSpecular[i] = specular[i];
        m_MatEmission[i] = emissive[i];
    }
    // Alpha is fixed at 1 for ambient, specular and emission. Only the diffuse colour keeps the
    // alpha it came with.
    m_MatAmbient[3] = m_MatSpecular[3] = m_MatEmission[3] = 1.0f;
    std::memcpy(m_MatDiffuse, diffuse, sizeof(m_MatDiffuse));
    // Turns a 0 to 1 setting into an exponent of 0 to 128: 0.5 gives 64, and 2.0 is first cut to 1
    // and gives 128.
    m_Shininess = std::min(1.0f, std::max(0.0f, shininess)) * 128.0f;
}

void GLES20GfxDevice::SetColor(const float color[4])
{
    std::memcpy(m_ConstantColor, color, sizeof(m_ConstantColor));
    // Passed on to the immediate-mode colour too, so both hold the same value.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GLES20GfxDevice::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    gGLES20.glViewport(x, y, width, height);
}

void GLES20GfxDevice::GetViewport(int outValues[4]) const { std::memcpy(outValues, m_Viewport, sizeof(m_Viewport)); }

void GLES20GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    // Setting a rectangle also turns the test on, so callers need no separate enable. The
    // rectangle itself is sent every time.
    if (m_ScissorEnabled != 1)
    {
        gGLES20.glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    gGLES20.glScissor(x, y, width, height);
}

void GLES20GfxDevice::DisableScissor()
{
    // The stored rectangle is left alone, so GetScissorRect still returns the last one after the
    // test is off.
    if (m_ScissorEnabled == 1)
    {
        gGLES20.glDisable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GLES20GfxDevice::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_ScissorRect, sizeof(m_ScissorRect));
}

TextureCombinersHandle GLES20GfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                               const Prismel::PropertyValueSheet*, bool, bool)
{
    // The generated program reads the vertex, colour and normal inputs and one per unit.
    if (count < 0 || count + 3 >= gGraphicsCaps.gles20.maxVertexAttribs || (count > 0 && stages == nullptr))
        return TextureCombinersHandle();
    // The object holds just the count and the caller's pointer. The matching release is
    // DeleteTextureCombiners, which uses the same memory label.
    TextureCombinersGLES20* combiners = VORNA_NEW(TextureCombinersGLES20, kMemGfxDevice)();
    combiners->count = count;
    combiners->stages = stages;
    return TextureCombinersHandle(combiners);
}

void GLES20GfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TextureCombinersGLES20* object = static_cast<TextureCombinersGLES20*>(combiners.object);
    if (object != nullptr)
        VORNA_DELETE(object, kMemGfxDevice);
    // Clearing the caller's handle makes a second delete through it harmless; other copies of the
    // handle still point at the freed object.
    combiners = TextureCombinersHandle();
}

void GLES20GfxDevice::SetTextureCombiners(TextureCombinersHandle handle, const Prismel::PropertyValueSheet* props)
{
    const TextureCombinersGLES20* combiners = static_cast<const TextureCombinersGLES20*>(handle.object);
    if (combiners == nullptr)
        return;
    // The smallest of three limits wins: with 6 stages, 4 units on the device and a larger array
    // size, 4 units are set and the last 2 stages are ignored.
    m_UnitCount = std::min(std::min(combiners->count, gGraphicsCaps.maxTexUnits), int(kMaxTextureUnits));
    for (int unit = 0; unit < m_UnitCount; ++unit)
    {
        const Prismel::TexStage& stage = combiners->stages[unit];
        // A stage whose binding finds no texture keeps what the unit had before, but its colour
        // and combiners below are still updated.
        if (Prismel::TexEnv* env = Prismel::GetTexEnvForBinding(stage.texture, props))
        {
            Prismel::TexEnvData data;
            env->PrepareData(unit, props, data);
            Prismel::ApplyTexEnvData(unit, unit, data);
        }
        stage.constantColor.Evaluate(props, m_Units[unit].envColor);
        m_Units[unit].colorCombiner = stage.colorCombiner;
        m_Units[unit].alphaCombiner = stage.alphaCombiner;
    }
    // Drops the bits of units past the count. With 2 units, (1 << 2) - 1 is 3, so the masks keep
    // only bits 0 and 1 and an old unit can no longer ask for positions or normals.
    const int unusedBits = ~((1 << m_UnitCount) - 1);
    m_PositionTexGenMask &= ~unusedBits;
    m_NormalTexGenMask &= ~unusedBits;
    // Combiners are used without a program of the pass. The texgen queries answer only while this
    // is null, so a program chosen later by SetShaders turns them off.
    m_CurrentProgram = nullptr;
    // Texture calls in the loop may have moved the active unit. Both GL and the cached number go
    // back to unit 0 together.
    if (m_ActiveUnit != 0)
    {
        gGLES20.glActiveTexture(GL_TEXTURE0);
        m_ActiveUnit = 0;
    }
}

void GLES20GfxDevice::UpdateTexGenMasks(int unit)
{
    // Each unit owns one bit. Unit 2 has bit 4, which is set or cleared without touching the
    // others, so a test of the whole mask tells whether any unit needs the input.
    const int bit = 1 << unit;
    m_PositionTexGenMask = m_Units[unit].texGenNeedsPosition ? m_PositionTexGenMask | bit : m_PositionTexGenMask & ~bit;
    m_NormalTexGenMask = m_Units[unit].texGenNeedsNormal ? m_NormalTexGenMask | bit : m_NormalTexGenMask & ~bit;
}

void GLES20GfxDevice::SetTexture(ShaderType, int unit, int, GfxTextureId texture, int dim, float)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    TextureUnitStateGLES20& state = m_Units[unit];
    // The texture match counts only for a unit below the current count. A unit dropped by a
    // shorter combiner set must go on, even with the same texture, to raise the count again and
    // get its mask bits back.
    if (unit < m_UnitCount && state.texture == int(texture))
        return;
    // glBindTexture works on the active unit, so the switch has to come first.
    if (unit != m_ActiveUnit)
    {
        gGLES20.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        m_ActiveUnit = unit;
    }
    gGLES20.glBindTexture(dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GLuint(texture));
    m_UnitCount = std::max(m_UnitCount, unit + 1);
    state.texture = int(texture);
    state.dimension = dim;
    // -1 marks a unit with no texgen mode set yet; a mode already given by SetTextureTransform is
    // kept.
    if (state.texGen == -1)
        state.texGen = kTexGenDisabled;
    UpdateTexGenMasks(unit);
}

void GLES20GfxDevice::SetTextureTransform(int unit, int, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    TextureUnitStateGLES20& state = m_Units[unit];
    state.texGen = texGen;
    // Object and eye-linear modes compute coordinates from the position, the three modes below
    // from the normal. The flags are kept so that SetTexture can rebuild the masks without looking
    // at the mode.
    state.texGenNeedsPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.texGenNeedsNormal = texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    std::memcpy(state.matrix, identity || matrix == nullptr ? kIdentity : matrix, sizeof(state.matrix));
    state.matrixIsIdentity = identity;
    UpdateTexGenMasks(unit);
}

bool GLES20GfxDevice::IsPositionRequiredForTexGen() const
{
    // A program handles its own inputs, so the masks matter only when none is set.
    return m_PositionTexGenMask != 0 && m_CurrentProgram == nullptr;
}

bool GLES20GfxDevice::IsNormalRequiredForTexGen() const { return m_NormalTexGenMask != 0 && m_CurrentProgram == nullptr; }

bool GLES20GfxDevice::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_UnitCount || m_CurrentProgram != nullptr)
        return false;
    // Reads the mode itself and not the mask, and units at or past the count always answer false.
    return m_Units[unit].texGen == kTexGenObject || m_Units[unit].texGen == kTexGenEyeLinear;
}

bool GLES20GfxDevice::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_UnitCount || m_CurrentProgram != nullptr)
        return false;
    const int mode = m_Units[unit].texGen;
    return mode == kTexGenSphereMap || mode == kTexGenCubeReflect || mode == kTexGenCubeNormal;
}

void GLES20GfxDevice::SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                                 const Prismel::PropertyValueSheet* props)
{
    // Cleared first, so a null array or an empty fragment slot leaves no program selected. Only
    // the fragment slot is looked at to find the program.
    m_CurrentProgram = nullptr;
    const Prismel::ProgramVariant* fragment = programs != nullptr ? programs[kShaderFragment] : nullptr;
    if (fragment != nullptr)
        m_CurrentProgram = AsGlslGpuProgramGLES20(fragment->GetGpuProgram());
    m_CurrentProperties = props;
}

void GLES20GfxDevice::DisableLights(int startLight)
{
    // startLight is also the number of lights left on. It is held between 0 and the device's
    // limit, so -1 gives 0.
    m_LightCount = std::max(0, std::min(gGraphicsCaps.maxLights, startLight));
    for (int light = m_LightCount; light < kMaxVertexLights; ++light)
    {
        // Unused slots are made black up to the full array size, not just to the device's limit,
        // so no old light colour stays in the parameters.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, 0.0f, 0.0f, 0.0f, 0.0f);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

void GLES20GfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxVertexLights)
        return;
    m_LightTypes[light] = data.type;
    // Lights are turned into view space right here with the present view matrix. The view has to
    // be set before the lights, and lights set earlier are not updated when it changes.
    const float* view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);

    float direction[3];
    if (data.spotAngle > 0.0f)
    {
        TransformDirection(view, data.spotDirection, direction);
        // Negated, so the stored vector points back towards the light and not along its beam.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightSpotDirection0 + light, -direction[0], -direction[1],
                                            -direction[2], 0.0f);
    }
    else
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightSpotDirection0 + light, 0.0f, 0.0f, 1.0f, 0.0f);
    }

    if (data.type == kLightDirectional)
    {
        TransformDirection(view, data.position, direction);
        // For a directional light the position field holds a direction. It is negated to point at
        // the light, and w = 0 marks it as having no place.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, -direction[0], -direction[1],
                                            -direction[2], 0.0f);
    }
    else
    {
        float position[3];
        TransformDirection(view, data.position, position);
        // A point has to be moved as well as turned, so the view's translation is added, and w = 1
        // marks a real position.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, position[0] + view[12],
                                            position[1] + view[13], position[2] + view[14], 1.0f);
    }
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, data.color);

    // The first two values are for the spot cone and stay at -1 and 1 for other lights; the last
    // is the range squared, so a range of 10 gives 100.
    float atten[4] = {-1.0f, 1.0f, data.quadAtten, data.range * data.range};
    if (data.type == kLightSpot)
    {
        const float angle = data.spotAngle * 3.14159265358979f / 180.0f;
        const float cosHalf = std::cos(angle * 0.5f);
        const float difference = std::cos(angle * 0.25f) - cosHalf;
        // The cone goes from the cosine of half the angle to that of a quarter. For 60 degrees
        // these are about 0.866 and 0.966, so the scale is 1 / 0.1, about 10. An angle of 0 makes
        // both cosines 1, and the test avoids dividing by zero.
        atten[0] = cosHalf;
        atten[1] = difference != 0.0f ? 1.0f / difference : 1.0f;
    }
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightAtten0 + light, atten);
}

void GLES20GfxDevice::SetAmbient(const float ambient[4])
{
    std::memcpy(m_AmbientLight, ambient, sizeof(m_AmbientLight));
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, ambient);
}

void GLES20GfxDevice::EnableFog(const GfxFogParams& fog) { m_FogParams = fog; }

void GLES20GfxDevice::DisableFog()
{
    // Only mode and density are reset; the other fog values stay until the next EnableFog.
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

void GLES20GfxDevice::UseProgramCached(GLuint program)
{
    // Works only if every program change goes through here. A direct glUseProgram elsewhere would
    // leave the cached number wrong, and a needed switch would be skipped.
    if (int(program) == m_UsedProgram)
        return;
    gGLES20.glUseProgram(program);
    m_UsedProgram = int(program);
}
