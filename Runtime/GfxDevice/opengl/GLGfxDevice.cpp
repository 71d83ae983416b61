// The desktop OpenGL device's state operations. Index: translation tables / construction and
// invalidation / state objects and render state / clear, culling and matrices / lighting,
// material and fog / viewport and scissor / texture units / textures and render surfaces /
// contexts and frames.
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengl/DynamicGLVBO.h"
#include "Runtime/GfxDevice/opengl/GLArrayVBO.h"
#include "Runtime/GfxDevice/opengl/GLBufferVBO.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/RenderTextureGL.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/GfxDevice/opengl/TimerQueryGL.h"
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The tables in this namespace are indexed by the engine's enum value, so their order has to
// follow the enum. Where a table is sized by an enum count, a forgotten entry still compiles and
// reads as 0, while one entry too many fails to compile.
const GLenum kBlendFactorsGL[kBlendCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
                                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                             GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOpsGL[kBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// Both the first entry and the last give GL_ALWAYS, but the setters treat kFuncDisabled apart:
// they switch the whole test off and never send its entry.
const GLenum kCompareFuncsGL[kFuncCount] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// GL_INCR and GL_DECR stop at the ends of the stencil range, whereas the two WRAP forms roll over
// from one end to the other.
const GLenum kStencilOpsGL[kStencilOpCount] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                               GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kColorMaterialsGL[3] = {0, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
// The 0 at each end means that there is no GL target for that value. SetTexture then enables
// nothing and binds nothing.
const GLenum kTexTargetsGL[kTexDimAny + 1] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, 0};
// Indexed by the filter level 0 to 2, which SetTextureParams clamps before reading, and used only
// for textures that have mip levels.
const GLenum kMinFiltersWithMipsGL[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const GLenum kFogModesGL[kFogModeCount] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
const float kBlack[4] = {0, 0, 0, 0};
// Selects the third coordinate unchanged: 0*x + 0*y + 1*z + 0*w = z. It is needed because GL's own
// default plane for R is all zeros, unlike those for S and T.
const float kPlaneR[4] = {0, 0, 1, 0};

// Engine values come from descriptors the engine built; one outside a table reads entry 0.
template<size_t N> GLenum Lookup(const GLenum (&table)[N], UInt32 index) { return table[index < N ? index : 0]; }

// The comparison is exact, so writing -1 into the first component of a cached colour is enough to
// make any colour with a non-negative first component count as changed. A NaN equals nothing, not
// even itself, and is therefore sent again on every call.
bool SameColor(const float a[4], const float b[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void CopyColor(float to[4], const float from[4]) { std::copy(from, from + 4, to); }

// The casts rely on Matrix4x4f being laid out as 16 consecutive floats and nothing else.
void MultiplyMatrices(const float* lhs, const float* rhs, float* out)
{
    MultiplyMatrices4x4(reinterpret_cast<const Matrix4x4f*>(lhs), reinterpret_cast<const Matrix4x4f*>(rhs),
                        reinterpret_cast<Matrix4x4f*>(out));
}

void SetIdentity(float* m)
{
    Matrix4x4f identity;
    std::copy(identity.GetPtr(), identity.GetPtr() + 16, m);
}

void EnableCap(GLenum cap, bool on) { on ? gGL.glEnable(cap) : gGL.glDisable(cap); }
}

// ------------------------------------------------------------ construction and invalidation

namespace
{
// The device constructed last. It is null before the first construction and after that device's
// destructor.
GLGfxDevice* s_LiveDevice = nullptr;
}

GLGfxDevice* GLGfxDevice::GetLiveDevice() { return s_LiveDevice; }

// InvalidateState makes GL calls and reads gGraphicsCaps, so a context must be current and the
// capabilities filled in before a device is constructed. The second wrap mode starts as GL_CLAMP
// and is replaced by SetTextureParams once edge clamping is known to be supported.
GLGfxDevice::GLGfxDevice() : m_WrapModes{GL_REPEAT, GL_CLAMP}, m_DynamicVBO(nullptr)
{
    s_LiveDevice = this;
    m_Renderer = kGfxDeviceKindOpenGL;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    InvalidateState();
    m_State.worldMatrix.SetIdentity();
    ResetActiveRenderTargetsGL();
}

GLGfxDevice::~GLGfxDevice()
{
    // The test matters when a newer device was constructed before this one is destroyed: the
    // pointer then belongs to the newer one and must stay.
    if (s_LiveDevice == this)
        s_LiveDevice = nullptr;
    // Plug-ins may still use the context while they hear of its end.
    NotifyPluginsDeviceEvent(nullptr, kGfxDeviceKindOpenGL, kGfxDeviceEventShutdown);
    // From here to the end the order is fixed by the context. Queries, buffers and framebuffers
    // are GL objects whose deletion needs a current context, so the context is destroyed last.
    ReleaseTimerQueriesGL();
    VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
    for (GLuint framebuffer : {m_State.renderFramebuffer, m_State.resolveFramebuffer})
        if (framebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &framebuffer);
    ResetActiveRenderTargetsGL();
    DestroyMasterGraphicsContext();
}

// Brings the cached state and GL back into agreement when the cache can no longer be trusted. It
// first forgets what was cached, then sends a known baseline and records the parts whose values it
// has just set. A setter that skips redundant calls is only correct as long as its cache field
// matches GL, so new cached state has to be reset on this path too.
void GLGfxDevice::InvalidateState()
{
    m_FogParams.mode = -1;
    m_FogParams.Invalidate();
    m_State.Invalidate();
    InvalidateVertexArrayStateGL();

    const GraphicsCaps& caps = gGraphicsCaps;
    // Each of these calls is guarded because the entry point or the enum exists only with the
    // matching extension. Passing an unsupported enum to glDisable raises a GL error.
    if (caps.gl.hasGLSL)
        gGL.glUseProgramObjectARB(0);
    if (caps.hasVertexPrograms)
        gGL.glDisable(GL_VERTEX_PROGRAM_ARB);
    if (caps.hasFragmentPrograms)
        gGL.glDisable(GL_FRAGMENT_PROGRAM_ARB);
    gGL.glHint(GL_FOG_HINT, GL_NICEST);
    gGL.glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    // This has to precede the eye planes set below. GL multiplies an eye plane by the inverse of
    // the modelview matrix current at the time of the call, so only an identity matrix stores
    // kPlaneR unchanged, in eye space.
    gGL.glLoadIdentity();

    m_State.worldMatrix.SetIdentity();
    SetIdentity(m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView));
    SetIdentity(m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj));
    SetIdentity(m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj));

    const int units = std::min<int>(caps.maxTexUnits, kMaxSupportedTextureUnitsGL);
    for (int i = 0; i < units; ++i)
    {
        // With a single texture unit the multitexture entry point may not exist, and unit 0 is the
        // only one there is, so no selection is needed. SetTexture and ReleaseContextBindings
        // follow the same rule.
        if (caps.maxTexUnits > 1)
            gGL.glActiveTextureARB(GL_TEXTURE0 + i);
        gGL.glTexGenfv(GL_R, GL_EYE_PLANE, kPlaneR);
    }
    ApplyFrontFace();
    UnbindBuffersGL();
    m_State.immediate.Clear();
    // GL is really switched off here and the cache is set to match. DisableFog can then return at
    // once, and the first EnableFog sees a different mode and sends both the mode and the enable.
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// ------------------------------------------------------------ state objects and render state

GfxBlendStateObject* GLGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    bool inserted = false;
    DeviceBlendStateGL* object = m_State.blendStates.GetOrCreate(state, &inserted);
    if (inserted)
        object->alphaFunc = Lookup(kCompareFuncsGL, state.alphaTest);
    return object;
}

GfxDepthStateObject* GLGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    DeviceDepthStateGL* object = m_State.depthStates.GetOrCreate(state, &inserted);
    if (inserted)
        object->depthFunc = Lookup(kCompareFuncsGL, state.depthFunc);
    return object;
}

GfxStencilStateObject* GLGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    // As with the blend states, translation happens once, at insertion, and later requests for the
    // same description return the finished object.
    bool inserted = false;
    DeviceStencilStateGL* object = m_State.stencilStates.GetOrCreate(state, &inserted);
    if (inserted)
    {
        object->stencilEnable = state.stencilEnable != 0;
        object->readMask = state.readMask;
        object->writeMask = state.writeMask;
        object->stencilFuncFront = Lookup(kCompareFuncsGL, state.stencilFuncFront);
        object->stencilFailOpFront = Lookup(kStencilOpsGL, state.stencilFailOpFront);
        object->depthFailOpFront = Lookup(kStencilOpsGL, state.depthFailOpFront);
        // The description's pass operation lands in depthPassOp because GL applies its third
        // stencil operation when both the stencil test and the depth test pass.
        object->depthPassOpFront = Lookup(kStencilOpsGL, state.stencilPassOpFront);
        object->stencilFuncBack = Lookup(kCompareFuncsGL, state.stencilFuncBack);
        object->stencilFailOpBack = Lookup(kStencilOpsGL, state.stencilFailOpBack);
        object->depthFailOpBack = Lookup(kStencilOpsGL, state.depthFailOpBack);
        object->depthPassOpBack = Lookup(kStencilOpsGL, state.stencilPassOpBack);
    }
    return object;
}

GfxRasterStateObject* GLGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return m_State.rasterStates.GetOrCreate(state);
}

// Works in two stages: an early exit when both the object and the reference value are unchanged,
// then a comparison field by field against m_State, so that two different objects with common
// settings cost only the calls that differ. A null state is remembered but leaves GL as it is.
// Clear and SetRenderTargets set currentBlendState to null to force the next call past the early
// exit.
void GLGfxDevice::SetBlendState(const GfxBlendStateObject* state, float alphaRef)
{
    const DeviceBlendStateGL* object = static_cast<const DeviceBlendStateGL*>(state);
    if (object == m_State.currentBlendState && alphaRef == m_State.alphaValue)
        return;
    m_State.currentBlendState = object;
    if (object == nullptr)
        return;
    const GfxBlendState& desc = object->sourceState;
    const GraphicsCaps& caps = gGraphicsCaps;

    // A depth-format colour surface writes no colour.
    const int mask = IsActiveColorSurfaceWritable() ? int(desc.renderTargetWriteMask & kColorWriteAll) : 0;
    if (mask != m_State.colorWriteMask)
    {
        gGL.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                        (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    const int src = int(Lookup(kBlendFactorsGL, desc.srcBlend)), dst = int(Lookup(kBlendFactorsGL, desc.dstBlend));
    const int srcA = int(Lookup(kBlendFactorsGL, desc.srcBlendAlpha)), dstA = int(Lookup(kBlendFactorsGL, desc.dstBlendAlpha));
    // One times the source plus zero times the destination is just the source, so blending is
    // turned off. The cached factors are left alone, since GL also keeps its factors while
    // blending is disabled.
    if (src == GL_ONE && dst == GL_ZERO && srcA == GL_ONE && dstA == GL_ZERO)
    {
        if (m_State.blending != 0)
        {
            gGL.glDisable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        if (src != m_State.srcBlend || dst != m_State.destBlend || srcA != m_State.srcBlendAlpha ||
            dstA != m_State.destBlendAlpha)
        {
            // Without separate alpha blending the colour factors apply to alpha as well. All four
            // requested factors are cached either way, so an unchanged request is still
            // recognised.
            if (caps.hasSeparateAlphaBlend)
                gGL.glBlendFuncSeparateEXT(src, dst, srcA, dstA);
            else
                gGL.glBlendFunc(src, dst);
            m_State.srcBlend = src;
            m_State.destBlend = dst;
            m_State.srcBlendAlpha = srcA;
            m_State.destBlendAlpha = dstA;
        }
        const int op = int(Lookup(kBlendOpsGL, desc.blendOp)), opA = int(Lookup(kBlendOpsGL, desc.blendOpAlpha));
        if (op != m_State.blendOp || opA != m_State.blendOpAlpha)
        {
            // An operation the hardware lacks is not sent, and the previous equation stays in
            // force. The cache keeps the previous value too, so it still describes what GL holds,
            // and a later supported operation is compared against the right one.
            bool supported = true;
            for (int o : {op, opA})
            {
                if ((o == GL_FUNC_SUBTRACT || o == GL_FUNC_REVERSE_SUBTRACT) && !caps.hasBlendSub)
                    supported = false;
                if ((o == GL_MIN || o == GL_MAX) && !caps.hasBlendMinMax)
                    supported = false;
            }
            if (supported)
            {
                if (caps.hasSeparateAlphaBlend)
                    gGL.glBlendEquationSeparateEXT(op, opA);
                else
                    gGL.glBlendEquation(op);
                m_State.blendOp = op;
                m_State.blendOpAlpha = opA;
            }
        }
        // Comparing with 1 rather than testing for 0 means that any other cached value, including
        // an unknown marker, leads to the GL call. The same pattern serves the scissor and light
        // flags.
        if (m_State.blending != 1)
        {
            gGL.glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    // An out-of-range value becomes 0, the same entry Lookup fell back to when the object was
    // created, so the index tested here and object->alphaFunc describe the same function.
    const int alphaTest = int(desc.alphaTest < kFuncCount ? desc.alphaTest : 0);
    if (alphaTest != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        if (alphaTest == kFuncDisabled)
            gGL.glDisable(GL_ALPHA_TEST);
        else
        {
            gGL.glAlphaFunc(object->alphaFunc, alphaRef);
            gGL.glEnable(GL_ALPHA_TEST);
        }
        m_State.alphaFunc = alphaTest;
        // The reference value is stored even when the test is disabled. Otherwise the early exit
        // at the top would never match for a state without alpha test whose alphaRef had changed.
        m_State.alphaValue = alphaRef;
    }
}

// There is no early exit on the pointer here. Every call compares the values, which costs little
// and needs no forced reset of currentRasterState.
void GLGfxDevice::SetRasterState(const GfxRasterStateObject* state)
{
    const DeviceRasterStateGL* object = static_cast<const DeviceRasterStateGL*>(state);
    m_State.currentRasterState = object;
    if (object == nullptr)
        return;
    const GfxRasterState& desc = object->sourceState;
    const int cull = int(desc.cullMode);
    if (cull != m_State.culling)
    {
        if (cull == kCullOff)
            gGL.glDisable(GL_CULL_FACE);
        else
        {
            gGL.glCullFace(cull == kCullFront ? GL_FRONT : GL_BACK);
            gGL.glEnable(GL_CULL_FACE);
        }
        m_State.culling = cull;
    }
    const float slope = desc.slopeScaledDepthBias;
    const float bias = float(desc.depthBias);
    if (slope != m_State.offsetFactor || bias != m_State.offsetUnits)
    {
        gGL.glPolygonOffset(slope, bias);
        // The offset is enabled if either term is non-zero: slope 0 with bias -1 still needs it,
        // and only 0 and 0 turn it off. This covers filled polygons; the switch for lines belongs
        // to SetWireframe and uses the same factor and units.
        EnableCap(GL_POLYGON_OFFSET_FILL, slope != 0.0f || bias != 0.0f);
        m_State.offsetFactor = slope;
        m_State.offsetUnits = bias;
    }
}

// The pointer alone decides the early exit, so code that changes the depth mask directly must also
// set currentDepthState to null, as Clear does.
void GLGfxDevice::SetDepthState(const GfxDepthStateObject* state)
{
    const DeviceDepthStateGL* object = static_cast<const DeviceDepthStateGL*>(state);
    if (object == m_State.currentDepthState)
        return;
    m_State.currentDepthState = object;
    if (object == nullptr)
        return;
    const int func = int(object->sourceState.depthFunc < kFuncCount ? object->sourceState.depthFunc : 0);
    if (func != m_State.depthFunc)
    {
        // GL writes no depth while GL_DEPTH_TEST is off, whatever the depth mask says. A state
        // that should write depth without comparing needs the always function, not the disabled
        // one.
        if (func == kFuncDisabled)
            gGL.glDisable(GL_DEPTH_TEST);
        else
        {
            gGL.glDepthFunc(object->depthFunc);
            gGL.glEnable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = func;
    }
    const int write = object->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        gGL.glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = write;
    }
}

// The reference value is not part of the state object, so it takes part in the early exit. Past
// that point everything is sent without finer comparison.
void GLGfxDevice::SetStencilState(const GfxStencilStateObject* state, int stencilRef)
{
    const DeviceStencilStateGL* object = static_cast<const DeviceStencilStateGL*>(state);
    if (object == m_State.currentStencilState && stencilRef == m_State.stencilRef)
        return;
    m_State.currentStencilState = object;
    m_State.stencilRef = stencilRef;
    if (object == nullptr)
        return;
    EnableCap(GL_STENCIL_TEST, object->stencilEnable);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGL.glStencilFuncSeparate(GL_FRONT, object->stencilFuncFront, stencilRef, object->readMask);
        gGL.glStencilOpSeparate(GL_FRONT, object->stencilFailOpFront, object->depthFailOpFront, object->depthPassOpFront);
        gGL.glStencilFuncSeparate(GL_BACK, object->stencilFuncBack, stencilRef, object->readMask);
        gGL.glStencilOpSeparate(GL_BACK, object->stencilFailOpBack, object->depthFailOpBack, object->depthPassOpBack);
    }
    else
    {
        // With one-sided stencil the front settings serve both faces, and the back settings of the
        // description have no effect.
        gGL.glStencilFunc(object->stencilFuncFront, stencilRef, object->readMask);
        gGL.glStencilOp(object->stencilFailOpFront, object->depthFailOpFront, object->depthPassOpFront);
    }
    // glStencilMask sets the write mask for front and back together, matching the single writeMask
    // in the description.
    gGL.glStencilMask(object->writeMask);
}

void GLGfxDevice::SetSRGBWrite(bool enable) { EnableCap(GL_FRAMEBUFFER_SRGB, enable); }
// Asks GL itself instead of a cached copy, so the answer also reflects changes made outside
// SetSRGBWrite.
bool GLGfxDevice::GetSRGBWrite() { return gGL.glIsEnabled(GL_FRAMEBUFFER_SRGB) != GL_FALSE; }

// ------------------------------------------------------------ clear, culling and matrices

void GLGfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield bits = 0;
    // When the active colour surface takes no colour, the colour bit is dropped and the remaining
    // buffers are still cleared.
    if (!IsActiveColorSurfaceWritable())
        clearFlags &= ~UInt32(kGfxClearColor);
    if (clearFlags & kGfxClearColor)
    {
        if (m_State.colorWriteMask != kColorWriteAll)
        {
            gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorWriteMask = kColorWriteAll;
            m_State.currentBlendState = nullptr;
        }
        gGL.glClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // Sent without consulting the cached value, unlike the colour mask above.
        gGL.glDepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        m_State.currentDepthState = nullptr;
        gGL.glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gGL.glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gGL.glClear(bits);
}

// Both flags false or both true gives GL_CW, and exactly one true gives GL_CCW. Callers must store
// the changed flag in m_State before calling, since the result is worked out from there.
void GLGfxDevice::ApplyFrontFace()
{
    // The engine's front faces wind clockwise; each of the two flags flips them.
    gGL.glFrontFace(m_State.appBackfaceMode == m_State.userBackfaceMode ? GL_CW : GL_CCW);
}

void GLGfxDevice::SetInvertCulling(bool invert)
{
    if (invert == m_State.appBackfaceMode)
        return;
    m_State.appBackfaceMode = invert;
    ApplyFrontFace();
}

// Mode 0 leaves normals as transformed, 1 asks for the cheaper rescaling and any other value for
// full normalisation. Rescaling applies one factor taken from the modelview matrix, so it is right
// only for unit normals under uniform scale. Where it is unsupported, mode 1 falls back to full
// normalisation, which gives the same lengths at a higher cost.
void GLGfxDevice::SetNormalizationBackface(int mode, bool backface)
{
    const bool rescale = gGraphicsCaps.gl.hasRescaleNormal;
    if (mode != m_State.normalization)
    {
        if (mode == 0)
        {
            gGL.glDisable(GL_NORMALIZE);
            if (rescale)
                gGL.glDisable(GL_RESCALE_NORMAL);
        }
        else if (mode == 1)
        {
            if (rescale)
            {
                gGL.glEnable(GL_RESCALE_NORMAL);
                gGL.glDisable(GL_NORMALIZE);
            }
            else
                gGL.glEnable(GL_NORMALIZE);
        }
        else
        {
            gGL.glEnable(GL_NORMALIZE);
            if (rescale)
                gGL.glDisable(GL_RESCALE_NORMAL);
        }
        m_State.normalization = mode;
    }
    if (backface != m_State.userBackfaceMode)
    {
        m_State.userBackfaceMode = backface;
        ApplyFrontFace();
    }
}

void GLGfxDevice::SetWireframe(bool wire)
{
    EnableCap(GL_POLYGON_OFFSET_LINE, wire);
    gGL.glPolygonMode(GL_FRONT_AND_BACK, wire ? GL_LINE : GL_FILL);
    m_State.wireframe = wire;
}

// Rebuilds GL's modelview matrix as view times world from the stored view matrix, so repeated
// calls replace the world matrix rather than pile up. It expects GL_MODELVIEW to be the current
// matrix mode, which is why the methods that switch modes for the projection and texture matrices
// switch back afterwards.
void GLGfxDevice::SetWorldMatrix(const float matrix[16])
{
    std::copy(matrix, matrix + 16, m_State.worldMatrix.GetPtr());
    gGL.glLoadMatrixf(m_BuiltinParamValues.GetMatrixParam(kShaderMatView));
    gGL.glMultMatrixf(matrix);
}

void GLGfxDevice::SetViewMatrix(const float matrix[16])
{
    gGL.glMatrixMode(GL_MODELVIEW);
    gGL.glLoadMatrixf(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    // The product uses the projection stored at this moment, and SetProjectionMatrix does not
    // recompute it. For a matching view-projection matrix, set the projection first and the view
    // second.
    MultiplyMatrices(m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), matrix,
                     m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj));
    // GL's modelview matrix now holds the view alone, which corresponds to an identity world
    // matrix. Any world matrix has to be set again after a view change.
    m_State.worldMatrix.SetIdentity();
}

void GLGfxDevice::SetProjectionMatrix(const float matrix[16])
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    gGL.glMatrixMode(GL_PROJECTION);
    gGL.glLoadMatrixf(matrix);
    gGL.glMatrixMode(GL_MODELVIEW);
}

// Reads the product back from GL, because m_State holds only the world matrix. The result does not
// depend on the current matrix mode.
void GLGfxDevice::GetWorldViewMatrix(float outMatrix[16]) const { gGL.glGetFloatv(GL_MODELVIEW_MATRIX, outMatrix); }

// ------------------------------------------------------------ lighting, material and fog

void GLGfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    if (int(on) != m_State.lighting)
    {
        EnableCap(GL_LIGHTING, on);
        m_State.lighting = on;
    }
    if (gGraphicsCaps.gl.hasSeparateSpecular && int(separateSpecular) != m_State.separateSpecular)
    {
        gGL.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separateSpecular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        EnableCap(GL_COLOR_SUM, separateSpecular);
        m_State.separateSpecular = separateSpecular;
    }
    if (colorMaterial != m_State.colorMaterial)
    {
        if (colorMaterial != kColorMatDisabled)
        {
            // The tracked property is chosen before tracking is enabled. In the other order the
            // current colour would at once be written to whichever property was selected before.
            gGL.glColorMaterial(GL_FRONT_AND_BACK, Lookup(kColorMaterialsGL, UInt32(colorMaterial)));
            gGL.glEnable(GL_COLOR_MATERIAL);
        }
        else
        {
            gGL.glDisable(GL_COLOR_MATERIAL);
            // The vertex colours have overwritten the material colours.
            m_State.matAmbient[0] = m_State.matDiffuse[0] = m_State.matSpecular[0] = m_State.matEmissive[0] = -1.0f;
        }
        m_State.colorMaterial = colorMaterial;
    }
}

// Sends only the colours that differ from the cache, then marks as unknown those that vertex
// colours are about to overwrite, so that the next call sends them again.
void GLGfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                              const float emissive[4], float shininess)
{
    const struct { const float* value; float* cache; GLenum name; } colors[] = {
        {ambient, m_State.matAmbient, GL_AMBIENT},
        {diffuse, m_State.matDiffuse, GL_DIFFUSE},
        {specular, m_State.matSpecular, GL_SPECULAR},
        {emissive, m_State.matEmissive, GL_EMISSION},
    };
    for (const auto& c : colors)
        if (!SameColor(c.value, c.cache))
        {
            gGL.glMaterialfv(GL_FRONT, c.name, c.value);
            CopyColor(c.cache, c.value);
        }
    if (shininess != m_State.matShininess)
    {
        // The engine's 0 to 1 range maps to GL's 0 to 128, so 0.5 becomes 64. Values outside the
        // range are clamped because GL rejects an exponent above 128. The cache keeps the
        // unclamped input, which is what the comparison sees next time.
        gGL.glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(shininess, 0.0f, 1.0f) * 128.0f);
        m_State.matShininess = shininess;
    }
    // The vertex colour replaces these at draw time.
    if (m_State.colorMaterial == 1)
        m_State.matEmissive[0] = -1.0f;
    else if (m_State.colorMaterial == 2)
        m_State.matAmbient[0] = m_State.matDiffuse[0] = -1.0f;
}

void GLGfxDevice::SetColor(const float color[4]) { gGL.glColor4fv(color); }

// Turns off every light from startLight upwards. With startLight 2, lights 0 and 1 stay on, the
// later enabled ones are disabled, and shader light colours 2 and 3 become black. A negative start
// counts as 0.
void GLGfxDevice::DisableLights(int startLight)
{
    const int count = std::min<int>(gGraphicsCaps.maxLights, kMaxSupportedVertexLights);
    for (int i = std::max(startLight, 0); i < count; ++i)
        if (m_State.lights[i].enabled != 0)
        {
            // Disabling a light keeps its parameters in GL, so the colour is blackened separately.
            // This needs no cache update, because SetLight sends the colours on every call.
            gGL.glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, kBlack);
            gGL.glDisable(GL_LIGHT0 + i);
            m_State.lights[i].enabled = 0;
        }
    // Only four lights are mirrored in shader parameters. They are blackened whether or not the GL
    // light was enabled, so shaders never see an old colour.
    for (int i = std::max(startLight, 0); i <= 3; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, kBlack);
}

// Feeds each light to fixed-function GL and, for the first four, to the built-in shader
// parameters. GL transforms the position and spot direction by the modelview matrix current at the
// call, while the shader values use the stored view matrix. The two agree only when the modelview
// holds the view alone, that is after SetViewMatrix and before SetWorldMatrix. An index out of
// range is ignored.
void GLGfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    DeviceStateGL::Light& cache = m_State.lights[light];
    const GLenum id = GL_LIGHT0 + light;
    if (cache.enabled != 1)
    {
        gGL.glEnable(id);
        cache.enabled = 1;
    }
    const float* p = data.position;
    // For a directional light the data holds the direction in which light travels, while GL
    // expects the direction towards the light, with w = 0. Hence the negation: (0, -1, 0) shining
    // down becomes (0, 1, 0, 0).
    const float position[4] = {-p[0], -p[1], -p[2], 0.0f};
    gGL.glLightfv(id, GL_POSITION, p[3] == 0.0f ? position : p);
    // A spotAngle of -1 marks a light without a cone, for which the direction has no meaning.
    if (data.spotAngle != -1.0f)
        gGL.glLightfv(id, GL_SPOT_DIRECTION, data.spotDirection);
    gGL.glLightfv(id, GL_DIFFUSE, data.color);
    gGL.glLightfv(id, GL_SPECULAR, data.color);
    gGL.glLightfv(id, GL_AMBIENT, kBlack);
    if (data.quadAtten != cache.attenQuad)
    {
        // Brightness falls off as 1 / (1 + quadAtten * d * d), with the linear term at its GL
        // default of 0. With quadAtten 0.04 at distance 5 this is 1 / (1 + 1), or half.
        gGL.glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.glLightf(id, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        cache.attenQuad = data.quadAtten;
    }
    if (data.spotAngle != cache.spotAngle)
    {
        if (data.spotAngle == -1.0f)
            gGL.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            // GL measures the cutoff from the axis to the edge, hence half the full angle. A 60
            // degree cone gives cutoff 30 and exponent 18 - 6 = 12, and a 90 degree cone gives 45
            // and 9, so wider cones fade more gently.
            gGL.glLightf(id, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gGL.glLightf(id, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        cache.spotAngle = data.spotAngle;
    }
    if (light > 3)
        return;
    const Matrix4x4f& view = *reinterpret_cast<const Matrix4x4f*>(m_BuiltinParamValues.GetMatrixParam(kShaderMatView));
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, data.color);
    // The shader values are in view space. A direction is only rotated and gets w = 0, while a
    // position is also translated and gets w = 1. This branch goes by data.type but the GL
    // position above goes by p[3], so both must tell the same story.
    if (data.type == kLightDirectional)
    {
        const Vector3f v = view.MultiplyVector3(Vector3f(-p[0], -p[1], -p[2]));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, v.x, v.y, v.z, 0.0f);
    }
    else
    {
        const Vector3f v = view.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, v.x, v.y, v.z, 1.0f);
    }
    // z is the quadratic factor and w the squared range, so a range of 10 gives 100 and can be
    // compared with a squared distance without a root. x and y are the same for every light.
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightAtten0 + light, -1.0f, 1.0f, data.quadAtten, data.range * data.range);
}

void GLGfxDevice::SetAmbient(const float ambient[4])
{
    if (SameColor(ambient, m_State.ambient))
        return;
    gGL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyColor(m_State.ambient, ambient);
}

void GLGfxDevice::EnableFog(const GfxFogParams& fog)
{
    // Any mode outside the valid range is treated as a request for no fog, which also keeps the
    // table lookup below within bounds.
    if (fog.mode <= kFogDisabled || fog.mode >= kFogModeCount)
    {
        DisableFog();
        return;
    }
    if (fog.mode != m_FogParams.mode)
    {
        gGL.glFogi(GL_FOG_MODE, GLint(kFogModesGL[fog.mode]));
        gGL.glEnable(GL_FOG);
        m_FogParams.mode = fog.mode;
    }
    if (fog.start != m_FogParams.start)
    {
        gGL.glFogf(GL_FOG_START, fog.start);
        m_FogParams.start = fog.start;
    }
    if (fog.end != m_FogParams.end)
    {
        gGL.glFogf(GL_FOG_END, fog.end);
        m_FogParams.end = fog.end;
    }
    // DisableFog sets both GL and the cache to density 0, so turning fog on again with density
    // 0.02 differs from the cache and is sent, even if it was 0.02 before.
    if (fog.density != m_FogParams.density)
    {
        gGL.glFogf(GL_FOG_DENSITY, fog.density);
        m_FogParams.density = fog.density;
    }
    if (!SameColor(fog.color, m_FogParams.color))
    {
        gGL.glFogfv(GL_FOG_COLOR, fog.color);
        CopyColor(m_FogParams.color, fog.color);
    }
}

void GLGfxDevice::DisableFog()
{
    if (m_FogParams.mode == kFogDisabled)
        return;
    // GL_FOG governs only fixed-function fog. A program that reads the fog density itself still
    // sees the parameter, and 0 gives it an exponential factor of e^0 = 1, meaning no fog.
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    m_FogParams.density = 0.0f;
    m_FogParams.mode = kFogDisabled;
}

// ------------------------------------------------------------ viewport and scissor

void GLGfxDevice::SetViewport(int x, int y, int width, int height)
{
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    gGL.glViewport(x, y, width, height);
}

// Returns what SetViewport last stored, without asking GL.
void GLGfxDevice::GetViewport(int outValues[4]) const { std::copy(m_State.viewport, m_State.viewport + 4, outValues); }

void GLGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    if (m_State.scissor != 1)
    {
        gGL.glEnable(GL_SCISSOR_TEST);
        m_State.scissor = 1;
    }
    // The rectangle is stored and sent on every call, unlike the enable flag. It remains after
    // DisableScissor, so GetScissorRect can return a rectangle while the test is off.
    m_State.scissorRect[0] = x;
    m_State.scissorRect[1] = y;
    m_State.scissorRect[2] = width;
    m_State.scissorRect[3] = height;
    gGL.glScissor(x, y, width, height);
}

void GLGfxDevice::DisableScissor()
{
    if (m_State.scissor != 0)
    {
        gGL.glDisable(GL_SCISSOR_TEST);
        m_State.scissor = 0;
    }
}

void GLGfxDevice::GetScissorRect(int outValues[4]) const
{
    std::copy(m_State.scissorRect, m_State.scissorRect + 4, outValues);
}

// ------------------------------------------------------------ texture units

void GLGfxDevice::DisableTextureTargets(int cachedDim)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    if (cachedDim >= kTexDim1D && cachedDim <= kTexDimCUBE)
    {
        if ((cachedDim != kTexDim3D || caps.has3DTextures) && (cachedDim != kTexDimCUBE || caps.hasCubeTextures))
            gGL.glDisable(kTexTargetsGL[cachedDim]);
        return;
    }
    gGL.glDisable(GL_TEXTURE_1D);
    gGL.glDisable(GL_TEXTURE_2D);
    if (caps.has3DTextures)
        gGL.glDisable(GL_TEXTURE_3D);
    if (caps.hasCubeTextures)
        gGL.glDisable(GL_TEXTURE_CUBE_MAP);
}

// Selects the unit and leaves it active, then updates the enabled target, the binding and the mip
// bias only where they differ from the cache. The enabled target concerns fixed function alone,
// which is why a bound fragment program takes a different path.
void GLGfxDevice::SetTexture(ShaderType, int unit, int, GfxTextureId texture, int dim, float bias)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnitsGL)
        return;
    const GraphicsCaps& caps = gGraphicsCaps;
    TextureUnitStateGL& state = m_State.textures[unit];
    if (caps.maxTexUnits > 1)
        gGL.glActiveTextureARB(GL_TEXTURE0 + unit);
    const GLenum target = dim >= 0 && dim <= kTexDimAny ? kTexTargetsGL[dim] : 0;
    if (IsFragmentProgramBound())
        state.texDim = -1;
    else if (state.texDim != dim)
    {
        if (state.texDim == -1)
        {
            // When several targets are enabled, fixed-function GL prefers cube over 3D, 3D over 2D
            // and 2D over 1D. A cube target left on would therefore hide a 2D texture, so all
            // targets but the wanted one are turned off.
            for (int other = kTexDim1D; other <= kTexDimCUBE; ++other)
                if (other != dim && (other != kTexDim3D || caps.has3DTextures) &&
                    (other != kTexDimCUBE || caps.hasCubeTextures))
                    gGL.glDisable(kTexTargetsGL[other]);
        }
        else if (state.texDim != kTexDimNone)
            DisableTextureTargets(state.texDim);
        if (target != 0)
            gGL.glEnable(target);
        state.texDim = dim;
    }
    if (target != 0 && int(texture) != state.texID)
    {
        gGL.glBindTexture(target, texture);
        state.texID = int(texture);
    }
    m_Stats.AddUsedTexture(texture);
    // An infinite bias means leave the bias as it is, and SetTextureParams uses it to bind a
    // texture without disturbing the unit. The setting belongs to the unit and not to the texture.
    if (caps.hasMipLevelBias && bias != state.bias && bias != std::numeric_limits<float>::infinity())
    {
        gGL.glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
        state.bias = bias;
    }
}

void GLGfxDevice::SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel,
                                   bool hasMipMap, int)
{
    if (texDim < kTexDim1D || texDim > kTexDimCUBE)
        return;
    const GraphicsCaps& caps = gGraphicsCaps;
    // glTexParameter works on the bound texture, so this binds it through SetTexture to keep the
    // cache right. As a side effect unit 0 becomes active and keeps this texture.
    SetTexture(kShaderFragment, 0, 0, texture, texDim, std::numeric_limits<float>::infinity());
    if (caps.hasTextureEdgeClamp)
        m_WrapModes[1] = GL_CLAMP_TO_EDGE;
    const GLenum target = kTexTargetsGL[texDim];
    if (caps.hasAnisoFilter && target != GL_TEXTURE_3D)
        gGL.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::min(anisoLevel, caps.maxAnisoLevel)));
    const GLint wrapMode = GLint(m_WrapModes[wrap == 1 ? 1 : 0]);
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Only 3D and cube textures are sampled with a third coordinate, so only they need its wrap
    // mode.
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP)
        gGL.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    filter = std::clamp(filter, 0, 2);
    // Filter 2 blends between mip levels, and with none to blend it drops to plain linear
    // filtering.
    if (!hasMipMap && filter == 2)
        filter = 1;
    const GLint mag = filter == 0 ? GL_NEAREST : GL_LINEAR;
    gGL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    // Without mips the minifying filter must not be one of the mipmap kinds. GL would treat the
    // texture as incomplete and not sample it. Filter 2 without mips thus gives GL_LINEAR for
    // both.
    gGL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? GLint(kMinFiltersWithMipsGL[filter]) : mag);
}

// The texture matrix and the coordinate generation belong to the active texture unit, and unit is
// not selected here. It must already be active, as SetTexture leaves it. The matrix is loaded on
// every call, and only the generation mode is cached.
void GLGfxDevice::SetTextureTransform(int unit, int, int texGen, bool, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnitsGL)
        return;
    if (unit < gGraphicsCaps.maxTexUnits)
    {
        gGL.glMatrixMode(GL_TEXTURE);
        gGL.glLoadMatrixf(matrix);
        gGL.glMatrixMode(GL_MODELVIEW);
    }
    // A vertex program computes its own texture coordinates and GL ignores generation while one is
    // bound, so the mode is recorded as disabled.
    if (m_State.activeGpuProgram[kShaderVertex] != nullptr)
        texGen = kTexGenDisabled;
    TextureUnitStateGL& state = m_State.textures[unit];
    if (texGen == state.texGen)
        return;
    const GLenum coords[3] = {GL_S, GL_T, GL_R};
    const GLenum gens[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
    switch (texGen)
    {
    case kTexGenDisabled:
        for (GLenum gen : gens)
            gGL.glDisable(gen);
        break;
    case kTexGenSphereMap:
        gGL.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gGL.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        gGL.glEnable(GL_TEXTURE_GEN_S);
        gGL.glEnable(GL_TEXTURE_GEN_T);
        // Sphere mapping is defined for S and T only, so R must not keep generating from an
        // earlier mode.
        gGL.glDisable(GL_TEXTURE_GEN_R);
        break;
    case kTexGenObject:
        for (GLenum coord : coords)
            gGL.glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        // Only R needs a plane: GL's defaults already make S read x and T read y. Object planes
        // are not transformed, so this can be set at any time.
        gGL.glTexGenfv(GL_R, GL_OBJECT_PLANE, kPlaneR);
        for (GLenum gen : gens)
            gGL.glEnable(gen);
        break;
    // All three modes generate S, T and R. The eye-linear plane for R is not set here because the
    // modelview matrix now in force would transform it; InvalidateState stored it under an
    // identity matrix.
    case kTexGenEyeLinear:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
    {
        const GLint mode = texGen == kTexGenEyeLinear ? GL_EYE_LINEAR : texGen == kTexGenCubeReflect ? GL_REFLECTION_MAP
                                                                                                      : GL_NORMAL_MAP;
        for (GLenum coord : coords)
            gGL.glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
        for (GLenum gen : gens)
            gGL.glEnable(gen);
        break;
    }
    default: break;
    }
    state.texGen = texGen;
}

// Leaves no texture targets, shaders or buffers in use on the context. The texture loop comes
// before SetShaders because it asks IsFragmentProgramBound, and the answer changes once the
// shaders are gone.
void GLGfxDevice::ReleaseContextBindings()
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const int units = std::min<int>(caps.maxTexUnits, kMaxSupportedTextureUnitsGL);
    for (int i = 0; i < units; ++i)
    {
        TextureUnitStateGL& state = m_State.textures[i];
        if (state.texDim == kTexDimNone)
            continue;
        if (IsFragmentProgramBound())
        {
            // With a fragment program bound the enables are not known, so the unit is marked
            // unknown for SetTexture to sort out later.
            state.texDim = -1;
            continue;
        }
        if (caps.maxTexUnits > 1)
            gGL.glActiveTextureARB(GL_TEXTURE0 + i);
        DisableTextureTargets(state.texDim);
        state.texDim = kTexDimNone;
    }
    Prismel::ProgramVariant* const noPrograms[kShaderTypeCount] = {};
    SetShaders(noPrograms, nullptr);
    // The other context's arrays and bindings are unknown: forget the caches, then unbind.
    InvalidateVertexArrayStateGL();
    UnbindBuffersGL();
}

VBO* GLGfxDevice::CreateVBO()
{
    VBO* vbo;
    if (gGraphicsCaps.gl.hasVertexBufferObject)
        vbo = VORNA_NEW(GLBufferVBO, kMemVertexData)();
    else
        vbo = VORNA_NEW(GLArrayVBO, kMemVertexData)();
    RegisterVBO(vbo);
    return vbo;
}

// Replays the recorded batch through glBegin and glEnd. All other state has to be settled before
// glBegin, since GL accepts little more than vertex attributes until glEnd. An empty batch is
// cleared without touching GL.
void GLGfxDevice::ImmediateEnd()
{
    ImmediateModeBatch& batch = m_State.immediate;
    if (batch.GetVertexCount() == 0)
    {
        batch.Clear();
        return;
    }
    UnbindBuffersGL();
    ClearVertexArrayMaskGL();
    ApplyVertexArrayStateGL();
    BeforeDrawCall(true);

    const GraphicsCaps& caps = gGraphicsCaps;
    const int texCoordSets = std::min<int>(caps.maxTexCoords, ImmediateModeBatch::kMaxTexCoordUnits);
    gGL.glBegin(GetGLPrimitive(batch.GetType()));
    const UInt8* at = batch.GetCommands();
    const UInt8* const end = at + batch.GetCommandBytes();
    // The stream is a run of records, each a 32-bit code followed by its floats: 4 + 12 = 16 bytes
    // for a vertex, 4 + 16 = 20 for a colour. The copies by memcpy make no demand on the alignment
    // of the buffer.
    while (at + sizeof(UInt32) <= end)
    {
        UInt32 code;
        std::memcpy(&code, at, sizeof(code));
        at += sizeof(code);
        const int floats = code == ImmediateModeBatch::kColor || code == ImmediateModeBatch::kTexCoord ? 4 : 3;
        float v[4] = {};
        if (code > ImmediateModeBatch::kTexCoord || at + sizeof(float) * floats > end)
        {
            AssertString("Unknown immediate type!");
            continue; // skips one word
        }
        std::memcpy(v, at, sizeof(float) * floats);
        at += sizeof(float) * floats;
        switch (code)
        {
        // glVertex emits a vertex with the attributes current at that moment, so the replay must
        // keep the recorded order, with normals, colours and coordinates ahead of the vertex they
        // belong to.
        case ImmediateModeBatch::kVertex: gGL.glVertex3f(v[0], v[1], v[2]); break;
        case ImmediateModeBatch::kNormal: gGL.glNormal3f(v[0], v[1], v[2]); break;
        case ImmediateModeBatch::kColor: gGL.glColor4f(v[0], v[1], v[2], v[3]); break;
        case ImmediateModeBatch::kTexCoordAll:
            if (caps.hasMultiTexture)
            {
                // Units whose coordinates GL generates are skipped, as the supplied ones would not
                // be used there.
                for (int unit = texCoordSets - 1; unit >= 0; --unit)
                    if (m_State.textures[unit].texGen <= kTexGenDisabled)
                        gGL.glMultiTexCoord3fARB(GL_TEXTURE0 + unit, v[0], v[1], v[2]);
            }
            else
                gGL.glTexCoord3f(v[0], v[1], v[2]);
            break;
        case ImmediateModeBatch::kTexCoord:
        {
            int unit;
            // The first float slot carries the unit number as raw integer bits, so it is copied
            // and not converted. Unit 1 has the bit pattern 1, which read as a float would be a
            // tiny fraction that converts to 0. The coordinates follow in v[1] to v[3].
            std::memcpy(&unit, &v[0], sizeof(unit));
            if (caps.hasMultiTexture)
                gGL.glMultiTexCoord3fARB(GL_TEXTURE0 + unit, v[1], v[2], v[3]);
            break;
        }
        }
    }
    gGL.glEnd();
    batch.FinishDraw(m_Stats);
}

// Returns null when timer queries are unsupported, so callers have to check the result.
GfxTimerQuery* GLGfxDevice::CreateTimerQuery()
{
    // Without the query entry points an object could only call through null.
    if (!gGraphicsCaps.hasTimerQuery)
        return nullptr;
    return VORNA_NEW(TimerQueryGL, kMemGfxDevice)();
}

void GLGfxDevice::DeleteTimerQuery(GfxTimerQuery* query)
{
    // The memory label has to be the one CreateTimerQuery allocated with.
    VORNA_DELETE(query, kMemGfxDevice);
}

void GLGfxDevice::BeginTimerQueries()
{
    BeginTimerQueriesGL();
}

void GLGfxDevice::EndTimerQueries()
{
    EndTimerQueriesGL();
}

// Created on first use and owned by the device, whose destructor deletes it. Callers get a
// reference and must not delete it.
DynamicVBO& GLGfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = VORNA_NEW(DynamicGLVBO, kMemGfxDevice)();
    return *m_DynamicVBO;
}

// ------------------------------------------------------------ textures and render surfaces

void GLGfxDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int, int width, int height,
                                  int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                                  int colorSpace)
{
    UploadTexture2DGL(*this, texture, dimension, srcData, width, height, format, mipCount, uploadFlags, skipMipLevels,
                      usageMode, colorSpace);
}

void GLGfxDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int, int mipLevel, int x, int y,
                                         int width, int height, int format, int)
{
    UploadTextureSubData2DGL(*this, texture, srcData, mipLevel, x, y, width, height, format);
}

void GLGfxDevice::UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int, int faceDataSize, int size,
                                    int format, int mipCount, UInt32, int colorSpace)
{
    UploadTextureCubeGL(*this, texture, srcData, faceDataSize, size, format, mipCount, colorSpace);
}

void GLGfxDevice::UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int, int width, int height, int depth,
                                  int format, int mipCount, UInt32)
{
    UploadTexture3DGL(*this, texture, srcData, width, height, depth, format, mipCount);
}

void GLGfxDevice::DeleteTexture(GfxTextureId texture)
{
    UnregisterExternalAllocation(TextureMemoryKeyGL(texture), "Runtime/GfxDevice/opengl/GfxDeviceGL", __LINE__);
    const GLuint name = texture;
    gGL.glDeleteTextures(1, &name);
    // GL may hand a deleted name out again. If name 7 were reused while a unit still cached 7,
    // SetTexture would skip the bind and the unit would sample nothing, so each unit that held it
    // is reset.
    for (TextureUnitStateGL& unit : m_State.textures)
        if (unit.texID == int(texture))
            unit.Invalidate();
}

// The framebuffer is generated on first request and reused until the destructor deletes it.
// Without render-to-texture support the result stays 0, which in GL names the window's own
// framebuffer.
GLuint GLGfxDevice::GetRenderFramebuffer()
{
    if (m_State.renderFramebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGL.glGenFramebuffersEXT(1, &m_State.renderFramebuffer);
    return m_State.renderFramebuffer;
}

GLuint GLGfxDevice::GetResolveFramebuffer()
{
    if (m_State.resolveFramebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGL.glGenFramebuffersEXT(1, &m_State.resolveFramebuffer);
    return m_State.resolveFramebuffer;
}

RenderSurfaceRef GLGfxDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int, int dim,
                                                       int format, UInt32 createFlags)
{
    return CreateRenderColorSurfaceGL(*this, textureID, width, height, dim, format, createFlags);
}

RenderSurfaceRef GLGfxDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int,
                                                       int depthFormat, UInt32)
{
    return CreateRenderDepthSurfaceGL(*this, textureID, width, height, depthFormat);
}

void GLGfxDevice::DestroyRenderSurface(RenderSurfaceRef& rs) { DestroyRenderSurfaceGL(*this, rs); }

void GLGfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                   int cubeFace)
{
    SetRenderTargetsGL(*this, count, colorHandles, depthHandle, cubeFace, GetRenderFramebuffer());
    // The colour mask depends on the target: the next blend state applies it again.
    m_State.currentBlendState = nullptr;
}

void GLGfxDevice::ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle)
{
    // Both calls are made for their effect of creating the framebuffers before the resolve; the
    // returned names are not needed here.
    GetRenderFramebuffer();
    GetResolveFramebuffer();
    ResolveDepthIntoTextureGL(*this, colorHandle, depthHandle);
}

RenderSurfaceRef GLGfxDevice::GetActiveRenderColorSurface(int index) { return GetActiveRenderColorSurfaceGL(index); }
RenderSurfaceRef GLGfxDevice::GetActiveRenderDepthSurface() { return GetActiveRenderDepthSurfaceGL(); }

void GLGfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    GetRenderSurfaceSizeGL(rs, outWidth, outHeight);
}

void GLGfxDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef, int x, int y, int width, int height)
{
    GrabIntoRenderTextureGL(*this, rs, x, y, width, height);
}

// The buffer must hold width * height * 4 bytes, so 640 by 480 needs 1228800. GL delivers the rows
// from bottom to top. The result is true in every case and says nothing about GL errors.
bool GLGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    gGL.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GLGfxDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                int destY)
{
    return ReadPixelsIntoImage(image, left, bottom, width, height, destX, destY);
}

// ------------------------------------------------------------ contexts and frames

void GLGfxDevice::PresentFrame() { PresentGraphicsContext(GetCurrentGraphicsContext()); }
// glFinish blocks until the driver has completed all earlier commands, so it is costly inside a
// frame.
void GLGfxDevice::FinishRendering() { gGL.glFinish(); }

void GLGfxDevice::SetActiveContext(void* context)
{
    if (context != nullptr)
        MakeGraphicsContextCurrent(*static_cast<GraphicsContextHandle*>(context),
                                   kGLContextNoInvalidate | kGLContextNoReleaseBindings);
}

// A GL context can be current on only one thread at a time. The thread that has it must call
// ReleaseThreadOwnership before another acquires it. Outside the threaded mode both methods do
// nothing.
void GLGfxDevice::AcquireThreadOwnership()
{
    if (GetGfxThreadingMode() != kGfxThreadingModeThreaded)
        return;
    if (GraphicsContextHandle* context = GetCurrentGraphicsContext())
        MakeGraphicsContextCurrent(*context, kGLContextNoInvalidate | kGLContextNoReleaseBindings);
}

void GLGfxDevice::ReleaseThreadOwnership()
{
    if (GetGfxThreadingMode() != kGfxThreadingModeThreaded)
        return;
    // Detaches the context from the calling thread without destroying it. This thread must not
    // issue GL calls until it acquires the context again.
    wglMakeCurrent(nullptr, nullptr);
}

void GLGfxDevice::FinishDeviceCreation(bool)
{
    if (GraphicsContextHandle* context = GetCurrentGraphicsContext())
        ActivateGraphicsContext(*context, true, 0);
}
