/*
 * Stands in for the Direct3D 9 runtime in memory: tests set the answers on one shared D3D9Layer,
 * and the fake objects log their calls there. Direct3DCreate9 makes the runtime object, which
 * answers adapter and format questions from that setup and makes the device, which in turn makes
 * surfaces and queries. Surfaces keep real bytes, so locks, copies and stretches can be checked by
 * content. Most calls are logged before their arguments are checked, so refused calls show up in
 * the log too. Reference counts follow COM rules, and the layer's live object count goes up and
 * down with them.
 */
#include "Platform/D3D9/D3D9Layer.h"
#include <cstring>
#include "Platform/Win32/Modules.h"

namespace
{
D3D9Layer* s_D3D9Layer = nullptr;

// Goes through uintptr_t so that a 32-bit address is widened with zeros and a null pointer is
// logged as 0.
int64_t D3D9PointerArg(const void* pointer) { return int64_t(reinterpret_cast<uintptr_t>(pointer)); }

// Each call uses up one entry from the front, and an empty queue means success. With
// {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET} queued, the first call gets the first, the second
// call the second, and later calls get S_OK.
HRESULT TakeScriptedResult(std::deque<HRESULT>& results)
{
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// The result points into the layer's adapter list, so it must not be kept across a change to that
// list or a ResetD3D9Layer.
const D3D9AdapterSetup* FindD3D9Adapter(UINT adapter)
{
    const D3D9Layer& layer = GetD3D9Layer();
    return adapter < layer.adapters.size() ? &layer.adapters[adapter] : nullptr;
}

// D3DFMT_UNKNOWN on the setup side is a wildcard. It is not one on the caller's side: a caller
// passing UNKNOWN matches only a setup entry that is UNKNOWN too.
bool FormatMatches(D3DFORMAT wanted, D3DFORMAT given) { return wanted == D3DFMT_UNKNOWN || wanted == given; }
// A negative setup value accepts both windowed and full screen. Otherwise the two are compared as
// truth values, since any non-zero BOOL counts as true.
bool WindowedMatches(int wanted, BOOL given) { return wanted < 0 || (wanted != 0) == (given != 0); }

bool IsSupportedDeviceType(D3DDEVTYPE type)
{
    // The mask holds one bit per device type: D3DDEVTYPE_HAL is 1, so it needs bit 1, mask value
    // 2. The range test must come first because shifting a 32-bit value by 32 or more is
    // undefined.
    return type < 32 && (GetD3D9Layer().supportedDeviceTypes & (1u << type)) != 0;
}

// The order matters: MakeD3D9ModuleEntry hides exports by moving the start pointer or cutting the
// count. Direct3DCreate9 must stay first with the two marker functions behind it, and the counts
// there must follow any change here.
const ModuleExport kD3D9AllExports[] = {
    {"Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9)},
    {"D3DPERF_BeginEvent", reinterpret_cast<FARPROC>(&D3DPERF_BeginEvent)},
    {"D3DPERF_EndEvent", reinterpret_cast<FARPROC>(&D3DPERF_EndEvent)},
};

bool OpenD3D9Module()
{
    // Goes up on open and down on close, so a count back at its starting value means that the
    // opens and closes were paired.
    ++GetD3D9Layer().moduleLoads;
    return true;
}
void CloseD3D9Module() { --GetD3D9Layer().moduleLoads; }
}

// Made on first use and never deleted here, so objects that are destroyed late can still reach it
// to lower their count. ResetD3D9Layer assigns over the same object, so a reference to the layer
// itself outlasts a reset.
D3D9Layer& GetD3D9Layer()
{
    if (s_D3D9Layer == nullptr)
        s_D3D9Layer = new D3D9Layer();
    return *s_D3D9Layer;
}

// Puts the setup, the scripted results and the call log back to their defaults, but carries over
// whatever describes objects that are still alive.
void ResetD3D9Layer()
{
    D3D9Layer& layer = GetD3D9Layer();
    const int live = layer.liveObjects, loads = layer.moduleLoads;
    // The device and the buffer list must be saved before the assignment below wipes them. A
    // surviving device is still expected in layer.device, and Present walks the buffer list to
    // clear the draw reads of buffers still in it.
    IDirect3DDevice9* device = layer.device;
    std::vector<D3D9BufferResource*> buffers = std::move(layer.buffers);
    layer = D3D9Layer();
    // Objects still held keep their counts: a reset between tests must not hide a leak.
    layer.liveObjects = live;
    layer.moduleLoads = loads;
    layer.device = device;
    layer.buffers = std::move(buffers);
}

D3D9Call& D3D9Layer::Record(const char* name, std::initializer_list<int64_t> args)
{
    calls.push_back({name, std::vector<int64_t>(args)});
    return calls.back();
}

// Adds the address of the new object to a call already logged, since Record runs before the object
// exists. Creators pass calls.size() - 1, which is right only while nothing else has been logged
// since their own Record.
void D3D9Layer::RecordMade(size_t callIndex, const void* object)
{
    calls[callIndex].made = int64_t(reinterpret_cast<intptr_t>(object));
}

// Returns copies in call order, so the result stays valid while further calls are logged.
std::vector<D3D9Call> D3D9Layer::CallsNamed(const char* name) const
{
    std::vector<D3D9Call> found;
    for (const D3D9Call& call : calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

int D3D9Layer::CountCalls(const char* name) const { return int(CallsNamed(name).size()); }

// Joins the names with single spaces, so a test can compare a whole sequence at once, for example
// "BeginScene EndScene Present". An empty log gives an empty string.
std::string D3D9Layer::CallNames() const
{
    std::string names;
    for (const D3D9Call& call : calls)
    {
        if (!names.empty())
            names += ' ';
        names += call.name;
    }
    return names;
}

ModuleMapEntry MakeD3D9ModuleEntry(bool withCreate, bool withMarkers)
{
    ModuleMapEntry entry = {"d3d9.dll", nullptr, kD3D9AllExports, 3, &OpenD3D9Module, &CloseD3D9Module};
    if (!withCreate)
    {
        // Skips the first table entry, leaving the two marker exports.
        entry.exports = kD3D9AllExports + 1;
        entry.exportCount = 2;
    }
    else if (!withMarkers)
        entry.exportCount = 1;
    return entry;
}

// Objects ---------------------------------------------------------------------------------

IDirect3DResource9::IDirect3DResource9() { ++GetD3D9Layer().liveObjects; }
// Pairs with the constructor: a liveObjects value that stays above its starting point means some
// reference was not released.
IDirect3DResource9::~IDirect3DResource9() { --GetD3D9Layer().liveObjects; }

UINT IDirect3DResource9::AddRef() { return ++m_References; }

// The new count is kept in a local because the member is gone after delete this. The caller must
// not touch the object once 0 comes back.
UINT IDirect3DResource9::Release()
{
    const UINT left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

IDirect3DSurface9::IDirect3DSurface9(const D3DSURFACE_DESC& desc, bool lockable, bool dynamic)
    : m_Desc(desc), m_Lockable(lockable), m_Dynamic(dynamic)
{
    // Rows are counted by D3D9RowCount rather than taken from Height, because a block format
    // stores one row of bytes per row of blocks.
    m_Bytes.resize(D3D9RowPitch(desc.Format, desc.Width) * D3D9RowCount(desc.Format, desc.Height));
}

int IDirect3DSurface9::Pitch() const { return int(D3D9RowPitch(m_Desc.Format, m_Desc.Width)); }

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (desc == nullptr)
        return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return S_OK;
}

namespace
{
bool RectInside(const RECT& rect, UINT width, UINT height)
{
    // The strict comparisons of left with right and top with bottom refuse empty and inverted
    // rectangles. Right and bottom are exclusive, so they may equal the width and height.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= LONG(width) && rect.bottom <= LONG(height);
}

RECT WholeRect(const D3DSURFACE_DESC& desc) { return {0, 0, LONG(desc.Width), LONG(desc.Height)}; }

// Block formats lock whole blocks: every edge on a multiple of 4 or on the surface's edge.
bool RectOnBlockEdges(const RECT& rect, const D3DSURFACE_DESC& desc)
{
    if (!D3D9IsBlockFormat(desc.Format))
        return true;
    // On a surface 10 pixels wide, right may be 4, 8 or 10 but not 6: the last block may be cut
    // short by the surface edge, while an inner block may not be split.
    return rect.left % 4 == 0 && rect.top % 4 == 0 && (rect.right % 4 == 0 || rect.right == LONG(desc.Width)) &&
           (rect.bottom % 4 == 0 || rect.bottom == LONG(desc.Height));
}
}  // namespace

// Hands out a pointer straight into the surface's bytes. Only one lock can be open at a time, and
// a refused lock changes neither the surface nor the caller's structure.
HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    D3D9Layer& layer = GetD3D9Layer();
    // A null rectangle is logged as four values of -1, which keeps it apart from an explicit
    // rectangle covering the whole surface.
    layer.Record("LockRect", {D3D9PointerArg(this), rect != nullptr ? int64_t(rect->left) : -1,
                              rect != nullptr ? int64_t(rect->top) : -1, rect != nullptr ? int64_t(rect->right) : -1,
                              rect != nullptr ? int64_t(rect->bottom) : -1, int64_t(flags)});
    const RECT area = rect != nullptr ? *rect : WholeRect(m_Desc);
    // RectInside runs before the block test, so that one only sees ordered coordinates within the
    // surface. Discard is accepted only on dynamic surfaces.
    if (locked == nullptr || !m_Lockable || m_Locked || !RectInside(area, m_Desc.Width, m_Desc.Height) ||
        !RectOnBlockEdges(area, m_Desc) || ((flags & D3DLOCK_DISCARD) && !m_Dynamic))
        return D3DERR_INVALIDCALL;
    // Offsets count blocks for block formats and pixels for the rest. A block-format lock at left
    // 8, top 4 gives row 1, column 2, so the pointer starts one pitch plus two blocks into the
    // bytes.
    const bool block = D3D9IsBlockFormat(m_Desc.Format);
    const size_t unit = block ? size_t(D3D9BlockBytes(m_Desc.Format)) : size_t(D3D9BytesPerPixel(m_Desc.Format));
    const size_t row = size_t(block ? area.top / 4 : area.top), column = size_t(block ? area.left / 4 : area.left);
    locked->Pitch = Pitch();
    // Overwrites the old content with a marker byte, so a caller that discards and then relies on
    // earlier data reads visibly wrong values.
    if (flags & D3DLOCK_DISCARD)
        m_Bytes.assign(m_Bytes.size(), kD3D9UndefinedByte);
    locked->pBits = m_Bytes.data() + row * size_t(locked->Pitch) + column * unit;
    m_Locked = true;
    m_ReadOnly = (flags & D3DLOCK_READONLY) != 0;
    // The digest is taken after any discard fill; taken earlier, the fill itself would look like a
    // write by the caller.
    if (m_ReadOnly)
        m_ReadOnlyDigest = D3D9BytesDigest(m_Bytes);
    return S_OK;
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("UnlockRect", {D3D9PointerArg(this)});
    if (!m_Locked)
        return D3DERR_INVALIDCALL;
    // A write through a read-only lock is reported as a layer error, while the unlock itself still
    // succeeds. Only a change in the bytes can be noticed, so writing back the same values goes
    // unreported.
    if (m_ReadOnly && m_ReadOnlyDigest != D3D9BytesDigest(m_Bytes))
        layer.RecordError("surface written through a read-only lock");
    m_Locked = m_ReadOnly = false;
    return S_OK;
}

// Starts a new round: the value is fixed now from the layer's current settings, and the busy count
// is loaded again. Changing gpuTimestamp later does not affect a query already issued. The flags
// are logged but do not alter the outcome.
HRESULT IDirect3DQuery9::Issue(DWORD flags)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("Issue", {int64_t(m_Type), int64_t(flags)});
    m_Issued = true;
    m_BusyAnswers = layer.queryBusyAnswers;
    m_Value = m_Type == D3DQUERYTYPE_TIMESTAMP ? layer.gpuTimestamp
              : m_Type == D3DQUERYTYPE_TIMESTAMPFREQ ? layer.timestampFrequency
                                                     : 1;
    return S_OK;
}

// Answers in a fixed order: a scripted failure first, then the check that the query was issued,
// then the busy answers, then the value. With queryBusyAnswers at 2, the first two polls after
// Issue return S_FALSE and the third returns S_OK with the data.
HRESULT IDirect3DQuery9::GetData(void* data, DWORD size, DWORD flags)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("GetData", {D3D9PointerArg(data), int64_t(size), int64_t(flags)});
    const HRESULT scripted = TakeScriptedResult(layer.queryDataResults);
    // A scripted answer returns before the busy count is touched, so it does not use up a busy
    // answer. A scripted S_OK falls through to the normal path.
    if (scripted != S_OK)
        return scripted;
    if (!m_Issued)
        return D3DERR_INVALIDCALL;
    if (m_BusyAnswers > 0)
    {
        --m_BusyAnswers;
        return S_FALSE;
    }
    // Null data is a plain poll for completion. At most 8 bytes are written, and a smaller size
    // gets the low bytes on little-endian Windows, so a 4-byte BOOL for an event query reads 1.
    if (data != nullptr)
        std::memcpy(data, &m_Value, size < 8 ? size : 8);
    return S_OK;
}

IDirect3DDevice9::IDirect3DDevice9(const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps)
    : m_Params(params), m_Caps(caps)
{
    // The back buffer ends up with two references, one for m_BackBuffer and one for its binding as
    // render target. Each is released on its own, so binding another target does not destroy the
    // back buffer.
    m_BackBuffer = new IDirect3DSurface9({params.BackBufferFormat, params.BackBufferWidth, params.BackBufferHeight,
                                          params.MultiSampleType});
    m_RenderTarget = m_BackBuffer;
    m_RenderTarget->AddRef();
    ResetViewportTo(m_RenderTarget);
    GetD3D9Layer().device = this;
}

IDirect3DDevice9::~IDirect3DDevice9()
{
    // Every binding holds its own reference, so each one is released here. Objects that the caller
    // still holds live on after the device.
    for (IDirect3DBaseTexture9*& texture : m_Textures)
        if (texture != nullptr)
            texture->Release();
    for (BoundStream& stream : m_Streams)
        if (stream.buffer != nullptr)
            stream.buffer->Release();
    if (m_Indices != nullptr)
        m_Indices->Release();
    if (m_Declaration != nullptr)
        m_Declaration->Release();
    if (m_VertexShader != nullptr)
        m_VertexShader->Release();
    if (m_PixelShader != nullptr)
        m_PixelShader->Release();
    if (m_DepthStencil != nullptr)
        m_DepthStencil->Release();
    if (m_RenderTarget != nullptr)
        m_RenderTarget->Release();
    ReleaseBackBuffer();
    // Cleared only if this device is still the registered one, so destroying an older device does
    // not unregister a newer one.
    if (GetD3D9Layer().device == this)
        GetD3D9Layer().device = nullptr;
}

void IDirect3DDevice9::ReleaseBackBuffer()
{
    if (m_BackBuffer != nullptr)
        m_BackBuffer->Release();
    m_BackBuffer = nullptr;
}

HRESULT IDirect3DDevice9::TestCooperativeLevel()
{
    GetD3D9Layer().Record("TestCooperativeLevel");
    return TakeScriptedResult(GetD3D9Layer().cooperativeResults);
}

// On a scripted failure the device keeps its parameters, targets and viewport. On success it ends
// up with no depth stencil bound, a fresh back buffer as target 0 and a viewport of that size.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* params)
{
    D3D9Layer& layer = GetD3D9Layer();
    // Tested before logging, unlike in most calls, because the log entry reads the parameters.
    if (params == nullptr)
        return D3DERR_INVALIDCALL;
    layer.Record("Reset", {int64_t(params->BackBufferWidth), int64_t(params->BackBufferHeight),
                           int64_t(params->BackBufferFormat), int64_t(params->Windowed),
                           int64_t(params->PresentationInterval), int64_t(params->MultiSampleType)});
    const HRESULT result = TakeScriptedResult(layer.resetResults);
    if (result != S_OK)
        return result;
    // A reset makes a new back buffer; the targets go back to it.
    m_Params = *params;
    if (m_DepthStencil != nullptr)
        m_DepthStencil->Release();
    m_DepthStencil = nullptr;
    if (m_RenderTarget != nullptr)
        m_RenderTarget->Release();
    // Drops only the device's own reference. A caller still holding the old back buffer keeps it
    // alive, and it then shows up in liveObjects.
    ReleaseBackBuffer();
    m_BackBuffer = new IDirect3DSurface9({params->BackBufferFormat, params->BackBufferWidth, params->BackBufferHeight,
                                          params->MultiSampleType});
    m_RenderTarget = m_BackBuffer;
    m_RenderTarget->AddRef();
    ResetViewportTo(m_RenderTarget);
    return S_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion)
{
    // The log and the clearing of draw reads come before the scripted result, so both happen even
    // when Present is told to fail.
    GetD3D9Layer().Record("Present", {D3D9PointerArg(source), D3D9PointerArg(dest), D3D9PointerArg(window),
                                      D3D9PointerArg(dirtyRegion)});
    // The frame's draws are done with the bytes they read.
    for (D3D9BufferResource* buffer : GetD3D9Layer().buffers)
        buffer->ForgetDrawReads();
    return TakeScriptedResult(GetD3D9Layer().presentResults);
}

HRESULT IDirect3DDevice9::BeginScene()
{
    GetD3D9Layer().Record("BeginScene");
    // A nested BeginScene fails and leaves the first scene open, so a single EndScene still closes
    // it.
    if (m_InsideScene)
        return D3DERR_INVALIDCALL;
    m_InsideScene = true;
    return S_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    GetD3D9Layer().Record("EndScene");
    if (!m_InsideScene)
        return D3DERR_INVALIDCALL;
    m_InsideScene = false;
    return S_OK;
}

// A successful call adds a reference that the caller must release. Indices other than 0 set the
// output to null and return D3DERR_NOTFOUND.
HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    GetD3D9Layer().Record("GetRenderTarget", {int64_t(index)});
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = index == 0 ? m_RenderTarget : nullptr;
    if (*surface == nullptr)
        return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    GetD3D9Layer().Record("SetRenderTarget", {int64_t(index), D3D9PointerArg(surface)});
    // Only one target is modelled. Unbinding a higher slot succeeds without effect, so code that
    // clears all slots works, but binding a surface there is refused.
    if (index != 0)
        return surface == nullptr ? HRESULT(S_OK) : HRESULT(D3DERR_INVALIDCALL);
    // Target 0 cannot be unbound.
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    // AddRef comes before Release so that binding the current target again cannot drop its last
    // reference and destroy it in between.
    surface->AddRef();
    if (m_RenderTarget != nullptr)
        m_RenderTarget->Release();
    m_RenderTarget = surface;
    ResetViewportTo(surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    GetD3D9Layer().Record("SetDepthStencilSurface", {D3D9PointerArg(surface)});
    // Takes the new reference before dropping the old one, as in SetRenderTarget, but null is
    // allowed here and unbinds. The viewport is left alone.
    if (surface != nullptr)
        surface->AddRef();
    if (m_DepthStencil != nullptr)
        m_DepthStencil->Release();
    m_DepthStencil = surface;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                    IDirect3DSurface9** surface, void* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateDepthStencilSurface", {int64_t(width), int64_t(height), int64_t(format), int64_t(multiSample),
                                               int64_t(quality), int64_t(discard), D3D9PointerArg(sharedHandle)});
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // This is a standing setting, not a queue: each call fails in the same way until the test
    // changes it. The output is already null by then, so the caller is not left with a stale
    // pointer.
    if (layer.createDepthStencilResult != S_OK)
        return layer.createDepthStencilResult;
    *surface = new IDirect3DSurface9({format, width, height, multiSample});
    layer.RecordMade(layer.calls.size() - 1, *surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                             DWORD quality, BOOL lockable, IDirect3DSurface9** surface,
                                             void* sharedHandle)
{
    GetD3D9Layer().Record("CreateRenderTarget", {int64_t(width), int64_t(height), int64_t(format), int64_t(multiSample),
                                                 int64_t(quality), int64_t(lockable), D3D9PointerArg(sharedHandle)});
    if (surface == nullptr || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9({format, width, height, multiSample}, lockable != FALSE);
    // Building a surface logs nothing, so the last entry is still this call's own.
    GetD3D9Layer().RecordMade(GetD3D9Layer().calls.size() - 1, *surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, void* sharedHandle)
{
    GetD3D9Layer().Record("CreateOffscreenPlainSurface",
                          {int64_t(width), int64_t(height), int64_t(format), int64_t(pool), D3D9PointerArg(sharedHandle)});
    // Surfaces made here are lockable, which GetRenderTargetData demands of its destination. The
    // pool is logged but not kept in the surface.
    if (surface == nullptr || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9({format, width, height, D3DMULTISAMPLE_NONE}, true);
    GetD3D9Layer().RecordMade(GetD3D9Layer().calls.size() - 1, *surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    GetD3D9Layer().Record("GetRenderTargetData", {D3D9PointerArg(renderTarget), D3D9PointerArg(destination)});
    if (renderTarget == nullptr || destination == nullptr || !destination->IsLockable())
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& from = renderTarget->Desc();
    const D3DSURFACE_DESC& to = destination->Desc();
    // Format and size must match exactly because the bytes are copied as one block, with no
    // conversion. A multisampled target is refused here; StretchRect accepts one, so its content
    // can first be copied to a plain target.
    if (from.MultiSampleType != D3DMULTISAMPLE_NONE || from.Format != to.Format || from.Width != to.Width ||
        from.Height != to.Height)
        return D3DERR_INVALIDCALL;
    destination->GetBytes() = renderTarget->GetBytes();
    return S_OK;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    GetD3D9Layer().Record("StretchRect", {D3D9PointerArg(source), D3D9PointerArg(destination), int64_t(filter)});
    if (source == nullptr || destination == nullptr || source == destination)
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& from = source->Desc();
    const D3DSURFACE_DESC& to = destination->Desc();
    const RECT src = sourceRect != nullptr ? *sourceRect : WholeRect(from);
    const RECT dst = destRect != nullptr ? *destRect : WholeRect(to);
    // The two 32-bit formats may be mixed because they differ only in whether the top byte means
    // alpha. That byte is copied as it stands, and one bytes-per-pixel value serves both sides.
    const bool rgb32 = (from.Format == D3DFMT_A8R8G8B8 || from.Format == D3DFMT_X8R8G8B8) &&
                       (to.Format == D3DFMT_A8R8G8B8 || to.Format == D3DFMT_X8R8G8B8);
    if ((from.Format != to.Format && !rgb32) || D3D9IsBlockFormat(from.Format) ||
        !RectInside(src, from.Width, from.Height) || !RectInside(dst, to.Width, to.Height))
        return D3DERR_INVALIDCALL;
    const size_t bpp = size_t(D3D9BytesPerPixel(from.Format));
    const long srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const long dstWidth = dst.right - dst.left, dstHeight = dst.bottom - dst.top;
    for (long y = 0; y < dstHeight; ++y)
        for (long x = 0; x < dstWidth; ++x)
        {
            // Picks the nearest source pixel by integer division, whatever the filter. Shrinking 4
            // pixels to 2 reads columns 0 and 2; growing 2 to 4 reads 0, 0, 1, 1. RectInside has
            // ruled out empty rectangles, so neither divisor is zero.
            const long sx = src.left + x * srcWidth / dstWidth, sy = src.top + y * srcHeight / dstHeight;
            // Steps rows by Width * bpp rather than by Pitch(), so it relies on the rows being
            // stored without padding.
            std::memcpy(destination->GetBytes().data() + (size_t(dst.top + y) * to.Width + size_t(dst.left + x)) * bpp,
                        source->GetBytes().data() + (size_t(sy) * from.Width + size_t(sx)) * bpp, bpp);
        }
    return S_OK;
}

void IDirect3DDevice9::ResetViewportTo(IDirect3DSurface9* target)
{
    // Binding colour target 0 makes the viewport cover it, as the runtime does.
    const D3DSURFACE_DESC& desc = target->Desc();
    m_Viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    GetD3D9Layer().Record("SetRenderState", {int64_t(state), int64_t(value)});
    // The state number indexes an array, so the bound is checked in each of the three accessors.
    if (state >= kD3D9RenderStateCount)
        return D3DERR_INVALIDCALL;
    m_RenderStates[state] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    GetD3D9Layer().Record("GetRenderState", {int64_t(state)});
    if (value == nullptr || state >= kD3D9RenderStateCount)
        return D3DERR_INVALIDCALL;
    *value = m_RenderStates[state];
    return S_OK;
}

// Lets a test look at a state without adding to the call log. An unknown state reads as 0, so it
// cannot be told from a state set to 0.
DWORD IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state) const
{
    return state < kD3D9RenderStateCount ? m_RenderStates[state] : 0;
}

// A null output pointer asks only whether the type is supported: the configured result comes back
// and no object is made. The log holds 1 or 0 for whether a pointer was given, so tests can tell
// creation from a probe.
HRESULT IDirect3DDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateQuery", {int64_t(type), int64_t(query != nullptr)});
    const HRESULT result = type == D3DQUERYTYPE_EVENT       ? layer.eventQueryResult
                           : type == D3DQUERYTYPE_TIMESTAMP ? layer.timestampQueryResult
                                                            : layer.timestampFreqQueryResult;
    if (query == nullptr || result != S_OK)
        return result;
    *query = new IDirect3DQuery9(type, layer.queryBusyAnswers);
    layer.RecordMade(layer.calls.size() - 1, *query);
    return S_OK;
}

// The runtime object ------------------------------------------------------------------------

UINT IDirect3D9::GetAdapterCount() { return UINT(GetD3D9Layer().adapters.size()); }

HRESULT IDirect3D9::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    GetD3D9Layer().Record("GetAdapterIdentifier", {int64_t(adapter), int64_t(flags)});
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    if (setup == nullptr || identifier == nullptr)
        return D3DERR_INVALIDCALL;
    *identifier = setup->identifier;
    return S_OK;
}

// Counts exact format matches only; D3DFMT_UNKNOWN is no wildcard here. An unknown adapter has 0
// modes.
UINT IDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    UINT count = 0;
    if (setup != nullptr)
        for (const D3DDISPLAYMODE& mode : setup->modes)
            count += mode.Format == format ? 1 : 0;
    return count;
}

HRESULT IDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* displayMode)
{
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    if (setup == nullptr || displayMode == nullptr)
        return D3DERR_INVALIDCALL;
    for (const D3DDISPLAYMODE& mode : setup->modes)
    {
        if (mode.Format != format)
            continue;
        // The index counts only modes of the wanted format. With modes of format A, B, A, asking
        // for format A at index 1 skips B and returns the third mode. An index past the last match
        // ends in D3DERR_INVALIDCALL.
        if (index-- == 0)
        {
            *displayMode = mode;
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    GetD3D9Layer().Record("GetAdapterDisplayMode", {int64_t(adapter)});
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    if (setup == nullptr || mode == nullptr)
        return D3DERR_INVALIDCALL;
    if (setup->displayModeResult != S_OK)
        return setup->displayModeResult;
    *mode = setup->displayMode;
    return S_OK;
}

HRESULT IDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                    BOOL windowed)
{
    if (FindD3D9Adapter(adapter) == nullptr || !IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    // The first matching entry wins, and the list is shared by all adapters. An entry with back
    // buffer D3DFMT_UNKNOWN and windowed -1 accepts any back buffer format in either mode.
    for (const D3D9DeviceTypeAnswer& answer : GetD3D9Layer().deviceTypes)
        if (FormatMatches(answer.adapterFormat, adapterFormat) && FormatMatches(answer.backBufferFormat, backBufferFormat) &&
            WindowedMatches(answer.windowed, windowed))
            return S_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    GetD3D9Layer().Record("CheckDeviceFormat", {int64_t(adapter), int64_t(type), int64_t(adapterFormat),
                                                int64_t(usage), int64_t(resourceType), int64_t(format)});
    if (FindD3D9Adapter(adapter) == nullptr || !IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    // Usage must be equal as a whole, not bit by bit: an entry for D3DUSAGE_RENDERTARGET does not
    // answer a query that adds another flag. The adapter format is logged but plays no part in the
    // match.
    for (const D3D9FormatAnswer& answer : GetD3D9Layer().formats)
        if (answer.usage == usage && answer.resourceType == resourceType && answer.format == format)
            return S_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels)
{
    // Zeroed first so that every refusal leaves 0 levels. Success reports 1, which makes 0 the
    // only valid quality value.
    if (qualityLevels != nullptr)
        *qualityLevels = 0;
    if (FindD3D9Adapter(adapter) == nullptr || !IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    for (const D3D9MultiSampleAnswer& answer : GetD3D9Layer().multiSamples)
        if (FormatMatches(answer.format, format) && WindowedMatches(answer.windowed, windowed) &&
            answer.type == multiSample)
        {
            if (qualityLevels != nullptr)
                *qualityLevels = 1;
            return S_OK;
        }
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat)
{
    if (FindD3D9Adapter(adapter) == nullptr || !IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    // Only the depth format decides; the adapter and render target formats are ignored.
    for (D3DFORMAT format : GetD3D9Layer().depthStencilMatches)
        if (format == depthFormat)
            return S_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    if (setup == nullptr || caps == nullptr)
        return D3DERR_INVALIDCALL;
    // An unsupported device type is reported before the adapter's own capsResult, so that setting
    // only shows for supported types.
    if (!IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    if (setup->capsResult != S_OK)
        return setup->capsResult;
    *caps = setup->caps;
    return S_OK;
}

HMONITOR IDirect3D9::GetAdapterMonitor(UINT adapter)
{
    const D3D9AdapterSetup* setup = FindD3D9Adapter(adapter);
    return setup != nullptr ? setup->monitor : nullptr;
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateDevice", {int64_t(adapter), int64_t(type), D3D9PointerArg(focusWindow), int64_t(behaviorFlags)});
    if (device == nullptr || params == nullptr)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // This check also covers the adapter lookup further down, which is dereferenced without
    // another test.
    if (FindD3D9Adapter(adapter) == nullptr || !IsSupportedDeviceType(type))
        return D3DERR_NOTAVAILABLE;
    if (layer.createDeviceResult != S_OK)
        return layer.createDeviceResult;
    *device = new IDirect3DDevice9(*params, FindD3D9Adapter(adapter)->caps);
    return S_OK;
}

// Exports ------------------------------------------------------------------------------------

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("Direct3DCreate9", {int64_t(sdkVersion)});
    // A wrong SDK version gives null, as in the real runtime, and createReturnsNull forces the
    // same answer. The attempt is logged either way.
    if (layer.createReturnsNull || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return new IDirect3D9();
}

int D3DPERF_BeginEvent(DWORD color, const WCHAR* name)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("D3DPERF_BeginEvent", {int64_t(color)});
    layer.openMarkers.push_back(name != nullptr ? std::u16string(name) : std::u16string());
    // Returns the zero-based level of the marker just opened: 0 for the first, 1 for one nested
    // inside it.
    return int(layer.openMarkers.size()) - 1;
}

int D3DPERF_EndEvent()
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("D3DPERF_EndEvent");
    // With nothing open it returns -1 and leaves the stack alone. Otherwise it returns the level
    // just closed, matching D3DPERF_BeginEvent: two open markers give 1, then 0.
    if (layer.openMarkers.empty())
        return -1;
    layer.openMarkers.pop_back();
    return int(layer.openMarkers.size());
}
