// The Direct3D 11 device object. Index: construction and destruction / state flags and binding /
// frames, markers and sizes / timer queries. The state objects and their API caches are in
// GfxDeviceD3D11States.cpp.
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include <cstring>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Drives the Direct3D 11 device: it remembers the state objects last set, drops derived API
// objects when their inputs change, and tears everything down in order. Blend state goes to the
// context at once, while the raster, depth and stencil setters only record their object and null
// the cached API pointer, so that a null there means the combined object must be chosen again.
// InvalidateState puts this memory and the context's shader stages back to a known start, and the
// constructor runs it too. The destructor releases what was created from the device before it
// shuts Direct3D down.
enum { kD3D11MarkerNameChars = 100, kD3D11FogPatchBufferSize = 32 };

// Takes the pointer by reference so that the caller's own variable becomes null; a second call on
// the same variable then does nothing.
template <typename T>
void ReleaseD3D11DeviceObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
}  // namespace

// Construction and destruction ---------------------------------------------------------------

D3D11GfxDevice::D3D11GfxDevice()
{
    m_Renderer = kGfxDeviceKindD3D11;
    m_UsesOpenGLTextureCoords = false;
    m_UsesHalfTexelOffset = false;
    m_MaxBufferedFrames = -1;
    m_TextureStore = VORNA_NEW(TexturesD3D11, kMemGfxDevice)();
    // The binder is a second pointer to the same store, not a second owner. It is set before
    // InvalidateState, which calls through it.
    m_TextureBinder = m_TextureStore;
    SetD3D11ComputeBufferViewLookup(&D3D11GfxDevice::FindComputeBufferRandomWriteView);
    std::memset(&m_FixedFunctionState, 0, sizeof(m_FixedFunctionState));
    InvalidateState();
    ResetFrameStats();
    SetCurrentD3D11GfxDevice(this);
    m_ConstantBuffers.AddBuffer(FastPropertyName("VornaFogPatchCB").index, kD3D11FogPatchBufferSize);
}

D3D11GfxDevice::~D3D11GfxDevice()
{
    // Plug-ins may still use the device while they hear of its end.
    NotifyPluginsDeviceEvent(GetD3D11Device(), kGfxDeviceKindD3D11, kGfxDeviceEventShutdown);
    m_TimerQueries.ReleaseTimerQueries();
    ReleaseSharedIndexBuffers();
    if (m_DynamicVBO != nullptr)
        VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
    for (auto& entry : m_FixedFunctionPrograms)
        VORNA_DELETE(entry.second, kMemGfxDevice);
    m_FixedFunctionPrograms.clear();
    // Blend entries wrap their API object in a larger record, so only the inner pointer is
    // released. The depth-stencil and rasterizer maps below hold the API pointers directly as
    // values and are cleared afterwards.
    m_BlendStates.ForEach([](D3D11BlendStateObject& object) { ReleaseD3D11DeviceObject(object.apiState); });
    for (auto& entry : m_DepthStencilStates)
        ReleaseD3D11DeviceObject(entry.second);
    for (auto& entry : m_RasterizerStates)
        ReleaseD3D11DeviceObject(entry.second);
    m_DepthStencilStates.clear();
    m_RasterizerStates.clear();
    // These two only borrow from the maps just emptied, so they are nulled without a Release;
    // releasing here would drop a reference twice.
    m_APIDepthStencilState = nullptr;
    m_APIRasterizerState = nullptr;
    m_Immediate.Release();
    GetD3D11InputLayouts().ClearInputLayouts();
    m_ConstantBuffers.Clear();
    m_ComputeBuffers.ReleaseAll();
    m_ComputePrograms.ReleaseAll();
    m_ComputeConstantBuffers.ReleaseAll();
    // The texture store's samplers and staging textures, the resolve textures, then the store.
    m_TextureStore->ClearSamplersAndStaging();
    for (D3D11ResolveEntry& entry : m_ResolveCache)
    {
        ReleaseD3D11DeviceObject(entry.texture);
        ReleaseD3D11DeviceObject(entry.shaderView);
        entry = D3D11ResolveEntry();
    }
    // The binder is cleared only while it aliases the store about to be deleted; a different
    // binder is left alone.
    if (m_TextureBinder == m_TextureStore)
        m_TextureBinder = nullptr;
    VORNA_DELETE(m_TextureStore, kMemGfxDevice);
    m_TextureStore = nullptr;
    ClearD3D11RandomWriteTargets();
    ShutdownD3D11();
    CleanupD3D11();
    // Another device may have registered itself as current in the meantime, and its registration
    // must survive this destructor.
    if (GetCurrentD3D11GfxDevice() == this)
        SetCurrentD3D11GfxDevice(nullptr);
}

// Makes the device forget what it believes is bound, so that later setters do not skip a call as
// redundant. Requested values such as wireframe, inverted culling and the stencil reference are
// kept.
void D3D11GfxDevice::InvalidateState()
{
    ForgetInputLayout();
    ForgetD3D11InputAssemblerState();
    m_Transform.Invalidate();
    float identity[16] = {};
    // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix.
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, identity);
    // A plain assignment after Invalidate, so this flag alone is left set, whatever Invalidate put
    // there.
    m_Transform.dirtyFlags = TransformState::kWorldViewProjDirty;
    m_FogParams.mode = -1;
    m_FogParams.Invalidate();
    m_Immediate.Invalidate();
    std::memset(&m_FixedFunctionState, 0, sizeof(m_FixedFunctionState));
    // Must follow the memset, which would otherwise clear it to 0.
    m_FixedFunctionState.noVertexColor = 1;
    m_AppliedStencilRef = -1;
    m_BlendState = nullptr;
    m_RasterState = nullptr;
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_APIRasterizerState = nullptr;
    m_APIDepthStencilState = nullptr;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = nullptr;
        m_ProgramParams[stage] = nullptr;
        m_BoundShaders[stage] = nullptr;
        for (int unit = 0; unit < kTextureUnits; ++unit)
            m_BoundTextures[stage][unit] = m_SamplerTextures[stage][unit] = GfxTextureId(-1);
    }
    if (m_TextureBinder != nullptr)
        m_TextureBinder->ForgetSamplers();
    // Without a context the bookkeeping above is still reset. With one, the five graphics stages
    // are unbound to agree with the null entries in m_BoundShaders.
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        context->VSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        context->GSSetShader(nullptr, nullptr, 0);
        context->HSSetShader(nullptr, nullptr, 0);
        context->DSSetShader(nullptr, nullptr, 0);
    }
}

// State flags and binding ----------------------------------------------------------------------

void D3D11GfxDevice::SetBlendState(const GfxBlendStateObject* state, float alphaRef)
{
    const D3D11BlendStateObject* object = static_cast<const D3D11BlendStateObject*>(state);
    // A null state changes nothing, not even the alpha test, whereas the raster, depth and stencil
    // setters store a null.
    if (object == nullptr)
        return;
    if (object != m_BlendState)
    {
        m_BlendState = object;
        // A null blend factor means 1, 1, 1, 1 to Direct3D, and the full mask enables every
        // sample.
        if (ID3D11DeviceContext* context = GetD3D11Context())
            context->OMSetBlendState(object->apiState, nullptr, 0xFFFFFFFFu);
    }
    // The alpha test lives in the fixed-function record, so it follows every call.
    m_FixedFunctionState.alphaTest = SInt32(object->sourceState.alphaTest);
    // -2 means not looked up yet and -1 means the name is absent, so the search runs once and is
    // shared by all devices. If the same state comes again with alphaRef 0.5 instead of 0.3, no
    // blend call is made, but the vector still becomes 0.5 in all four components.
    static int s_AlphaReferenceIndex = -2;
    if (s_AlphaReferenceIndex == -2 && !FindBuiltinVectorParam("_glesAlphaTestReference", &s_AlphaReferenceIndex))
        s_AlphaReferenceIndex = -1;
    if (s_AlphaReferenceIndex >= 0)
        GetBuiltinParamValues().SetVectorParam(s_AlphaReferenceIndex, alphaRef, alphaRef, alphaRef, alphaRef);
}

void D3D11GfxDevice::SetRasterState(const GfxRasterStateObject* state)
{
    const D3D11RasterStateObject* object = static_cast<const D3D11RasterStateObject*>(state);
    if (object == m_RasterState)
        return;
    m_RasterState = object;
    // The rasterizer object depends on this state plus inverted culling, wireframe and the
    // backface flip, so each of those setters drops it as well.
    m_APIRasterizerState = nullptr;
}

void D3D11GfxDevice::SetDepthState(const GfxDepthStateObject* state)
{
    const D3D11DepthStateObject* object = static_cast<const D3D11DepthStateObject*>(state);
    if (object == m_DepthState)
        return;
    m_DepthState = object;
    m_APIDepthStencilState = nullptr;
}

void D3D11GfxDevice::SetStencilState(const GfxStencilStateObject* state, int stencilRef)
{
    const D3D11StencilStateObject* object = static_cast<const D3D11StencilStateObject*>(state);
    if (object != m_StencilState)
    {
        m_StencilState = object;
        // Direct3D 11 has one object for depth and stencil together, so a change to either half
        // drops the shared pointer.
        m_APIDepthStencilState = nullptr;
    }
    // The reference is not part of the API object. Going from 1 to 2 with the same state keeps the
    // cached object and changes only this value.
    m_StencilRef = stencilRef;
}

void D3D11GfxDevice::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    m_APIRasterizerState = nullptr;
}

void D3D11GfxDevice::SetWireframe(bool wire)
{
    if (wire == m_Wireframe)
        return;
    m_Wireframe = wire;
    m_APIRasterizerState = nullptr;
}

// The first argument is ignored; only the flip matters here.
void D3D11GfxDevice::SetNormalizationBackface(int, bool backface)
{
    if (backface == m_BackfaceFlip)
        return;
    m_BackfaceFlip = backface;
    m_APIRasterizerState = nullptr;
}

void D3D11GfxDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                      int cubeFace)
{
    m_AppliedSRGBWrite = m_SRGBWrite;
    // Starts from the window size so that the size of the previous target does not carry over into
    // the call below.
    m_TargetWidth = m_WindowWidth;
    m_TargetHeight = m_WindowHeight;
    // Slots without a handle stay null: a count of 2 fills slots 0 and 1 and leaves 2 and 3 null,
    // and a null handle array leaves all four null.
    D3D11ColorSurface* colors[4] = {};
    for (int i = 0; i < count && i < 4 && colorHandles != nullptr; ++i)
        colors[i] = reinterpret_cast<D3D11ColorSurface*>(colorHandles[i]);
    D3D11DepthSurface* depth = reinterpret_cast<D3D11DepthSurface*>(depthHandle);
    if (SetD3D11RenderTargets(*this, count, colors, depth, cubeFace, m_TargetWidth, m_TargetHeight, false,
                              m_TextureStore))
        m_BlendState = nullptr;  // the next SetBlendState applies its object again
}

// Frames, markers and sizes ---------------------------------------------------------------------

void D3D11GfxDevice::PresentFrame()
{
    // Without a swap chain nothing is presented. The first argument is the sync interval, where 0
    // does not wait for vertical blank.
    if (IDXGISwapChain* swapChain = GetD3D11SwapChain())
        swapChain->Present(UINT(GetD3D11PresentInterval()), 0);
}

void* D3D11GfxDevice::GetNativeGfxDevice() { return GetD3D11Device(); }

void D3D11GfxDevice::BeginProfileEvent(const char* name)
{
    D3D11BeginEventFn begin = GetD3D11BeginEventEntry();
    if (begin == nullptr)
        return;
    char16_t text[kD3D11MarkerNameChars];
    // A name that does not fit converts to the empty string.
    ConvertUTF8ToWideChars(name != nullptr ? name : "", text, kD3D11MarkerNameChars);
    // WCHAR is 16 bits wide on Windows, like char16_t, so the cast reads the same units.
    begin(0, reinterpret_cast<const WCHAR*>(text));
}

void D3D11GfxDevice::EndProfileEvent()
{
    if (D3D11EndEventFn end = GetD3D11EndEventEntry())
        end();
}

// Leaves the window size alone, so the next SetRenderTargets starts again from the window's
// numbers.
void D3D11GfxDevice::SetCurrentTargetSize(int width, int height)
{
    m_TargetWidth = width;
    m_TargetHeight = height;
}

// Sets both pairs: after 1280 by 720, window and target both hold that size until a target change.
void D3D11GfxDevice::SetCurrentWindowSize(int width, int height)
{
    m_WindowWidth = m_TargetWidth = width;
    m_WindowHeight = m_TargetHeight = height;
}

// Timer queries -------------------------------------------------------------------------------------

GfxTimerQuery* D3D11GfxDevice::CreateTimerQuery() { return VORNA_NEW(TimerQueryD3D11, kMemGfxDevice)(m_TimerQueries); }

void D3D11GfxDevice::DeleteTimerQuery(GfxTimerQuery* query)
{
    if (query != nullptr)
        VORNA_DELETE(query, kMemGfxDevice);
}

// Does nothing where the capability is missing; EndTimerQueries tests the same flag, so the two
// stay paired.
void D3D11GfxDevice::BeginTimerQueries()
{
    if (gGraphicsCaps.hasTimerQuery)
        m_TimerQueries.BeginTimerQueries();
}

void D3D11GfxDevice::EndTimerQueries()
{
    if (gGraphicsCaps.hasTimerQuery)
        m_TimerQueries.EndTimerQueries();
}
