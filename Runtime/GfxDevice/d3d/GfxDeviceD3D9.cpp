// The Direct3D 9 device object. Index: translation tables / construction and frames / state
// objects / render state / culling / viewport, scissor and clear / fog / textures / buffers /
// targets, markers and sizes.
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/CombinerD3D.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/D3D9VBO.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/UTF8.h"

namespace
{
// The size counts the terminator, so BeginProfileEvent can pass at most 99 UTF-16 units of a
// marker name.
enum { kD3D9MarkerNameChars = 100 };

// Indexed by the engine's blend factor value, so the entries must stay in the order of that
// enumeration. Entry 0 is also what LookupD3D9 returns for a value outside the table, here
// D3DBLEND_ZERO.
const D3DBLEND kBlendFactorsD3D9[kBlendCount] = {
    D3DBLEND_ZERO,         D3DBLEND_ONE,       D3DBLEND_DESTCOLOR,   D3DBLEND_SRCCOLOR,
    D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,  D3DBLEND_INVSRCCOLOR, D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT, D3DBLEND_INVSRCALPHA};
// Same indexing rule as the factors; a value out of range becomes a plain add.
const D3DBLENDOP kBlendOpsD3D9[kBlendOpCount] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT,
                                                 D3DBLENDOP_MIN, D3DBLENDOP_MAX};
// Serves alpha test, depth and stencil alike. Entry 0 is ALWAYS, so an out-of-range comparison
// passes everything instead of rejecting everything.
const D3DCMPFUNC kCompareFuncsD3D9[kFuncCount] = {D3DCMP_ALWAYS,  D3DCMP_NEVER,    D3DCMP_LESS,
                                                  D3DCMP_EQUAL,   D3DCMP_LESSEQUAL, D3DCMP_GREATER,
                                                  D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
// INCRSAT and DECRSAT stop at the ends of the stencil range, while INCR and DECR wrap around. The
// two pairs are easy to swap by mistake when this table is edited.
const D3DSTENCILOP kStencilOpsD3D9[kStencilOpCount] = {
    D3DSTENCILOP_KEEP,    D3DSTENCILOP_ZERO,   D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT,
    D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR,    D3DSTENCILOP_DECR};
const D3DFOGMODE kFogModesD3D9[kFogModeCount] = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};

// Engine values come from descriptors the engine built; one outside a table reads entry 0.
template<class T, size_t N> T LookupD3D9(const T (&table)[N], UInt32 index) { return table[index < N ? index : 0]; }

// SetRenderState takes only DWORDs, and Direct3D 9 expects float-valued states as their raw bit
// pattern, not converted to an integer: 1.0f must arrive as 0x3F800000, not as 1. Copying the
// bytes avoids the undefined behaviour of reading a float through a DWORD pointer.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The input is in R, G, B, A order, while D3DCOLOR keeps alpha in bits 24-31, red in 16-23, green
// in 8-15 and blue in 0-7. That is why index 3 comes first and index 0 second.
D3DCOLOR PackD3D9Color(const float color[4])
{
    return (DWORD(NormalizedToByte(color[3])) << 24) | (DWORD(NormalizedToByte(color[0])) << 16) |
           (DWORD(NormalizedToByte(color[1])) << 8) | DWORD(NormalizedToByte(color[2]));
}

// Takes a translated D3DBLENDOP value, not an engine one. The subtract pair and the min/max pair
// each depend on one capability; a plain add needs none and is never reported as unsupported.
bool IsUnsupportedBlendOp(int op)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    if (op == D3DBLENDOP_SUBTRACT || op == D3DBLENDOP_REVSUBTRACT)
        return !caps.hasBlendSub;
    if (op == D3DBLENDOP_MIN || op == D3DBLENDOP_MAX)
        return !caps.hasBlendMinMax;
    return false;
}

bool HasRasterCap(DWORD bit) { return (gGraphicsCaps.d3d.d3dcaps.RasterCaps & bit) != 0; }

// The device that drawing reaches (null while none exists or it is lost).
IDirect3DDevice9* LiveD3D9Device(bool lost) { return lost ? nullptr : GetD3D9Device(); }
}

D3D9GfxDevice::D3D9GfxDevice()
{
    // InvalidateState tolerates a missing device: it then only resets the caches and sends
    // nothing.
    InitializeLights();
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxDeviceKindD3D9;
    // Direct3D 9 puts the texture origin at the top left and pixel centres at integer coordinates,
    // so the engine must neither use OpenGL's vertical direction nor omit the half-texel shift
    // when it maps texels to pixels.
    m_UsesOpenGLTextureCoords = false;
    m_UsesHalfTexelOffset = true;
    m_MaxBufferedFrames = 1;
}

D3D9GfxDevice::~D3D9GfxDevice()
{
    // Plug-ins may still use the device while they hear of its end.
    NotifyPluginsDeviceEvent(GetD3D9Device(), kGfxDeviceKindD3D9, kGfxDeviceEventShutdown);
    // The objects created from the device go first and ReleaseD3D9Device comes after them all,
    // because each of them holds a Direct3D resource belonging to that device. New device
    // resources should be released above that call.
    DeleteDynamicVBO();
    ReleaseSharedIndexBuffer();
    ReleaseDefaultColorStream();
    m_VertexDecls.ReleaseAllDeclarations();
    m_Immediate.ReleaseDeclaration();
    m_FixedFunctionShaders.Release();
    ReleaseCombinerPixelShaders();
    m_TimerQueries.ReleaseTimerQueries();
    ReleaseD3D9FrameFences();
    ReleaseD3D9Device();
    CleanupD3D9();
}

void D3D9GfxDevice::BeginFrame() { BeginD3D9Frame(*this); }
void D3D9GfxDevice::EndFrame() { EndD3D9Frame(*this); }
void D3D9GfxDevice::PresentFrame() { PresentD3D9Frame(*this); }
bool D3D9GfxDevice::HandleInvalidState() { return HandleD3D9InvalidState(*this); }
void D3D9GfxDevice::ResetDynamicResources() { ResetD3D9DynamicResources(*this); }

GfxTimerQuery* D3D9GfxDevice::CreateTimerQuery() { return VORNA_NEW(TimerQueryD3D9, kMemGfxDevice)(m_TimerQueries); }

void D3D9GfxDevice::DeleteTimerQuery(GfxTimerQuery* query)
{
    // Null is accepted and ignored.
    if (query != nullptr)
        VORNA_DELETE(query, kMemGfxDevice);
}

void D3D9GfxDevice::BeginTimerQueries()
{
    // Begin and end test the same capability, so either both reach the query set or neither does.
    if (gGraphicsCaps.hasTimerQuery)
        m_TimerQueries.BeginTimerQueries();
}

void D3D9GfxDevice::EndTimerQueries()
{
    if (gGraphicsCaps.hasTimerQuery)
        m_TimerQueries.EndTimerQueries();
}

// Puts every cache into an unknown state so that the next setters send their values again,
// whatever the device holds by then. The cache resets run even when the device is lost or absent;
// only the direct device calls are skipped.
void D3D9GfxDevice::InvalidateState()
{
    ResetFixedFunctionState(LiveD3D9Device(m_DeviceLost));
    // No fog mode has this value, so the next EnableFog or DisableFog sees a difference and
    // reaches the device.
    m_FogParams.mode = -1;
    m_FogParams.Invalidate();
    m_State.Invalidate();
    if (IDirect3DDevice9* device = LiveD3D9Device(m_DeviceLost))
    {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        // Must follow m_State.Invalidate(), since it rebuilds the cull table from the state that
        // call leaves behind.
        ApplyCullMode();
        // Switching between software and hardware vertex processing is only possible on a device
        // created for mixed processing.
        if (IsD3D9MixedVertexProcessing())
            device->SetSoftwareVertexProcessing(FALSE);
        device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    }
    m_VertexConstants.Invalidate();
    m_PixelConstants.Invalidate();
    m_Immediate.Invalidate();
    // The setters return early when handed the object they already hold. Forgetting the pointers
    // alone would not be enough, as they then compare single values with m_State; both levels have
    // to be reset for a state to be sent again.
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
}

// State objects ----------------------------------------------------------------------------------

GfxBlendStateObject* D3D9GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptors share one object, and that is what lets SetBlendState compare pointers
    // instead of contents. The translated fields are filled only on insertion; a later request for
    // the same descriptor finds them ready.
    bool inserted = false;
    DeviceBlendStateD3D9* object = m_BlendStates.GetOrCreate(state, &inserted);
    if (inserted)
    {
        // Translated bit by bit, so the engine's channel order need not match Direct3D's, where
        // red is 1, green 2, blue 4 and alpha 8. A mask of red and alpha becomes 1 + 8 = 9.
        const UInt32 mask = state.renderTargetWriteMask;
        object->renderTargetWriteMask = UInt8(((mask & kColorWriteR) ? DWORD(D3DCOLORWRITEENABLE_RED) : 0u) |
                                              ((mask & kColorWriteG) ? DWORD(D3DCOLORWRITEENABLE_GREEN) : 0u) |
                                              ((mask & kColorWriteB) ? DWORD(D3DCOLORWRITEENABLE_BLUE) : 0u) |
                                              ((mask & kColorWriteA) ? DWORD(D3DCOLORWRITEENABLE_ALPHA) : 0u));
        object->alphaFunc = LookupD3D9(kCompareFuncsD3D9, state.alphaTest);
    }
    return object;
}

GfxDepthStateObject* D3D9GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    DeviceDepthStateD3D9* object = m_DepthStates.GetOrCreate(state, &inserted);
    // Only the comparison needs translating; SetDepthState reads the write flag straight from the
    // source descriptor.
    if (inserted)
        object->depthFunc = LookupD3D9(kCompareFuncsD3D9, state.depthFunc);
    return object;
}

GfxStencilStateObject* D3D9GfxDevice::CreateStencilState(const GfxStencilState& state)
{
    // Equal descriptors must be byte-equal: the padding byte never tells two apart.
    GfxStencilState key = state;
    // The cleaned copy, not the caller's descriptor, must be used for both the lookup and the
    // translation below.
    key.padding = 0;
    bool inserted = false;
    DeviceStencilStateD3D9* object = m_StencilStates.GetOrCreate(key, &inserted);
    if (inserted)
    {
        object->stencilFuncFront = LookupD3D9(kCompareFuncsD3D9, key.stencilFuncFront);
        object->stencilFailOpFront = LookupD3D9(kStencilOpsD3D9, key.stencilFailOpFront);
        object->depthFailOpFront = LookupD3D9(kStencilOpsD3D9, key.depthFailOpFront);
        object->stencilPassOpFront = LookupD3D9(kStencilOpsD3D9, key.stencilPassOpFront);
        object->stencilFuncBack = LookupD3D9(kCompareFuncsD3D9, key.stencilFuncBack);
        object->stencilFailOpBack = LookupD3D9(kStencilOpsD3D9, key.stencilFailOpBack);
        object->depthFailOpBack = LookupD3D9(kStencilOpsD3D9, key.depthFailOpBack);
        object->stencilPassOpBack = LookupD3D9(kStencilOpsD3D9, key.stencilPassOpBack);
    }
    return object;
}

GfxRasterStateObject* D3D9GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    // Nothing is translated here: the Direct3D cull mode depends on the flips in force when the
    // state is set, so SetRasterState looks it up in cullTable at that time.
    return m_RasterStates.GetOrCreate(state);
}

// Render state -----------------------------------------------------------------------------------

void D3D9GfxDevice::SetBlendState(const GfxBlendStateObject* state, float alphaRef)
{
    const DeviceBlendStateD3D9* object = static_cast<const DeviceBlendStateD3D9*>(state);
    // A changed alpha reference alone also gets past this test. The steps below then compare value
    // by value, so in that case only the alpha test states are sent.
    if (object == m_CurrBlendState && alphaRef == m_State.alphaValue)
        return;
    m_CurrBlendState = object;
    IDirect3DDevice9* device = GetD3D9Device();
    if (object == nullptr || device == nullptr)
        return;
    const GfxBlendState& desc = object->sourceState;
    DeviceStateD3D9& st = m_State;

    // Without an active colour buffer all channels are masked off, whatever the state asks for.
    // The mask therefore depends on the bound target as well as on the object, which is why
    // SetRenderTargets forgets the current blend state.
    const int mask = D3D9HasActiveColorBuffer() ? int(object->renderTargetWriteMask) : 0;
    if (mask != st.colorWriteMask)
    {
        device->SetRenderState(D3DRS_COLORWRITEENABLE, DWORD(mask));
        st.colorWriteMask = mask;
    }

    // Factors and operations are translated on each change of state, and the cache holds the
    // Direct3D values, so the comparisons below are made between translated values.
    const int src = LookupD3D9(kBlendFactorsD3D9, desc.srcBlend), dst = LookupD3D9(kBlendFactorsD3D9, desc.dstBlend);
    const int srcA = LookupD3D9(kBlendFactorsD3D9, desc.srcBlendAlpha);
    const int dstA = LookupD3D9(kBlendFactorsD3D9, desc.dstBlendAlpha);
    const int op = LookupD3D9(kBlendOpsD3D9, desc.blendOp), opA = LookupD3D9(kBlendOpsD3D9, desc.blendOpAlpha);
    // Source times one plus destination times zero is just the source, so blending can be switched
    // off when both the colour and the alpha factors say so.
    const bool blendingOff = src == D3DBLEND_ONE && dst == D3DBLEND_ZERO && srcA == src && dstA == dst;
    if (blendingOff)
    {
        // Testing for "not 0" rather than "is 1" also covers an unknown cached value after an
        // invalidation. The cached factors are left alone here: the device keeps them while
        // blending is off, so turning it on again sends only what differs.
        if (st.blending != 0)
        {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            st.blending = 0;
        }
    }
    else
    {
        if (src != st.srcBlend || dst != st.destBlend)
        {
            device->SetRenderState(D3DRS_SRCBLEND, DWORD(src));
            device->SetRenderState(D3DRS_DESTBLEND, DWORD(dst));
            st.srcBlend = src;
            st.destBlend = dst;
        }
        // An operation the hardware lacks is neither sent nor cached, so the device keeps the last
        // one it was given and the cache still describes the device correctly.
        if (op != st.blendOp && !IsUnsupportedBlendOp(op))
        {
            device->SetRenderState(D3DRS_BLENDOP, DWORD(op));
            st.blendOp = op;
        }
        if (gGraphicsCaps.hasSeparateAlphaBlend && (srcA != st.srcBlendAlpha || dstA != st.destBlendAlpha || opA != st.blendOpAlpha))
        {
            device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, src != srcA || dst != dstA || op != opA);
            device->SetRenderState(D3DRS_SRCBLENDALPHA, DWORD(srcA));
            device->SetRenderState(D3DRS_DESTBLENDALPHA, DWORD(dstA));
            st.srcBlendAlpha = srcA;
            st.destBlendAlpha = dstA;
            if (!IsUnsupportedBlendOp(opA))
            {
                device->SetRenderState(D3DRS_BLENDOPALPHA, DWORD(opA));
                st.blendOpAlpha = opA;
            }
        }
        if (st.blending != 1)
        {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            st.blending = 1;
        }
    }

    // The cache holds the engine's function value, because kFuncDisabled has to stay distinct from
    // the Direct3D comparisons; the translated one in the object is only sent.
    const int alphaFunc = int(desc.alphaTest);
    if (alphaFunc == st.alphaFunc && alphaRef == st.alphaValue)
        return;
    if (alphaFunc != kFuncDisabled)
    {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, object->alphaFunc);
        // The device compares against an integer from 0 to 255. The conversion truncates: a
        // reference of 0.5 gives 127.5 and is sent as 127.
        device->SetRenderState(D3DRS_ALPHAREF, DWORD(int(alphaRef * 255.0f)));
    }
    else
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    st.alphaFunc = alphaFunc;
    // Recorded even when the test is disabled, since the early return at the top of the method
    // compares against it.
    st.alphaValue = alphaRef;
}

void D3D9GfxDevice::SetRasterState(const GfxRasterStateObject* state)
{
    // There is no early return on an equal pointer here; the cached cull mode and bias values
    // below are what prevent repeated device calls.
    m_CurrRasterState = state;
    IDirect3DDevice9* device = GetD3D9Device();
    if (state == nullptr || device == nullptr)
        return;
    const GfxRasterState& desc = state->sourceState;
    DeviceStateD3D9& st = m_State;
    // A cull mode beyond the last known one is treated as no culling, which also keeps the index
    // into cullTable in range.
    const UInt32 cull = desc.cullMode <= kCullBack ? desc.cullMode : UInt32(kCullOff);
    // The engine's mode is kept beside the Direct3D one so that ApplyCullMode can look it up again
    // when a flip changes without a new raster state.
    st.culling = int(cull);
    if (int(st.cullTable[cull]) != st.d3dCulling)
    {
        device->SetRenderState(D3DRS_CULLMODE, st.cullTable[cull]);
        st.d3dCulling = int(st.cullTable[cull]);
    }
    const float units = float(desc.depthBias), factor = desc.slopeScaledDepthBias;
    if (units != st.offsetUnits || factor != st.offsetFactor)
    {
        // The pair is cached before the capability tests, so hardware that lacks a kind of bias
        // does not go through this block again for the same values.
        st.offsetUnits = units;
        st.offsetFactor = factor;
        // The engine's integer units are scaled down to the float offset Direct3D 9 adds to depth:
        // a bias of 2 is sent as the bits of 2.88e-6.
        if (HasRasterCap(D3DPRASTERCAPS_DEPTHBIAS))
            device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(units * 1.44e-6f));
        if (HasRasterCap(D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS))
            device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(factor));
    }
}

void D3D9GfxDevice::SetDepthState(const GfxDepthStateObject* state)
{
    const DeviceDepthStateD3D9* object = static_cast<const DeviceDepthStateD3D9*>(state);
    // Two different objects may still share a comparison or write flag, so each value is compared
    // with the cache again below before it is sent.
    if (object == m_CurrDepthState)
        return;
    m_CurrDepthState = object;
    IDirect3DDevice9* device = GetD3D9Device();
    if (object == nullptr || device == nullptr)
        return;
    DeviceStateD3D9& st = m_State;
    const int func = int(object->sourceState.depthFunc), write = object->sourceState.depthWrite ? 1 : 0;
    if (func != st.depthFunc)
    {
        device->SetRenderState(D3DRS_ZFUNC, object->depthFunc);
        st.depthFunc = func;
    }
    if (write != st.depthWrite)
    {
        device->SetRenderState(D3DRS_ZWRITEENABLE, DWORD(write));
        st.depthWrite = write;
    }
}

void D3D9GfxDevice::SetStencilState(const GfxStencilStateObject* state, int stencilRef)
{
    const DeviceStencilStateD3D9* object = static_cast<const DeviceStencilStateD3D9*>(state);
    // Stencil values have no finer cache than this: a new object or a new reference sends the
    // whole block. The reference is part of the test because it is passed separately and does not
    // belong to the object.
    if (object == m_CurrStencilState && stencilRef == m_State.stencilRef)
        return;
    m_CurrStencilState = object;
    IDirect3DDevice9* device = GetD3D9Device();
    if (object == nullptr || device == nullptr)
        return;
    const GfxStencilState& desc = object->sourceState;
    device->SetRenderState(D3DRS_STENCILENABLE, desc.stencilEnable ? TRUE : FALSE);
    // In two-sided mode the plain stencil states apply to clockwise triangles and the CCW ones to
    // counter-clockwise triangles. The read mask, write mask and reference are shared by both
    // sides.
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    device->SetRenderState(D3DRS_STENCILMASK, desc.readMask);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, desc.writeMask);
    device->SetRenderState(D3DRS_STENCILFUNC, object->stencilFuncFront);
    device->SetRenderState(D3DRS_STENCILFAIL, object->stencilFailOpFront);
    device->SetRenderState(D3DRS_STENCILZFAIL, object->depthFailOpFront);
    device->SetRenderState(D3DRS_STENCILPASS, object->stencilPassOpFront);
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, object->stencilFuncBack);
    device->SetRenderState(D3DRS_CCW_STENCILFAIL, object->stencilFailOpBack);
    device->SetRenderState(D3DRS_CCW_STENCILZFAIL, object->depthFailOpBack);
    device->SetRenderState(D3DRS_CCW_STENCILPASS, object->stencilPassOpBack);
    device->SetRenderState(D3DRS_STENCILREF, DWORD(stencilRef));
    m_State.stencilRef = stencilRef;
}

void D3D9GfxDevice::SetSRGBWrite(bool enable)
{
    if (IDirect3DDevice9* device = GetD3D9Device())
        device->SetRenderState(D3DRS_SRGBWRITEENABLE, enable ? TRUE : FALSE);
}

bool D3D9GfxDevice::GetSRGBWrite()
{
    // SetSRGBWrite keeps no copy of its value, so the device itself is asked. A missing device or
    // a failed query reads as false.
    IDirect3DDevice9* device = GetD3D9Device();
    DWORD value = 0;
    return device != nullptr && device->GetRenderState(D3DRS_SRGBWRITEENABLE, &value) == S_OK && value == 1;
}

void D3D9GfxDevice::SetWireframe(bool wire)
{
    if (IDirect3DDevice9* device = GetD3D9Device())
        device->SetRenderState(D3DRS_FILLMODE, wire ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    // Recorded even without a device, unlike the cached values of the depth and raster states.
    m_State.wireframe = wire;
}

// Culling ------------------------------------------------------------------------------------------

void D3D9GfxDevice::ApplyCullMode()
{
    // The shared last step for every change that can reverse triangle winding. The table is
    // rebuilt first, then the current engine mode is looked up in it and sent only if the Direct3D
    // value really changes.
    DeviceStateD3D9& st = m_State;
    st.UpdateCullTable();
    IDirect3DDevice9* device = GetD3D9Device();
    // A negative mode means that no cull mode is known yet, and it must not be used as an index.
    // The rebuilt table is then picked up by the next SetRasterState.
    if (st.culling < 0 || device == nullptr)
        return;
    const int value = int(st.cullTable[st.culling]);
    if (value != st.d3dCulling)
    {
        device->SetRenderState(D3DRS_CULLMODE, DWORD(value));
        st.d3dCulling = value;
    }
}

void D3D9GfxDevice::SetInvertCulling(bool invert)
{
    if (invert == m_State.userBackfaceMode)
        return;
    m_State.userBackfaceMode = invert;
    ApplyCullMode();
}

void D3D9GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // More than a shortcut: the matrix below is negated in place, so running twice for the same
    // setting would undo the flip.
    if (enable == m_State.invertProjMatrix)
        return;
    m_State.invertProjMatrix = enable;
    // Mirroring the image vertically reverses the winding of every triangle on screen, so the cull
    // mode has to change along with the matrix.
    ApplyCullMode();
    float* projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    // Negates the vertical scale and the vertical translation of the stored matrix. Switching the
    // setting back negates them again and restores the old values exactly.
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    // Marks the projection as changed, so that values derived from it are not reused from before
    // the flip.
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
    if (IDirect3DDevice9* device = LiveD3D9Device(m_DeviceLost))
        SendD3D9Projection(*device, projection);
}

void D3D9GfxDevice::SetNormalizationBackface(int mode, bool backface)
{
    if (mode != m_FixedFunction.normalizationMode)
    {
        m_FixedFunction.normalizationMode = mode;
        // Only full normalization (mode 2) enters the shader key. Modes 0 and 1 share a key, so
        // moving between them does not select another generated program.
        m_FixedFunctionKey.SetBit(FixedFunctionStateD3D9::kNormalizeBit, mode == 2);
    }
    if (backface == m_State.appBackfaceMode)
        return;
    m_State.appBackfaceMode = backface;
    ApplyCullMode();
}

// Viewport, scissor and clear ----------------------------------------------------------------------

void D3D9GfxDevice::SetViewport(int x, int y, int width, int height)
{
    // Stored before the device test, so GetViewport returns the last request even when there is no
    // device to receive it.
    int* viewport = m_State.viewport;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    if (IDirect3DDevice9* device = GetD3D9Device())
    {
        const D3DVIEWPORT9 value = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), 0.0f, 1.0f};
        device->SetViewport(&value);
    }
}

void D3D9GfxDevice::GetViewport(int outValues[4]) const { std::memcpy(outValues, m_State.viewport, 4 * sizeof(int)); }

void D3D9GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    // The enable state is sent only on a change, while the rectangle further down goes to the
    // device on each call. Without the raster capability the cache still says enabled, and
    // DisableScissor makes the same test.
    if (m_State.scissor != 1)
    {
        if (HasRasterCap(D3DPRASTERCAPS_SCISSORTEST))
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        m_State.scissor = 1;
    }
    int* rect = m_State.scissorRect;
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    // The cache keeps position and size, but Direct3D wants edges: x 10, y 20, width 100, height
    // 50 becomes left 10, top 20, right 110, bottom 70.
    const RECT value = {x, y, x + width, y + height};
    device->SetScissorRect(&value);
}

void D3D9GfxDevice::DisableScissor()
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || m_State.scissor == 0)
        return;
    if (HasRasterCap(D3DPRASTERCAPS_SCISSORTEST))
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    m_State.scissor = 0;
}

void D3D9GfxDevice::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_State.scissorRect, 4 * sizeof(int));
}

void D3D9GfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    // The remaining bits go to the device untranslated, so the kGfxClear values must be equal to
    // the D3DCLEAR ones.
    DWORD flags = clearFlags & kGfxClearAll;
    // Direct3D 9 fails the whole clear, colour included, when it is asked for a buffer that is not
    // bound. Each part the current targets lack is therefore removed first.
    if (!D3D9TargetHasDepth())
        flags &= ~DWORD(kGfxClearDepth | kGfxClearStencil);
    if (!D3D9HasActiveColorBuffer())
        flags &= ~DWORD(kGfxClearColor);
    // A depth buffer may come without stencil bits. With a 24-bit depth format that has none, a
    // request for colour, depth and stencil is reduced to colour and depth.
    if (GetStencilBits(GetD3D9CurrentDepthFormat()) == 0)
        flags &= ~DWORD(kGfxClearStencil);
    if (flags == 0)
        return;
    device->Clear(0, nullptr, flags, PackD3D9Color(color), depth, DWORD(stencil));
}

void D3D9GfxDevice::SetColor(const float color[4])
{
    // The colour matters only to fixed-function drawing; while a fragment shader is active nothing
    // is changed, including constant register 4, which that shader may be using.
    if (m_State.activeShader[kShaderFragment] != nullptr)
        return;
    if (IDirect3DDevice9* device = LiveD3D9Device(m_DeviceLost))
        device->SetRenderState(D3DRS_TEXTUREFACTOR, PackD3D9Color(color));
    // Combiners made into pixel shaders read the colour from register 4.
    if (gGraphicsCaps.d3d.hasPixelShader11)
        m_PixelConstants.SetValues(4, color, 1);
}

// Fog ----------------------------------------------------------------------------------------------

void D3D9GfxDevice::EnableFog(const GfxFogParams& fog)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    GfxFogParams& cached = m_FogParams;
    if (fog.mode != cached.mode)
    {
        device->SetRenderState(D3DRS_FOGTABLEMODE, LookupD3D9(kFogModesD3D9, UInt32(fog.mode)));
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        // DisableFog stores kFogDisabled here, so the next real mode always differs and the block
        // above also turns fog back on.
        cached.mode = fog.mode;
    }
    // Each row pairs a render state with the wanted value and a reference to its cached copy, so
    // the assignment in the loop below writes straight into m_FogParams.
    const struct
    {
        D3DRENDERSTATETYPE state;
        float value;
        float& cache;
    } values[] = {{D3DRS_FOGSTART, fog.start, cached.start},
                  {D3DRS_FOGEND, fog.end, cached.end},
                  {D3DRS_FOGDENSITY, fog.density, cached.density}};
    for (const auto& entry : values)
        if (entry.value != entry.cache)
        {
            device->SetRenderState(entry.state, FloatBits(entry.value));
            entry.cache = entry.value;
        }
    if (std::memcmp(fog.color, cached.color, sizeof(fog.color)) != 0)
    {
        device->SetRenderState(D3DRS_FOGCOLOR, PackD3D9Color(fog.color));
        std::memcpy(cached.color, fog.color, sizeof(fog.color));
    }
}

void D3D9GfxDevice::DisableFog()
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || m_FogParams.mode == kFogDisabled)
        return;
    // Only the enable flag and the mode change. Start, end, density and colour stay valid in the
    // cache, because the device keeps them while fog is off.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_FogParams.mode = kFogDisabled;
}

// Textures -----------------------------------------------------------------------------------------

void D3D9GfxDevice::SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                               float bias)
{
    RaiseFixedFunctionUnitCount(unit);
    D3D9TextureUnitState* state = nullptr;
    if (shaderType == kShaderFragment && unit >= 0 && unit < kD3D9FragmentUnits)
        state = &m_State.texturesPS[unit];
    else if (shaderType == kShaderVertex && unit >= 0 && unit < kD3D9VertexUnits)
        state = &m_State.texturesVS[unit];
    if (state == nullptr)
        return;
    // The ID is recorded only when the bind succeeded. After a failure the cache still differs, so
    // the next call tries again.
    if (texture != state->texID && m_Textures.SetTexture(shaderType, unit, texture))
        state->texID = texture;
    // Counted for each call with a valid unit, including those where the texture was already
    // bound.
    m_Stats.AddUsedTexture(texture);
    IDirect3DDevice9* device = GetD3D9Device();
    // The bias is a sampler state with its own cache, so it can change while the texture stays the
    // same. It is applied for fragment units only.
    if (shaderType == kShaderFragment && gGraphicsCaps.hasMipLevelBias && bias != state->bias && device != nullptr)
    {
        device->SetSamplerState(DWORD(unit), D3DSAMP_MIPMAPLODBIAS, FloatBits(bias));
        state->bias = bias;
    }
}

// Clears the texture from the device's samplers as well as from the cache, whereas
// ForgetTextureInUnits touches the cache alone.
void D3D9GfxDevice::UnbindTextureEverywhere(GfxTextureId texture)
{
    IDirect3DDevice9* device = GetD3D9Device();
    for (int unit = 0; unit < kD3D9FragmentUnits; ++unit)
        if (m_State.texturesPS[unit].texID == texture)
        {
            if (device != nullptr)
                device->SetTexture(DWORD(unit), nullptr);
            m_State.texturesPS[unit].Invalidate();
        }
    for (int unit = 0; unit < kD3D9VertexUnits; ++unit)
        if (m_State.texturesVS[unit].texID == texture)
        {
            // Vertex samplers have their own number range in Direct3D 9, so the unit is added to
            // its base; the fragment loop above uses the unit number directly.
            if (device != nullptr)
                device->SetTexture(DWORD(D3DVERTEXTEXTURESAMPLER0 + unit), nullptr);
            m_State.texturesVS[unit].Invalidate();
        }
}

namespace
{
// Makes the next SetTexture with this ID go through in full. Otherwise the comparison of IDs there
// would skip it, although the texture's parameters have changed or the ID now stands for another
// texture.
void ForgetTextureInUnits(DeviceStateD3D9& state, GfxTextureId texture)
{
    for (D3D9TextureUnitState& unit : state.texturesPS)
        if (unit.texID == texture)
            unit.Invalidate();
    for (D3D9TextureUnitState& unit : state.texturesVS)
        if (unit.texID == texture)
            unit.Invalidate();
}
}

void D3D9GfxDevice::SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel,
                                     bool hasMipMap, int colorSpace)
{
    m_Textures.SetTextureParams(texture, texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    ForgetTextureInUnits(m_State, texture);
}

void D3D9GfxDevice::DeleteTexture(GfxTextureId texture)
{
    m_Textures.DeleteTexture(texture);
    ForgetTextureInUnits(m_State, texture);
}

// Buffers ------------------------------------------------------------------------------------------

VBO* D3D9GfxDevice::CreateVBO()
{
    VBO* vbo = VORNA_NEW(D3D9VBO, kMemVertexData)(*this);
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& D3D9GfxDevice::GetDynamicVBO()
{
    // Created on first use, so a device that never draws dynamic geometry does not allocate it.
    if (m_DynamicD3D9VBO == nullptr)
        m_DynamicD3D9VBO = VORNA_NEW(DynamicD3D9VBO, kMemGfxDevice)(*this);
    return *m_DynamicD3D9VBO;
}

void D3D9GfxDevice::DeleteDynamicVBO()
{
    if (m_DynamicD3D9VBO != nullptr)
        VORNA_DELETE(m_DynamicD3D9VBO, kMemGfxDevice);
    // Clearing the pointer makes a second call harmless and lets GetDynamicVBO create a new buffer
    // afterwards.
    m_DynamicD3D9VBO = nullptr;
}

void D3D9GfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                     int cubeFace)
{
    // The window size is the starting value; SetD3D9RenderTargets receives both members by
    // reference and can replace them with the size of the target.
    m_CurrentTargetWidth = m_WindowWidth;
    m_CurrentTargetHeight = m_WindowHeight;
    bool isBackBuffer = false;
    // A new target may mask colour writes (a depth-only one): the next blend state applies the mask again.
    if (SetD3D9RenderTargets(*this, count, colorHandles, depthHandle, cubeFace, m_CurrentTargetWidth,
                             m_CurrentTargetHeight, isBackBuffer))
        m_CurrBlendState = nullptr;
}

RenderSurfaceRef D3D9GfxDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int /*depth*/,
                                                         int dim, int format, UInt32 createFlags)
{
    return CreateRenderColorSurfaceD3D9(textureID, width, height, dim, createFlags, format, m_Textures);
}

RenderSurfaceRef D3D9GfxDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int /*dim*/,
                                                         int depthFormat, UInt32 createFlags)
{
    return CreateRenderDepthSurfaceD3D9(textureID, width, height, depthFormat, createFlags, m_Textures);
}

void D3D9GfxDevice::DestroyRenderSurface(RenderSurfaceRef& rs) { DestroyRenderSurfaceD3D9(*this, rs, m_Textures); }

void D3D9GfxDevice::ResolveDepthIntoTexture(RenderSurfaceRef /*colorHandle*/, RenderSurfaceRef depthHandle)
{
    IDirect3DDevice9* device = GetD3D9Device();
    const D3D9RenderSurface* depth = FromSurfaceRef(depthHandle);
    if (device == nullptr || depth == nullptr)
        return;
    // The driver resolves the bound depth-stencil surface into the texture on sampler 0 when the
    // point size is set to this value after a point is drawn.
    const DWORD kD3D9ResolveDepthPointSize = 0x7FA05000;
    // Starts from another point size, so that setting the special value at the end is a real
    // change of state.
    device->SetRenderState(D3DRS_POINTSIZE, 0);
    // Goes through the device's own SetTexture, so the cache for unit 0 stays in step with what is
    // bound.
    SetTexture(kShaderFragment, 0, 0, depth->textureID, kTexDim2D, 0.0f);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // The single point is there to make the driver take up the texture binding before the resolve
    // is triggered; setting the texture alone does not guarantee that.
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, sizeof(point));
    device->SetRenderState(D3DRS_POINTSIZE, kD3D9ResolveDepthPointSize);
}

RenderSurfaceRef D3D9GfxDevice::GetActiveRenderColorSurface(int index) { return GetActiveD3D9RenderColorSurface(index); }
RenderSurfaceRef D3D9GfxDevice::GetActiveRenderDepthSurface() { return GetActiveD3D9RenderDepthSurface(); }

void D3D9GfxDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    const D3D9RenderSurface* surface = FromSurfaceRef(rs);
    // An invalid surface leaves both outputs untouched, so callers should initialise them. Either
    // pointer may be null when only one size is wanted.
    if (surface == nullptr)
        return;
    if (outWidth != nullptr)
        *outWidth = surface->width;
    if (outHeight != nullptr)
        *outHeight = surface->height;
}

void D3D9GfxDevice::BeginProfileEvent(const char* name)
{
    D3DPERF_BeginEventFn begin = GetD3D9BeginEventEntry();
    if (begin == nullptr)
        return;
    WCHAR text[kD3D9MarkerNameChars];
    text[0] = 0;
    // A null name is handled as an empty one, which converts successfully and gives an unnamed
    // marker.
    const int length = name != nullptr ? int(std::strlen(name)) : 0;
    int units = 0, read = 0;
    // The name with its terminator must fit; otherwise the marker has no name.
    if (ConvertUTF8toUTF16Units(name != nullptr ? name : "", length, reinterpret_cast<uint16_t*>(text),
                                kD3D9MarkerNameChars - 1, &units, &read) == kUTFConversionOK &&
        read == length)
        text[units] = 0;
    else
        text[0] = 0;
    // The event is opened even when the name could not be converted, so that each EndProfileEvent
    // still closes its own event. A plain ASCII name of 120 characters, for example, yields an
    // empty name, not a shortened one.
    begin(0, text);
}

void D3D9GfxDevice::EndProfileEvent()
{
    if (D3DPERF_EndEventFn end = GetD3D9EndEventEntry())
        end();
}

void D3D9GfxDevice::SetCurrentTargetSize(int width, int height)
{
    // Changes the current target only; the next SetRenderTargets starts again from the window
    // size.
    m_CurrentTargetWidth = width;
    m_CurrentTargetHeight = height;
}

void D3D9GfxDevice::SetCurrentWindowSize(int width, int height)
{
    // Sets the target size too, so the new size takes effect at once without waiting for the next
    // SetRenderTargets.
    m_WindowWidth = m_CurrentTargetWidth = width;
    m_WindowHeight = m_CurrentTargetHeight = height;
}

void* D3D9GfxDevice::GetNativeGfxDevice() { return GetD3D9Device(); }
