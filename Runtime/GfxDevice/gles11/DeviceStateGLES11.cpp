/*
 * Translates engine render state into OpenGL ES 1.1 calls and skips those whose value GL already
 * holds. The Create methods turn a description into an object with its GL enums ready; the Set
 * methods compare that object, then its separate values, with the shadow fields before they send
 * anything. Code that changes GL state behind a shadow must update the field or make it unknown,
 * as Clear does for the write masks. InvalidateState brings GL and the shadow back to a common
 * starting point. Matrix calls rely on GL_MODELVIEW being the current matrix mode between calls.
 */
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLES11CapsProbe.h"
#include "Runtime/GfxDevice/gles11/GLES11RenderSurfaces.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by the engine's function value, so the order is fixed. Both index 0 and index 8 give
// GL_ALWAYS.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Entries 6 and 7 reuse the clamping GL_INCR and GL_DECR of entries 3 and 4.
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
// BlendMode as a source and as a destination factor (GL_ZERO is 0, so "not supported" has its own value).
const GLenum kNo = kGLES11UnsupportedBlendFactor;
// The two factor tables differ because ES 1.1 takes destination colour only as a source factor and
// source colour only as a destination factor. Index 2 is therefore GL_DST_COLOR here and kNo in
// the other table, while index 3 is the reverse.
const GLenum kSourceFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, kNo, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, kNo,
                                 GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kDestinationFactors[] = {GL_ZERO, GL_ONE, kNo, GL_SRC_COLOR, kNo, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                      GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, kNo, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kFogModes[] = {0, GL_LINEAR, GL_EXP, GL_EXP2};

// N comes from the array itself, so a table can grow without a separate count. A negative value
// cast to UInt32 becomes huge and also yields the outside value.
template<size_t N> GLenum Lookup(const GLenum (&table)[N], UInt32 index, GLenum outside)
{
    return index < N ? table[index] : outside;
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs at most one redundant
// call.
bool SameColor(const float a[4], const float b[4]) { return std::memcmp(a, b, 4 * sizeof(float)) == 0; }
void CopyColor(float to[4], const float from[4]) { std::memcpy(to, from, 4 * sizeof(float)); }
void SetUnknown(float color[4]) { color[0] = color[1] = color[2] = color[3] = -1.0f; }

// Keeps loops inside the units array whatever the caps report: 2 stays 2, 16 becomes 8 and a
// negative count becomes 0.
int UnitCount() { return std::min<int>(std::max(gGraphicsCaps.maxTexUnits, 0), kGLES11MaxTextureUnits); }

// Keeps no cache of its own, so callers decide whether the call is needed.
void SetCapability(GLenum capability, bool on)
{
    if (on)
        gGLES11.glEnable(capability);
    else
        gGLES11.glDisable(capability);
}
}

GLenum GLES11CompareFunction(UInt32 function) { return Lookup(kCompareFunctions, function, GL_ALWAYS); }
GLenum GLES11StencilOp(UInt32 op) { return Lookup(kStencilOps, op, GL_KEEP); }
// An index past the table is reported as unsupported, just like a kNo entry, so SetBlendState
// handles both in one way.
GLenum GLES11SourceBlendFactor(UInt32 mode) { return Lookup(kSourceFactors, mode, kNo); }
GLenum GLES11DestinationBlendFactor(UInt32 mode) { return Lookup(kDestinationFactors, mode, kNo); }

void TextureUnitStateGLES11::Reset()
{
    texture = colorWord = alphaWord = texGen = -1;
    identityLoaded = enabled = usesPosition = usesNormal = false;
    matrix.SetIdentity();
    identity = true;
    mipBias = 1000000.0f;
}

// Sends nothing to GL. The fog record is held by reference, so it must outlive this object.
DeviceStateGLES11::DeviceStateGLES11(GfxFogParams& fogCache) : m_Fog(fogCache) { InvalidateCaches(); }

// Changes only the shadow and makes no GL call. The colour arrays have no initialisers in the
// class, so the constructor depends on this to fill them. The current object pointers are cleared
// too; otherwise setting the same object again would return early and never reach the per-value
// checks.
void DeviceStateGLES11::InvalidateCaches()
{
    depthFunc = depthWrite = blendEnabled = -1;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = -1;
    alphaFunc = -1;
    alphaRef = -1.0f;
    cullMode = normalizationMode = scissorEnabled = lightingEnabled = colorMaterialMode = colorMask = -1;
    SetUnknown(diffuse);
    SetUnknown(ambient);
    SetUnknown(specular);
    SetUnknown(emission);
    SetUnknown(ambientLight);
    SetUnknown(color);
    shininess = -1.0f;
    slopeBias = depthBias = -1000.0f;
    currentBlend = nullptr;
    currentDepth = nullptr;
    currentStencil = nullptr;
    currentRaster = nullptr;
    stencilRef = -1;
}

// Forgets everything first, then forces the states that can be switched off cheaply and records
// those as known. The order matters: InvalidateCaches after the GL calls would wipe the values
// recorded here, such as lightingEnabled.
void DeviceStateGLES11::InvalidateState()
{
    const GLES11Functions& gl = gGLES11;
    m_Fog.mode = -1;
    m_Fog.Invalidate();
    renderFramebuffer = 0;
    InvalidateCaches();
    for (int unit = 0; unit < UnitCount(); ++unit)
    {
        // glDisable(GL_TEXTURE_2D) acts on the active unit, so each unit has to be selected before
        // it is switched off.
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        gl.glDisable(GL_TEXTURE_2D);
        units[unit].Reset();
    }
    gl.glActiveTexture(GL_TEXTURE0);
    texGenPositionMask = texGenNormalMask = 0;
    for (int i = 0; i < kGLES11MaxLights; ++i)
    {
        gl.glDisable(GL_LIGHT0 + i);
        lights[i].enabled = 0;
        // These values force the next SetLight to send attenuation and cone. The angle uses -1000
        // because -1 is a real value there, meaning that the light is no spot.
        lights[i].quadAtten = -1.0f;
        lights[i].spotAngle = -1000.0f;
    }
    gl.glDisable(GL_LIGHTING);
    lightingEnabled = 0;
    activeUnit = -1;
    gl.glHint(GL_FOG_HINT, GL_NICEST);
    gl.glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    // The raster pointer is already null here, so ApplyFrontFace only sends the winding.
    // invertCulling is deliberately not reset and still counts in it.
    backfaceFlip = false;
    ApplyFrontFace();
    lastCombiners = lastProperties = nullptr;
    viewMatrix.SetIdentity();
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    std::fill(viewport, viewport + 4, 0);
    std::fill(scissorRect, scissorRect + 4, 0);
    DisableAllClientArrays();
    // Fog ends in a known off state, so DisableFog has nothing to do until EnableFog has run.
    gl.glFogf(GL_FOG_DENSITY, 0.0f);
    gl.glDisable(GL_FOG);
    m_Fog.density = 0.0f;
    m_Fog.mode = kFogDisabled;
}

bool DeviceStateGLES11::AreColorWritesAllowed() const
{
    // With no active surface recorded, colour writes count as allowed.
    const RenderColorSurfaceGLES11* active = GetGLES11FramebufferState().activeColor;
    return active == nullptr || (active->format != 1 && active->format != 3);
}

void DeviceStateGLES11::Clear(UInt32 clearFlags, const float clearColor[4], float depth, int stencil)
{
    const GLES11Functions& gl = gGLES11;
    GetDefaultFramebuffer();
    // A depth-format surface has no colour to clear; the depth and stencil bits still go through.
    if (!AreColorWritesAllowed())
        clearFlags &= ~UInt32(kGfxClearColor);
    GLbitfield bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        // glClear obeys the colour mask, so all channels are opened first. Dropping currentBlend
        // makes the next SetBlendState run even for the same object, and its mask comparison
        // against 15 then restores a narrower mask.
        if (colorMask != 15)
        {
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            colorMask = 15;
            currentBlend = nullptr;
        }
        gl.glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // The depth mask limits glClear as well. Forgetting currentDepth lets a state without
        // depth writes turn them off again when it is next set.
        gl.glDepthMask(GL_TRUE);
        depthWrite = 1;
        currentDepth = nullptr;
        gl.glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The scissor rectangle, when enabled, limits the clear too; a clear of the whole surface
    // needs DisableScissor first.
    gl.glClear(bits);
}

// Translation to GL enums is done only when the map reports a new entry, so an object found again
// keeps what it has.
GfxBlendStateObject* DeviceStateGLES11::CreateBlendState(const GfxBlendState& state)
{
    bool inserted = false;
    DeviceBlendStateGLES11* object = m_BlendStates.GetOrCreate(state, &inserted);
    if (inserted)
        object->alphaFunc = GLES11CompareFunction(state.alphaTest);
    return object;
}

GfxDepthStateObject* DeviceStateGLES11::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    DeviceDepthStateGLES11* object = m_DepthStates.GetOrCreate(state, &inserted);
    if (inserted)
        object->depthFunc = GLES11CompareFunction(state.depthFunc);
    return object;
}

GfxStencilStateObject* DeviceStateGLES11::CreateStencilState(const GfxStencilState& state)
{
    bool inserted = false;
    DeviceStencilStateGLES11* object = m_StencilStates.GetOrCreate(state, &inserted);
    // Both faces are translated, but ES 1.1 has a single stencil state for front and back, and
    // SetStencilState sends the front set.
    if (inserted)
    {
        object->funcFront = GLES11CompareFunction(state.stencilFuncFront);
        object->failFront = GLES11StencilOp(state.stencilFailOpFront);
        object->depthFailFront = GLES11StencilOp(state.depthFailOpFront);
        object->passFront = GLES11StencilOp(state.stencilPassOpFront);
        object->funcBack = GLES11CompareFunction(state.stencilFuncBack);
        object->failBack = GLES11StencilOp(state.stencilFailOpBack);
        object->depthFailBack = GLES11StencilOp(state.depthFailOpBack);
        object->passBack = GLES11StencilOp(state.stencilPassOpBack);
    }
    return object;
}

GfxRasterStateObject* DeviceStateGLES11::CreateRasterState(const GfxRasterState& state)
{
    // Raster objects carry no translated fields, so there is nothing to fill in for a new entry.
    return m_RasterStates.GetOrCreate(state);
}

// Works in three independent steps, each with its own cache: colour mask, blending, alpha test. A
// null state sends nothing and only forgets the current object, so the next real state is compared
// value by value.
void DeviceStateGLES11::SetBlendState(const GfxBlendStateObject* state, float reference)
{
    const GLES11Functions& gl = gGLES11;
    const DeviceBlendStateGLES11* object = static_cast<const DeviceBlendStateGLES11*>(state);
    // The reference is not part of the object, yet it goes into glAlphaFunc, so both must match to
    // skip the call.
    if (object == currentBlend && reference == alphaRef)
        return;
    currentBlend = object;
    if (object == nullptr)
        return;
    const GfxBlendState& desc = object->sourceState;

    // Bit 8 is red, 4 green, 2 blue and 1 alpha: a mask of 14 writes RGB and leaves alpha alone.
    // On a depth-format surface all four are closed.
    const int mask = AreColorWritesAllowed() ? int(desc.renderTargetWriteMask & 15) : 0;
    if (mask != colorMask)
    {
        gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        colorMask = mask;
    }

    const GLenum src = GLES11SourceBlendFactor(desc.srcBlend), dst = GLES11DestinationBlendFactor(desc.dstBlend);
    const GLenum srcA = GLES11SourceBlendFactor(desc.srcBlendAlpha);
    const GLenum dstA = GLES11DestinationBlendFactor(desc.dstBlendAlpha);
    // Blending stays off in two cases: a factor that ES 1.1 cannot express, which is also logged,
    // and One/Zero for both colour and alpha, where source * 1 + destination * 0 is just the
    // source.
    bool blend = true;
    if (src == kNo)
    {
        ErrorString(dst == kNo ? "Blend mode not supported by OpenGLES! Check destination factor"
                             : "Blend mode not supported by OpenGLES! Check source factor");
        blend = false;
    }
    else if (dst == kNo)
    {
        ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        blend = false;
    }
    else if (src == GL_ONE && srcA == GL_ONE && dst == GL_ZERO && dstA == GL_ZERO)
        blend = false;
    if (!blend)
    {
        // The cached factors stay valid while blending is off, so returning to the same factors
        // costs only the glEnable.
        if (blendEnabled != 0)
        {
            gl.glDisable(GL_BLEND);
            blendEnabled = 0;
        }
    }
    else
    {
        // The alpha factors take part in the comparison, but glBlendFunc receives the colour pair
        // for all channels.
        if (int(src) != srcBlend || int(dst) != dstBlend || int(srcA) != srcBlendAlpha || int(dstA) != dstBlendAlpha)
        {
            gl.glBlendFunc(src, dst);
            srcBlend = int(src);
            dstBlend = int(dst);
            srcBlendAlpha = int(srcA);
            dstBlendAlpha = int(dstA);
        }
        if (blendEnabled != 1)
        {
            gl.glEnable(GL_BLEND);
            blendEnabled = 1;
        }
    }

    // A nearly-zero Greater test does nothing visible and costs much on PowerVR: it is turned off there.
    int function = int(desc.alphaTest);
    if (gGraphicsCaps.gles11.isPowerVR && function == kFuncGreater && reference <= 0.01f)
        function = kFuncDisabled;
    // Compares the function after the PowerVR substitution, since that is what GL was given.
    // There, Greater with 0.005 is cached as disabled; raising the reference to 0.5 makes both
    // values differ and turns the test on.
    if (function == alphaFunc && reference == alphaRef)
        return;
    if (function != kFuncDisabled)
    {
        gl.glAlphaFunc(GLES11CompareFunction(UInt32(function)), reference);
        gl.glEnable(GL_ALPHA_TEST);
    }
    else
        gl.glDisable(GL_ALPHA_TEST);
    // The reference is stored even when the test is off, because the early return at the top
    // compares it.
    alphaFunc = function;
    alphaRef = reference;
}

void DeviceStateGLES11::SetDepthState(const GfxDepthStateObject* state)
{
    const GLES11Functions& gl = gGLES11;
    const DeviceDepthStateGLES11* object = static_cast<const DeviceDepthStateGLES11*>(state);
    if (object == currentDepth)
        return;
    currentDepth = object;
    if (object == nullptr)
        return;
    const int function = int(object->sourceState.depthFunc);
    // The cache holds the engine's function value, not the GL enum, because "disabled" has no GL
    // comparison and maps to switching the test off.
    if (function != depthFunc)
    {
        if (function != kFuncDisabled)
        {
            gl.glDepthFunc(object->depthFunc);
            gl.glEnable(GL_DEPTH_TEST);
        }
        else
            gl.glDisable(GL_DEPTH_TEST);
        depthFunc = function;
    }
    // Reduced to 0 or 1 so that it compares correctly with the cache, which Clear also sets to 1.
    const int write = object->sourceState.depthWrite != 0 ? 1 : 0;
    if (write != depthWrite)
    {
        gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
        depthWrite = write;
    }
}

// Has no cache for single values: when the object or the reference changes, the whole stencil
// state is sent. The reference matters because it is an argument of glStencilFunc.
void DeviceStateGLES11::SetStencilState(const GfxStencilStateObject* state, int reference)
{
    const GLES11Functions& gl = gGLES11;
    const DeviceStencilStateGLES11* object = static_cast<const DeviceStencilStateGLES11*>(state);
    if (object == currentStencil && reference == stencilRef)
        return;
    currentStencil = object;
    if (object == nullptr)
        return;
    const GfxStencilState& desc = object->sourceState;
    SetCapability(GL_STENCIL_TEST, desc.stencilEnable != 0);
    gl.glStencilFunc(object->funcFront, reference, desc.readMask);
    gl.glStencilOp(object->failFront, object->depthFailFront, object->passFront);
    gl.glStencilMask(desc.writeMask);
    stencilRef = reference;
}

// Does not return early for the same object; the cull mode and the offset are each compared by
// value instead.
void DeviceStateGLES11::SetRasterState(const GfxRasterStateObject* state)
{
    const GLES11Functions& gl = gGLES11;
    const DeviceRasterStateGLES11* object = static_cast<const DeviceRasterStateGLES11*>(state);
    currentRaster = object;
    if (object == nullptr)
        return;
    const GfxRasterState& desc = object->sourceState;
    if (int(desc.cullMode) != cullMode)
    {
        if (desc.cullMode == kCullOff)
            gl.glDisable(GL_CULL_FACE);
        else
        {
            // Any mode other than off and front culls back faces.
            gl.glCullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            gl.glEnable(GL_CULL_FACE);
        }
        cullMode = int(desc.cullMode);
    }
    const float bias = float(desc.depthBias), slope = desc.slopeScaledDepthBias;
    // GL takes slope and bias in one call, so a change in either sends both. The offset is enabled
    // only when one is nonzero: 0 and 0 switch it off.
    if (bias != depthBias || slope != slopeBias)
    {
        gl.glPolygonOffset(slope, bias);
        SetCapability(GL_POLYGON_OFFSET_FILL, bias != 0.0f || slope != 0.0f);
        depthBias = bias;
        slopeBias = slope;
    }
}

void DeviceStateGLES11::ApplyFrontFace()
{
    // The two flags cancel each other: with neither or both set, front faces are clockwise; with
    // exactly one set, counter-clockwise.
    gGLES11.glFrontFace(invertCulling != backfaceFlip ? GL_CCW : GL_CW);
    if (cullMode != -1 && cullMode != kCullOff && currentRaster != nullptr)
    {
        const DeviceRasterStateGLES11* current = currentRaster;
        SetRasterState(nullptr);
        SetRasterState(current);
    }
}

void DeviceStateGLES11::SetInvertCulling(bool invert)
{
    if (invert == invertCulling)
        return;
    invertCulling = invert;
    ApplyFrontFace();
}

// Mode 0 leaves normals as they are, mode 1 uses the cheaper rescale, which is right only for
// uniform scaling of unit normals, and other modes normalise fully.
void DeviceStateGLES11::SetNormalizationBackface(int mode, bool backface)
{
    if (mode != normalizationMode)
    {
        SetCapability(GL_NORMALIZE, mode != 0 && mode != 1);
        SetCapability(GL_RESCALE_NORMAL, mode == 1);
        normalizationMode = mode;
    }
    if (backface != backfaceFlip)
    {
        backfaceFlip = backface;
        ApplyFrontFace();
    }
}

// GL holds one combined modelview matrix, so view * world is computed here and loaded whole. Set
// the view first: SetViewMatrix resets the world matrix to identity.
void DeviceStateGLES11::SetWorldMatrix(const float matrix[16])
{
    worldMatrix = Matrix4x4f(matrix);
    Matrix4x4f worldView;
    MultiplyMatrices4x4(&viewMatrix, &worldMatrix, &worldView);
    gGLES11.glLoadMatrixf(worldView.GetPtr());
}

void DeviceStateGLES11::SetViewMatrix(const float matrix[16])
{
    // With the world matrix reset to identity, the view alone is the complete modelview matrix.
    gGLES11.glLoadMatrixf(matrix);
    worldMatrix.SetIdentity();
    viewMatrix = Matrix4x4f(matrix);
}

void DeviceStateGLES11::SetProjectionMatrix(const float matrix[16])
{
    projectionMatrix = Matrix4x4f(matrix);
    gGLES11.glMatrixMode(GL_PROJECTION);
    gGLES11.glLoadMatrixf(matrix);
    // The other matrix methods load without choosing a mode, so leaving GL_PROJECTION current
    // would send their matrices to the wrong place.
    gGLES11.glMatrixMode(GL_MODELVIEW);
}

void DeviceStateGLES11::GetWorldViewMatrix(float outMatrix[16]) const
{
    // Reads from GL rather than from the shadow, so it returns what was last loaded, but such a
    // query can be slow.
    gGLES11.glGetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

void DeviceStateGLES11::SetFixedFunctionLighting(bool on, int mode)
{
    const int lighting = on ? 1 : 0;
    if (lighting != lightingEnabled)
    {
        SetCapability(GL_LIGHTING, on);
        lightingEnabled = lighting;
    }
    if (mode == colorMaterialMode)
        return;
    // The fixed-function colour material of this API always tracks ambient and diffuse.
    if (mode != 0 && mode != 2)
        ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (mode != 0)
        gGLES11.glEnable(GL_COLOR_MATERIAL);
    else
    {
        // While tracking was on, GL overwrote the ambient and diffuse material with vertex
        // colours. Marking both unknown makes the next SetMaterial send them again.
        gGLES11.glDisable(GL_COLOR_MATERIAL);
        SetUnknown(ambient);
        SetUnknown(diffuse);
    }
    colorMaterialMode = mode;
}

void DeviceStateGLES11::SetMaterial(const float ambientColor[4], const float diffuseColor[4],
                                    const float specularColor[4], const float emissionColor[4], float shine)
{
    const GLES11Functions& gl = gGLES11;
    // Alpha is fixed at 1 except for diffuse: the alpha of a lit vertex comes from the diffuse
    // material. The fixed copies are also what gets cached, so a change in the ignored alpha sends
    // nothing.
    const float ambientSent[4] = {ambientColor[0], ambientColor[1], ambientColor[2], 1.0f};
    const float specularSent[4] = {specularColor[0], specularColor[1], specularColor[2], 1.0f};
    const float emissionSent[4] = {emissionColor[0], emissionColor[1], emissionColor[2], 1.0f};
    // Pairs each GL material name with the value to send and the member that remembers it, so one
    // loop serves all four.
    struct Channel
    {
        GLenum name;
        const float* value;
        float* cache;
    } channels[] = {{GL_AMBIENT, ambientSent, ambient},
                    {GL_DIFFUSE, diffuseColor, diffuse},
                    {GL_SPECULAR, specularSent, specular},
                    {GL_EMISSION, emissionSent, emission}};
    for (Channel& channel : channels)
    {
        if (SameColor(channel.value, channel.cache))
            continue;
        gl.glMaterialfv(GL_FRONT_AND_BACK, channel.name, channel.value);
        CopyColor(channel.cache, channel.value);
    }
    // The engine's 0 to 1 range maps to GL's 0 to 128: 0.5 gives 64, and 2 is clamped to 128. The
    // cache keeps the value before clamping.
    if (shine != shininess)
    {
        gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(1.0f, std::max(0.0f, shine)) * 128.0f);
        shininess = shine;
    }
    // Colour material overrides what it tracks, so those caches cannot be trusted.
    if (colorMaterialMode == 0 || colorMaterialMode == 2)
    {
        SetUnknown(ambient);
        SetUnknown(diffuse);
    }
    else if (colorMaterialMode == 1)
        SetUnknown(emission);
}

void DeviceStateGLES11::SetColor(const float newColor[4])
{
    if (SameColor(newColor, color))
        return;
    gGLES11.glColor4f(newColor[0], newColor[1], newColor[2], newColor[3]);
    CopyColor(color, newColor);
}

void DeviceStateGLES11::SetLight(int index, const GfxVertexLight& data)
{
    // An index outside the light array is ignored without an error.
    if (index < 0 || index >= kGLES11MaxLights)
        return;
    const GLES11Functions& gl = gGLES11;
    const GLenum light = GL_LIGHT0 + GLenum(index);
    Light& cache = lights[index];
    if (cache.enabled != 1)
    {
        gl.glEnable(light);
        cache.enabled = 1;
    }
    // A directional light's position is its forward vector; the API wants the direction towards it.
    const float* p = data.position;
    // For a light with w = 0, forward (0, 0, 1) is sent as (0, 0, -1, 0). GL transforms position
    // and spot direction by the modelview matrix current at the call, so both are sent each time
    // instead of being cached.
    const float direction[4] = {-p[0], -p[1], -p[2], 0.0f};
    gl.glLightfv(light, GL_POSITION, p[3] != 0.0f ? p : direction);
    if (data.spotAngle != -1.0f)
        gl.glLightfv(light, GL_SPOT_DIRECTION, data.spotDirection);
    const float black[4] = {0, 0, 0, 0};
    gl.glLightfv(light, GL_DIFFUSE, data.color);
    gl.glLightfv(light, GL_SPECULAR, data.color);
    // Lights add no ambient of their own; the scene's ambient comes from SetAmbient.
    gl.glLightfv(light, GL_AMBIENT, black);
    // With the constant term 1 and the linear term at its default 0, the strength is 1 / (1 + q *
    // d * d): q = 0.25 at distance 2 gives 0.5.
    if (data.quadAtten != cache.quadAtten)
    {
        gl.glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
        gl.glLightf(light, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        cache.quadAtten = data.quadAtten;
    }
    if (data.spotAngle != cache.spotAngle)
    {
        if (data.spotAngle != -1.0f)
        {
            // GL wants the half angle. A 60 degree cone gives cutoff 30 and exponent 18 - 6 = 12;
            // at 180 degrees they reach 90 and 0, the ends of their valid ranges.
            gl.glLightf(light, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gl.glLightf(light, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        else
            gl.glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        cache.spotAngle = data.spotAngle;
    }
}

// Turns off the lights from firstLight upwards, so a caller that set two lights passes 2. Lights
// not recorded as on are skipped.
void DeviceStateGLES11::DisableLights(int firstLight)
{
    const float black[4] = {0, 0, 0, 0};
    const int end = std::min<int>(gGraphicsCaps.maxLights, kGLES11MaxLights);
    for (int i = std::max(firstLight, 0); i < end; ++i)
    {
        if (lights[i].enabled != 1)
            continue;
        // The black diffuse need not be undone, because SetLight sends the colour every time.
        gGLES11.glLightfv(GL_LIGHT0 + GLenum(i), GL_DIFFUSE, black);
        gGLES11.glDisable(GL_LIGHT0 + GLenum(i));
        lights[i].enabled = 0;
    }
}

void DeviceStateGLES11::SetAmbient(const float ambientColor[4])
{
    if (SameColor(ambientColor, ambientLight))
        return;
    gGLES11.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientColor);
    CopyColor(ambientLight, ambientColor);
}

// Expects a mode in which fog is on. After DisableFog the cached mode differs from any such mode,
// so GL_FOG is enabled again here, while start, end and colour are sent only if they changed.
void DeviceStateGLES11::EnableFog(const GfxFogParams& fog)
{
    const GLES11Functions& gl = gGLES11;
    if (fog.mode != m_Fog.mode)
    {
        // glFogx takes the mode enum as it is, without fixed-point scaling. A mode outside the
        // table falls back to GL_LINEAR.
        gl.glFogx(GL_FOG_MODE, GLfixed(Lookup(kFogModes, UInt32(fog.mode), GL_LINEAR)));
        gl.glEnable(GL_FOG);
        m_Fog.mode = fog.mode;
    }
    if (fog.start != m_Fog.start)
    {
        gl.glFogf(GL_FOG_START, fog.start);
        m_Fog.start = fog.start;
    }
    if (fog.end != m_Fog.end)
    {
        gl.glFogf(GL_FOG_END, fog.end);
        m_Fog.end = fog.end;
    }
    if (fog.density != m_Fog.density)
    {
        gl.glFogf(GL_FOG_DENSITY, fog.density);
        m_Fog.density = fog.density;
    }
    if (!SameColor(fog.color, m_Fog.color))
    {
        gl.glFogfv(GL_FOG_COLOR, fog.color);
        CopyColor(m_Fog.color, fog.color);
    }
}

void DeviceStateGLES11::DisableFog()
{
    if (m_Fog.mode == kFogDisabled)
        return;
    gGLES11.glFogf(GL_FOG_DENSITY, 0.0f);
    gGLES11.glDisable(GL_FOG);
    // Records the zero just sent, so the next EnableFog with a nonzero density sends it again.
    m_Fog.density = 0.0f;
    m_Fog.mode = kFogDisabled;
}

// Sent every time; the copy serves GetViewport without a query to GL.
void DeviceStateGLES11::SetViewport(int x, int y, int width, int height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    gGLES11.glViewport(x, y, width, height);
}

void DeviceStateGLES11::GetViewport(int out[4]) const { std::copy(viewport, viewport + 4, out); }

void DeviceStateGLES11::SetScissorRect(int x, int y, int width, int height)
{
    // Setting a rectangle also turns the test on, so no separate enable call exists.
    if (scissorEnabled != 1)
    {
        gGLES11.glEnable(GL_SCISSOR_TEST);
        scissorEnabled = 1;
    }
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    gGLES11.glScissor(x, y, width, height);
}

void DeviceStateGLES11::DisableScissor()
{
    if (scissorEnabled != 1)
        return;
    gGLES11.glDisable(GL_SCISSOR_TEST);
    scissorEnabled = 0;
}

// The rectangle survives DisableScissor, so pair this with IsScissorEnabled to know whether it
// applies.
void DeviceStateGLES11::GetScissorRect(int out[4]) const { std::copy(scissorRect, scissorRect + 4, out); }

// Sends every disable without looking at enabledArrays, since InvalidateState calls this when the
// record may no longer match GL.
void DeviceStateGLES11::DisableAllClientArrays()
{
    const GLES11Functions& gl = gGLES11;
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < UnitCount(); ++unit)
    {
        // Each unit has its own coordinate array, chosen by the client-active unit, which is
        // separate from glActiveTexture. The last unit stays selected afterwards.
        gl.glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    enabledArrays = 0;
}
