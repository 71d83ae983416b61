// The Direct3D 11 device's state objects: blend objects carry their API state; depth, stencil and
// raster objects are descriptors whose API depth-stencil and rasterizer states are built at draw
// time from keys that also hold the device's flags, one API object per distinct key.
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Each table is indexed directly by the engine's enum value, so its entries have to stay in that
// enum's order. Entry 0 doubles as the fallback in LookupD3D11: an out-of-range comparison always
// passes, a stencil op keeps, a blend factor is zero, a blend op adds and a cull mode culls
// nothing.
const D3D11_COMPARISON_FUNC kCompareFuncsD3D11[kFuncCount] = {
    D3D11_COMPARISON_ALWAYS,       D3D11_COMPARISON_NEVER,   D3D11_COMPARISON_LESS,
    D3D11_COMPARISON_EQUAL,        D3D11_COMPARISON_LESS_EQUAL, D3D11_COMPARISON_GREATER,
    D3D11_COMPARISON_NOT_EQUAL,    D3D11_COMPARISON_GREATER_EQUAL, D3D11_COMPARISON_ALWAYS};
// Increment and decrement appear twice: entries 3 and 4 saturate at the ends of the stencil range,
// entries 6 and 7 wrap around.
const D3D11_STENCIL_OP kStencilOpsD3D11[kStencilOpCount] = {
    D3D11_STENCIL_OP_KEEP,     D3D11_STENCIL_OP_ZERO,   D3D11_STENCIL_OP_REPLACE, D3D11_STENCIL_OP_INCR_SAT,
    D3D11_STENCIL_OP_DECR_SAT, D3D11_STENCIL_OP_INVERT, D3D11_STENCIL_OP_INCR,    D3D11_STENCIL_OP_DECR};
// Used for SrcBlend and DestBlend only. Direct3D 11 does not accept a colour factor in the alpha
// fields, hence the second table in the same order, where entry 3 is SRC_ALPHA instead of
// SRC_COLOR.
const D3D11_BLEND kColorFactorsD3D11[kBlendCount] = {
    D3D11_BLEND_ZERO,          D3D11_BLEND_ONE,           D3D11_BLEND_DEST_COLOR,    D3D11_BLEND_SRC_COLOR,
    D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_SRC_ALPHA,    D3D11_BLEND_INV_SRC_COLOR, D3D11_BLEND_DEST_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA_SAT, D3D11_BLEND_INV_SRC_ALPHA};
// The alpha channel takes the alpha counterparts of the colour factors.
const D3D11_BLEND kAlphaFactorsD3D11[kBlendCount] = {
    D3D11_BLEND_ZERO,          D3D11_BLEND_ONE,           D3D11_BLEND_DEST_ALPHA,    D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA,    D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA_SAT, D3D11_BLEND_INV_SRC_ALPHA};
const D3D11_BLEND_OP kBlendOpsD3D11[kBlendOpCount] = {D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_SUBTRACT,
                                                      D3D11_BLEND_OP_REV_SUBTRACT, D3D11_BLEND_OP_MIN,
                                                      D3D11_BLEND_OP_MAX};
const D3D11_CULL_MODE kCullModesD3D11[3] = {D3D11_CULL_NONE, D3D11_CULL_FRONT, D3D11_CULL_BACK};

// Engine values come from descriptors the engine built; one outside a table reads entry 0.
template <class T, size_t N>
T LookupD3D11(const T (&table)[N], UInt32 index)
{
    // The index is unsigned, so a negative engine value arrives as a huge number and takes the
    // fallback too: with the three cull modes, 2 reads BACK, while 3 or -1 reads NONE.
    return table[index < N ? index : 0];
}

bool IsDX10Class() { return gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0; }
}  // namespace

GfxBlendStateObject* D3D11GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    bool inserted = false;
    // Equal descriptors share one object. Only the request that inserts it goes on to build the
    // API state, so a caller must not treat the result as its own.
    D3D11BlendStateObject* object = m_BlendStates.GetOrCreate(state, &inserted);
    if (!inserted)
        return object;
    D3D11_BLEND_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // Below feature level 10_0 a request for alpha-to-mask is dropped and the state is created
    // without it.
    desc.AlphaToCoverageEnable = IsDX10Class() && state.alphaToMask != 0;
    // Independent blending stays off: with it the seven zeroed targets would write nothing, and
    // target 0's entry carries the separate alpha factors for every target anyway.
    desc.IndependentBlendEnable = FALSE;
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    target.BlendEnable = !(state.srcBlend == kBlendOne && state.dstBlend == kBlendZero &&
                           state.srcBlendAlpha == kBlendOne && state.dstBlendAlpha == kBlendZero);
    target.SrcBlend = LookupD3D11(kColorFactorsD3D11, state.srcBlend);
    target.DestBlend = LookupD3D11(kColorFactorsD3D11, state.dstBlend);
    target.BlendOp = LookupD3D11(kBlendOpsD3D11, state.blendOp);
    target.SrcBlendAlpha = LookupD3D11(kAlphaFactorsD3D11, state.srcBlendAlpha);
    target.DestBlendAlpha = LookupD3D11(kAlphaFactorsD3D11, state.dstBlendAlpha);
    target.BlendOpAlpha = LookupD3D11(kBlendOpsD3D11, state.blendOpAlpha);
    const UInt32 mask = state.renderTargetWriteMask;
    // The engine's channel bits are translated one by one, so they need not have the API's values.
    // A mask of 0 writes no channel.
    target.RenderTargetWriteMask = uint8_t(((mask & kColorWriteR) != 0 ? D3D11_COLOR_WRITE_ENABLE_RED : 0) |
                                           ((mask & kColorWriteG) != 0 ? D3D11_COLOR_WRITE_ENABLE_GREEN : 0) |
                                           ((mask & kColorWriteB) != 0 ? D3D11_COLOR_WRITE_ENABLE_BLUE : 0) |
                                           ((mask & kColorWriteA) != 0 ? D3D11_COLOR_WRITE_ENABLE_ALPHA : 0));
    if (ID3D11Device* device = GetD3D11Device())
    {
        // On failure the object is still returned and stays cached, so whoever reads apiState has
        // to expect null.
        if (device->CreateBlendState(&desc, &object->apiState) != S_OK)
            object->apiState = nullptr;
        SetD3D11DebugName(object->apiState,
                          Format("BlendState-%d-%d", int(target.SrcBlend), int(target.DestBlend)).c_str());
    }
    return object;
}

// Only the descriptor is stored. Direct3D 11 puts depth and stencil into one state object, which
// cannot be built until both current halves are known; ApplyDepthStencilState does that.
GfxDepthStateObject* D3D11GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.GetOrCreate(state);
}

GfxStencilStateObject* D3D11GfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.GetOrCreate(state);
}

// The API rasterizer state also fixes winding, fill mode and scissoring, which come from device
// flags, so one descriptor can lead to several API states.
GfxRasterStateObject* D3D11GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.GetOrCreate(state);
}

D3D11DepthStencilKey D3D11GfxDevice::MakeDepthStencilKey() const
{
    D3D11DepthStencilKey key;
    // Clearing comes first because a missing descriptor leaves its half unwritten. Stray stack
    // bytes there would give the same pair of states different keys and miss the map.
    std::memset(&key, 0, sizeof(key));
    // The stencil half starts right behind the depth half and the two must fill the key exactly. A
    // descriptor that grows stops the build here until the key's size follows.
    static_assert(sizeof(GfxDepthState) + sizeof(GfxStencilState) == sizeof(key.bytes), "the key's two parts");
    if (m_DepthState != nullptr)
        std::memcpy(key.bytes, &m_DepthState->sourceState, sizeof(GfxDepthState));
    if (m_StencilState != nullptr)
        std::memcpy(key.bytes + sizeof(GfxDepthState), &m_StencilState->sourceState, sizeof(GfxStencilState));
    return key;
}

// Bytes 0-3 hold the cull mode, 4-7 the depth bias, 8-11 the slope-scaled bias, 12 the winding, 13
// wireframe and 14 scissoring. ApplyRasterizerState reads bytes 12 to 14 back, so the layout must
// change in both places together. m_RasterState must not be null; that caller checks it.
D3D11RasterizerKey D3D11GfxDevice::MakeRasterizerKey() const
{
    D3D11RasterizerKey key;
    std::memset(&key, 0, sizeof(key));
    const GfxRasterState& raster = m_RasterState->sourceState;
    const SInt32 cullMode = SInt32(raster.cullMode);
    std::memcpy(key.bytes, &cullMode, 4);
    std::memcpy(key.bytes + 4, &raster.depthBias, 4);
    std::memcpy(key.bytes + 8, &raster.slopeScaledDepthBias, 4);
    // True when an odd number of the three flags is set, as each reverses the winding and two
    // cancel out. With m_BackfaceFlip and m_InvertProjection set and m_InvertCulling clear, the
    // comparison holds, the result is !true, and byte 12 becomes 1 for a culling state, just as
    // with no flag set.
    const bool flipped = m_BackfaceFlip != m_InvertCulling ? !m_InvertProjection : m_InvertProjection;
    // With culling off the byte is 0 whatever the flags say, so flips do not multiply the cached
    // states.
    key.bytes[12] = raster.cullMode == kCullOff ? 0 : (flipped ? 0 : 1);
    key.bytes[13] = m_Wireframe ? 1 : 0;
    key.bytes[14] = m_ScissorEnabled ? 1 : 0;
    return key;
}

void D3D11GfxDevice::ApplyDepthStencilState()
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    ID3D11DepthStencilState* candidate = m_APIDepthStencilState;
    // A non-null state is taken as still matching the descriptors, without building a key. Code
    // that changes m_DepthState or m_StencilState has to reset this field to null, or the old
    // state stays in use.
    if (candidate == nullptr)
    {
        const D3D11DepthStencilKey key = MakeDepthStencilKey();
        auto found = m_DepthStencilStates.find(key);
        if (found != m_DepthStencilStates.end())
            candidate = found->second;
        else
        {
            D3D11_DEPTH_STENCIL_DESC desc;
            std::memset(&desc, 0, sizeof(desc));
            // A missing depth or stencil descriptor leaves its fields zeroed, which disables that
            // test.
            if (m_DepthState != nullptr)
            {
                const GfxDepthState& depth = m_DepthState->sourceState;
                desc.DepthEnable = TRUE;
                desc.DepthWriteMask = depth.depthWrite != 0 ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
                desc.DepthFunc = LookupD3D11(kCompareFuncsD3D11, depth.depthFunc);
            }
            if (m_StencilState != nullptr)
            {
                const GfxStencilState& stencil = m_StencilState->sourceState;
                desc.StencilEnable = stencil.stencilEnable != 0;
                desc.StencilReadMask = stencil.readMask;
                desc.StencilWriteMask = stencil.writeMask;
                // The braces fill the members in declaration order: stencil fail, depth fail,
                // pass, comparison. The three ops share one type, so swapping them would still
                // compile.
                desc.FrontFace = {LookupD3D11(kStencilOpsD3D11, stencil.stencilFailOpFront),
                                  LookupD3D11(kStencilOpsD3D11, stencil.depthFailOpFront),
                                  LookupD3D11(kStencilOpsD3D11, stencil.stencilPassOpFront),
                                  LookupD3D11(kCompareFuncsD3D11, stencil.stencilFuncFront)};
                desc.BackFace = {LookupD3D11(kStencilOpsD3D11, stencil.stencilFailOpBack),
                                 LookupD3D11(kStencilOpsD3D11, stencil.depthFailOpBack),
                                 LookupD3D11(kStencilOpsD3D11, stencil.stencilPassOpBack),
                                 LookupD3D11(kCompareFuncsD3D11, stencil.stencilFuncBack)};
            }
            if (GetD3D11Device()->CreateDepthStencilState(&desc, &candidate) != S_OK)
                candidate = nullptr;
            SetD3D11DebugName(candidate,
                              Format("DepthStencilState-%d-%d", int(desc.DepthWriteMask), int(desc.DepthFunc)).c_str());
            // A null from a failed creation is stored as well, so the same key is not tried again.
            m_DepthStencilStates.insert(std::make_pair(key, candidate));
        }
    }
    // The stencil reference is an argument of the bind call, not part of the key. Going from
    // reference 1 to 2 under an unchanged state skips the map lookup but still binds again.
    if (candidate != m_APIDepthStencilState || m_StencilRef != m_AppliedStencilRef)
    {
        context->OMSetDepthStencilState(candidate, UINT(m_StencilRef));
        m_APIDepthStencilState = candidate;
        m_AppliedStencilRef = m_StencilRef;
    }
}

void D3D11GfxDevice::ApplyRasterizerState()
{
    ID3D11DeviceContext* context = GetD3D11Context();
    // Here too a non-null API state counts as current: a new descriptor, wireframe, scissor or
    // winding flag takes effect only after the field has been reset to null.
    if (m_RasterState == nullptr || context == nullptr || m_APIRasterizerState != nullptr)
        return;
    const D3D11RasterizerKey key = MakeRasterizerKey();
    ID3D11RasterizerState* state = nullptr;
    auto found = m_RasterizerStates.find(key);
    if (found != m_RasterizerStates.end())
        state = found->second;
    else
    {
        const GfxRasterState& raster = m_RasterState->sourceState;
        D3D11_RASTERIZER_DESC desc;
        std::memset(&desc, 0, sizeof(desc));
        // Fill mode, winding and scissoring are read from the key rather than from the device
        // again, so the cached state agrees with the key it is filed under.
        desc.FillMode = key.bytes[13] != 0 ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
        desc.CullMode = LookupD3D11(kCullModesD3D11, raster.cullMode);
        desc.FrontCounterClockwise = key.bytes[12];
        // Below feature level 10_0 the constant bias is forced to 0, while the slope-scaled bias
        // is passed on at every level.
        desc.DepthBias = IsDX10Class() ? raster.depthBias : 0;
        desc.DepthBiasClamp = 0.0f;
        desc.SlopeScaledDepthBias = raster.slopeScaledDepthBias;
        desc.DepthClipEnable = TRUE;
        desc.ScissorEnable = key.bytes[14];
        desc.MultisampleEnable = TRUE;
        desc.AntialiasedLineEnable = FALSE;
        if (GetD3D11Device()->CreateRasterizerState(&desc, &state) != S_OK)
            state = nullptr;
        SetD3D11DebugName(state,
                          Format("RasterizerState-%d-%d", int(desc.FrontCounterClockwise), int(desc.FillMode)).c_str());
        m_RasterizerStates.insert(std::make_pair(key, state));
    }
    // A failed creation leaves a null state: the API default, chosen again by the next draw.
    if (state != m_APIRasterizerState)
    {
        context->RSSetState(state);
        m_APIRasterizerState = state;
    }
}
